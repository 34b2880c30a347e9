#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
#endif

/** Four floats worked on together, for the per-sample loops whose lanes are channels or bands.

    Float4 is a GCC vector (one SSE register on x86-64): +, -, *, / and the comparisons act lane by
    lane, with the same IEEE single-precision results as the scalar operations, so a loop moved into
    lanes gives bit-identical output. A comparison yields an Int4 mask (all bits set where true) for
    select(). The helpers below spell out the scalar library's semantics, NaN handling included. */
namespace qfn::dsp
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = std::int32_t __attribute__ ((vector_size (16)));

/** Lanes picked from two vectors, as a shuffle: indices 0..3 take a's lanes, 4..7 b's. */
template <int i0, int i1, int i2, int i3>
inline Float4 shuffleLanes (Float4 a, Float4 b) noexcept
{
   #if defined (__clang__)
    return __builtin_shufflevector (a, b, i0, i1, i2, i3);
   #else
    return __builtin_shuffle (a, b, Int4 { i0, i1, i2, i3 });
   #endif
}

/** A 4 x 4 transpose in place: afterwards rows[j][k] holds what rows[k][j] held. */
inline void transposeLanes (Float4 (&rows)[4]) noexcept
{
    const auto low01 = shuffleLanes<0, 4, 1, 5> (rows[0], rows[1]);
    const auto high01 = shuffleLanes<2, 6, 3, 7> (rows[0], rows[1]);
    const auto low23 = shuffleLanes<0, 4, 1, 5> (rows[2], rows[3]);
    const auto high23 = shuffleLanes<2, 6, 3, 7> (rows[2], rows[3]);
    rows[0] = shuffleLanes<0, 1, 4, 5> (low01, low23);
    rows[1] = shuffleLanes<2, 3, 6, 7> (low01, low23);
    rows[2] = shuffleLanes<0, 1, 4, 5> (high01, high23);
    rows[3] = shuffleLanes<2, 3, 6, 7> (high01, high23);
}

/** Every lane set to value. */
inline Float4 broadcast (float value) noexcept { return Float4 { value, value, value, value }; }

/** Four consecutive floats from memory, which need not be aligned. */
inline Float4 loadLanes (const float* source) noexcept
{
    Float4 lanes;
    std::memcpy (&lanes, source, sizeof (lanes));
    return lanes;
}

inline void storeLanes (float* destination, Float4 lanes) noexcept { std::memcpy (destination, &lanes, sizeof (lanes)); }

/** Per lane: mask ? ifTrue : ifFalse. */
inline Float4 select (Int4 mask, Float4 ifTrue, Float4 ifFalse) noexcept { return mask ? ifTrue : ifFalse; }

/** Per lane std::max (a, b): (a < b) ? b : a. */
inline Float4 maxLanes (Float4 a, Float4 b) noexcept { return select (a < b, b, a); }

/** Per lane std::min (a, b): (b < a) ? b : a. */
inline Float4 minLanes (Float4 a, Float4 b) noexcept { return select (b < a, b, a); }

/** Per lane std::abs: the sign bit cleared. */
inline Float4 absLanes (Float4 x) noexcept { return (Float4) ((Int4) x & Int4 { 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF }); }

/** Per lane std::sqrt (correctly rounded, like the scalar instruction). */
inline Float4 sqrtLanes (Float4 x) noexcept
{
#if defined(__SSE__) || defined(__x86_64__)
    return (Float4) _mm_sqrt_ps ((__m128) x);
#else
    return Float4 { std::sqrt (x[0]), std::sqrt (x[1]), std::sqrt (x[2]), std::sqrt (x[3]) };
#endif
}

/** Per lane floor for values within the int range: truncation, one less where that rounded up.
    Unlike std::floor, -0 comes back as +0. */
inline Float4 floorLanes (Float4 x) noexcept
{
    const auto truncated = __builtin_convertvector (__builtin_convertvector (x, Int4), Float4);
    return select (truncated > x, truncated - broadcast (1.0f), truncated);
}
} // namespace qfn::dsp
