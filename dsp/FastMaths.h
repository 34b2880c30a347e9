#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/FloatLanes.h"

/** Polynomial approximations of the transcendental functions that the per-sample loops call: log2
    and exp2 for the level detectors and gain computers, exp, expm1 and tanh for the saturating stages,
    sin and atan for the transfer curves and oscillators. A library call per sample costs more than the
    rest of such a loop and keeps the compiler from vectorising it; these call nothing.

    log2, exp2, exp, expm1, tanh, sin and atan are templates over float and Float4 (four floats in one SSE
    register, a GCC vector extension): the same operations in the same order, so a sample gives the
    same result whether it is computed alone or in a vector. forEachSampleOf() runs one over a block,
    four samples at a time. (Written out as vectors because the compiler does not vectorise the
    comparisons of a scalar loop by itself while floating-point traps are honoured, and the project
    keeps strict floating-point settings.)

    Each bound below is the measured worst case over the range stated, checked by the table tests in
    tests/dsp/FastMathsTest.cpp against the double-precision library. The polynomial coefficients are
    near-minimax fits made by tools/fit_fast_maths.py. */
namespace qfn::dsp
{
inline constexpr float decibelsPerOctave = 6.0206f;    // 20 log10 (2)
inline constexpr float octavesPerDecibel = 0.1660964f; // log2 (10) / 20

// The approximations are a few dozen instructions each; inlined into the sample loops they cost less
// than a call, which the compiler's size heuristics would otherwise keep for some callers.
#define QFN_ALWAYS_INLINE inline __attribute__ ((always_inline))


namespace detail
{
    using BitsVector = std::uint32_t __attribute__ ((vector_size (16)));

    inline std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    inline BitsVector bitsOf (Float4 x) noexcept
    {
        BitsVector bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    inline float fromBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    inline Float4 fromBits (BitsVector bits) noexcept
    {
        Float4 x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    /** 2^n as a float for integral n in -126..127 (held in a float): n + 127 in the exponent field. */
    inline float powerOfTwo (float n) noexcept { return fromBits ((std::uint32_t) ((std::int32_t) n + 127) << 23); }

    inline Float4 powerOfTwo (Float4 n) noexcept
    {
        const auto biased = __builtin_convertvector (n, Int4) + 127;
        BitsVector bits;
        std::memcpy (&bits, &biased, sizeof (bits));
        return fromBits (bits << 23);
    }

    /** An integer held in the bit pattern's type, as a float (exact below 2^24). */
    inline float toFloat (std::uint32_t n) noexcept { return (float) n; }
    inline Float4 toFloat (BitsVector n) noexcept { return __builtin_convertvector (n, Float4); }

    inline float floorOf (float x) noexcept { return std::floor (x); }
    inline Float4 floorOf (Float4 x) noexcept { return floorLanes (x); }

    template <typename Float>
    Float clamp (Float x, float lowest, float highest) noexcept
    {
        x = x < lowest ? lowest : x;
        return x > highest ? highest : x;
    }

    /** The magnitude of magnitude with the sign of sign (std::copysign). */
    template <typename Float>
    Float withSignOf (Float magnitude, Float sign) noexcept
    {
        return fromBits ((bitsOf (magnitude) & 0x7FFFFFFFu) | (bitsOf (sign) & 0x80000000u));
    }

    /** Adding 1.5 x 2^23 and subtracting it again rounds a float of magnitude below 2^22 to the nearest
        integer (ties to even) without a library call; the sum's low mantissa bits hold that integer. */
    inline constexpr float roundingShift = 12582912.0f;

    inline constexpr float log2OfE = 1.44269502f;
    inline constexpr float ln2High = 0.693145751953125f; // ln 2 to 16 bits: n ln2High is exact for |n| < 2^8
    inline constexpr float ln2Low = 1.42860677e-06f;     // ln 2 - ln2High

    // e^x is computed on x clamped to this range, where 2^n of the reduction below stays a normal float.
    inline constexpr float expLowest = -87.0f;
    inline constexpr float expHighest = 88.0f;

    /** e^x = 2^n e^r with n = round (x / ln 2) and r = x - n ln 2 in [-ln2/2, ln2/2] (two-part ln 2, so r
        carries no rounding error of the product); writes 2^n and returns e^r - 1 = r + r^2/2 + r^3 g (r). */
    template <typename Float>
    QFN_ALWAYS_INLINE Float expm1Reduced (Float x, Float& twoToTheN) noexcept
    {
        x = clamp (x, expLowest, expHighest);
        const Float n = (x * log2OfE + roundingShift) - roundingShift;
        const Float r = (x - n * ln2High) - n * ln2Low;
        twoToTheN = powerOfTwo (n);
        const Float g = (((0.000198826907f * r + 0.00139261759f) * r + 0.00833332073f) * r + 0.0416665561f) * r
                        + 0.166666672f;
        return r + r * r * (0.5f + r * g);
    }
} // namespace detail

/** |x|, by clearing the sign bit. */
/** log2 (x) for a positive normal float: the exponent field plus a sixth-order fit over the mantissa
    in [1, 2), within 5e-6 of the exact value. */
template <typename Float>
QFN_ALWAYS_INLINE Float fastLog2 (Float x) noexcept
{
    const auto bits = detail::bitsOf (x);
    const auto exponent = detail::toFloat ((bits >> 23) & 0xFFu) - 127.0f;  // exact: a small integer
    const auto m = detail::fromBits ((bits & 0x007FFFFFu) | 0x3F800000u);  // the mantissa as a value in [1, 2)
    return exponent
         + ((((((0.27684674f - 0.025841467f * m) * m - 1.2745169f) * m + 3.3039792f) * m - 5.3638263f) * m + 6.127143f) * m
            - 3.0437841f);
}

/** 2^t for t in -126..126 (clamped): 2^floor (t) written into the exponent field, times a
    seventh-order fit over the fractional part, within 1.5e-7 relative of the exact value. */
template <typename Float>
QFN_ALWAYS_INLINE Float fastExp2 (Float t) noexcept
{
    t = detail::clamp (t, -126.0f, 126.0f);
    const auto whole = detail::floorOf (t);
    const auto f = t - whole;
    return detail::powerOfTwo (whole)
         * (((((((0.00021892284f * f + 0.0012388324f) * f + 0.0096838446f) * f + 0.055481277f) * f + 0.24023013f) * f
              + 0.693147f) * f)
            + 1.0f);
}

template <typename Float>
QFN_ALWAYS_INLINE Float fastAbs (Float x) noexcept
{
    return detail::fromBits (detail::bitsOf (x) & 0x7FFFFFFFu);
}

/** e^x for x in -87..88 (clamped there, so the result is always a finite normal float), within 1.5e-7
    relative of the exact value. */
template <typename Float>
QFN_ALWAYS_INLINE Float fastExp (Float x) noexcept
{
    Float twoToTheN;
    const auto reducedMinusOne = detail::expm1Reduced (x, twoToTheN);
    return twoToTheN * reducedMinusOne + twoToTheN;
}

/** e^x - 1, accurate also near 0 where e^x - 1 cancels: 2^n (e^r - 1) + (2^n - 1), within 1.5e-7
    relative of the exact value over -87..88 (x clamped there). */
template <typename Float>
QFN_ALWAYS_INLINE Float fastExpm1 (Float x) noexcept
{
    Float twoToTheN;
    const auto reducedMinusOne = detail::expm1Reduced (x, twoToTheN);
    return twoToTheN * reducedMinusOne + (twoToTheN - 1.0f);
}

/** tanh (x) = (e^2|x| - 1) / (e^2|x| + 1) with the sign of x, through expm1 so that small inputs keep
    their relative accuracy. Exactly odd; |x| is clamped to 9, beyond which tanh rounds to 1 in single
    precision. Within 2e-7 relative of the exact value for every x, as close as the library's tanhf. */
template <typename Float>
QFN_ALWAYS_INLINE Float fastTanh (Float x) noexcept
{
    constexpr float saturatesAt = 9.0f;
    const auto magnitude = fastAbs (x);
    const Float e = fastExpm1 (2.0f * (magnitude > saturatesAt ? saturatesAt : magnitude));
    return detail::withSignOf (e / (e + 2.0f), x);
}

/** sin (x): x = k pi + r with r in [-pi/2, pi/2] (pi in three parts, the first two short enough that
    their products with k are exact for |k| < 2^16), then sin (x) = (-1)^k sin (r) from an odd
    eleventh-order polynomial. Within 1.5e-7 of the exact value for |x| <= 10^5; for any finite x the
    result stays in [-1, 1]. */
template <typename Float>
QFN_ALWAYS_INLINE Float fastSin (Float x) noexcept
{
    constexpr float oneOverPi = 0.318309873f;
    constexpr float piHigh = 3.140625f;              // pi to 8 bits
    constexpr float piMiddle = 0.00096893310546875f; // the next 8 bits
    constexpr float piLow = -1.27951569e-06f;        // the rest
    // The rounding of x / pi can leave r a little beyond pi/2 for large x; the polynomial stays close
    // there. Past this bound only an x beyond 2^22 pi, where the reduction fails, would go.
    constexpr float largestReduced = 1.6f;

    const Float shifted = x * oneOverPi + detail::roundingShift;
    const Float k = shifted - detail::roundingShift;
    const Float r = detail::clamp (((x - k * piHigh) - k * piMiddle) - k * piLow, -largestReduced, largestReduced);

    const Float z = r * r;
    const Float s = (((-2.40801903e-08f * z + 2.75364641e-06f) * z - 0.000198410868f) * z + 0.00833333284f) * z
                    - 0.166666672f;
    const Float sine = r + r * z * s;

    // The parity of k, the lowest bit of the shifted sum, moved to the sign bit: (-1)^k.
    return detail::fromBits (detail::bitsOf (sine) ^ (detail::bitsOf (shifted) << 31));
}

/** atan (x): |x| > 1 uses pi/2 - atan (1/|x|), arguments above tan (pi/8) use pi/4 + atan ((t - 1) / (t + 1)),
    leaving |u| <= tan (pi/8) for an odd eleventh-order polynomial. Within 1.5e-7 of the exact value for
    every x, and 2.5e-7 relative near 0. */
template <typename Float>
QFN_ALWAYS_INLINE Float fastAtan (Float x) noexcept
{
    constexpr float halfPi = 1.57079637f;
    constexpr float quarterPi = 0.785398185f;
    constexpr float tanEighthPi = 0.414213568f;

    // Both sides of each choice are computed and then selected.
    const Float a = fastAbs (x);
    const Float reciprocal = 1.0f / a;
    const auto inverted = a > 1.0f;
    const Float t = inverted ? reciprocal : a;
    const Float rotated = (t - 1.0f) / (t + 1.0f);
    const auto shifted = t > tanEighthPi;
    const Float u = shifted ? rotated : t;

    const Float z = u * u;
    const Float p = (((-0.0645192787f * z + 0.107437313f) * z - 0.142639562f) * z + 0.199995399f) * z
                    - 0.333333313f;
    const Float inner = (u + u * z * p) + (shifted ? quarterPi : 0.0f);
    return detail::withSignOf (inverted ? halfPi - inner : inner, x);
}

/** data[i] = function (data[i]) for i in 0..numSamples-1: four samples at a time as a Float4, the
    remainder one by one as float. function must take and return both (a generic lambda over the
    templates above), and give each lane what it gives the float alone. */
template <typename Function>
void forEachSampleOf (float* data, int numSamples, Function&& function) noexcept
{
    constexpr int lanes = (int) (sizeof (Float4) / sizeof (float));
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
    {
        Float4 v;
        std::memcpy (&v, data + i, sizeof (v));
        v = function (v);
        std::memcpy (data + i, &v, sizeof (v));
    }
    for (; i < numSamples; ++i)
        data[i] = function (data[i]);
}

} // namespace qfn::dsp
