/*
 * Turns attack and release times into one-pole coefficients; prepare() stores rate, mode and
 * times, then updateCoefficients() derives each coefficient and its complement gain for
 * processSample().
 */
#include "dsp/EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
} // namespace

float EnvelopeFollower::coefficientFor (float milliseconds, double rate) noexcept
{
    // The negated test also catches NaN, so a zero, negative or NaN time gives 0 and the state
    // jumps straight to the input.
    if (! (milliseconds > 0.0f))
        return 0.0f;
    // Example: 5 ms at 44100 Hz spans 220.5 samples, so c = exp (-1 / 220.5), about 0.9955.
    return (float) std::exp (-1.0 / ((double) milliseconds * 0.001 * rate));
}

void EnvelopeFollower::prepare (double newSampleRate, int newMode, float newAttackMs, float newReleaseMs) noexcept
{
    sampleRate = newSampleRate;
    mode = newMode;
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    updateCoefficients();
}

void EnvelopeFollower::updateCoefficients() noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    attackCoeff = coefficientFor (attackMs, rate);
    releaseCoeff = coefficientFor (releaseMs, rate);
    attackGain = 1.0f - attackCoeff;
    releaseGain = 1.0f - releaseCoeff;
}
} // namespace qfn::dsp
