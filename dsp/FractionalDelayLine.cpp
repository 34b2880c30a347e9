/*
 * Sizes and zeroes the delay ring for both read styles through one helper, which differs only in
 * the guard slots added to the request and the slots withheld from the usable maximum. Clearing
 * keeps the write position unless asked.
 */
#include "dsp/FractionalDelayLine.h"

#include <algorithm>
#include <cmath>

namespace qfn::dsp
{
namespace
{
constexpr double fallbackSampleRate = 44100.0;
constexpr int largestSize = 1 << 30;

void prepareLine (FractionalDelayLine& line, double rate, float maxDelaySamples, int guardSlots, int unusableSlots)
{
    line.sampleRate = rate > 0.0 ? rate : fallbackSampleRate;

    // A negative or NaN request asks for no delay; an absurd one is capped so the size stays an int.
    const auto requested = std::fmin (std::fmax ((double) maxDelaySamples, 0.0), (double) (largestSize - guardSlots));
    // Example: 100.4 samples with 4 guard slots needs 101 + 4 = 105 slots, so size becomes 128 and
    // maxDelay 125.
    const auto needed = (int) std::ceil (requested) + guardSlots;

    auto size = 4;
    while (size < needed)
        size *= 2;

    line.buffer.assign ((std::size_t) size, 0.0f);
    // Size is a power of two, so this mask wraps any index, negative ones included.
    line.mask = size - 1;
    line.writeIndex = 0;
    line.maxDelay = (float) (size - unusableSlots);
}
} // namespace

void FractionalDelayLine::prepare (double newSampleRate, float maxDelaySamples)
{
    prepareLine (*this, newSampleRate, maxDelaySamples, 4, 3);
}

void prepareRingBuffer (FractionalDelayLine& line, double sampleRate, float maxDelaySamples)
{
    prepareLine (line, sampleRate, maxDelaySamples, 2, 1);
}

void FractionalDelayLine::clear (bool resetWriteIndex) noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    if (resetWriteIndex)
        writeIndex = 0;
}
} // namespace qfn::dsp
