#include "dsp/DrumBussCompressor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qfn::dsp
{
namespace
{
constexpr float decibelsPerOctave = 6.0206f;    // 20 log10 (2)
constexpr float octavesPerDecibel = 0.1660964f; // log2 (10) / 20
constexpr float smallestLevel = 0.000000001f;   // keeps log2 away from 0
} // namespace

float DrumBussCompressor::fastLog2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto exponent = (int) ((bits >> 23) & 0xFFu) - 127;
    const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u; // the mantissa as a value in [1, 2)
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));
    return (float) exponent
         + ((((((0.27684674f - 0.025841467f * m) * m - 1.2745169f) * m + 3.3039792f) * m - 5.3638263f) * m + 6.127143f) * m
            - 3.0437841f);
}

float DrumBussCompressor::fastExp2 (float t) noexcept
{
    t = std::clamp (t, -126.0f, 126.0f);
    const auto whole = std::floor (t);
    const auto f = t - whole;
    const auto powerBits = (std::uint32_t) ((int) whole + 127) << 23; // 2^whole as a float
    float power;
    std::memcpy (&power, &powerBits, sizeof (power));
    return power
         * (((((((0.00021892284f * f + 0.0012388324f) * f + 0.0096838446f) * f + 0.055481277f) * f + 0.24023013f) * f
              + 0.693147f) * f)
            + 1.0f);
}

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
        reductionDb = slope * 0.5f * q * std::sqrt (q / kneeDb);
    }

    lastGainChangeDb = -reductionDb;
    return x * fastExp2 ((lastGainChangeDb + makeupDb) * octavesPerDecibel);
}
} // namespace qfn::dsp
