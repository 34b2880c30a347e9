#include <gtest/gtest.h>

#include "chains/KnubChain.h"
#include "chains/KnubChainRecipe.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "support/SnappedValue.h"

#include <cmath>
#include <utility>
#include <vector>

using qfn::KnubChain;
using qfn::addKnubChainParameters;
using qfn::bindKnubChain;
using qfn::knubFirstEqRecipe;
using qfn::loadKnubChainRecipe;
using qfn::scaleEqBandGains;

namespace
{
using qfn::test::ModuleHarness;

constexpr int knubChainBlockSize = 256;

/** The thirteen knob-driven parameters with their full-travel values (a = 1). */
struct KnobDriven
{
    const char* id;
    float atFullTravel;
    bool recipeWritesIt;
};

const std::vector<KnobDriven> knobDriven {
    { "util_gain", -6.0f, true },       { "r1_chr0_dryWet", 10.0f, false }, { "r1_sat0_dryWet", 100.0f, true },
    { "r1_od0_dryWet", 10.0f, true },   { "r1_drum0_dryWet", 50.0f, true }, { "r1_mbd2_amount", 50.0f, true },
    { "r1_sat1_dryWet", 100.0f, true }, { "r1_drum1_dryWet", 50.0f, true }, { "r2_chr0_dryWet", 10.0f, true },
    { "r2_sat0_dryWet", 100.0f, true }, { "r2_drum0_dryWet", 50.0f, true }, { "r2_mbd0_amount", 25.0f, true },
    { "r2_sat1_dryWet", 100.0f, true },
};

juce::String bandGain (const char* prefix, int band) { return juce::String (prefix) + "band" + juce::String (band) + "_gain"; }

class KnubChainTest : public ::testing::Test
{
protected:
    KnubChainTest()
    {
        bindKnubChain (chain, harness.getState());
        loadKnubChainRecipe (harness.getState());
    }

    void prepare (double rate, int order = 0, int channels = 2, int maxBlock = knubChainBlockSize)
    {
        chain.prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels }, order);
    }

    /** applyKnub + process per block of knubChainBlockSize, as the processor does. */
    void run (juce::AudioBuffer<float>& buffer, float knub)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += knubChainBlockSize)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (knubChainBlockSize, buffer.getNumSamples() - start));
            chain.applyKnub (knub);
            chain.process (block);
        }
    }

    float stored (const juce::String& id) const { return harness.get (id); }
    float snapped (const juce::String& id, float plain) { return qfn::test::snappedPlain (harness.getState(), id, plain); }

    /** Puts a value no mapping writes into every knob-driven parameter and band gain. */
    void scribbleOverKnobDriven()
    {
        for (const auto& p : knobDriven)
            ASSERT_TRUE (harness.set (p.id, 3.0f)) << p.id;
        for (int band = 1; band <= 8; ++band)
            for (auto* prefix : { "r1_eq0_", "r2_eq0_" })
                ASSERT_TRUE (harness.set (bandGain (prefix, band), 3.0f));
    }

    /** How many of the knob-driven parameters and band gains no longer hold the scribbled 3. */
    int countRewritten() const
    {
        auto rewritten = 0;
        for (const auto& p : knobDriven)
            rewritten += stored (p.id) != 3.0f ? 1 : 0;
        for (int band = 1; band <= 8; ++band)
            for (auto* prefix : { "r1_eq0_", "r2_eq0_" })
                rewritten += stored (bandGain (prefix, band)) != 3.0f ? 1 : 0;
        return rewritten;
    }

    ModuleHarness harness { [] (auto& layout) { addKnubChainParameters (layout); } };
    KnubChain chain;
};
} // namespace

TEST_F (KnubChainTest, LayoutHoldsSeventeenParameterSetsInOrder)
{
    juce::StringArray prefixes;
    for (auto* parameter : harness.getState().processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        const auto prefix = id.substring (0, id.indexOf (id.startsWith ("util_") ? 0 : 3, "_") + 1);
        if (prefixes.isEmpty() || prefixes[prefixes.size() - 1] != prefix)
            prefixes.add (prefix);
    }

    const juce::StringArray expected { "util_", "r1_mbd0_", "r1_eq0_", "r1_mbd1_", "r1_chr0_", "r1_sat0_", "r1_od0_",
                                       "r1_drum0_", "r1_mbd2_", "r1_sat1_", "r1_drum1_", "r2_eq0_", "r2_chr0_", "r2_sat0_",
                                       "r2_drum0_", "r2_mbd0_", "r2_sat1_" };
    EXPECT_EQ (prefixes, expected);
}

TEST_F (KnubChainTest, LatencyAndDryRingFollowRateAndOrder)
{
    struct Case { double rate; int order; int latency, ringLength; };
    for (const auto c : { Case { 44100.0, 0, 198, 512 },  // 3 x 66-sample look-ahead
                          Case { 48000.0, 0, 216, 512 },  // 3 x 72
                          // 3 x (132 / 2 + 3.137) at the doubled rate, + 4 x 3.137 for the saturators: 219.96
                          Case { 44100.0, 1, 220, 512 },
                          // 3 x (144 / 2 + 3.137), + 4 x 5.211 for the saturators at 16x: 246.25
                          Case { 48000.0, 4, 246, 512 },
                          Case { 96000.0, 0, 432, 512 },
                          Case { 176400.0, 0, 795, 1024 }, // beyond a 512-sample ring
                          Case { 192000.0, 0, 864, 1024 },
                          Case { 0.0, 0, 198, 512 } })      // no rate: 44.1 kHz
    {
        prepare (c.rate, c.order);
        EXPECT_EQ (chain.getLatencySamples(), c.latency) << c.rate << " Hz, order " << c.order;
        EXPECT_EQ (chain.getDryDelayLength(), c.ringLength) << c.rate << " Hz, order " << c.order;
    }
}

TEST_F (KnubChainTest, KnubAtZeroGivesTheInputDelayedByTheLatencyBitForBit)
{
    // Long enough for the chain to fall asleep: awake and asleep give the same samples.
    for (const auto rate : { 44100.0, 48000.0, 192000.0 })
    {
        prepare (rate);
        const auto latency = chain.getLatencySamples();
        const auto input = qfn::test::noise (32768, 2, 11);
        auto output = input;
        run (output, 0.0f);

        ASSERT_FALSE (chain.fade.isSmoothing());
        ASSERT_TRUE (chain.isAsleep()) << rate << " Hz";
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int n = 0; n < latency; ++n)
                ASSERT_EQ (output.getSample (ch, n), 0.0f) << rate << " Hz, sample " << n;
            for (int n = latency; n < input.getNumSamples(); ++n)
                ASSERT_EQ (output.getSample (ch, n), input.getSample (ch, n - latency)) << rate << " Hz, channel " << ch << ", sample " << n;
        }
    }
}

// The dry ring copes with blocks of any length against its own: single samples, blocks shorter and
// longer than the delay, and blocks longer than the whole ring, in an irregular sequence.
TEST_F (KnubChainTest, DryDelayIsExactForBlocksShorterAndLongerThanTheRing)
{
    constexpr int maxBlock = 2048;
    prepare (44100.0, 0, 2, maxBlock);
    const auto latency = chain.getLatencySamples();
    ASSERT_EQ (chain.getDryDelayLength(), 512);
    ASSERT_LT (latency, 512);

    const auto input = qfn::test::noise (12000, 2, 12);
    auto output = input;
    const int blockLengths[] { 1, 7, 197, 198, 199, 333, 511, 512, 513, 2048, 1, 1500, 64 };
    for (int start = 0, i = 0; start < output.getNumSamples(); ++i)
    {
        const auto length = std::min (blockLengths[(size_t) i % std::size (blockLengths)], output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
        chain.applyKnub (0.0f);
        chain.process (block);
        start += length;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int n = 0; n < latency; ++n)
            ASSERT_EQ (output.getSample (ch, n), 0.0f) << "sample " << n;
        for (int n = latency; n < input.getNumSamples(); ++n)
            ASSERT_EQ (output.getSample (ch, n), input.getSample (ch, n - latency)) << "channel " << ch << ", sample " << n;
    }
}

TEST_F (KnubChainTest, FadeRampLastsTwentyMillisecondsAndSwitchesOnAboveAThousandthOfTheKnob)
{
    struct Case { double rate; int steps; };
    for (const auto c : { Case { 44100.0, 882 }, Case { 48000.0, 960 }, Case { 0.0, 882 } })
    {
        prepare (c.rate);
        EXPECT_EQ (chain.fade.getRampLengthInSteps(), c.steps) << c.rate << " Hz";
    }

    prepare (44100.0);
    chain.applyKnub (0.1f); // a = 0.00079
    EXPECT_EQ (chain.fade.getTargetValue(), 0.0f);
    chain.applyKnub (0.2f); // a = 0.0016
    EXPECT_EQ (chain.fade.getTargetValue(), 1.0f);

    // The processed signal fades in over exactly 882 samples, one step per sample frame.
    juce::AudioBuffer<float> block (2, 881);
    block.clear();
    chain.process (block);
    EXPECT_TRUE (chain.fade.isSmoothing());
    juce::AudioBuffer<float> last (2, 1);
    last.clear();
    chain.process (last);
    EXPECT_FALSE (chain.fade.isSmoothing());
    EXPECT_EQ (chain.fade.getCurrentValue(), 1.0f);

    // A new prepare keeps the position at its target, without a ramp.
    prepare (48000.0);
    EXPECT_EQ (chain.fade.getCurrentValue(), 1.0f);
    EXPECT_FALSE (chain.fade.isSmoothing());
}

TEST_F (KnubChainTest, KnobMappingMatchesTheDesignAtItsReferencePoints)
{
    prepare (44100.0);

    // Before any block the design's own values stand.
    EXPECT_FLOAT_EQ (stored ("util_gain"), -4.72f);
    EXPECT_FLOAT_EQ (stored ("r1_sat1_drive"), 6.0f);

    // KNUB 100 (a = 100 / 127 = 0.787402) reproduces the design's non-equaliser values.
    std::vector<float> designValues;
    for (const auto& p : knobDriven)
        designValues.push_back (stored (p.id));
    chain.applyKnub (100.0f);
    for (size_t i = 0; i < knobDriven.size(); ++i)
    {
        const auto& p = knobDriven[i];
        EXPECT_FLOAT_EQ (stored (p.id), snapped (p.id, p.atFullTravel * 100.0f / 127.0f)) << p.id;
        if (p.recipeWritesIt)
        {
            EXPECT_FLOAT_EQ (stored (p.id), designValues[i]) << p.id;
        }
    }

    // KNUB 127 gives the design's full band gains ("gain" column of both records x 0.787402).
    chain.applyKnub (127.0f);
    const float firstGains[] = { 0.0f, -2.635513f, -4.197325f, -4.002049f, 0.0f, 0.0f, 0.0f, 0.0f };
    const float secondGains[] = { 0.0f, -2.635513f, -2.245041f, -0.2596064f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (int band = 1; band <= 8; ++band)
    {
        EXPECT_FLOAT_EQ (stored (bandGain ("r1_eq0_", band)), snapped (bandGain ("r1_eq0_", band), firstGains[band - 1])) << band;
        EXPECT_FLOAT_EQ (stored (bandGain ("r2_eq0_", band)), snapped (bandGain ("r2_eq0_", band), secondGains[band - 1])) << band;
    }
    for (const auto& p : knobDriven)
        EXPECT_FLOAT_EQ (stored (p.id), snapped (p.id, p.atFullTravel)) << p.id;

    // KNUB 0: every knob-driven value and band gain at 0.
    chain.applyKnub (0.0f);
    for (const auto& p : knobDriven)
        EXPECT_EQ (stored (p.id), 0.0f) << p.id;
    for (int band = 1; band <= 8; ++band)
    {
        EXPECT_EQ (stored (bandGain ("r1_eq0_", band)), 0.0f);
        EXPECT_EQ (stored (bandGain ("r2_eq0_", band)), 0.0f);
    }
}

TEST_F (KnubChainTest, RewritesOnlyWhenTheKnobMovesHalfAUnitOrAfterRearming)
{
    prepare (44100.0);
    chain.applyKnub (64.0f); // first block after construction: armed, writes
    EXPECT_FLOAT_EQ (stored ("util_gain"), snapped ("util_gain", -6.0f * 64.0f / 127.0f));

    scribbleOverKnobDriven();
    chain.applyKnub (64.4f);
    EXPECT_EQ (countRewritten(), 0);

    chain.applyKnub (64.5f); // 0.5 from the last rewrite at 64
    EXPECT_EQ (countRewritten(), 13 + 16);
    EXPECT_FLOAT_EQ (stored ("r2_mbd0_amount"), snapped ("r2_mbd0_amount", 25.0f * 64.5f / 127.0f));

    scribbleOverKnobDriven();
    chain.applyKnub (64.5f);
    EXPECT_EQ (countRewritten(), 0);
    chain.knubDetector.rearm();
    chain.applyKnub (64.5f); // the knob has not moved, yet the re-armed detector rewrites
    EXPECT_EQ (countRewritten(), 13 + 16);
}

TEST_F (KnubChainTest, RecipeReloadThenRearmRestoresTheKnobValuesAtTheNextBlock)
{
    prepare (44100.0);
    chain.applyKnub (127.0f);
    EXPECT_FLOAT_EQ (stored ("util_gain"), -6.0f);

    loadKnubChainRecipe (harness.getState()); // a preset with the same KNUB value
    EXPECT_FLOAT_EQ (stored ("util_gain"), -4.72f);
    chain.knubDetector.rearm();
    chain.applyKnub (127.0f);
    EXPECT_FLOAT_EQ (stored ("util_gain"), -6.0f);
    EXPECT_FLOAT_EQ (stored ("r1_eq0_band3_gain"), -4.2f);
}

TEST_F (KnubChainTest, LongBlocksRunInSlicesAndExtraChannelsStayUntouched)
{
    // Both runs start fully processed and from a repeat preparation: the modules' glides start from
    // the values of their last block, so one block has to run before the reference.
    chain.applyKnub (127.0f);
    prepare (44100.0, 0, 2, knubChainBlockSize);
    juce::AudioBuffer<float> warmUp (2, knubChainBlockSize);
    warmUp.clear();
    chain.process (warmUp);
    prepare (44100.0, 0, 2, knubChainBlockSize);
    const auto input = qfn::test::noise (1000, 3, 5);

    // Reference: the same audio in prepared-size blocks on two channels.
    juce::AudioBuffer<float> reference (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        reference.copyFrom (ch, 0, input, ch, 0, 1000);
    run (reference, 127.0f);

    prepare (44100.0, 0, 2, knubChainBlockSize);
    chain.knubDetector.rearm();
    auto whole = input;
    chain.applyKnub (127.0f);
    chain.process (whole); // four times the prepared size, three channels

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (whole.getReadPointer (ch), reference.getReadPointer (ch), 1000), -1) << "channel " << ch;
    EXPECT_EQ (qfn::test::firstDifference (whole.getReadPointer (2), input.getReadPointer (2), 1000), -1);
    EXPECT_TRUE (qfn::test::allFinite (whole));
}

TEST_F (KnubChainTest, ProcessesAtFullKnubAndAsleepWithoutAllocating)
{
    prepare (48000.0, 1);
    auto buffer = qfn::test::sine (220.0, 48000.0, knubChainBlockSize);
    chain.applyKnub (0.0f);
    chain.process (buffer);

    qfn::test::AllocationGuard guard;
    for (int block = 0; block < 8; ++block)
    {
        chain.applyKnub (20.0f + 13.0f * (float) block); // moves every block: rewrites every block
        chain.process (buffer);
    }
    for (int block = 0; block < 40 && ! chain.isAsleep(); ++block) // ~200 ms at rest
    {
        chain.applyKnub (0.0f);
        chain.process (buffer);
    }
    EXPECT_TRUE (chain.isAsleep());
    chain.applyKnub (0.0f);
    chain.process (buffer);
    EXPECT_EQ (guard.count(), 0u);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}

// After a long rest KNUB moves 0 -> 44 on drums: the chain that slept through the rest must sound
// like one that never slept, within -30 dB from the first moment and -60 dB from 500 ms on, at
// every oversampling order. Both chains read the same tree, so they get the same settings.
TEST_F (KnubChainTest, WakingAfterALongRestSoundsLikeNeverHavingSlept)
{
    constexpr double rate = 48000.0;
    constexpr int restSamples = 188 * knubChainBlockSize, wakeSamples = 48000; // about a second each
    constexpr int windowSamples = 480;                      // 10 ms
    constexpr int settledAfter = 24000;                     // 500 ms after the move
    constexpr double anyTimeLimitDb = -30.0, settledLimitDb = -60.0;

    KnubChain neverSleeps;
    bindKnubChain (neverSleeps, harness.getState());
    neverSleeps.sleepWhenResting = false;

    const auto input = qfn::test::drums (rate, restSamples + wakeSamples, 2, 7);

    for (int order = 0; order <= 4; ++order)
    {
        for (auto* c : { &chain, &neverSleeps })
        {
            c->prepare ({ rate, (juce::uint32) knubChainBlockSize, 2 }, order);
            c->knubDetector.rearm();
        }

        auto sleeping = input, reference = input;
        auto wasAsleep = false;
        for (int start = 0; start < input.getNumSamples(); start += knubChainBlockSize)
        {
            const auto length = std::min (knubChainBlockSize, input.getNumSamples() - start);
            const auto knub = start < restSamples ? 0.0f : 44.0f;
            for (auto [c, buffer] : { std::pair { &chain, &sleeping }, std::pair { &neverSleeps, &reference } })
            {
                juce::AudioBuffer<float> block (buffer->getArrayOfWritePointers(), 2, start, length);
                c->applyKnub (knub);
                c->process (block);
            }
            if (start + length == restSamples)
                wasAsleep = chain.isAsleep();
        }
        ASSERT_TRUE (wasAsleep) << "order " << order;
        ASSERT_FALSE (chain.isAsleep());

        // Before the move both give the delayed input; after it, window by window, the difference's
        // energy against the never-sleeping output's.
        for (int start = restSamples; start + windowSamples <= input.getNumSamples(); start += windowSamples)
        {
            double difference = 0.0, level = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int n = start; n < start + windowSamples; ++n)
                {
                    const auto r = (double) reference.getSample (ch, n);
                    const auto d = (double) sleeping.getSample (ch, n) - r;
                    difference += d * d;
                    level += r * r;
                }
            const auto differenceDb = 10.0 * std::log10 ((difference + 1.0e-30) / (level + 1.0e-30));
            const auto limit = start - restSamples >= settledAfter ? settledLimitDb : anyTimeLimitDb;
            EXPECT_LT (differenceDb, limit) << "order " << order << ", " << (start - restSamples) * 1000 / (int) rate << " ms after the move";
        }
        EXPECT_EQ (qfn::test::firstDifference (sleeping.getReadPointer (0), reference.getReadPointer (0), restSamples), -1) << "order " << order;
    }
}

TEST_F (KnubChainTest, DoesNothingBeforePrepare)
{
    const auto input = qfn::test::noise (64, 2, 3);
    auto buffer = input;
    chain.applyKnub (127.0f);
    chain.process (buffer);
    EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (0), input.getReadPointer (0), 64), -1);
}

TEST (ScaleEqBandGains, WritesTheRecordGainsScaledByK)
{
    ModuleHarness harness ([] (auto& layout) { qfn::dsp::addEQEightParameters (layout, "e_"); });
    for (const auto k : { 1.0f, 0.5f, 0.0f })
    {
        scaleEqBandGains (harness.getState(), "e_", knubFirstEqRecipe, k);
        EXPECT_FLOAT_EQ (harness.get ("e_band4_gain"), qfn::test::snappedPlain (harness.getState(), "e_band4_gain", k * -4.002049f)) << k;
        EXPECT_FLOAT_EQ (harness.get ("e_band1_gain"), 0.0f);
    }
}
