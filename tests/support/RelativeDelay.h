#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qfn::test
{
/** How much later one signal arrives than another, from the slope of their cross-spectrum's phase.

    Both signals are cut into Hann-windowed segments (half overlapping) and the cross-spectrum
    S_xy = sum X* Y and both auto-spectra are averaged over the segments (Welch's method). A pure delay
    of tau samples turns the cross-spectrum's phase into the line -2 pi f tau / fs, so tau is the
    slope of the unwrapped phase over the band, fitted by weighted least squares; each bin counts by
    gamma^2 / (1 - gamma^2), the inverse of its phase's variance for the coherence gamma^2, and bins
    whose coherence is below the threshold do not count at all. A filter both signals share cancels
    out, so two renders of the same path that differ only in their delay give that delay to a small
    fraction of a sample, where the peak of a cross-correlation can jump between lobes several
    samples apart. */
struct RelativeDelay
{
    double delaySamples = 0.0;      // positive when `later` lags `earlier`
    double meanCoherence = 0.0;     // over the bins that counted
    int binsUsed = 0;               // bins in the band at or above the coherence threshold
    int binsInBand = 0;

    /** Measures channel `channel` of both buffers (same length) over [lowHz, highHz]. */
    static RelativeDelay measure (const juce::AudioBuffer<float>& earlier, const juce::AudioBuffer<float>& later,
                                  double sampleRate, int channel = 0, double lowHz = 60.0, double highHz = 3000.0,
                                  double minimumCoherence = 0.95);

    /** Segment length of the spectral averaging, in samples (a power of two). */
    static constexpr int segmentOrder = 13;
    static constexpr int segmentLength = 1 << segmentOrder;
};
} // namespace qfn::test
