/*
 * Exercises ScopeRing, which records the mid signal of one selected tap into a wrapping buffer
 * that the editor reads back. Pushes from other taps are ignored, and selecting a different tap
 * clears the samples and the write count. A block longer than 4096 samples keeps only its last
 * 4096. getSample masks its index onto the ring, and copyLatest returns the newest samples in
 * order.
 */
#include <gtest/gtest.h>

#include "processor/ScopeRing.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <memory>
#include <vector>

using qfn::ScopeRing;

namespace
{
// Every sample is distinct (start + n, plus 0.25 per channel), so a value read back shows which
// block, position and channel mix it came from.
juce::AudioBuffer<float> ramp (int numSamples, int numChannels, float start)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < numSamples; ++n)
            b.setSample (c, n, start + (float) n + 0.25f * (float) c);
    return b;
}
} // namespace

TEST (ScopeRing, NothingIsRecordedWithoutASelectedTap)
{
    auto ring = std::make_unique<ScopeRing>();
    for (int tap = 0; tap <= 3; ++tap)
        ring->push (ramp (64, 2, 1.0f), 64, tap);
    // With no tap selected, no push is recorded and every slot stays at zero.
    EXPECT_EQ (ring->getWriteCount(), 0u);
    for (std::uint32_t i = 0; i < ScopeRing::size; ++i)
        ASSERT_EQ (ring->getSample (i), 0.0f);
}

TEST (ScopeRing, RecordsTheMidSignalOfTheSelectedTapOnly)
{
    auto ring = std::make_unique<ScopeRing>();
    ring->setSelectedTap (ScopeRing::afterOutputEq);
    ring->push (ramp (100, 2, 10.0f), 100, ScopeRing::afterInputEq); // another tap: ignored
    EXPECT_EQ (ring->getWriteCount(), 0u);

    ring->push (ramp (100, 2, 10.0f), 100, ScopeRing::afterOutputEq);
    EXPECT_EQ (ring->getWriteCount(), 100u);
    for (std::uint32_t i = 0; i < 100; ++i)
        ASSERT_EQ (ring->getSample (i), 0.5f * (10.0f + (float) i) + 0.5f * (10.25f + (float) i));

    ring->push (ramp (50, 1, -3.0f), 50, ScopeRing::afterOutputEq); // mono: the channel itself
    EXPECT_EQ (ring->getWriteCount(), 150u);
    EXPECT_EQ (ring->getSample (100), -3.0f);
    // The mono block starts at slot 100, so its sample 49, -3 + 49 = 46, lands in slot 149.
    EXPECT_EQ (ring->getSample (149), 46.0f);

    std::vector<float> latest (3);
    ring->copyLatest (latest.data(), 3);
    EXPECT_EQ (latest, (std::vector<float> { 44.0f, 45.0f, 46.0f }));
}

TEST (ScopeRing, ANewlySelectedTapClearsTheRingAndStartsAtIndexZero)
{
    auto ring = std::make_unique<ScopeRing>();
    ring->setSelectedTap (ScopeRing::afterInputEq);
    ring->push (ramp (300, 2, 1.0f), 300, ScopeRing::afterInputEq);

    ring->setSelectedTap (ScopeRing::dryAfterEq);
    ring->push (ramp (10, 1, 7.0f), 10, ScopeRing::dryAfterEq);
    EXPECT_EQ (ring->getWriteCount(), 10u);
    EXPECT_EQ (ring->getSample (0), 7.0f);
    EXPECT_EQ (ring->getSample (10), 0.0f); // the earlier tap's samples are gone
    EXPECT_EQ (ring->getSample (299), 0.0f);
}

TEST (ScopeRing, LongBlocksKeepTheirLastSamplesAndTheRingWraps)
{
    auto ring = std::make_unique<ScopeRing>();
    ring->setSelectedTap (ScopeRing::afterInputEq);
    ring->push (ramp (6000, 1, 0.0f), 6000, ScopeRing::afterInputEq);
    // Only the block's last 4096 samples are kept, starting at slot 0, so the count rises by 4096
    // rather than 6000.
    EXPECT_EQ (ring->getWriteCount(), 4096u);
    EXPECT_EQ (ring->getSample (0), 1904.0f); // 6000 - 4096
    EXPECT_EQ (ring->getSample (4095), 5999.0f);

    ring->push (ramp (4096, 1, 100000.0f), 4096, ScopeRing::afterInputEq);
    ring->push (ramp (10, 1, 200000.0f), 10, ScopeRing::afterInputEq); // wraps past 8192
    // 4096 + 4096 + 10 = 8202. The second block fills slots 4096 to 8191 and the third writes
    // slots 0 to 9, which leaves slot 10 from the first block: the ring has 8192 slots.
    EXPECT_EQ (ring->getWriteCount(), 8202u);
    EXPECT_EQ (ring->getSample (8192), 200000.0f); // masked: slot 0
    EXPECT_EQ (ring->getSample (9), 200009.0f);
    EXPECT_EQ (ring->getSample (10), 1914.0f); // still the first block's sample
    EXPECT_EQ (ring->getSample (4096), 100000.0f);
}

TEST (ScopeRing, PushDoesNotAllocate)
{
    auto ring = std::make_unique<ScopeRing>();
    ring->setSelectedTap (ScopeRing::afterOutputEq);
    const auto block = qfn::test::noise (512);
    // The noise block is built before the guard, so only the two push calls are counted.
    qfn::test::AllocationGuard guard;
    ring->push (block, 512, ScopeRing::afterOutputEq);
    ring->push (block, 512, ScopeRing::afterOutputEq);
    EXPECT_EQ (guard.count(), 0u);
}

TEST (ScopeRing, AChangedTapReadsEmptyUntilTheAudioThreadRecordsIt)
{
    auto ring = std::make_unique<ScopeRing>();
    ring->setSelectedTap (ScopeRing::afterInputEq);
    ring->push (ramp (5000, 1, 1.0f), 5000, ScopeRing::afterInputEq);
    EXPECT_EQ (ring->getWriteCount(), 4096u);

    // Away and back again with no audio in between: what was recorded is stale.
    for (const auto tap : { (int) ScopeRing::afterOutputEq, (int) ScopeRing::none, (int) ScopeRing::afterInputEq })
    {
        ring->setSelectedTap (tap);
        // Every change of tap, including to none, resets the count, so returning to the first tap
        // does not bring back its 4096 samples.
        EXPECT_EQ (ring->getWriteCount(), 0u) << tap;
    }

    ring->setSelectedTap (ScopeRing::afterInputEq); // selecting the same tap again changes nothing
    ring->push (ramp (10, 1, 7.0f), 10, ScopeRing::afterInputEq);
    EXPECT_EQ (ring->getWriteCount(), 10u);
    EXPECT_EQ (ring->getSample (0), 7.0f);
    EXPECT_EQ (ring->getSample (10), 0.0f); // the earlier recording is gone
    ring->setSelectedTap (ScopeRing::afterInputEq);
    EXPECT_EQ (ring->getWriteCount(), 10u);
}
