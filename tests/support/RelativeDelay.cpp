/*
 * Averages each segment's spectra over the whole length of both buffers, then fits one weighted
 * line to the cross-spectrum's phase over the bins in the band. The first loop only accumulates;
 * the second reads the three accumulated spectra bin by bin, skipping bins below the coherence
 * threshold. When the fit has too few bins, the result keeps its zero delay and coherence, so a
 * caller tells a failed measurement apart by `binsUsed`.
 */
#include "support/RelativeDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace qfn::test
{
RelativeDelay RelativeDelay::measure (const juce::AudioBuffer<float>& earlier, const juce::AudioBuffer<float>& later,
                                      double sampleRate, int channel, double lowHz, double highHz, double minimumCoherence)
{
    jassert (earlier.getNumSamples() == later.getNumSamples());
    // Taking the shorter length keeps a release build, where the assertion is gone, from reading
    // past the end of the shorter buffer.
    const auto numSamples = std::min (earlier.getNumSamples(), later.getNumSamples());
    const auto hop = segmentLength / 2;
    const auto numBins = segmentLength / 2 + 1;

    juce::dsp::FFT fft (segmentOrder);
    std::vector<float> window ((size_t) segmentLength);
    for (int n = 0; n < segmentLength; ++n)
        window[(size_t) n] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / segmentLength));

    // Welch averages: S_xy = sum conj (X) Y, S_xx = sum |X|^2, S_yy = sum |Y|^2.
    std::vector<std::complex<double>> crossSpectrum ((size_t) numBins);
    std::vector<double> earlierPower ((size_t) numBins), laterPower ((size_t) numBins);
    // The real-only transform needs a buffer twice the FFT size; with only the non-negative
    // frequencies asked for, it leaves bin k's real and imaginary parts at 2k and 2k + 1 for k up
    // to segmentLength / 2.
    std::vector<float> x ((size_t) (2 * segmentLength)), y ((size_t) (2 * segmentLength));
    const auto* a = earlier.getReadPointer (channel);
    const auto* b = later.getReadPointer (channel);
    // A buffer shorter than one segment runs no segment, so every bin keeps zero power, gets
    // coherence 0 and is skipped.
    for (int start = 0; start + segmentLength <= numSamples; start += hop)
    {
        // The transform writes over the whole array in place, so each segment starts again from
        // cleared buffers.
        std::fill (x.begin(), x.end(), 0.0f);
        std::fill (y.begin(), y.end(), 0.0f);
        for (int n = 0; n < segmentLength; ++n)
        {
            x[(size_t) n] = a[start + n] * window[(size_t) n];
            y[(size_t) n] = b[start + n] * window[(size_t) n];
        }
        fft.performRealOnlyForwardTransform (x.data(), true);
        fft.performRealOnlyForwardTransform (y.data(), true);
        for (int k = 0; k < numBins; ++k)
        {
            const std::complex<double> X (x[(size_t) (2 * k)], x[(size_t) (2 * k + 1)]);
            const std::complex<double> Y (y[(size_t) (2 * k)], y[(size_t) (2 * k + 1)]);
            // conj (X) Y has the phase of Y minus that of X, so `later` lagging `earlier` makes
            // the phase fall as the frequency rises.
            crossSpectrum[(size_t) k] += std::conj (X) * Y;
            earlierPower[(size_t) k] += std::norm (X);
            laterPower[(size_t) k] += std::norm (Y);
        }
    }

    // Weighted least-squares line through the unwrapped phase (radians) against the bin's angular
    // frequency (radians per sample): phase = intercept - delay x omega.
    RelativeDelay result;
    const auto binHz = sampleRate / segmentLength;
    // Bin 0 and the Nyquist bin are never used; at 48000 Hz a bin is 5.859 Hz, so 60 Hz to 3000 Hz
    // gives bins 11 to 512.
    const auto firstBin = std::max (1, (int) std::ceil (lowHz / binHz));
    const auto lastBin = std::min (numBins - 2, (int) std::floor (highHz / binHz));
    double sumW = 0.0, sumWx = 0.0, sumWy = 0.0, sumWxx = 0.0, sumWxy = 0.0, sumCoherence = 0.0;
    double previousPhase = 0.0, unwrapOffset = 0.0;
    bool first = true;
    for (int k = firstBin; k <= lastBin; ++k)
    {
        ++result.binsInBand;
        const auto& s = crossSpectrum[(size_t) k];
        const auto powers = earlierPower[(size_t) k] * laterPower[(size_t) k];
        // Magnitude-squared coherence lies in [0, 1]; a bin with no power in either signal gets 0
        // and drops out.
        const auto coherence = powers > 0.0 ? std::norm (s) / powers : 0.0;
        if (coherence < minimumCoherence)
            continue;

        // Unwrapped against the last bin that counted: the phase moves by far less than pi between
        // them for any delay below a few hundred samples, so a jump of more than pi is a wrap.
        const auto wrapped = std::arg (s);
        if (! first)
        {
            const auto step = wrapped + unwrapOffset - previousPhase;
            // Whole turns are removed from the step: previous phase -3.0 and wrapped 3.1 give a
            // step of 6.1, which rounds to one turn, so the phase becomes about -3.18.
            unwrapOffset -= juce::MathConstants<double>::twoPi * std::round (step / juce::MathConstants<double>::twoPi);
        }
        const auto phase = wrapped + unwrapOffset;
        previousPhase = phase;
        first = false;

        // The floor keeps identical signals (coherence 1) finite at a weight of 1e9; coherence
        // 0.95 weighs 19.
        const auto weight = coherence / std::max (1.0e-9, 1.0 - coherence);
        const auto omega = juce::MathConstants<double>::twoPi * k / segmentLength;
        sumW += weight;
        sumWx += weight * omega;
        sumWy += weight * phase;
        sumWxx += weight * omega * omega;
        sumWxy += weight * omega * phase;
        sumCoherence += coherence;
        ++result.binsUsed;
    }

    // Zero only when every counted bin has the same frequency, so the slope is undefined.
    const auto denominator = sumW * sumWxx - sumWx * sumWx;
    if (result.binsUsed < 2 || denominator <= 0.0)
        return result;

    // The fitted slope of phase over omega is minus the delay, hence the sign.
    result.delaySamples = -(sumW * sumWxy - sumWx * sumWy) / denominator;
    result.meanCoherence = sumCoherence / result.binsUsed;
    return result;
}
} // namespace qfn::test
