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
        newest sample (delays below 1) use the newest sample instead. */
    float readHermite (float delaySamples) const noexcept;

    /** Linear interpolation at delaySamples behind the newest sample, clamped to 0 .. maxDelay.
        Integer delays return the stored sample exactly. */
    float readLinear (float delaySamples) const noexcept;

    /** Fills the ring with zeros; writeIndex stays unless resetWriteIndex. */
    void clear (bool resetWriteIndex = false) noexcept;

    std::vector<float> buffer;
    int writeIndex = 0;
    int mask = 0;
    float maxDelay = 0.0f;      // samples
    double sampleRate = 44100.0;
};

/** The ring variant: the smallest power of two >= ceil (maxDelaySamples) + 2 (at least 4), and
    delays up to size - 1. Allocates. */
void prepareRingBuffer (FractionalDelayLine& line, double sampleRate, float maxDelaySamples);
} // namespace qfn::dsp
