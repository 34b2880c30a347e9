/*
 * Tests BuzzChain, an effect chain that is bound to a parameter tree with bindBuzzChain and then
 * given its settings by loadBuzzChainRecipe. The fixture builds a harness that holds only the
 * chain's parameters, binds the chain and loads the recipe. Each test then prepares the chain
 * itself or builds more chains with makeChain. The run helper feeds a buffer block by block and
 * calls applyFuzz before each process call, as the processor does. The processOnly helper skips
 * applyFuzz, so a fade value set by the test stays fixed. The checks cover the layout and
 * defaults, bit-exact passthrough, trim, silence-gate timing, fade scaling, the fuzz-to-erosion
 * mapping, the tone filter, the bypass switches, slicing of long blocks, allocation-free
 * processing and isolate selection.
 */
#include <gtest/gtest.h>

#include "chains/BuzzChain.h"
#include "chains/BuzzChainRecipe.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "support/SnappedValue.h"

#include <cmath>
#include <limits>
#include <memory>

using qfn::addBuzzChainParameters;
using qfn::bindBuzzChain;
using qfn::BuzzChain;
using qfn::loadBuzzChainRecipe;

namespace
{
using qfn::test::ModuleHarness;

// At 44.1 kHz the time constants in these tests come to whole sample counts or are floored to
// them: 20 ms is 882 samples, 0.15 s is 6615 and 0.05 s is 2205.
constexpr int buzzChainBlockSize = 512;
constexpr double buzzChainRate = 44100.0;

/** The tone settings the processor hands over with FUZZ every block. */
struct Tone
{
    // The defaults are off, 4000 Hz and width 1, the same values the tests pass to applyFuzz
    // directly when no tone is wanted.
    bool on = false;
    float frequencyHz = 4000.0f;
    float width = 1.0f;
};

/** A sub-buffer of whole channels over [start, start + length) (refers to the buffer's memory). */
juce::AudioBuffer<float> sliceOf (juce::AudioBuffer<float>& buffer, int start, int length)
{
    // Uses the AudioBuffer constructor that refers to existing channel pointers from start onward,
    // so processing the slice writes straight into the parent buffer with no copy.
    return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length };
}

// Compares each channel of a from start to its end against b. It relies on firstDifference
// returning -1 when no sample differs, and b must have at least as many channels and samples as a.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (qfn::test::firstDifference (a.getReadPointer (ch, start), b.getReadPointer (ch, start), a.getNumSamples() - start) != -1)
            return false;
    return true;
}

class BuzzChainTest : public ::testing::Test
{
protected:
    // Binding comes before the recipe load, so the chain is attached to the tree when the recipe
    // values are written. The chain is not prepared here; each test prepares it itself.
    BuzzChainTest()
    {
        bindBuzzChain (chain, harness.getState());
        loadBuzzChainRecipe (harness.getState());
    }

    /** A second chain on the same tree: equal construction gives equal noise generators. */
    std::unique_ptr<BuzzChain> makeChain (double sampleRate = buzzChainRate, int maxBlock = buzzChainBlockSize, int channels = 2)
    {
        // A fresh chain bound to the same tree and prepared at once. Tests compare several of
        // these because identical construction gives matching noise, so any output difference
        // comes from the setting under test.
        auto other = std::make_unique<BuzzChain>();
        bindBuzzChain (*other, harness.getState());
        prepare (*other, sampleRate, maxBlock, channels);
        return other;
    }

    static void prepare (BuzzChain& target, double sampleRate = buzzChainRate, int maxBlock = buzzChainBlockSize, int channels = 2)
    {
        target.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
    }

    /** applyFuzz + process per block, as the processor does. */
    static void run (BuzzChain& target, juce::AudioBuffer<float>& buffer, float fuzz, Tone tone = {}, int block = buzzChainBlockSize)
    {
        // The last slice is shorter when the length is not a multiple of block. For example, 1000
        // samples in blocks of 256 give slices of 256, 256, 256 and 232.
        for (int start = 0; start < buffer.getNumSamples(); start += block)
        {
            auto part = sliceOf (buffer, start, std::min (block, buffer.getNumSamples() - start));
            // Calling applyFuzz before every slice refreshes the fade target and the tone settings
            // per block, and lets the erosion detector check for a change each time.
            target.applyFuzz (fuzz, tone.on, tone.frequencyHz, tone.width);
            target.process (part);
        }
    }

    /** process only, per block: the fade stays where the test put it. */
    static void processOnly (BuzzChain& target, juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += buzzChainBlockSize)
        {
            auto part = sliceOf (buffer, start, std::min (buzzChainBlockSize, buffer.getNumSamples() - start));
            target.process (part);
        }
    }

    float stored (const juce::String& id) const { return harness.get (id); }
    // Gives the value the parameter would keep of plain after its step is applied, so a computed
    // erosion amount can be compared exactly with what the tree stores.
    float snapped (const juce::String& id, float plain) { return qfn::test::snappedPlain (harness.getState(), id, plain); }

    ModuleHarness harness { [] (auto& layout) { addBuzzChainParameters (layout); } };
    BuzzChain chain;
};

// Mirrors the expected erosion mapping: fuzz is scaled to 0..1 and clamped, then squared. Fuzz 0
// gives 36.4366455, 127 gives 100, and 63.5 gives a = 0.5, so 36.4366455 + 63.5633545 × 0.25 ≈
// 52.327.
float erosAmountFor (float fuzz)
{
    const auto a = juce::jlimit (0.0f, 1.0f, fuzz / 127.0f);
    return 36.4366455f + 63.5633545f * a * a;
}
} // namespace

TEST_F (BuzzChainTest, LayoutHoldsTwelveModuleSetsThenTheChainsOwnParameters)
{
    juce::StringArray prefixes;
    juce::StringArray own;
    for (auto* parameter : harness.getState().processor.getParameters())
    {
        // The cast assumes every parameter in the layout carries an ID.
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        // The search starts at index 6, past "bz_c2_", so the prefix runs through the underscore
        // after the module name. For example, "bz_c2_eros_amount" yields "bz_c2_eros_".
        const auto prefix = id.substring (0, id.indexOf (6, "_") + 1); // "bz_c0_" + the module's name
        // The chain's own switches, trim and sub shelf are collected apart. A prefix is added only
        // when it differs from the last one, so the list records module order and a module's run
        // of parameters counts once.
        if (id.contains ("bypass") || id == "bz_input_trim" || id == "bz_c2_presat_sub")
            own.add (id);
        else if (prefixes.isEmpty() || prefixes[prefixes.size() - 1] != prefix)
            prefixes.add (prefix);
    }

    EXPECT_EQ (prefixes, (juce::StringArray { "bz_c0_voc_", "bz_c0_eq_", "bz_c0_util_", "bz_c2_redux_", "bz_c2_eros_",
                                              "bz_c2_sat_", "bz_c2_util_", "bz_c2_eq_", "bz_c3_tube_", "bz_c3_eq0_",
                                              "bz_c3_ineros_", "bz_c3_eq1_" }));
    EXPECT_EQ (own, (juce::StringArray { "bz_c0_bypass_voc", "bz_c2_bypass_redux", "bz_c2_bypass_eros", "bz_c2_bypass_sat",
                                         "bz_c3_bypass_dt", "bz_c3_bypass_innerEros", "bz_input_trim", "bz_c2_presat_sub" }));

    // Defaults: only the noise modulator is switched off; the trim and the sub shelf do nothing.
    EXPECT_EQ (stored ("bz_c0_bypass_voc"), 1.0f);
    // The inner erosion stage is the one switch that defaults to active (0). The noise modulator
    // above defaults to bypassed (1).
    EXPECT_EQ (stored ("bz_c3_bypass_innerEros"), 0.0f);
    EXPECT_EQ (stored ("bz_input_trim"), 0.0f);
    EXPECT_EQ (stored ("bz_c2_presat_sub"), 0.0f);
    // The isolate parameter is not in this layout, so reading it gives NaN and the chain's
    // selection falls back to 0.
    EXPECT_TRUE (std::isnan (stored ("bz_debug_isolate")));
    EXPECT_EQ (chain.getIsolateSelection(), 0);
}

TEST_F (BuzzChainTest, FuzzAtZeroWithZeroTrimLeavesTheInputBitIdentical)
{
    prepare (chain);
    const auto input = qfn::test::noise (8192, 2, 3);

    // At fuzz 0 with the default trim, the chain must leave every sample exactly as it was.
    auto untouched = input;
    run (chain, untouched, 0.0f);
    EXPECT_TRUE (identical (untouched, input));

    auto fuzzed = input;
    run (chain, fuzzed, 127.0f);
    EXPECT_FALSE (identical (fuzzed, input));

    // Back to 0: the 20 ms fade (882 steps) lands exactly on 0 at sample 881, then the input is exact.
    auto faded = input;
    run (chain, faded, 0.0f);
    EXPECT_EQ (chain.fade.getRampLengthInSteps(), 882);
    EXPECT_TRUE (identical (faded, input, 881));
    // Checks that the full-fuzz pass produced no NaN or infinite samples.
    EXPECT_TRUE (qfn::test::allFinite (fuzzed));
}

TEST_F (BuzzChainTest, NonZeroTrimScalesEveryChannelEvenWhileAsleep)
{
    harness.set ("bz_input_trim", -6.0f);
    prepare (chain); // two channels
    // The input has three channels while the chain is prepared for two, to show that the trim
    // reaches the extra channel too, even at fuzz 0.
    const auto input = qfn::test::noise (buzzChainBlockSize, 3, 4);
    auto output = input;
    run (chain, output, 0.0f);

    const auto gain = std::pow (10.0f, -6.0f / 20.0f);
    for (int ch = 0; ch < 3; ++ch)
        for (int n = 0; n < buzzChainBlockSize; ++n)
            ASSERT_EQ (output.getSample (ch, n), input.getSample (ch, n) * gain) << "channel " << ch << ", sample " << n;

    juce::AudioBuffer<float> silent (2, buzzChainBlockSize);
    silent.clear();
    chain.process (silent);
    // A buffer flagged as cleared must keep its flag after process, so silent blocks are not
    // written.
    EXPECT_TRUE (silent.hasBeenCleared()); // a buffer marked clear is not touched
}

TEST_F (BuzzChainTest, SilenceGateClosesAfterFifteenHundredthsOfASecondAndTheFirstLouderBlockReopensIt)
{
    prepare (chain);
    // 43 blocks of a full-fuzz sine open the gate, so the silence count starts from a known open
    // state.
    auto music = qfn::test::sine (440.0, buzzChainRate, 43 * buzzChainBlockSize);
    run (chain, music, 127.0f);
    ASSERT_EQ (chain.getSilenceGate().getTargetValue(), 1.0f);

    const auto limit = (int) std::floor (0.15 * buzzChainRate);       // 6615 samples
    const auto rampSteps = (int) std::floor (0.05 * buzzChainRate);   // 2205 samples
    ASSERT_EQ (limit, 6615);
    ASSERT_EQ (chain.getSilenceGate().getRampLengthInSteps(), rampSteps);

    constexpr int numBlocks = 24;
    juce::AudioBuffer<float> silence (2, numBlocks * buzzChainBlockSize);
    silence.clear();
    auto closingStart = -1;
    for (int b = 0; b < numBlocks; ++b)
    {
        auto block = sliceOf (silence, b * buzzChainBlockSize, buzzChainBlockSize);
        chain.applyFuzz (127.0f, false, 4000.0f, 1.0f);
        chain.process (block);

        // The silent count grows by whole blocks. At b = 11 it is 6144, not over 6615. At b = 12
        // it is 6656, so the gate target drops in the thirteenth block, which starts at 12 × 512 =
        // 6144.
        const auto counted = (b + 1) * buzzChainBlockSize;
        EXPECT_EQ (chain.getSilentSampleCount(), counted);
        EXPECT_EQ (chain.getSilenceGate().getTargetValue(), counted > limit ? 0.0f : 1.0f) << "block " << b;
        if (counted > limit && closingStart < 0)
            closingStart = b * buzzChainBlockSize; // the gate glides from the start of the block that passed the count
    }
    ASSERT_EQ (closingStart, 12 * buzzChainBlockSize);

    // The branch tails are still audible while the gate is open, and exactly 0 once it has closed.
    auto tail = 0.0f;
    for (int n = 0; n < closingStart; ++n)
        tail = std::max (tail, std::abs (silence.getSample (0, n)));
    EXPECT_GT (tail, 0.0f);
    // 6144 + 2205 - 1 = 8348. From this sample to the end of the 12288-sample buffer, both
    // channels must be exactly zero.
    const auto closed = closingStart + rampSteps - 1; // the ramp's last step is exactly 0
    for (int ch = 0; ch < 2; ++ch)
        for (int n = closed; n < silence.getNumSamples(); ++n)
            ASSERT_EQ (silence.getSample (ch, n), 0.0f) << "channel " << ch << ", sample " << n;

    // The gate survives sleeping and the reset on waking.
    juce::AudioBuffer<float> more (2, 4 * buzzChainBlockSize);
    more.clear();
    // The same silent buffer is run asleep at fuzz 0 and then woken at 127. A zero peak shows that
    // neither step reopens the gate or adds anything.
    run (chain, more, 0.0f);
    run (chain, more, 127.0f);
    EXPECT_EQ (qfn::test::peak (more), 0.0f);

    // Below 0.001 still counts as silence: the input passes exactly, with nothing added.
    const auto whisper = qfn::test::sine (440.0, buzzChainRate, buzzChainBlockSize, 2, 0.0009f);
    auto whisperOut = whisper;
    run (chain, whisperOut, 127.0f);
    EXPECT_TRUE (identical (whisperOut, whisper));
    EXPECT_EQ (chain.getSilenceGate().getTargetValue(), 0.0f);

    // The first block above 0.001 reopens the gate at once.
    const auto quiet = qfn::test::sine (440.0, buzzChainRate, buzzChainBlockSize, 2, 0.002f);
    auto quietOut = quiet;
    run (chain, quietOut, 127.0f);
    EXPECT_EQ (chain.getSilentSampleCount(), 0);
    EXPECT_EQ (chain.getSilenceGate().getTargetValue(), 1.0f);
    EXPECT_FALSE (identical (quietOut, quiet));
}

TEST_F (BuzzChainTest, FadeScalesOnlyWhatTheChainAddsToTheInput)
{
    auto full = makeChain();
    auto quarter = makeChain();
    // Both fades are fixed with no ramp, and processOnly never calls applyFuzz, so the two chains
    // differ only in fade level.
    full->fade.setCurrentAndTargetValue (1.0f);
    quarter->fade.setCurrentAndTargetValue (0.25f);

    const auto input = qfn::test::noise (4096, 2, 7);
    auto fullOut = input, quarterOut = input;
    processOnly (*full, fullOut);
    processOnly (*quarter, quarterOut);

    auto largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            // What the chain added is the output minus the input. The quarter-fade chain must add
            // a quarter of it on every sample.
            const auto added = fullOut.getSample (ch, n) - input.getSample (ch, n);
            largest = std::max (largest, std::abs (added));
            // 2e-6: a few float roundings of values up to about 4
            ASSERT_NEAR (quarterOut.getSample (ch, n) - input.getSample (ch, n), 0.25f * added, 2.0e-6f)
                << "channel " << ch << ", sample " << n;
        }
    }
    // Guards against a pass where the chain adds almost nothing, which would let the proportion
    // check succeed trivially.
    EXPECT_GT (largest, 0.01f);
}

TEST_F (BuzzChainTest, FuzzSetsTheFadeToItsSquareAndTheErosionAmountOnItsDetector)
{
    prepare (chain);
    struct Case { float fuzz, fadeTarget; };
    // The fade target is the square of the clamped fuzz / 127. So 63.5 gives 0.25, 300 clamps to 1
    // and -10 clamps to 0.
    for (const auto c : { Case { 0.0f, 0.0f }, Case { 127.0f, 1.0f }, Case { 63.5f, 0.25f }, Case { 300.0f, 1.0f },
                          Case { -10.0f, 0.0f } })
    {
        // Rearming before each case makes the detector write every time, even where two clamped
        // inputs (127 and 300) would not differ enough.
        chain.erosAmountDetector.rearm();
        chain.applyFuzz (c.fuzz, false, 4000.0f, 1.0f);
        EXPECT_FLOAT_EQ (chain.fade.getTargetValue(), c.fadeTarget) << c.fuzz;
        EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", erosAmountFor (c.fuzz))) << c.fuzz;
    }
    // After the last case (-10, clamped to 0), the erosion amount sits at its at-rest value, the
    // result of erosAmountFor (0).
    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", 36.4366455f));

    // A NaN fuzz leaves the fade target at 0, while the tone switch, frequency and width are still
    // stored as passed.
    chain.applyFuzz (std::numeric_limits<float>::quiet_NaN(), true, 18000.0f, 2.5f);
    EXPECT_EQ (chain.fade.getTargetValue(), 0.0f);
    EXPECT_TRUE (chain.toneOn);
    EXPECT_EQ (chain.toneFreq, 18000.0f);
    EXPECT_EQ (chain.toneWidth, 2.5f);
}

TEST_F (BuzzChainTest, ErosionAmountIsRewrittenOnlyAfterHalfAKnobUnitOrARearm)
{
    prepare (chain);
    chain.applyFuzz (64.0f, false, 4000.0f, 1.0f); // armed since construction: writes
    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", erosAmountFor (64.0f)));

    // Overwriting the stored value with 3 shows whether the next applyFuzz call writes or not.
    harness.set ("bz_c2_eros_amount", 3.0f);
    // 64.4 is only 0.4 from the last written fuzz of 64, below half a unit, so the 3 must stay.
    chain.applyFuzz (64.4f, false, 4000.0f, 1.0f);
    EXPECT_EQ (stored ("bz_c2_eros_amount"), 3.0f);
    // 64.5 is exactly 0.5 from 64, which is enough to write the mapped amount.
    chain.applyFuzz (64.5f, false, 4000.0f, 1.0f);
    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", erosAmountFor (64.5f)));

    // A recipe reload puts the at-rest value back until the re-armed detector fires at the next block.
    loadBuzzChainRecipe (harness.getState());
    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", 36.43665f));
    // After a rearm, the unchanged fuzz of 64.5 writes again, replacing the value the recipe put
    // back.
    chain.erosAmountDetector.rearm();
    chain.applyFuzz (64.5f, false, 4000.0f, 1.0f);
    EXPECT_FLOAT_EQ (stored ("bz_c2_eros_amount"), snapped ("bz_c2_eros_amount", erosAmountFor (64.5f)));
}

TEST_F (BuzzChainTest, ToneFilterIsOffFromWidthThreeAndOnBelow)
{
    auto plain = makeChain(), wideTone = makeChain(), narrowTone = makeChain();
    const auto input = qfn::test::noise (4096, 2, 8);
    auto plainOut = input, wideOut = input, narrowOut = input;

    run (*plain, plainOut, 127.0f);
    // At width 3 the output must match a chain with no tone at all, and the tone counts as
    // inactive.
    run (*wideTone, wideOut, 127.0f, { true, 1000.0f, 3.0f }); // erosionFade (3) = 0
    run (*narrowTone, narrowOut, 127.0f, { true, 1000.0f, 1.0f });

    EXPECT_TRUE (identical (wideOut, plainOut));
    EXPECT_FALSE (wideTone->isToneActive());
    EXPECT_FALSE (identical (narrowOut, plainOut));
    EXPECT_TRUE (narrowTone->isToneActive());
}

TEST_F (BuzzChainTest, EverySwitchAndTheSubShelfReachTheirStage)
{
    const auto input = qfn::test::noise (4096, 2, 9, 0.3f);
    auto reference = input;
    // The reference is a fresh chain on the all-default tree. Each case below changes exactly one
    // setting and compares against it.
    run (*makeChain(), reference, 127.0f);

    struct Case { const char* id; float value, defaultValue; };
    // The noise modulator is bypassed by default, so its case turns it on with 0. The other
    // switches are turned off with 1, and the sub shelf is raised to 12.
    for (const auto c : { Case { "bz_c0_bypass_voc", 0.0f, 1.0f }, Case { "bz_c2_bypass_redux", 1.0f, 0.0f },
                          Case { "bz_c2_bypass_eros", 1.0f, 0.0f }, Case { "bz_c2_bypass_sat", 1.0f, 0.0f },
                          Case { "bz_c3_bypass_dt", 1.0f, 0.0f }, Case { "bz_c3_bypass_innerEros", 1.0f, 0.0f },
                          Case { "bz_c2_presat_sub", 12.0f, 0.0f } })
    {
        ASSERT_TRUE (harness.set (c.id, c.value));
        auto output = input;
        // Each case uses a new chain so its noise matches the reference, and any difference comes
        // from the changed switch.
        run (*makeChain(), output, 127.0f);
        EXPECT_FALSE (identical (output, reference)) << c.id;
        EXPECT_TRUE (qfn::test::allFinite (output)) << c.id;
        // Restoring the default keeps the next case to a single change from the reference.
        harness.set (c.id, c.defaultValue);
    }
}

TEST_F (BuzzChainTest, LongBlocksRunInSlicesAndExtraChannelsGetNothingAdded)
{
    auto sliced = makeChain (buzzChainRate, 256), whole = makeChain (buzzChainRate, 256);
    const auto input = qfn::test::noise (1000, 3, 5);

    // The reference holds only the first two channels, run in 256-sample slices.
    juce::AudioBuffer<float> reference (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        reference.copyFrom (ch, 0, input, ch, 0, 1000);
    run (*sliced, reference, 127.0f, {}, 256);

    auto output = input;
    whole->applyFuzz (127.0f, false, 4000.0f, 1.0f);
    // A single call with 1000 samples and three channels. Matching the sliced reference on the
    // first two channels shows that process splits the buffer internally, and the third channel
    // must come back untouched.
    whole->process (output); // four times the prepared size, three channels

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (output.getReadPointer (ch), reference.getReadPointer (ch), 1000), -1) << "channel " << ch;
    EXPECT_EQ (qfn::test::firstDifference (output.getReadPointer (2), input.getReadPointer (2), 1000), -1);
}

TEST_F (BuzzChainTest, StaysFiniteAt32kHzWithTheToneAt18kHzAndAllocatesNothing)
{
    constexpr double lowRate = 32000.0;
    constexpr int bigBlock = 4096;
    // 79 × 4096 = 323584 samples, about 10.1 s at 32 kHz. The 18 kHz tone lies above the 16 kHz
    // Nyquist limit of that rate.
    constexpr int numBlocks = 79; // just over 10 s
    harness.set ("bz_c2_presat_sub", 12.0f);
    prepare (chain, lowRate, bigBlock);
    auto signal = qfn::test::noise (numBlocks * bigBlock, 2, 12, 0.9f);

    // The signal is generated before the guard, so only allocations inside the processing loop are
    // counted.
    qfn::test::AllocationGuard guard;
    for (int b = 0; b < numBlocks; ++b)
    {
        auto block = sliceOf (signal, b * bigBlock, bigBlock);
        // numBlocks / 2 is 39, so blocks 0 to 38 use width 1 and the remaining 40 use 2.4.
        const auto width = b < numBlocks / 2 ? 1.0f : 2.4f; // full filter, then blended
        // Fuzz alternates between 127 and 126, a step of 1, so the erosion amount is written to
        // the tree inside the loop on every block.
        chain.applyFuzz (127.0f - (float) (b % 2), true, 18000.0f, width); // the detector fires every block
        chain.process (block);
    }
    EXPECT_EQ (guard.count(), 0u);
    EXPECT_TRUE (chain.isToneActive());
    EXPECT_TRUE (qfn::test::allFinite (signal));
}

TEST_F (BuzzChainTest, MonoBufferRunsOnTheFirstFollowerAndToneFilter)
{
    // The chain is prepared for one channel, so a mono buffer can be run with the tone on.
    auto mono = makeChain (buzzChainRate, buzzChainBlockSize, 1);
    const auto input = qfn::test::noise (4096, 1, 13);
    auto output = input;

    qfn::test::AllocationGuard guard;
    run (*mono, output, 127.0f, { true, 2000.0f, 1.0f });
    EXPECT_EQ (guard.count(), 0u);
    EXPECT_FALSE (identical (output, input));
    EXPECT_TRUE (qfn::test::allFinite (output));
}

TEST (BuzzChainIsolate, OverrideWinsThenTheRoundedHiddenParameterThenZero)
{
    ModuleHarness harness ([] (auto& layout) {
        // A layout holding only the isolate parameter, with a range of 0 to 4.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "bz_debug_isolate", 1 }, "Isolate",
                                                                 juce::NormalisableRange<float> { 0.0f, 4.0f }, 0.0f));
    });
    BuzzChain chain;
    // Before binding there is no parameter to read, and the selection is 0.
    EXPECT_EQ (chain.getIsolateSelection(), 0); // unbound
    bindBuzzChain (chain, harness.getState());
    harness.set ("bz_debug_isolate", 1.6f);
    // The stored 1.6 rounds to 2.
    EXPECT_EQ (chain.getIsolateSelection(), 2);
    chain.isolateOverride = 0;
    // An override of 0 still takes precedence over the parameter's 2, so 0 counts as a real
    // selection, not as an empty override.
    EXPECT_EQ (chain.getIsolateSelection(), 0);
    chain.isolateOverride = 3;
    EXPECT_EQ (chain.getIsolateSelection(), 3);
}
