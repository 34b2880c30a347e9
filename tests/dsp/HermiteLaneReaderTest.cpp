#include <gtest/gtest.h>

#include "dsp/HermiteLaneReader.h"
#include "support/Signals.h"

#include <limits>
#include <random>

using qfn::dsp::Float4;
using qfn::dsp::FractionalDelayLine;

namespace
{
bool bitIdentical (float a, float b)
{
    return qfn::test::firstDifference (&a, &b, 1) == -1;
}

/** Reads the four lanes at once and one by one and reports the first lane that differs in any bit. */
void expectLanesMatchSingleReads (const qfn::dsp::HermiteLaneReader<4>& reader, const FractionalDelayLine* const (&lines)[4],
                                  Float4 delays, const char* what, int step)
{
    const auto lanes = reader.read (delays);
    for (int k = 0; k < 4; ++k)
    {
        const auto single = lines[k] != nullptr ? lines[k]->readHermite (delays[k]) : 0.0f;
        ASSERT_TRUE (bitIdentical (lanes[k], single))
            << what << ", step " << step << ", lane " << k << ", delay " << delays[k] << ": " << lanes[k] << " vs " << single;
    }
}
} // namespace

// Every write position of a short ring, so that the taps' four points fall across the ring's end,
// next to the newest sample and on the clamps at both ends, for lanes that share a line and lanes
// of lines of different lengths.
TEST (HermiteLaneReader, EveryLaneMatchesReadHermiteBitForBit)
{
    FractionalDelayLine shortLine, longLine;
    shortLine.prepare (48000.0, 20.0f);  // 32 slots, delays up to 29
    longLine.prepare (48000.0, 100.0f);  // 128 slots
    const auto signal = qfn::test::noise (400, 2, 5);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    const Float4 fixedDelays[] {
        { 0.0f, -0.0f, 0.25f, 0.999f },       // below a delay of 1: the newest sample stands in
        { 1.0f, 1.5f, 2.0f, 2.0001f },        // at and just past the stand-in edge
        { 28.5f, 29.0f, 29.5f, 1.0e6f },      // at and past the short line's longest delay
        { -3.0f, nan, infinity, -infinity },  // clamped to 0 or the longest delay
        { 7.3f, 17.75f, 3.0f, 11.0f },        // plain fractional and integer reads
    };

    std::mt19937 random (27);
    std::uniform_real_distribution<float> anyDelay (-2.0f, 131.0f);

    const FractionalDelayLine* const sharing[4] { &shortLine, &shortLine, &longLine, &longLine };
    const FractionalDelayLine* const mixed[4] { &longLine, &shortLine, &longLine, &shortLine };

    // Made once, as a module makes one per block, and read while the lines are written.
    const qfn::dsp::HermiteLaneReader<4> sharingReader (sharing), mixedReader (mixed);

    for (int n = 0; n < signal.getNumSamples(); ++n)
    {
        shortLine.write (signal.getSample (0, n));
        longLine.write (signal.getSample (1, n));

        for (const auto& delays : fixedDelays)
        {
            expectLanesMatchSingleReads (sharingReader, sharing, delays, "fixed, sharing", n);
            expectLanesMatchSingleReads (mixedReader, mixed, delays, "fixed, mixed", n);
        }

        const Float4 randomDelays { anyDelay (random), anyDelay (random), anyDelay (random), anyDelay (random) };
        expectLanesMatchSingleReads (sharingReader, sharing, randomDelays, "random, sharing", n);
        expectLanesMatchSingleReads (mixedReader, mixed, randomDelays, "random, mixed", n);
    }
}

TEST (HermiteLaneReader, MissingUnpreparedAndUnusedLanesReadZeroWithoutDisturbingTheOthers)
{
    FractionalDelayLine line, other, unprepared;
    line.prepare (48000.0, 40.0f);
    other.prepare (48000.0, 40.0f);
    const auto signal = qfn::test::noise (100, 2, 3);
    for (int n = 0; n < signal.getNumSamples(); ++n)
    {
        line.write (signal.getSample (0, n));
        other.write (signal.getSample (1, n));
    }

    const auto delays = Float4 { 5.5f, 7.25f, 5.5f, 12.25f };
    const auto expectReads = [&] (Float4 reads, std::initializer_list<const FractionalDelayLine*> lanes)
    {
        int k = 0;
        for (const auto* source : lanes)
        {
            const auto expected = source != nullptr ? source->readHermite (delays[k]) : 0.0f;
            EXPECT_TRUE (bitIdentical (reads[k], expected)) << "lane " << k;
            ++k;
        }
    };

    const FractionalDelayLine* const four[4] { &line, nullptr, &unprepared, &other };
    expectReads (qfn::dsp::HermiteLaneReader<4> (four).read (delays), { &line, nullptr, nullptr, &other });

    const FractionalDelayLine* const two[2] { &other, &line };
    expectReads (qfn::dsp::HermiteLaneReader<2> (two).read (delays), { &other, &line, nullptr, nullptr });

    const FractionalDelayLine* const three[3] { &line, nullptr, &other };
    expectReads (qfn::dsp::HermiteLaneReader<3> (three).read (delays), { &line, nullptr, &other, nullptr });
}
