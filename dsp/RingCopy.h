#pragma once

#include <algorithm>

namespace qfn::dsp
{
/** Stores count samples (at most the ring's length) into a ring of the given length from index start,
    wrapping at its end: two block copies instead of a wrap test per sample. */
inline void copyIntoRing (float* ring, int length, int start, const float* source, int count) noexcept
{
    const auto first = std::min (count, length - start);
    std::copy (source, source + first, ring + start);
    std::copy (source + first, source + count, ring);
}

/** Reads count samples (at most the ring's length) of a ring of the given length from index start,
    wrapping at its end. */
inline void copyOutOfRing (float* destination, const float* ring, int length, int start, int count) noexcept
{
    const auto first = std::min (count, length - start);
    std::copy (ring + start, ring + start + first, destination);
    std::copy (ring, ring + (count - first), destination + first);
}
} // namespace qfn::dsp
