#include "dsp/EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;

// One-pole smoothing coefficient for a time constant of `ms` milliseconds: exp (-1 / (tau * fs)).
float timeConstantCoefficient (float ms, double rate) noexcept
{
    if (! (ms > 0.0f))
        return 0.0f;
    return (float) std::exp (-1.0 / ((double) ms * 0.001 * rate));
}
} // namespace

void EnvelopeFollower::updateCoefficients() noexcept
{
    const auto rate = sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
    attackCoeff = timeConstantCoefficient (attackMs, rate);
    releaseCoeff = timeConstantCoefficient (releaseMs, rate);
    attackGain = 1.0f - attackCoeff;
    releaseGain = 1.0f - releaseCoeff;
}

float EnvelopeFollower::processSample (float x) noexcept
{
    if (mode == meanSquare)
    {
        const auto s = x * x;
        const auto rising = meanSquareState < s; // equal counts as falling: the release pair
        meanSquareState = s * (rising ? attackGain : releaseGain) + meanSquareState * (rising ? attackCoeff : releaseCoeff);
        return std::sqrt (std::max (0.0f, meanSquareState));
    }

    const auto a = std::abs (x);
    const auto rising = peakState < a;
    peakState = a * (rising ? attackGain : releaseGain) + peakState * (rising ? attackCoeff : releaseCoeff);
    return peakState;
}
} // namespace qfn::dsp
