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
    const auto needed = (int) std::ceil (requested) + guardSlots;

    auto size = 4;
    while (size < needed)
        size *= 2;

    line.buffer.assign ((std::size_t) size, 0.0f);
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

float FractionalDelayLine::readLinear (float delaySamples) const noexcept
{
    if (buffer.empty())
        return 0.0f;

    const auto p = (float) (writeIndex - 1) - std::fmin (maxDelay, std::fmax (0.0f, delaySamples)); // fmax: NaN reads at 0
    const auto floorP = std::floor (p);
    const auto i = (int) floorP;
    const auto t = p - floorP;
    const auto a = buffer[(std::size_t) (i & mask)];
    const auto b = buffer[(std::size_t) ((i + 1) & mask)];
    return a + t * (b - a);
}

float FractionalDelayLine::readHermite (float delaySamples) const noexcept
{
    if (buffer.empty())
        return 0.0f;

    const auto d = std::fmin (std::fmax (delaySamples, 0.0f), maxDelay); // fmax: a NaN delay reads at 0
    const auto newest = writeIndex - 1;
    const auto p = (float) newest - d;
    const auto floorP = std::floor (p);
    const auto i = (int) floorP;
    const auto t = p - floorP;

    // y1 and y2 sit one and two samples after y0; below a delay of 1 they would reach past the
    // newest sample into the oldest slot of the ring, so the newest sample stands in for them.
    const auto behindNewest = newest - i;
    const auto ym1 = buffer[(std::size_t) ((i - 1) & mask)];
    const auto y0 = buffer[(std::size_t) (i & mask)];
    const auto y1 = buffer[(std::size_t) ((behindNewest >= 1 ? i + 1 : newest) & mask)];
    const auto y2 = buffer[(std::size_t) ((behindNewest >= 2 ? i + 2 : newest) & mask)];

    // Catmull-Rom form of the cubic Hermite through (ym1, y0, y1, y2), evaluated by Horner's rule.
    return (((1.5f * (y0 - y1) + 0.5f * (y2 - ym1)) * t + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * t
            + 0.5f * (y1 - ym1)) * t
         + y0;
}
} // namespace qfn::dsp
