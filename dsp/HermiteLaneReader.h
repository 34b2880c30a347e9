#pragma once

#include "dsp/FloatLanes.h"
#include "dsp/FractionalDelayLine.h"

namespace qfn::dsp
{
/** Four Hermite reads of delay lines at once, for the modules that read several taps per sample
    (the shifter's windows, the chorus voices, a stereo delay's two channels).

    Lane k reads line k at delays[k] and gets exactly what readHermite (delays[k]) of that line
    gives: the read position is clamped and split lane by lane with the same operations, the
    interpolation is the same polynomial in the same order, and a missing or unprepared line reads
    0. What it saves is the fetching: where a tap's four points lie next to each other in the ring
    (everywhere but across the ring's end and next to the newest sample), they come in as one
    four-float load, and the four rows are transposed into the four point vectors instead of being
    gathered one float at a time.

    Made per block, for lines that are written but not prepared again while it is in use: it keeps
    each line's storage, mask and longest delay, and reads the write position at every read.
    NumLines (1..4) is the number of lanes with a line; the lanes above it read 0 without a fetch. */
template <int NumLines>
class HermiteLaneReader
{
public:
    static_assert (NumLines >= 1 && NumLines <= 4, "one to four lines");

    /** Lane k reads lines[k]; a null entry reads 0. */
    explicit HermiteLaneReader (const FractionalDelayLine* const (&lines)[(std::size_t) NumLines]) noexcept
    {
        for (int k = 0; k < NumLines; ++k)
        {
            const auto* line = lines[k];
            const auto usable = line != nullptr && ! line->buffer.empty();
            sources[k] = usable ? line : nullptr;
            data[k] = usable ? line->buffer.data() : silence;
            masks[k] = usable ? line->mask : 0;
            missing[k] = usable ? 0 : -1;
            maxDelays[k] = usable ? line->maxDelay : 0.0f;
        }
    }

    /** The reads at delays (samples behind the newest sample, clamped as readHermite() clamps them),
        lane by lane. */
    Float4 read (Float4 delays) const noexcept
    {
        Int4 newest {};
        for (int k = 0; k < NumLines; ++k)
            newest[k] = sources[k] != nullptr ? sources[k]->writeIndex - 1 : 0;

        // The read positions in lanes, as FractionalDelayLine forms them one at a time.
        const auto notNegative = select (delays > broadcast (0.0f), delays, broadcast (0.0f)); // NaN: 0
        const auto d = select (notNegative < maxDelays, notNegative, maxDelays);
        const auto p = __builtin_convertvector (newest, Float4) - d;
        auto index = __builtin_convertvector (p, Int4);                // truncates toward zero
        index += (Int4) (__builtin_convertvector (index, Float4) > p); // -1 where that rounded up
        const auto fraction = p - __builtin_convertvector (index, Float4);

        // Each lane's four points side by side in its ring: at least two samples behind the newest
        // one, and not across the ring's end. A missing line's lane loads its four zeros.
        const auto behindNewest = newest - index;
        const auto wrapped = (index - 1) & masks;
        const auto contiguous = ((behindNewest >= 2) & (wrapped <= masks - (pointsPerRead - 1))) | missing;
        const auto first = missing ? Int4 {} : wrapped;

        Float4 rows[numLanes] {};
        for (int k = 0; k < NumLines; ++k)
        {
            if (contiguous[k] != 0)
            {
                rows[k] = loadLanes (data[k] + first[k]);
            }
            else
            {
                // The newest sample stands in for the points that would lie past it.
                const auto i = index[k], mask = masks[k];
                rows[k] = Float4 { data[k][first[k]], data[k][i & mask],
                                   data[k][(behindNewest[k] >= 1 ? i + 1 : newest[k]) & mask],
                                   data[k][(behindNewest[k] >= 2 ? i + 2 : newest[k]) & mask] };
            }
        }

        transposeLanes (rows); // rows to the four point vectors
        return FractionalDelayLine::hermite (rows[0], rows[1], rows[2], rows[3], fraction);
    }

private:
    static constexpr int numLanes = 4;
    static constexpr int pointsPerRead = 4; // y[-1], y[0], y[1], y[2]

    // A missing line's lane reads these, with a read position of 0 and a fraction of 0.
    static constexpr float silence[pointsPerRead] {};

    const FractionalDelayLine* sources[(std::size_t) NumLines] {};
    const float* data[(std::size_t) NumLines] {};
    Int4 masks {};
    Int4 missing { -1, -1, -1, -1 }; // all bits set in the lanes without a line
    Float4 maxDelays {};
};
} // namespace qfn::dsp
