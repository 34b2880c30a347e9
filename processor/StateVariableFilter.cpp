// The state-variable filter's arithmetic: design values, their ramps, and the loops over the samples.

#include "processor/StateVariableFilter.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace qfn
{
namespace
{
// Used by prepare() when the rate it is given is not above 0, so the ramp length and the warped
// frequency always divide by a positive rate.
constexpr double fallbackSampleRate = 44100.0;
constexpr float minimumQ = 0.0001f;
// Damping used in place of 1 / q when q is at or below minimumQ, so a zero or negative Q never
// divides by zero or gives negative damping.
constexpr float dampingForMinimumQ = 10000.0f;
} // namespace

float StateVariableFilter::dampingForQ (float q) noexcept
{
    // Example: q = 0.7071 gives k ≈ 1.414, while q = 0, q = -1 and NaN (whose comparison is false)
    // all give 10000.
    return q > minimumQ ? 1.0f / q : dampingForMinimumQ;
}

// Shelf filters design at a shifted frequency so that the half-gain point stays at the set
// frequency: g / sqrt(A) for the low shelf, g * sqrt(A) for the high shelf.
float StateVariableFilter::shelfCorrection (int mode, float amplitude) noexcept
{
    // Example: a 12 dB gain gives A ≈ 1.995, so the low shelf designs at g × 0.708 and the high
    // shelf at g × 1.412.
    if (mode == lowShelf)
        return 1.0f / std::sqrt (amplitude);
    if (mode == highShelf)
        return std::sqrt (amplitude);
    return 1.0f;
}

float StateVariableFilter::amplitudeForGainDb (float gainDb) noexcept
{
    // A is the square root of the linear gain: 6 dB gives A ≈ 1.413, and A² ≈ 2.
    return std::pow (10.0f, gainDb * 0.025f); // 1 / 40 = 0.025
}

float StateVariableFilter::warpedFrequency (float frequencyHz, double rate) noexcept
{
    // Frequencies that are not above 0, NaN included, design at 0 (g = 0). The clamp keeps the
    // tangent argument at most 0.49 pi. Example at 48000 Hz: 1000 Hz gives pi × 1000 / 48000 ≈
    // 0.0654 and g ≈ 0.0655, while 30000 Hz is limited to 23520 Hz and gives g ≈ 31.8.
    const auto limitedHz = frequencyHz > 0.0f ? std::fmin ((double) frequencyHz, maxFrequencyRatio * rate) : 0.0;
    return std::tan ((float) (limitedHz * juce::MathConstants<double>::pi / rate));
}

void StateVariableFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : fallbackSampleRate;

    // Example: 0.005 s at 44100 Hz floors to 220 steps, and at 48000 Hz it gives 240. All three
    // ramps get the same count; rampSeconds = 0 gives 0 steps.
    const auto steps = (int) std::floor (rampSeconds * sampleRate);
    gRamp.reset (steps);
    kRamp.reset (steps);
    gainRamp.reset (steps);

    // The warped frequency must be recomputed at the new rate before updateTargets() folds it into
    // gTarget.
    computeWarpedFrequency();
    updateTargets();

    // Each ramp starts at its target, so a new rate applies at once instead of gliding from values
    // designed at the old rate.
    gRamp.setCurrentAndTargetValue (gTarget);
    kRamp.setCurrentAndTargetValue (kTarget);
    gainRamp.setCurrentAndTargetValue (gain);

    // Written explicitly because updateTargets() writes the coefficients only when the ramps have
    // no length.
    updateMixCoefficients (kTarget, gain);
    coefficients.setIntegrators (gTarget, kTarget);
}

void StateVariableFilter::setMode (int newMode) noexcept
{
    if (newMode == mode)
        return;

    mode = newMode;
    // The shelf correction depends on the mode, so gTarget is retargeted. The mixes are then
    // rewritten at once from the damping in use and the ramp's current amplitude, so the new
    // mode's output matches the present design point.
    updateTargets();
    updateMixCoefficients (coefficients.k, gainRamp.getCurrentValue());
}

void StateVariableFilter::setFrequencyAndQ (float frequencyHz, float newQ) noexcept
{
    // There is no check for unchanged values: each call retargets the ramps from wherever they are
    // now.
    frequency = frequencyHz;
    q = newQ;
    computeWarpedFrequency();
    updateTargets();
}

void StateVariableFilter::setGainDb (float gainDb) noexcept
{
    // Stored as the amplitude A, not in dB; shelfCorrection() and the mixes both take A.
    gain = amplitudeForGainDb (gainDb);
    updateTargets();
}

void StateVariableFilter::updateTargets() noexcept
{
    kTarget = dampingForQ (q);
    // Example: a low shelf with A ≈ 1.995 and gBase ≈ 0.0655 targets g ≈ 0.0464. The damping does
    // not depend on the mode.
    gTarget = shelfCorrection (mode, gain) * gBase;

    gRamp.setTargetValue (gTarget);
    kRamp.setTargetValue (kTarget);
    gainRamp.setTargetValue (gain);

    // With zero-length ramps the coefficients are written here, because stepRamps() only runs
    // while a ramp is smoothing.
    if (gRamp.getRampLengthInSteps() <= 0)
    {
        coefficients.setIntegrators (gTarget, kTarget);
        updateMixCoefficients (kTarget, gain);
    }
}

void StateVariableFilter::updateMixCoefficients (float kValue, float amplitude) noexcept
{
    coefficients.setMixes (kValue, amplitude);
}

void StateVariableFilter::computeWarpedFrequency() noexcept
{
    // gBase holds no shelf correction, so a later mode change can derive gTarget again without
    // recomputing the tangent.
    gBase = warpedFrequency (frequency, sampleRate);
}

void StateVariableFilter::stepRamps() noexcept
{
    // The three ramps advance together, one step per sample. The integrator coefficients and the
    // mixes are both rebuilt from the interpolated g, k and A rather than by interpolating a1..a3.
    const auto g = gRamp.getNextValue();
    const auto kValue = kRamp.getNextValue();
    const auto amplitude = gainRamp.getNextValue();
    coefficients.setIntegrators (g, kValue);
    updateMixCoefficients (kValue, amplitude);
}

void StateVariableFilter::processBlock (float* samples, int count) noexcept
{
    // A null buffer or a count that is not above 0 leaves both the states and the ramps untouched.
    if (samples == nullptr || count <= 0)
        return;

    if (! isSmoothing())
    {
        processModeBlock (samples, count);
        return;
    }

    // The per-sample path is taken because each sample must step the ramps before it is filtered.
    for (int n = 0; n < count; ++n)
        samples[n] = processSample (samples[n]);
}

// Each loop is the recurrence of processSample() with the mode fixed at compile time, so the
// output expression is the same arithmetic in the same order (bit-identical) without a branch
// per sample. The states stay in locals and are written back at the end.
template <int M>
void StateVariableFilter::runModeLoop (float* samples, int count) noexcept
{
    const auto& c = coefficients;
    // No ramp runs in this loop, so the coefficients are read once for the whole block.
    const auto c1 = c.a1, c2 = c.a2, c3 = c.a3, kValue = c.k;
    const auto ls0 = c.lowShelfM0, ls1 = c.lowShelfM1, ls2 = c.lowShelfM2;
    const auto hs0 = c.highShelfM0, hs1 = c.highShelfM1, hs2 = c.highShelfM2;
    const auto mb = c.bellMix;
    auto s1 = ic1eq, s2 = ic2eq;

    for (int n = 0; n < count; ++n)
    {
        const auto x = samples[n];
        // Example from zero states with x = 1, g = 0.0655 and k = 1.414: a1 ≈ 0.9116, a2 ≈ 0.0597
        // and a3 ≈ 0.0039, so band ≈ 0.0597 and low ≈ 0.0039. Then s1 becomes ≈ 0.1194 and s2
        // becomes ≈ 0.0078.
        const auto d = x - s2;
        const auto band = c1 * s1 + c2 * d;
        const auto low = s2 + c2 * s1 + c3 * d;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;

        // The final else is the low-pass, which matches the default of Coefficients::mix().
        if constexpr (M == highPass)           samples[n] = x - kValue * band - low;
        else if constexpr (M == bandPass)      samples[n] = band;
        else if constexpr (M == bandPassUnity) samples[n] = kValue * band;
        else if constexpr (M == notch)         samples[n] = x - kValue * band;
        else if constexpr (M == peak)          samples[n] = 2.0f * low - x + kValue * band;
        else if constexpr (M == allPass)       samples[n] = x - 2.0f * kValue * band;
        else if constexpr (M == lowShelf)      samples[n] = ls0 * x + ls1 * band + ls2 * low;
        else if constexpr (M == highShelf)     samples[n] = hs0 * x + hs1 * band + hs2 * low;
        else if constexpr (M == bell)          samples[n] = x + mb * band;
        else                                   samples[n] = low;
    }

    // Without this write-back the next block would restart from the states of the previous one.
    ic1eq = s1;
    ic2eq = s2;
}

void StateVariableFilter::processModeBlock (float* samples, int count) noexcept
{
    // Repeats processBlock()'s guard for owners that call this directly.
    if (samples == nullptr || count <= 0)
        return;

    switch (mode)
    {
        case highPass:      runModeLoop<highPass> (samples, count); break;
        case bandPass:      runModeLoop<bandPass> (samples, count); break;
        case bandPassUnity: runModeLoop<bandPassUnity> (samples, count); break;
        case notch:         runModeLoop<notch> (samples, count); break;
        case peak:          runModeLoop<peak> (samples, count); break;
        case allPass:       runModeLoop<allPass> (samples, count); break;
        case lowShelf:      runModeLoop<lowShelf> (samples, count); break;
        case highShelf:     runModeLoop<highShelf> (samples, count); break;
        case bell:          runModeLoop<bell> (samples, count); break;
        // Also catches any out-of-range mode stored by setMode(), so both paths give the low-pass
        // for it.
        default:            runModeLoop<lowPass> (samples, count); break;
    }
}

// The loop of runModeLoop() for two sections at once. Each channel keeps its own coefficients and
// states, so the arithmetic per channel is that of the one-channel loop.
template <int M>
void StateVariableFilter::runModeLoopPair (StateVariableFilter& first, float* firstSamples,
                                           StateVariableFilter& second, float* secondSamples, int count) noexcept
{
    struct Channel
    {
        // Copies one filter's frozen coefficients and states, so each channel's recurrence reads
        // only its own values.
        explicit Channel (const StateVariableFilter& f)
            : c1 (f.coefficients.a1), c2 (f.coefficients.a2), c3 (f.coefficients.a3), kValue (f.coefficients.k),
              ls0 (f.coefficients.lowShelfM0), ls1 (f.coefficients.lowShelfM1), ls2 (f.coefficients.lowShelfM2),
              hs0 (f.coefficients.highShelfM0), hs1 (f.coefficients.highShelfM1), hs2 (f.coefficients.highShelfM2),
              mb (f.coefficients.bellMix), s1 (f.ic1eq), s2 (f.ic2eq) {}

        float tick (float x) noexcept
        {
            const auto d = x - s2;
            const auto band = c1 * s1 + c2 * d;
            const auto low = s2 + c2 * s1 + c3 * d;
            s1 = 2.0f * band - s1;
            s2 = 2.0f * low - s2;

            if constexpr (M == highPass)           return x - kValue * band - low;
            else if constexpr (M == bandPass)      return band;
            else if constexpr (M == bandPassUnity) return kValue * band;
            else if constexpr (M == notch)         return x - kValue * band;
            else if constexpr (M == peak)          return 2.0f * low - x + kValue * band;
            else if constexpr (M == allPass)       return x - 2.0f * kValue * band;
            else if constexpr (M == lowShelf)      return ls0 * x + ls1 * band + ls2 * low;
            else if constexpr (M == highShelf)     return hs0 * x + hs1 * band + hs2 * low;
            else if constexpr (M == bell)          return x + mb * band;
            else                                   return low;
        }

        const float c1, c2, c3, kValue, ls0, ls1, ls2, hs0, hs1, hs2, mb;
        float s1, s2;
    };

    // One sample of each channel per iteration. The two recurrences share nothing, so the
    // interleaving does not change either result.
    Channel a (first), b (second);
    for (int n = 0; n < count; ++n)
    {
        firstSamples[n] = a.tick (firstSamples[n]);
        secondSamples[n] = b.tick (secondSamples[n]);
    }

    // Each filter gets back only its own final states.
    first.ic1eq = a.s1;
    first.ic2eq = a.s2;
    second.ic1eq = b.s1;
    second.ic2eq = b.s2;
}

void StateVariableFilter::processModeBlockPair (StateVariableFilter& first, float* firstSamples,
                                                StateVariableFilter& second, float* secondSamples, int count) noexcept
{
    // A single null buffer skips both channels.
    if (firstSamples == nullptr || secondSamples == nullptr || count <= 0)
        return;

    // The loop is chosen by first's mode alone and runs with each filter's frozen coefficients.
    // Both filters must therefore share the mode and have no running ramp, and this is checked
    // only in debug builds.
    jassert (first.mode == second.mode && ! first.isSmoothing() && ! second.isSmoothing());

    switch (first.mode)
    {
        case highPass:      runModeLoopPair<highPass> (first, firstSamples, second, secondSamples, count); break;
        case bandPass:      runModeLoopPair<bandPass> (first, firstSamples, second, secondSamples, count); break;
        case bandPassUnity: runModeLoopPair<bandPassUnity> (first, firstSamples, second, secondSamples, count); break;
        case notch:         runModeLoopPair<notch> (first, firstSamples, second, secondSamples, count); break;
        case peak:          runModeLoopPair<peak> (first, firstSamples, second, secondSamples, count); break;
        case allPass:       runModeLoopPair<allPass> (first, firstSamples, second, secondSamples, count); break;
        case lowShelf:      runModeLoopPair<lowShelf> (first, firstSamples, second, secondSamples, count); break;
        case highShelf:     runModeLoopPair<highShelf> (first, firstSamples, second, secondSamples, count); break;
        case bell:          runModeLoopPair<bell> (first, firstSamples, second, secondSamples, count); break;
        default:            runModeLoopPair<lowPass> (first, firstSamples, second, secondSamples, count); break;
    }
}
} // namespace qfn
