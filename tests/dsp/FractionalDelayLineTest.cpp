/*
 * Checks FractionalDelayLine through its public fields and reads. It covers how prepare and
 * prepareRingBuffer size the buffer, that reads clamp the delay into [0, maxDelay], and that
 * Hermite and linear reads are exact on integer delays and straight lines. The reads must also
 * equal plain reference formulas bit for bit at every ring position, and the lane-wise hermite()
 * must agree with readHermite.
 */
#include <gtest/gtest.h>

#include "dsp/FractionalDelayLine.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using qfn::dsp::FractionalDelayLine;

TEST (FractionalDelayLine, SizesArePowersOfTwoWithGuardSlots)
{
    // By the table, prepare keeps maxDelay three below the size: 124 fits 128 with maxDelay 125,
    // while 124.5 needs 256. The ring keeps maxDelay one below. A negative request sizes like 0,
    // and the smallest buffer is 4 slots.
    struct Case { bool ring; float maxDelaySamples; int size; float maxDelay; };
    for (const auto& c : { Case { false, 0.0f, 4, 1.0f },
                           Case { false, 100.0f, 128, 125.0f },
                           Case { false, 124.0f, 128, 125.0f },
                           Case { false, 124.5f, 256, 253.0f },
                           Case { false, -10.0f, 4, 1.0f },
                           Case { true, 100.0f, 128, 127.0f },
                           Case { true, 126.0f, 128, 127.0f },
                           Case { true, 0.0f, 4, 3.0f } })
    {
        FractionalDelayLine line;
        if (c.ring)
            qfn::dsp::prepareRingBuffer (line, 48000.0, c.maxDelaySamples);
        else
            line.prepare (48000.0, c.maxDelaySamples);
        EXPECT_EQ ((int) line.buffer.size(), c.size) << "ring " << c.ring << ", max " << c.maxDelaySamples;
        EXPECT_EQ (line.mask, c.size - 1);
        EXPECT_EQ (line.maxDelay, c.maxDelay);
        EXPECT_EQ (line.writeIndex, 0);
    }

    FractionalDelayLine line;
    // A negative sample rate is replaced by 44100.
    line.prepare (-1.0, 10.0f);
    EXPECT_EQ (line.sampleRate, 44100.0);
}

TEST (FractionalDelayLine, IntegerDelaysReadTheWrittenSampleExactly)
{
    FractionalDelayLine line;
    line.prepare (48000.0, 100.0f);
    const auto input = qfn::test::noise (1000, 1, 11);
    const auto* x = input.getReadPointer (0);

    for (int n = 0; n < 1000; ++n)
    {
        line.write (x[n]);
        // From 200 writes on, every one of the 128 slots has been written and x[n - 125] is a
        // valid index.
        if (n < 200)
            continue;
        for (int d = 0; d <= 125; ++d)
            ASSERT_EQ (line.readHermite ((float) d), x[n - d]) << "delay " << d << " at " << n;
        ASSERT_EQ (line.readHermite (-3.0f), x[n]);         // negative: the newest sample
        ASSERT_EQ (line.readHermite (500.0f), x[n - 125]);  // beyond the largest delay: read at it
    }
}

TEST (FractionalDelayLine, HermiteIsExactOnStraightLinesAndNeverReadsPastTheNewestSample)
{
    FractionalDelayLine line;
    line.prepare (48000.0, 60.0f);
    // Fills all mask + 1 slots with 1000, so any read that touches a slot not rewritten below is
    // off by about 1000 and fails.
    for (int n = 0; n < line.mask + 1; ++n)
        line.write (1000.0f); // stale content in every slot
    for (int n = 0; n < 40; ++n)
        line.write ((float) n * 0.01f); // newest sample 0.39

    // For example, delay 2.5 must give 0.39 - 0.025 = 0.365.
    for (const auto d : { 1.25f, 2.5f, 10.75f, 30.1f })
        EXPECT_NEAR (line.readHermite (d), 0.39f - 0.01f * d, 1.0e-6f) << "delay " << d; // a cubic through a line

    // Below a delay of 1, the points past the newest sample are replaced by the newest sample, so
    // the result stays between the two newest values.
    for (const auto d : { 0.01f, 0.5f, 0.99f })
    {
        const auto y = line.readHermite (d);
        EXPECT_GE (y, 0.38f - 1.0e-6f) << "delay " << d; // between the two newest samples: no stale slot
        EXPECT_LE (y, 0.39f + 1.0e-6f) << "delay " << d;
    }
}

TEST (FractionalDelayLine, UnpreparedLineIsSilentAndClearEmptiesIt)
{
    FractionalDelayLine line;
    // Before prepare, the write leaves nothing that a read can return.
    line.write (1.0f);
    EXPECT_EQ (line.readHermite (0.0f), 0.0f);
    EXPECT_EQ (line.readHermite (2.5f), 0.0f);

    line.prepare (48000.0, 8.0f);
    for (int n = 0; n < 5; ++n)
        line.write (1.0f);
    // clear() zeroes the contents but keeps writeIndex at 5; only clear (true) also returns it to
    // 0.
    line.clear();
    EXPECT_EQ (line.writeIndex, 5);
    EXPECT_EQ (line.readHermite (1.5f), 0.0f);
    line.clear (true);
    EXPECT_EQ (line.writeIndex, 0);
}

TEST (FractionalDelayLine, LinearReadIsExactAtIntegersAndOnLinesAndHeldWithinTheRing)
{
    FractionalDelayLine line;
    EXPECT_EQ (line.readLinear (1.5f), 0.0f); // unprepared: silent

    qfn::dsp::prepareRingBuffer (line, 48000.0, 30.0f); // 32 slots, delays up to 31
    for (int n = 0; n < 40; ++n)
        line.write ((float) n * 0.01f); // newest sample 0.39

    // An integer delay d reads slot (writeIndex - 1 - d) & mask exactly, up to 31, the ring's
    // maxDelay.
    for (const auto d : { 0.0f, 1.0f, 7.0f, 31.0f })
        EXPECT_EQ (line.readLinear (d), line.buffer[(size_t) ((line.writeIndex - 1 - (int) d) & line.mask)]) << "delay " << d;
    for (const auto d : { 0.5f, 2.25f, 20.75f })
        EXPECT_NEAR (line.readLinear (d), 0.39f - 0.01f * d, 1.0e-6f) << "delay " << d;
    // A negative delay reads as 0, 500 as maxDelay 31, and NaN as 0.
    EXPECT_EQ (line.readLinear (-2.0f), line.readLinear (0.0f));
    EXPECT_EQ (line.readLinear (500.0f), line.readLinear (31.0f));
    EXPECT_EQ (line.readLinear (std::numeric_limits<float>::quiet_NaN()), line.readLinear (0.0f));
}

namespace
{
// The reads written out plainly, with the library's fmin, fmax and floor, as the reference for the
// inline reads.
float referenceHermite (const FractionalDelayLine& line, float delaySamples)
{
    // fmax returns its other argument for NaN, so NaN and -inf become 0, and +inf becomes
    // maxDelay.
    const auto d = std::fmin (std::fmax (delaySamples, 0.0f), line.maxDelay);
    const auto newest = line.writeIndex - 1;
    const auto p = (float) newest - d;
    const auto i = (int) std::floor (p);
    const auto t = p - std::floor (p);
    // index & mask also wraps negative indices, for example -2 & 127 = 126, so positions before
    // slot 0 read from the end of the ring.
    const auto at = [&line] (int index) { return line.buffer[(size_t) (index & line.mask)]; };
    const auto ym1 = at (i - 1), y0 = at (i);
    // For delay 0.5, i is newest - 1, so y1 is the newest sample and y2, which would lie past it,
    // reads the newest sample again.
    const auto y1 = at (newest - i >= 1 ? i + 1 : newest), y2 = at (newest - i >= 2 ? i + 2 : newest);
    // A cubic in Horner form through ym1, y0, y1 and y2. It gives y0 at t = 0 and y1 at t = 1, and
    // it reproduces straight lines exactly.
    return (((1.5f * (y0 - y1) + 0.5f * (y2 - ym1)) * t + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * t + 0.5f * (y1 - ym1)) * t + y0;
}

float referenceLinear (const FractionalDelayLine& line, float delaySamples)
{
    const auto p = (float) (line.writeIndex - 1) - std::fmin (line.maxDelay, std::fmax (0.0f, delaySamples));
    const auto i = (int) std::floor (p);
    const auto t = p - std::floor (p);
    // Reads the slots at i and i + 1, both masked. At an integer position t is 0 and the result is
    // a.
    const auto a = line.buffer[(size_t) (i & line.mask)], b = line.buffer[(size_t) ((i + 1) & line.mask)];
    return a + t * (b - a);
}
} // namespace

// The expected -1 from firstDifference over one value is taken as the two results being
// bit-identical.
TEST (FractionalDelayLine, ReadsAreBitIdenticalToThePlainFormulasAtEveryPositionOfTheRing)
{
    // Write positions all around the ring, so that read positions fall below index 0 and wrap.
    const float delays[] { 0.0f, -0.0f, -3.0f, 0.25f, 0.999f, 1.0f, 1.5f, 2.0f, 2.0001f, 7.3f, 29.0f, 60.5f, 61.0f, 1.0e6f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() };
    const auto signal = qfn::test::noise (300, 1, 9);

    // With a request of 60, the sizing rule from the first test gives the plain line a maxDelay of
    // 61, so delays 60.5, 61 and 1e6 all clamp near or at that end.
    for (const auto ring : { false, true })
    {
        FractionalDelayLine line;
        if (ring)
            qfn::dsp::prepareRingBuffer (line, 48000.0, 60.0f);
        else
            line.prepare (48000.0, 60.0f);

        for (int n = 0; n < signal.getNumSamples(); ++n)
        {
            line.write (signal.getSample (0, n));
            for (const auto d : delays)
            {
                const auto hermite = line.readHermite (d), expectedHermite = referenceHermite (line, d);
                const auto linear = line.readLinear (d), expectedLinear = referenceLinear (line, d);
                ASSERT_EQ (qfn::test::firstDifference (&hermite, &expectedHermite, 1), -1) << "delay " << d << ", write " << n;
                ASSERT_EQ (qfn::test::firstDifference (&linear, &expectedLinear, 1), -1) << "delay " << d << ", write " << n;
            }
        }
    }
}

// Four reads interpolated at once, lane by lane, give what four readHermite() calls give: at the
// edges of the line (below a delay of 1, at and past the longest delay, negative and NaN) too.
TEST (FractionalDelayLine, HermiteInLanesMatchesReadHermite)
{
    FractionalDelayLine line;
    line.prepare (48000.0, 60.0f);
    const auto input = qfn::test::noise (200, 1, 9);
    for (int n = 0; n < 200; ++n)
        line.write (input.getSample (0, n));

    using Lanes = float __attribute__ ((vector_size (16)));
    const float delays[] = { 0.0f, 0.3f, 1.0f, 1.7f, 2.5f, 17.25f, 60.0f, 61.9f, 500.0f, -3.0f,
                             std::numeric_limits<float>::quiet_NaN(), 33.333f };
    for (size_t first = 0; first < std::size (delays); first += 4)
    {
        // hermitePoints gathers each delay's four points and fraction, and hermite evaluates all
        // four delays at once. Twelve delays make three groups of four.
        FractionalDelayLine::HermitePoints p[4];
        for (size_t i = 0; i < 4; ++i)
            p[i] = line.hermitePoints (delays[first + i]);

        // The pointer to member picks the same field from each of the four point sets into one
        // four-lane vector.
        const auto lanes = [&p] (float FractionalDelayLine::HermitePoints::*point)
        { return Lanes { p[0].*point, p[1].*point, p[2].*point, p[3].*point }; };
        using Points = FractionalDelayLine::HermitePoints;
        const auto reads = FractionalDelayLine::hermite (lanes (&Points::ym1), lanes (&Points::y0), lanes (&Points::y1),
                                                         lanes (&Points::y2), lanes (&Points::t));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (reads[i], line.readHermite (delays[first + i])) << "delay " << delays[first + i];
    }

    // An unprepared line also reads 0 through readHermite at a nonzero delay.
    FractionalDelayLine unprepared;
    EXPECT_EQ (unprepared.readHermite (3.0f), 0.0f);
}
