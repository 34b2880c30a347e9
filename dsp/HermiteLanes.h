#pragma once

#include "dsp/FloatLanes.h"
#include "dsp/FractionalDelayLine.h"

/** Four Hermite reads of delay lines at once, for the modules that read several taps per sample
    (the shifter's windows, the chorus voices, a stereo delay's two channels).

    Lane k reads lines[k] at delays[k] and gets exactly what lines[k]->readHermite (delays[k]) gives:
    the read position is clamped and split lane by lane with the same operations, the interpolation
    is the same polynomial in the same order, and a null or unprepared line reads 0. What it saves
    is the fetching: where a tap's four points lie next to each other in the ring (everywhere but
    across the ring's end and next to the newest sample), they come in as one four-float load, and
    four such rows are transposed into the four point vectors instead of being gathered one float
    at a time. */
namespace qfn::dsp
{
inline Float4 readHermiteLanes (const FractionalDelayLine* const (&lines)[4], Float4 delays) noexcept
{
    constexpr int numLanes = 4;
    constexpr int pointsPerRead = 4; // y[-1], y[0], y[1], y[2]

    // The read positions in lanes, as FractionalDelayLine::readPosition() forms them one at a time.
    Float4 maxDelays {}, newestPositions {};
    int newest[numLanes] {};
    for (int k = 0; k < numLanes; ++k)
    {
        const auto* line = lines[k];
        if (line == nullptr || line->buffer.empty())
            continue;
        newest[k] = line->writeIndex - 1;
        newestPositions[k] = (float) newest[k];
        maxDelays[k] = line->maxDelay;
    }

    const auto notNegative = select (delays > broadcast (0.0f), delays, broadcast (0.0f)); // NaN: 0
    const auto d = select (notNegative < maxDelays, notNegative, maxDelays);
    const auto p = newestPositions - d;
    auto index = __builtin_convertvector (p, Int4);                    // truncates toward zero
    index += (Int4) (__builtin_convertvector (index, Float4) > p);     // -1 where that rounded up
    const auto fraction = p - __builtin_convertvector (index, Float4);

    // One row of four points per lane.
    Float4 rows[numLanes];
    for (int k = 0; k < numLanes; ++k)
    {
        const auto* line = lines[k];
        if (line == nullptr || line->buffer.empty())
        {
            rows[k] = Float4 {};
            continue;
        }

        const auto* data = line->buffer.data();
        const auto mask = line->mask;
        const auto i = index[k];
        const auto first = (i - 1) & mask;
        const auto behindNewest = newest[k] - i;

        if (behindNewest >= 2 && first <= mask - (pointsPerRead - 1))
        {
            rows[k] = loadLanes (data + first);
        }
        else
        {
            // Across the ring's end, or within two samples of the newest one, which stands in for
            // the points that would lie past it.
            rows[k] = Float4 { data[first], data[i & mask], data[(behindNewest >= 1 ? i + 1 : newest[k]) & mask],
                               data[(behindNewest >= 2 ? i + 2 : newest[k]) & mask] };
        }
    }

    // Rows to columns: a 4 x 4 transpose.
    const auto low01 = shuffleLanes<0, 4, 1, 5> (rows[0], rows[1]);
    const auto high01 = shuffleLanes<2, 6, 3, 7> (rows[0], rows[1]);
    const auto low23 = shuffleLanes<0, 4, 1, 5> (rows[2], rows[3]);
    const auto high23 = shuffleLanes<2, 6, 3, 7> (rows[2], rows[3]);
    const auto ym1 = shuffleLanes<0, 1, 4, 5> (low01, low23);
    const auto y0 = shuffleLanes<2, 3, 6, 7> (low01, low23);
    const auto y1 = shuffleLanes<0, 1, 4, 5> (high01, high23);
    const auto y2 = shuffleLanes<2, 3, 6, 7> (high01, high23);

    return FractionalDelayLine::hermite (ym1, y0, y1, y2, fraction);
}
} // namespace qfn::dsp
