#pragma once

#include <cstddef>
#include <vector>

namespace qfn::dsp
{
/** A power-of-two delay ring with a four-point, third-order Hermite read.

    Delays are in samples; delay 0 is the sample written last. The ring wraps every index with a mask.
    Before prepare() the line is empty: writes are ignored and reads return 0. */
class FractionalDelayLine
{
public:
    /** Sizes the ring to the smallest power of two >= ceil (maxDelaySamples) + 4 (at least 4), clears
        it and sets writeIndex to 0; reads accept delays up to size - 3. The rate is kept for the owner
        (44100 when not above 0). Allocates. */
    void prepare (double newSampleRate, float maxDelaySamples);

    /** Stores x at writeIndex and moves writeIndex on by one. */
    void write (float x) noexcept
    {
        if (buffer.empty())
            return;
        buffer[(std::size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    /** Four-point Hermite interpolation at delaySamples behind the newest sample, clamped to
        0 .. maxDelay. Integer delays return the stored sample exactly. Points that would lie past the
        newest sample (delays below 1) use the newest sample instead. Inline: the modulated delays
        read once per sample and voice. */
    float readHermite (float delaySamples) const noexcept
    {
        const auto points = hermitePoints (delaySamples);
        return hermite (points.ym1, points.y0, points.y1, points.y2, points.t);
    }

    /** The four samples around a read and the fraction between y0 and y1. */
    struct HermitePoints
    {
        float ym1, y0, y1, y2, t;
    };

    /** The points and fraction that readHermite() interpolates for delaySamples; all 0 before
        prepare(). For owners that interpolate several reads at once with hermite(). */
    HermitePoints hermitePoints (float delaySamples) const noexcept
    {
        if (buffer.empty())
            return { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

        const auto newest = writeIndex - 1;
        const auto position = readPosition (newest, delaySamples);
        const auto i = position.index;

        // y1 and y2 sit one and two samples after y0; below a delay of 1 they would reach past the
        // newest sample into the oldest slot of the ring, so the newest sample stands in for them.
        const auto behindNewest = newest - i;
        const auto* data = buffer.data();
        return { data[(i - 1) & mask], data[i & mask], data[(behindNewest >= 1 ? i + 1 : newest) & mask],
                 data[(behindNewest >= 2 ? i + 2 : newest) & mask], position.fraction };
    }

    /** The Catmull-Rom form of the cubic Hermite through (ym1, y0, y1, y2) at t, by Horner's rule: for
        a float, or lane by lane for a vector of reads with the same result per lane. */
    template <typename Float>
    static Float hermite (Float ym1, Float y0, Float y1, Float y2, Float t) noexcept
    {
        return (((1.5f * (y0 - y1) + 0.5f * (y2 - ym1)) * t + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * t
                + 0.5f * (y1 - ym1)) * t
             + y0;
    }

    /** Linear interpolation at delaySamples behind the newest sample, clamped to 0 .. maxDelay.
        Integer delays return the stored sample exactly. */
    float readLinear (float delaySamples) const noexcept
    {
        if (buffer.empty())
            return 0.0f;

        const auto position = readPosition (writeIndex - 1, delaySamples);
        const auto* data = buffer.data();
        const auto a = data[position.index & mask];
        const auto b = data[(position.index + 1) & mask];
        return a + position.fraction * (b - a);
    }

    /** Fills the ring with zeros; writeIndex stays unless resetWriteIndex. */
    void clear (bool resetWriteIndex = false) noexcept;

    std::vector<float> buffer;
    int writeIndex = 0;
    int mask = 0;
    float maxDelay = 0.0f;      // samples
    double sampleRate = 44100.0;

private:
    struct ReadPosition
    {
        int index;      // floor of the read position; may be negative, the mask wraps it
        float fraction; // 0 .. 1 from index towards the next newer sample
    };

    /** p = newest - d with d clamped to 0 .. maxDelay (a NaN delay reads at 0), split into floor (p)
        and p - floor (p). Plain compares and an integer floor instead of fmin, fmax and floor, which
        are library calls here: the same values for every input. */
    ReadPosition readPosition (int newest, float delaySamples) const noexcept
    {
        const auto notNegative = delaySamples > 0.0f ? delaySamples : 0.0f; // NaN fails the compare: 0
        const auto d = notNegative < maxDelay ? notNegative : maxDelay;
        const auto p = (float) newest - d;
        auto index = (int) p; // truncates toward zero: one too high for a negative non-integer p
        if ((float) index > p)
            --index;
        return { index, p - (float) index };
    }
};

/** The ring variant: the smallest power of two >= ceil (maxDelaySamples) + 2 (at least 4), and
    delays up to size - 1. Allocates. */
void prepareRingBuffer (FractionalDelayLine& line, double sampleRate, float maxDelaySamples);
} // namespace qfn::dsp
