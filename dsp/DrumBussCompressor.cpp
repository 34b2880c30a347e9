/*
 * Compresses one channel sample by sample: processSample() turns the detector's level into
 * decibels with a fast log2, applies a straight or power-1.5-knee reduction plus make-up, and
 * converts back with a fast exp2. updateThresholds() must run after threshold, knee or make-up
 * change, since the early exit uses its linear knee start and gain.
 */
#include "dsp/DrumBussCompressor.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr float smallestLevel = 0.000000001f;   // keeps log2 away from 0
} // namespace

float DrumBussCompressor::fastLog2 (float x) noexcept { return qfn::dsp::fastLog2 (x); }

float DrumBussCompressor::fastExp2 (float t) noexcept { return qfn::dsp::fastExp2 (t); }

void DrumBussCompressor::updateThresholds() noexcept
{
    actsAboveThreshold = mode == 0;
    kneeStart = std::pow (10.0f, (thresholdDb - kneeDb * 0.5f) / 20.0f);
    makeupGain = std::pow (10.0f, makeupDb / 20.0f);
}

float DrumBussCompressor::processSample (float x) noexcept
{
    const auto envelope = follower.processSample (std::abs (x));

    lastGainChangeDb = 0.0f;
    const auto level = std::max (envelope, smallestLevel);
    // Below the knee start the reduction would be 0, so the log and exp are skipped.
    if (slope == 0.0f || level <= kneeStart)
        return x * makeupGain;

    const auto overDb = decibelsPerOctave * fastLog2 (level) - thresholdDb;
    const auto halfKnee = kneeDb * 0.5f;
    auto reductionDb = 0.0f;
    if (overDb >= halfKnee)
    {
        reductionDb = slope * overDb;
    }
    else if (overDb > -halfKnee && kneeDb > 0.0f)
    {
        // Knee of power 1.5: meets the straight part (slope x over) with the same value at over = knee / 2.
        const auto q = overDb + halfKnee;
        // E.g. slope 0.75, knee 6 dB, over 3 dB: q = 6, 0.75 x 0.5 x 6 x 1 = 2.25 dB, equal to
        // 0.75 x 3.
        reductionDb = slope * 0.5f * q * std::sqrt (q / kneeDb);
    }

    lastGainChangeDb = -reductionDb;
    return x * fastExp2 ((lastGainChangeDb + makeupDb) * octavesPerDecibel);
}
} // namespace qfn::dsp
