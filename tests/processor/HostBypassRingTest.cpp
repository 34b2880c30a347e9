#include "processor/HostBypassRing.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
/** Sample n of the input stream on channel c: distinct per channel and per position. */
float rampSample (int c, int n)
{
    return (float) (c * 100000 + n + 1);
}

void fillRamp (juce::AudioBuffer<float>& block, int firstSample)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int n = 0; n < block.getNumSamples(); ++n)
            block.setSample (c, n, rampSample (c, firstSample + n));
}
} // namespace

TEST (HostBypassRingTest, BypassedBlocksCarryTheInputOfTheDelayAgoAtAnyBlockSize)
{
    struct Case
    {
        int delaySamples, maximumBlockSize, blockSize;
    };
    // A delay longer than a block, shorter than one, none at all, and blocks shorter than prepared.
    for (const auto& test : { Case { 288, 64, 64 }, Case { 5, 64, 64 }, Case { 0, 32, 32 }, Case { 100, 512, 37 } })
    {
        SCOPED_TRACE (juce::String (test.delaySamples) + " samples late, blocks of " + juce::String (test.blockSize));
        qfn::HostBypassRing ring;
        ring.prepare (2, test.maximumBlockSize, test.delaySamples);

        juce::AudioBuffer<float> block (2, test.blockSize);
        auto position = 0;
        for (int i = 0; i < 12; ++i, position += test.blockSize)
        {
            fillRamp (block, position);
            const auto bypassed = i >= 6; // engaged mid-stream: the ring was filled all along
            {
                const qfn::test::AllocationGuard guard;
                EXPECT_EQ (ring.process (block, bypassed), bypassed);
                EXPECT_EQ (guard.count(), 0u);
            }
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < test.blockSize; ++n)
                {
                    const auto source = position + n - (bypassed ? test.delaySamples : 0);
                    ASSERT_EQ (block.getSample (c, n), source < 0 ? 0.0f : rampSample (c, source)) << "block " << i << " channel " << c;
                }
        }
    }
}

TEST (HostBypassRingTest, UnpreparedRingLeavesTheBlockAndExtraChannelsReadTheLastOne)
{
    juce::AudioBuffer<float> block (3, 16);
    fillRamp (block, 0);

    qfn::HostBypassRing unprepared;
    EXPECT_FALSE (unprepared.process (block, true));
    EXPECT_EQ (block.getSample (2, 5), rampSample (2, 5));

    // A host block with more channels than prepared: the third channel repeats the second's history.
    qfn::HostBypassRing ring;
    ring.prepare (2, 16, 0);
    ASSERT_TRUE (ring.process (block, true));
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ (block.getSample (2, n), rampSample (1, n));
}
