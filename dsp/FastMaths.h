#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/FloatLanes.h"

/** Polynomial log2 and exp2 for the level detectors and gain computers of the dynamics modules,
    where a library call per sample would cost more than the rest of the loop. */
namespace qfn::dsp
{
inline constexpr float decibelsPerOctave = 6.0206f;    // 20 log10 (2)
inline constexpr float octavesPerDecibel = 0.1660964f; // log2 (10) / 20

/** log2 (x) for a positive normal float: the exponent field plus a sixth-order fit over the mantissa
    in [1, 2), within about 1e-6 of the exact value. */
inline float fastLog2 (float x) noexcept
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

/** 2^t for t in -126..126 (clamped): 2^floor (t) written into the exponent field, times a
    seventh-order fit over the fractional part, within about 1e-6 relative of the exact value. */
inline float fastExp2 (float t) noexcept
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

/** fastLog2 on four lanes at once, with lane for lane the same result as the scalar version. */
inline Float4 fastLog2 (Float4 x) noexcept
{
    const auto bits = (Int4) x;
    const auto exponent = ((bits >> 23) & 0xFF) - 127;
    const auto m = (Float4) ((bits & 0x007FFFFF) | 0x3F800000);
    return __builtin_convertvector (exponent, Float4)
         + ((((((0.27684674f - 0.025841467f * m) * m - 1.2745169f) * m + 3.3039792f) * m - 5.3638263f) * m + 6.127143f) * m
            - 3.0437841f);
}

/** fastExp2 on four lanes at once, with lane for lane the same result as the scalar version. */
inline Float4 fastExp2 (Float4 t) noexcept
{
    t = select (t < broadcast (-126.0f), broadcast (-126.0f), t);
    t = select (broadcast (126.0f) < t, broadcast (126.0f), t);
    const auto whole = floorLanes (t);
    const auto f = t - whole;
    const auto power = (Float4) ((__builtin_convertvector (whole, Int4) + 127) << 23);
    return power
         * (((((((0.00021892284f * f + 0.0012388324f) * f + 0.0096838446f) * f + 0.055481277f) * f + 0.24023013f) * f
              + 0.693147f) * f)
            + 1.0f);
}
} // namespace qfn::dsp
