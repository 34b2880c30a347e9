/*
 * Exercises WideChain, which blends processed branches into its input under one WIDE macro from 0
 * to 127, along with the macro mapping and the side equaliser. The fixture binds a chain to a
 * harness tree holding the full layout and loads the recipe. Each test then prepares at its own
 * rate and channel count and drives blocks through run(), which calls applyWide before every
 * process. Tests cover parameter order, the mapping's curve points, and the 20 ms fade that puts
 * the chain to sleep at WIDE 0 and wakes it with cleared state. They also cover the side
 * equaliser's mid-preserving shelves, block slicing, fallbacks and allocation-free processing.
 */
#include <gtest/gtest.h>

#include "chains/WideChain.h"
#include "chains/WideChainRecipe.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "support/SnappedValue.h"

#include <cmath>
#include <memory>

using qfn::SideEq;
using qfn::WideChain;
using qfn::WideMacroValues;
using qfn::addWideChainParameters;
using qfn::bindWideChain;
using qfn::loadWideChainRecipe;
using qfn::mapWideMacro;
using qfn::sideEqPrepare;
using qfn::sideEqProcess;

namespace
{
using qfn::test::ModuleHarness;

// Default prepared block size and slice length for run(); one test relies on process splitting
// longer blocks at this size.
constexpr int wideChainBlockSize = 256;
// The macro's ends; the -5 and 300 mapping rows show values outside them give the same results as
// the ends.
constexpr float wideOff = 0.0f;
constexpr float wideFull = 127.0f;

// Prefixes in the order the layout must list them; the layout test gives each ID to the longest
// prefix it starts with.
const juce::StringArray memberPrefixes { "wd_dry_eq_", "wd_sh0_", "wd_sh1_", "wd_sh2_", "wd_sh3_", "wd_sh_eq_",
                                         "wd_sh_util_", "wd_ens_cho_", "wd_ens_eq_", "wd_ens_util_", "wd_del_util0_",
                                         "wd_del_dly_", "wd_del_eq_", "wd_del_util1_", "wd_del_util2_", "wd_pf0_",
                                         "wd_pf1_", "wd_pf_eq_", "wd_pf_util_", "wd_tr_util0_", "wd_tr_util1_" };

class WideChainTest : public ::testing::Test
{
protected:
    // Each test starts bound and loaded; preparing is left to the test, so it can choose rate,
    // channels and block size.
    WideChainTest()
    {
        bindWideChain (chain, harness.getState());
        loadWideChainRecipe (harness.getState());
    }

    void prepare (double rate, int channels = 2, int maxBlock = wideChainBlockSize)
    {
        chain.prepare ({ rate, (juce::uint32) maxBlock, (juce::uint32) channels });
    }

    /** applyWide + process per block, as the processor does. */
    void run (juce::AudioBuffer<float>& buffer, float wide, int block = wideChainBlockSize)
    {
        // Slices alias the buffer's memory, so the chain writes in place: 1000 samples at block
        // 256 run as 256, 256, 256 and 232. applyWide runs before each slice, as the processor
        // calls it per block.
        for (int start = 0; start < buffer.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (block, buffer.getNumSamples() - start));
            chain.applyWide (wide);
            chain.process (slice);
        }
    }

    static int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int start = 0)
    {
        // The helper compares from start on; its offset is turned back into an absolute sample
        // index, and -1 still means no difference.
        const auto found = qfn::test::firstDifference (a.getReadPointer (channel, start), b.getReadPointer (channel, start),
                                                       a.getNumSamples() - start);
        return found < 0 ? -1 : start + found;
    }

    // Declared before chain, so the tree is built first and destroyed after the chain bound to it.
    ModuleHarness harness { [] (auto& layout) { addWideChainParameters (layout); } };
    WideChain chain;
};

/** A buffer whose two channels hold s and -s: a pure side signal. */
juce::AudioBuffer<float> sideOnly (const juce::AudioBuffer<float>& mono)
{
    // Left gets s and right -s, so L + R is zero and only the side carries signal.
    juce::AudioBuffer<float> buffer (2, mono.getNumSamples());
    buffer.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    buffer.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    buffer.applyGain (1, 0, mono.getNumSamples(), -1.0f);
    return buffer;
}
} // namespace

// An owner is recorded only when it changes from the last one. The list can equal memberPrefixes
// only if every ID has an owner, each module's IDs are contiguous and modules come in member
// order.
TEST_F (WideChainTest, LayoutHoldsTheTwentyOneModuleSetsInMemberOrder)
{
    juce::StringArray prefixes;
    for (auto* parameter : harness.getState().processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        juce::String owner;
        for (const auto& prefix : memberPrefixes)
            if (id.startsWith (prefix) && prefix.length() > owner.length())
                owner = prefix;
        ASSERT_TRUE (owner.isNotEmpty()) << id;
        if (prefixes.isEmpty() || prefixes[prefixes.size() - 1] != owner)
            prefixes.add (owner);
    }
    EXPECT_EQ (prefixes, memberPrefixes);
}

// At 0 the rows expect no fade, a 1000 Hz side corner and a +7 dB high shelf. At 127 they expect a
// full fade, -1 dB trailing gain and a 60 Hz corner, and -5 and 300 must equal those ends.
TEST (WideMacroMapping, MatchesTheCurvesAtTheirReferencePoints)
{
    struct Case
    {
        float wide;
        WideMacroValues expected;
    };
    // wide 96: a = 0.7559, I = 1, B = 0.023622; wide 38.1: a = 0.3, I = 0.4^0.8 = 0.48040
    const auto i = std::pow (0.4f, 0.8f);
    const auto presence = (i - 0.05f) * 2.0f;
    const Case cases[] = {
        { 0.0f, { 0.0f, 1.0f, 100.0f, 1.0f, std::pow (10.0f, -1.25f), 1000.0f, 0.0f, 0.0f, 7.0f } },
        { -5.0f, { 0.0f, 1.0f, 100.0f, 1.0f, std::pow (10.0f, -1.25f), 1000.0f, 0.0f, 0.0f, 7.0f } },
        { 127.0f, { 1.0f, -1.0f, 150.0f, 1.0f, std::pow (10.0f, -0.15f), 60.0f, 0.0f, 0.0f, 0.0f } },
        { 300.0f, { 1.0f, -1.0f, 150.0f, 1.0f, std::pow (10.0f, -0.15f), 60.0f, 0.0f, 0.0f, 0.0f } },
        { 96.0f, { 1.0f, -1.0f, 120.70866f, 1.0f, std::pow (10.0f, (19.0f - 25.0f + 3.0f * 0.023622f) * 0.05f), 60.0f, 0.0f, 0.0f, 0.0f } },
        { 38.1f, { i, 1.0f - 2.0f * i, 100.0f + 20.0f * i, 1.0f, std::pow (10.0f, (19.0f * i - 25.0f) * 0.05f), 1000.0f,
                   (-20.0f * std::log10 ((1.0f + 0.2f * i) * 1.2f) - 1.0f) * presence * presence, -2.5f * presence * presence, 7.0f } },
    };

    for (const auto& c : cases)
    {
        const auto v = mapWideMacro (c.wide);
        const auto& e = c.expected;
        SCOPED_TRACE (testing::Message() << "wide " << c.wide);
        EXPECT_NEAR (v.fadeTarget, e.fadeTarget, 1.0e-6f);
        EXPECT_NEAR (v.trailingGainDb, e.trailingGainDb, 1.0e-5f);
        EXPECT_NEAR (v.trailingWidth, e.trailingWidth, 1.0e-3f);
        EXPECT_EQ (v.dryEqGain, 1.0f);
        EXPECT_NEAR (v.wetGain, e.wetGain, 1.0e-5f);
        EXPECT_NEAR (v.sideEqFreq, e.sideEqFreq, 1.0e-2f);
        EXPECT_NEAR (v.sideEqShelfDb, e.sideEqShelfDb, 1.0e-4f);
        EXPECT_NEAR (v.sideEqBassDb, e.sideEqBassDb, 1.0e-4f);
        EXPECT_NEAR (v.sideEqHighDb, e.sideEqHighDb, 1.0e-4f);
    }

    // The side curve's other segments: corner falling above I = 0.6, the movable shelf at its deepest
    // at I = 0.85 and released by I = 1.
    const auto atIntensity = [] (float intensity) { return mapWideMacro (127.0f * 0.75f * std::pow (intensity, 1.25f)); };
    // At I = 0.8 the corner is 1000·√0.06 ≈ 245 Hz and the high shelf keeps a quarter of its 7 dB.
    EXPECT_NEAR (atIntensity (0.8f).sideEqFreq, 1000.0f * std::pow (0.06f, 0.5f), 0.05f);
    EXPECT_NEAR (atIntensity (0.8f).sideEqHighDb, 7.0f * 0.25f, 1.0e-3f);
    EXPECT_NEAR (atIntensity (0.85f).sideEqShelfDb, -3.947f, 2.0e-3f);
    EXPECT_NEAR (atIntensity (0.85f).sideEqBassDb, -2.5f, 1.0e-3f);
    EXPECT_NEAR (atIntensity (0.9999f).sideEqShelfDb, 0.0f, 1.0e-4f);
}

// The two tree writes are the trailing utility's gain and width; the fade target and side
// equaliser values live in chain fields.
TEST_F (WideChainTest, ApplyWideSetsTheChainFieldsAndTheTwoHiddenParameters)
{
    prepare (48000.0);
    // At 96 the intensity has reached 1, so the fade target is full and the side corner sits at
    // its 60 Hz end.
    chain.applyWide (96.0f);
    EXPECT_FLOAT_EQ (chain.fade.getTargetValue(), 1.0f);
    EXPECT_FLOAT_EQ (harness.get ("wd_tr_util0_gain"), -1.0f);
    EXPECT_FLOAT_EQ (harness.get ("wd_tr_util0_width"), qfn::test::snappedPlain (harness.getState(), "wd_tr_util0_width", 120.70866f));
    EXPECT_EQ (chain.sideEqFreq, 60.0f);
    EXPECT_EQ (chain.sideEqShelfDb, 0.0f);

    chain.applyWide (0.0f);
    EXPECT_EQ (chain.fade.getTargetValue(), 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("wd_tr_util0_gain"), 1.0f);
    EXPECT_FLOAT_EQ (harness.get ("wd_tr_util0_width"), 100.0f);
    EXPECT_EQ (chain.dryEqGain, 1.0f);
    EXPECT_FLOAT_EQ (chain.wetGain, std::pow (10.0f, -1.25f));
    EXPECT_EQ (chain.sideEqFreq, 1000.0f);
    EXPECT_EQ (chain.sideEqHighDb, 7.0f);
}

TEST_F (WideChainTest, WideAtZeroFromTheStartPassesTheInputBitForBit)
{
    // Stereo, then mono, on the same chain, preparing again for each channel count.
    for (const auto channels : { 2, 1 })
    {
        prepare (44100.0, channels);
        const auto input = qfn::test::noise (3000, channels, 21);
        auto output = input;
        // WIDE 0 from the first block keeps the fade at 0, so the chain sleeps and every sample
        // must match bit for bit.
        run (output, wideOff, 100);
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ (firstDifference (output, input, ch), -1) << channels << " channels, channel " << ch;
        EXPECT_TRUE (chain.isSleeping());
    }
}

TEST_F (WideChainTest, NoTailSurvivesTheSleep)
{
    prepare (48000.0);

    auto loud = qfn::test::noise (48000, 2, 5);
    const auto loudInput = loud;
    run (loud, wideFull);
    // Checking from sample 24000 skips the fade-in and looks at settled output.
    EXPECT_NE (firstDifference (loud, loudInput, 0, 24000), -1); // the branches were heard
    EXPECT_TRUE (qfn::test::allFinite (loud));

    auto rest = qfn::test::noise (48000, 2, 6); // one second at WIDE 0
    run (rest, wideOff);
    // One second is far longer than the 20 ms fade, so the chain must be asleep by the end.
    EXPECT_TRUE (chain.isSleeping());

    // Silence after waking: the delay, the flangers, the chorus, the shifters' lines and the side
    // equaliser all start from cleared state. The second half is marked clear by the buffer itself.
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    run (silence, wideFull);
    EXPECT_FALSE (chain.isSleeping());
    // A non-zero peak would mean a tail stored before the sleep leaked through.
    EXPECT_EQ (qfn::test::peak (silence), 0.0f);
    EXPECT_FALSE (silence.hasBeenCleared()); // written as real samples

    juce::AudioBuffer<float> clearBlock (2, wideChainBlockSize);
    clearBlock.clear();
    // A block flagged as cleared is still processed and written, not passed on with its flag.
    chain.applyWide (wideFull);
    chain.process (clearBlock);
    EXPECT_EQ (qfn::test::peak (clearBlock), 0.0f);
    EXPECT_FALSE (clearBlock.hasBeenCleared());
}

TEST_F (WideChainTest, AfterWideFallsToZeroRunsExactlyTwentyMillisecondsMore)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        prepare (rate);
        auto warm = qfn::test::noise (8192, 2, 3);
        run (warm, wideFull);
        // The fall must start from a fade resting at 1.
        ASSERT_FALSE (chain.fade.isSmoothing());

        // floor(0.02 · rate) is 882 at 44.1 kHz and 960 at 48 kHz.
        const auto fadeSamples = (int) std::floor (0.02 * rate);
        const auto input = qfn::test::noise (4096, 2, 4);
        auto output = input;
        run (output, wideOff);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The last ramp step lands on 0, so sample fadeSamples - 1 already is the input.
            EXPECT_EQ (firstDifference (output, input, ch, fadeSamples - 1), -1) << rate << " Hz, channel " << ch;
            // One sample earlier the blend still holds processed sound, so the fade is neither
            // shorter nor longer.
            EXPECT_NE (output.getSample (ch, fadeSamples - 2), input.getSample (ch, fadeSamples - 2)) << rate << " Hz";
        }
        EXPECT_TRUE (chain.isSleeping());
    }
}

TEST_F (WideChainTest, WakingFadesInFromTheInputOverTwentyMilliseconds)
{
    prepare (44100.0);
    const auto input = qfn::test::noise (2048, 2, 8);
    auto output = input;
    run (output, wideFull);

    // The first sample is 1/882 of the way to the processed sound, the blend ends at sample 881.
    EXPECT_NEAR (output.getSample (0, 0), input.getSample (0, 0), 0.01f);
    // floor(0.02 · 44100) = 882 steps, the same count the fall uses.
    EXPECT_EQ (chain.fade.getRampLengthInSteps(), 882);
    EXPECT_FALSE (chain.fade.isSmoothing());
    EXPECT_EQ (chain.fade.getCurrentValue(), 1.0f);
    EXPECT_TRUE (qfn::test::allFinite (output));
}

// A fade resting between its ends blends each sample as (1 - v) x + v p, p being what the chain gives
// fully faded in: two chains on the same settings and input, one held at v and one at 1.
TEST_F (WideChainTest, FadeAtRestBetweenItsEndsBlendsEverySampleExactly)
{
    prepare (48000.0);
    // A second chain on the same tree, prepared identically, supplies p: the output fully faded
    // in.
    auto full = std::make_unique<WideChain>();
    bindWideChain (*full, harness.getState());
    full->prepare ({ 48000.0, (juce::uint32) wideChainBlockSize, 2u });

    constexpr float v = 0.3f;
    const auto input = qfn::test::noise (4 * wideChainBlockSize, 2, 9);
    auto blended = input, processed = input;
    for (int start = 0; start < input.getNumSamples(); start += wideChainBlockSize)
    {
        juce::AudioBuffer<float> a (blended.getArrayOfWritePointers(), 2, start, wideChainBlockSize);
        juce::AudioBuffer<float> b (processed.getArrayOfWritePointers(), 2, start, wideChainBlockSize);
        chain.applyWide (wideFull);
        // applyWide sets the fade target, so v is forced back after it on every block to keep the
        // fade at rest.
        chain.fade.setCurrentAndTargetValue (v);
        chain.process (a);
        full->applyWide (wideFull);
        full->fade.setCurrentAndTargetValue (1.0f);
        full->process (b);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            ASSERT_EQ (blended.getSample (ch, n), (1.0f - v) * input.getSample (ch, n) + v * processed.getSample (ch, n))
                << "channel " << ch << ", sample " << n;
}

TEST_F (WideChainTest, SideEqualiserLeavesTheMidSignalAlone)
{
    struct Case { float freqHz, shelfDb, bassDb, highDb; };
    const Case cases[] = { { 1000.0f, 0.0f, 0.0f, 7.0f }, { 60.0f, -3.947f, -2.5f, 0.0f }, { 300.0f, -3.0f, -2.0f, 3.0f },
                           { 25000.0f, -6.0f, 0.0f, 0.0f } }; // a corner above Nyquist is designed at 0.49 fs
    for (const auto& c : cases)
    {
        SideEq side;
        sideEqPrepare (side, 44100.0, 128);
        auto buffer = qfn::test::noise (1000, 2, 9);
        const auto input = buffer;
        sideEqProcess (side, buffer, c.freqHz, c.shelfDb, c.bassDb, c.highDb);

        // armed shows the equaliser did work, and the buffer must have changed.
        EXPECT_TRUE (side.armed);
        EXPECT_NE (firstDifference (buffer, input, 0), -1);
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const auto sumIn = input.getSample (0, n) + input.getSample (1, n);
            const auto sumOut = buffer.getSample (0, n) + buffer.getSample (1, n);
            ASSERT_NEAR (sumOut, sumIn, 1.0e-6f) << "sample " << n << ", corner " << c.freqHz; // float rounding of m + s and m - s
        }
    }
}

TEST_F (WideChainTest, SideEqualiserIsIdleWithinFiveThousandthsOfADecibel)
{
    struct Case { float shelfDb, bassDb, highDb; bool active; };
    // The threshold is inclusive: ±0.005 dB on every gain leaves the buffer untouched and the
    // equaliser unarmed, while 0.0051 dB on any one gain arms it.
    const Case cases[] = { { 0.0f, 0.0f, 0.0f, false },     { 0.005f, -0.005f, 0.005f, false }, { -0.005f, 0.0f, 0.0f, false },
                           { 0.0051f, 0.0f, 0.0f, true },   { 0.0f, -0.0051f, 0.0f, true },     { 0.0f, 0.0f, 0.0051f, true } };
    for (const auto& c : cases)
    {
        SideEq side;
        sideEqPrepare (side, 48000.0, wideChainBlockSize);
        auto buffer = qfn::test::noise (600, 2, 10);
        const auto input = buffer;
        sideEqProcess (side, buffer, 1000.0f, c.shelfDb, c.bassDb, c.highDb);

        EXPECT_EQ (side.armed, c.active) << c.shelfDb << " " << c.bassDb << " " << c.highDb;
        const auto untouched = firstDifference (buffer, input, 0) == -1 && firstDifference (buffer, input, 1) == -1;
        EXPECT_EQ (untouched, ! c.active) << c.shelfDb << " " << c.bassDb << " " << c.highDb;
    }

    // A mono buffer passes unchanged, and the equaliser keeps its state.
    SideEq side;
    sideEqPrepare (side, 48000.0, wideChainBlockSize);
    auto mono = qfn::test::noise (300, 1, 11);
    const auto monoInput = mono;
    // These gains are far above the threshold, yet a mono buffer has no side to shape.
    sideEqProcess (side, mono, 100.0f, -3.0f, -2.5f, 7.0f);
    EXPECT_EQ (firstDifference (mono, monoInput, 0), -1);
    EXPECT_FALSE (side.armed);
}

TEST_F (WideChainTest, SideEqualiserShapesTheSideSignalAsFourthOrderShelfAndTwoFixedShelves)
{
    constexpr double rate = 48000.0;
    struct Case { float freqHz, shelfDb, bassDb, highDb; double probeHz, expectedDb, toleranceDb; };
    const Case cases[] = {
        { 1000.0f, -3.947f, 0.0f, 0.0f, 40.0, -3.947, 0.02 },     // far below the corner: the whole cut
        { 1000.0f, -3.947f, 0.0f, 0.0f, 1000.0, -3.947 / 2, 0.02 }, // at the corner: half of it in dB
        { 1000.0f, -3.947f, 0.0f, 0.0f, 16000.0, 0.0, 0.02 },
        { 1000.0f, 0.0f, -2.5f, 0.0f, 110.0, -1.25, 0.02 },       // the fixed 110 Hz shelf at its corner
        { 1000.0f, 0.0f, 0.0f, 7.0f, 1200.0, 3.5, 0.02 },         // the fixed 1200 Hz shelf at its corner
        { 1000.0f, 0.0f, 0.0f, 7.0f, 18000.0, 7.0, 0.05 },
    };
    for (const auto& c : cases)
    {
        SideEq side;
        sideEqPrepare (side, rate, 512);
        // A one-second sine at the probe frequency, fed as pure side.
        auto buffer = sideOnly (qfn::test::sine (c.probeHz, rate, (int) rate, 1));
        sideEqProcess (side, buffer, c.freqHz, c.shelfDb, c.bassDb, c.highDb); // one call: walks 512-sample chunks

        const auto half = buffer.getNumSamples() / 2; // settled
        // The reference level comes from a freshly built input over the same second half.
        const auto inputDb = qfn::test::rmsDb (sideOnly (qfn::test::sine (c.probeHz, rate, (int) rate, 1)), 0, half, half);
        EXPECT_NEAR (qfn::test::rmsDb (buffer, 0, half, half) - inputDb, c.expectedDb, c.toleranceDb) << c.probeHz << " Hz";
        EXPECT_NEAR (qfn::test::rmsDb (buffer, 1, half, half) - inputDb, c.expectedDb, c.toleranceDb) << c.probeHz << " Hz";
    }
}

TEST_F (WideChainTest, MonoBlocksRunEveryBranch)
{
    // The chain is prepared for two channels but fed one; the check from sample 2048 shows the
    // branches still changed the sound.
    prepare (44100.0, 2);
    const auto input = qfn::test::noise (4096, 1, 12);
    auto output = input;
    run (output, wideFull);
    EXPECT_NE (firstDifference (output, input, 0, 2048), -1);
    EXPECT_TRUE (qfn::test::allFinite (output));
}

TEST_F (WideChainTest, LongBlocksRunInSlicesAndExtraChannelsStayUntouched)
{
    const auto input = qfn::test::noise (1000, 3, 13);

    // Both runs start asleep from a repeat preparation with the mapping's values in the tree: some
    // modules' parameter glides start from the values of their last block, so one run comes first.
    const auto startAsleep = [this]
    {
        // Zeroing the fade before preparing makes the next block start asleep and wake through the
        // same fade-in.
        chain.fade.setCurrentAndTargetValue (0.0f);
        prepare (44100.0);
    };
    prepare (44100.0);
    juce::AudioBuffer<float> warmUp (2, wideChainBlockSize);
    warmUp.clear();
    run (warmUp, 90.0f);
    startAsleep();
    // The reference is the input's first two channels, run in 256-sample blocks through run().
    juce::AudioBuffer<float> reference (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        reference.copyFrom (ch, 0, input, ch, 0, 1000);
    run (reference, 90.0f);

    startAsleep();
    auto whole = input;
    chain.applyWide (90.0f);
    chain.process (whole); // about four times the prepared size, three channels

    // Bit equality shows one long call is sliced at the prepared size exactly as run() slices it.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (firstDifference (whole, reference, ch), -1) << "channel " << ch;
    // Channels beyond the prepared two come out as they went in.
    EXPECT_EQ (firstDifference (whole, input, 2), -1);
    EXPECT_TRUE (qfn::test::allFinite (whole));
}

TEST_F (WideChainTest, ProcessesWithoutAllocatingIncludingWakingAndShortBlocks)
{
    prepare (48000.0);
    auto buffer = qfn::test::sine (220.0, 48000.0, wideChainBlockSize);
    auto mono = qfn::test::sine (330.0, 48000.0, 100, 1);

    qfn::test::AllocationGuard guard;
    for (int block = 0; block < 12; ++block)
    {
        // WIDE climbs 0, 10 … 50, jumps to 127 at block 6 and falls by 20 to 27, so the guard sees
        // the wake-up and moving values.
        chain.applyWide (block < 6 ? 10.0f * (float) block : 127.0f - 20.0f * (float) (block - 6)); // wakes, moves
        chain.process (buffer);
        // A 37-sample view into the same memory makes a short block, and mono adds a one-channel
        // block each round.
        juce::AudioBuffer<float> shortBlock (buffer.getArrayOfWritePointers(), 2, 0, 37);
        chain.process (shortBlock);
        chain.process (mono);
    }
    EXPECT_EQ (guard.count(), 0u);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}

TEST_F (WideChainTest, EmptyBlocksAndUnpreparedChainsAreLeftAlone)
{
    const auto input = qfn::test::noise (64, 2, 14);
    auto buffer = input;
    chain.applyWide (wideFull);
    chain.process (buffer); // before prepare
    EXPECT_EQ (firstDifference (buffer, input, 0), -1);

    prepare (44100.0);
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    chain.process (empty);
    chain.process (noChannels);
    // Empty and channel-less blocks leave the chain awake.
    EXPECT_FALSE (chain.isSleeping());
}

TEST_F (WideChainTest, PreparationFallsBackForMissingRateBlockAndChannels)
{
    // A zero rate, block size and channel count each fall back to a default; the 882-step fade
    // shows the rate became 44.1 kHz.
    chain.prepare ({ 0.0, 0, 0 });
    EXPECT_EQ (chain.fade.getRampLengthInSteps(), 882); // 44.1 kHz

    auto buffer = qfn::test::noise (2048, 2, 15);
    run (buffer, wideFull, 2048); // longer than any block a rate of 0 could mean, and finite
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}

TEST_F (WideChainTest, TheOwnerSetsTheEnsembleOversamplingBeforePreparing)
{
    EXPECT_TRUE (chain.getEnsembleChorus().oversamplingEnabled); // the module's own default
    chain.getEnsembleChorus().oversamplingEnabled = false;
    prepare (44100.0);
    // isOversampling follows the flag as it stood at the last prepare.
    EXPECT_FALSE (chain.getEnsembleChorus().isOversampling());

    chain.getEnsembleChorus().oversamplingEnabled = true;
    prepare (44100.0);
    EXPECT_TRUE (chain.getEnsembleChorus().isOversampling());
}

