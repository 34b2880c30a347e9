#pragma once

#include "dsp/LinearRamp.h"

namespace qfn
{
/** One channel of a trapezoidal-integrator (topology-preserving transform) state-variable filter,
    after Andrew Simper's (Cytomic) "Linear trapezoidal integrated SVF" notes.

    Ten responses share one recurrence; they differ only in how the band and low outputs are mixed
    with the input. The three design values (the warped frequency g, the damping k and the shelf or
    bell amplitude A) each follow a linear ramp (5 ms by default), so a parameter change glides rather
    than clicks. Ramping g and k instead of direct-form coefficients keeps every intermediate filter
    stable.

    A plain value with no heap memory: owners keep arrays of them by value. The filter's whole signal
    memory is ic1eq and ic2eq; prepare() keeps them, an owner's reset() clears them (clearState()). */
class StateVariableFilter
{
public:
    enum Mode
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,         // peak gain Q
        bandPassUnity = 3,    // peak gain 1
        notch = 4,
        peak = 5,
        allPass = 6,
        lowShelf = 7,
        highShelf = 8,
        bell = 9
    };

    /** Sets the rate (Hz; 44100 when not above 0) and the ramp length floor (rampSeconds * rate), and
        brings every coefficient to its target at once. Keeps the integrator states. */
    void prepare (double newSampleRate) noexcept;

    /** Selects the response (see Mode; any other value gives the low-pass). Nothing happens when the
        mode is unchanged; switching between shelf and non-shelf modes ramps g. */
    void setMode (int newMode) noexcept;

    /** Sets the design frequency (Hz) and Q; the coefficients then ramp. The frequency is designed at
        most 0.49 x the sample rate (tan() is unusable at and above Nyquist); a Q of 0.0001 or less
        gives damping 10000. */
    void setFrequencyAndQ (float frequencyHz, float newQ) noexcept;

    /** Sets the shelf or bell gain in dB (A = 10^(dB / 40)); the coefficients then ramp. The other
        responses ignore it. */
    void setGainDb (float gainDb) noexcept;

    /** One sample through the filter; advances any running ramp by one step. Inline: many owners
        call it once per sample and channel. */
    float processSample (float x) noexcept
    {
        if (isSmoothing())
            stepRamps();

        const auto& c = coefficients;
        const auto d = x - ic2eq;
        const auto band = c.a1 * ic1eq + c.a2 * d;
        const auto low = ic2eq + c.a2 * ic1eq + c.a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        return c.mix (mode, x, band, low);
    }

    /** Filters count samples in place. While a ramp runs this goes sample by sample through
        processSample(); otherwise it runs the current mode's block loop. Bit-identical either way. */
    void processBlock (float* samples, int count) noexcept;

    /** The current mode's block loop with the coefficients frozen: exactly what processSample()
        computes when no ramp runs. For owners that choose the loop themselves (check isSmoothing()). */
    void processModeBlock (float* samples, int count) noexcept;

    /** Two sections of the same mode, neither ramping, run over their own channels in one loop: each
        channel gives exactly what its section's processModeBlock() gives, but the two independent
        recurrences interleave. */
    static void processModeBlockPair (StateVariableFilter& first, float* firstSamples,
                                      StateVariableFilter& second, float* secondSamples, int count) noexcept;

    /** Recomputes the ramp targets from mode, Q, gain and the warped frequency. */
    void updateTargets() noexcept;

    /** Recomputes the output mixes of the shelves and the bell from damping k and amplitude A. */
    void updateMixCoefficients (float kValue, float amplitude) noexcept;

    /** Sets both integrator states to 0. */
    void clearState() noexcept { ic1eq = ic2eq = 0.0f; }

    bool isSmoothing() const noexcept { return gRamp.isSmoothing() || kRamp.isSmoothing() || gainRamp.isSmoothing(); }

    int getMode() const noexcept { return mode; }
    float getFrequency() const noexcept { return frequency; }
    float getQ() const noexcept { return q; }
    float getGain() const noexcept { return gain; }    // the amplitude A
    double getSampleRate() const noexcept { return sampleRate; }
    int getRampLengthInSteps() const noexcept { return gRamp.getRampLengthInSteps(); }
    float getG() const noexcept { return gTarget; }     // target of the g ramp
    float getK() const noexcept { return coefficients.k; } // damping in use

    /** Length of every coefficient ramp; an owner may set 0 before prepare() for a filter without
        ramps, whose setters then apply from the next sample. */
    double rampSeconds = 0.005;

    /** The integrator states (trapezoidal integrator memories). */
    float ic1eq = 0.0f, ic2eq = 0.0f;

    /** Highest design frequency as a fraction of the sample rate. */
    static constexpr double maxFrequencyRatio = 0.49;

    /** The bilinear transform's warped frequency g = tan (pi f / fs), with f limited to
        0 .. 0.49 fs (a frequency that is not above 0, NaN included, designs at 0). The argument is
        formed in double and rounded to float; the tangent is taken in float. */
    static float warpedFrequency (float frequencyHz, double sampleRate) noexcept;

    /** The damping k = 1 / Q; a Q of 0.0001 or less gives 10000. */
    static float dampingForQ (float q) noexcept;

    /** The factor on g that keeps a shelf's half-gain point at the set frequency: 1 / sqrt (A) for
        the low shelf, sqrt (A) for the high shelf, 1 for every other mode. */
    static float shelfCorrection (int mode, float amplitude) noexcept;

    /** The shelf or bell amplitude A = 10^(dB / 40) of a gain in dB: A^2 is the gain the dB value names. */
    static float amplitudeForGainDb (float gainDb) noexcept;

    /** The per-sample coefficients of one design point (g, k, A): the recurrence's a1..a3 and the
        output mixes of the shelves and the bell. One set drives any number of integrator pairs.
        Inline: the ramps recompute them every sample while they run. */
    struct Coefficients
    {
        /** a1 = 1 / (g (g + k) + 1), a2 = g a1, a3 = g a2; keeps k for the output mixes. */
        void setIntegrators (float g, float kValue) noexcept
        {
            k = kValue;
            a1 = 1.0f / ((g + kValue) * g + 1.0f);
            a2 = a1 * g;
            a3 = a2 * g;
        }

        /** The shelves' and the bell's output mixes from damping k and amplitude A. */
        void setMixes (float kValue, float amplitude) noexcept
        {
            const auto amplitudeSquared = amplitude * amplitude;
            lowShelfM0 = 1.0f;
            lowShelfM1 = kValue * (amplitude - 1.0f);
            lowShelfM2 = amplitudeSquared - 1.0f;
            highShelfM0 = amplitudeSquared;
            highShelfM1 = kValue * (1.0f - amplitude) * amplitude;
            highShelfM2 = 1.0f - amplitudeSquared;
            bellMix = kValue * (amplitudeSquared - 1.0f);
        }

        /** The output of a mode from the input x and the band and low outputs; any other mode gives
            the low-pass. */
        float mix (int outputMode, float x, float band, float low) const noexcept
        {
            switch (outputMode)
            {
                case highPass:      return x - k * band - low;
                case bandPass:      return band;
                case bandPassUnity: return k * band;
                case notch:         return x - k * band;
                case peak:          return 2.0f * low - x + k * band;
                case allPass:       return x - 2.0f * k * band;
                case lowShelf:      return lowShelfM0 * x + lowShelfM1 * band + lowShelfM2 * low;
                case highShelf:     return highShelfM0 * x + highShelfM1 * band + highShelfM2 * low;
                case bell:          return x + bellMix * band;
                default:            return low;
            }
        }

        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float k = 1.0f;
        float lowShelfM0 = 1.0f, lowShelfM1 = 0.0f, lowShelfM2 = 0.0f;
        float highShelfM0 = 1.0f, highShelfM1 = 0.0f, highShelfM2 = 0.0f;
        float bellMix = 0.0f;
    };

    /** The coefficients in use, for owners that run the recurrence themselves. */
    const Coefficients& getCoefficients() const noexcept { return coefficients; }

private:
    /** One step of every ramp, and the coefficients of the new design point. */
    void stepRamps() noexcept;
    void computeWarpedFrequency() noexcept;
    template <int M>
    void runModeLoop (float* samples, int count) noexcept;
    template <int M>
    static void runModeLoopPair (StateVariableFilter& first, float* firstSamples,
                                 StateVariableFilter& second, float* secondSamples, int count) noexcept;

    double sampleRate = 44100.0;
    int mode = lowPass;
    float frequency = 1000.0f;
    float q = 0.70710677f;
    float gain = 1.0f;
    float gBase = 0.0f;
    float gTarget = 0.0f;
    float kTarget = 1.0f;
    qfn::LinearRamp gRamp, kRamp, gainRamp;
    Coefficients coefficients;
};
} // namespace qfn
