#pragma once

#include "dsp/LinearRamp.h"
#include "processor/StateVariableFilter.h"

#include <utility>

namespace qfn::dsp
{
/** Two channels of the trapezoidal state-variable filter (see qfn::StateVariableFilter for the design):
    one set of ramped coefficients drives a left and a right integrator pair. Same ten responses, same
    output formulas, same 5 ms ramps of g, k and A; there is no block loop, owners call processPair()
    once per sample.

    The owner writes mode, frequency, q and gain (the shelf/bell amplitude A = 10^(dB / 40)) directly
    and then calls updateCoefficients(). */
class StereoStateVariableFilter
{
public:
    /** Sets the rate (Hz; 44100 when not above 0) and the ramp length floor (rampSeconds * rate), and
        brings every coefficient to its target at once. Keeps the integrator states. */
    void prepare (double newSampleRate) noexcept;

    /** New ramp targets from mode, frequency (limited to 0.49 x the rate), q and gain. With a ramp
        length of 0 (before prepare(), or rampSeconds 0) they apply from the next sample. */
    void updateCoefficients() noexcept;

    /** One sample of each channel; advances any running ramp by one step. Inline: owners call it
        once per sample and section. */
    std::pair<float, float> processPair (float left, float right) noexcept
    {
        if (isSmoothing())
            applyCoefficients (gRamp.getNextValue(), kRamp.getNextValue(), gainRamp.getNextValue());

        return { tick (0, left), tick (1, right) };
    }

    /** Runs count sections in series over numSamples samples of both channels in place (right may
        be null: the sections then see the left input on both channels, and only the left output is
        kept). Exactly what calling processPair() of every section in order, sample by sample, gives,
        running ramps included; but skewed by one sample per section, so that the sections' work is
        independent within a step and the processor overlaps it. */
    static void processChain (StereoStateVariableFilter* sections, int count, float* left, float* right,
                              int numSamples) noexcept;

    /** processPair() for a section in the all-pass mode: the same recurrence, ramps and output
        formula, without the mode dispatch and without the shelf and bell mixes, which the all-pass
        output does not read. The owner calls refreshMixes() once after a run of these. */
    std::pair<float, float> processAllPassPair (float left, float right) noexcept
    {
        if (isSmoothing())
        {
            const auto g = gRamp.getNextValue();
            const auto kValue = kRamp.getNextValue();
            gainRamp.getNextValue();
            coefficients.setIntegrators (g, kValue);
        }

        return { tickAllPass (0, left), tickAllPass (1, right) };
    }

    /** Brings the shelf and bell mixes up to the coefficients in use after processAllPassPair(). */
    void refreshMixes() noexcept { coefficients.setMixes (coefficients.k, gainRamp.getCurrentValue()); }

    /** Sets all four integrator states to 0. */
    void clearState() noexcept { ic1eq[0] = ic1eq[1] = ic2eq[0] = ic2eq[1] = 0.0f; }

    bool isSmoothing() const noexcept { return gRamp.isSmoothing() || kRamp.isSmoothing() || gainRamp.isSmoothing(); }
    double getSampleRate() const noexcept { return sampleRate; }
    int getRampLengthInSteps() const noexcept { return gRamp.getRampLengthInSteps(); }
    float getK() const noexcept { return coefficients.k; }
    float getAmplitude() const noexcept { return gainRamp.getCurrentValue(); } // the A in use once no ramp runs

    double rampSeconds = 0.005;
    int mode = 0;                 // the responses of qfn::StateVariableFilter::Mode
    float frequency = 1000.0f;    // Hz
    float q = 0.70710677f;
    float gain = 1.0f;            // amplitude A of the shelves and the bell

    float ic1eq[2] = { 0.0f, 0.0f }; // integrator states, left and right
    float ic2eq[2] = { 0.0f, 0.0f };

private:
    void applyCoefficients (float g, float kValue, float amplitude) noexcept
    {
        coefficients.setIntegrators (g, kValue);
        coefficients.setMixes (kValue, amplitude);
    }

    /** The recurrence and the mode's output for channel c. */
    float tick (int c, float x) noexcept
    {
        const auto& coeffs = coefficients;
        const auto d = x - ic2eq[c];
        const auto band = coeffs.a1 * ic1eq[c] + coeffs.a2 * d;
        const auto low = ic2eq[c] + coeffs.a2 * ic1eq[c] + coeffs.a3 * d;
        ic1eq[c] = 2.0f * band - ic1eq[c];
        ic2eq[c] = 2.0f * low - ic2eq[c];
        return coeffs.mix (mode, x, band, low);
    }

    /** tick() in the all-pass mode: x - 2 k band. */
    float tickAllPass (int c, float x) noexcept
    {
        const auto& coeffs = coefficients;
        const auto d = x - ic2eq[c];
        const auto band = coeffs.a1 * ic1eq[c] + coeffs.a2 * d;
        const auto low = ic2eq[c] + coeffs.a2 * ic1eq[c] + coeffs.a3 * d;
        ic1eq[c] = 2.0f * band - ic1eq[c];
        ic2eq[c] = 2.0f * low - ic2eq[c];
        return x - 2.0f * coeffs.k * band;
    }

    template <bool allPassOnly>
    static void runChain (StereoStateVariableFilter* sections, int count, float* left, float* right,
                          int numSamples) noexcept;

    double sampleRate = 44100.0;
    float gTarget = 0.0f;
    float kTarget = 1.0f;
    qfn::LinearRamp gRamp, kRamp, gainRamp;
    qfn::StateVariableFilter::Coefficients coefficients;
};
} // namespace qfn::dsp
