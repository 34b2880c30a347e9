/*
 * Tests DisperserStage, which is driven by a disp macro and a frequency that are read through
 * atomic pointers on each process call and set a low and a high disperser. The fixture binds both
 * dispersers to one harness state under the "dispz_" prefix before preparing. run cuts buffers
 * into slices, and settle runs silence and then resets. The tests cover magnitude flatness, stage
 * counts and ranges for given settings, fallbacks for null controls and a zero rate, untouched
 * extra channels, allocation-free processing, reset, and independence from block size.
 */
#include <gtest/gtest.h>

#include "dsp/ModuleSupport.h"
#include "processor/DisperserStage.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using qfn::DisperserStage;

namespace
{
// Both dispersers are bound under this one prefix, so a harness value set under it reaches both.
const juce::String prefix = "dispz_";
// Used both to prepare stages and as the analysis rate for magnitudeDbAt.
constexpr double disperserStageRate = 48000.0;

} // namespace

namespace
{
class DisperserStageTest : public ::testing::Test
{
protected:
    void SetUp() override { stage = makeStage (disperserStageRate, 512, 2); }

    std::unique_ptr<DisperserStage> makeStage (double sampleRate, int blockSize, int channels)
    {
        auto made = std::make_unique<DisperserStage>();
        // Binding happens before prepare, and a stage reads the harness state as it stands when it
        // is made.
        qfn::dsp::bindDisperser (made->lowDisperser, harness.getState(), prefix);
        qfn::dsp::bindDisperser (made->highDisperser, harness.getState(), prefix);
        made->prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) channels });
        return made;
    }

    void run (DisperserStage& target, juce::AudioBuffer<float>& buffer, int blockSize = 512)
    {
        // Passes the fixture's atomics by address, so a change to disp or dispFrequency between
        // calls reaches the stage on its next slice.
        qfn::dsp::forEachSlice (buffer, blockSize, [&] (juce::AudioBuffer<float>& slice) { target.process (slice, &disp, &dispFrequency); });
    }

    // Settles the output smoothers and stage ramps at the current settings, then clears the signal state.
    void settle()
    {
        auto quiet = qfn::test::silence (4096);
        run (*stage, quiet);
        stage->reset();
    }

    // The harness layout holds only the disperser parameters, under the same prefix the stages are
    // bound to.
    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addDisperserParameters (layout, prefix); } };
    std::unique_ptr<DisperserStage> stage;
    // These defaults (127, 1500 Hz) are the settings of the voicing table's first row.
    std::atomic<float> disp { 127.0f }, dispFrequency { 1500.0f };
};
} // namespace

// The split sums to an all-pass, but each band is then dispersed differently, so near 500 Hz the
// bands meet with unrelated phases and the sum is not flat there (notches of 10 to 35 dB). Away
// from the split one band carries the signal and the stage is flat at its -2.5 dB output gain.
TEST_F (DisperserStageTest, ActiveStageIsFlatAwayFromTheSplit)
{
    struct Case { float disp, frequencyHz; };
    for (auto c : { Case { 127.0f, 1500.0f }, Case { 127.0f, 300.0f }, Case { 64.0f, 18500.0f } })
    {
        disp = c.disp;
        dispFrequency = c.frequencyHz;
        settle();

        constexpr float amplitude = 1.0e-3f; // too quiet to move the envelope-driven top
        auto buffer = qfn::test::impulse (32768, 2);
        buffer.applyGain (amplitude);
        run (*stage, buffer);
        for (double hz : { 40.0, 80.0, 3000.0, 6000.0, 15000.0 })
            EXPECT_NEAR (qfn::test::magnitudeDbAt (buffer.getReadPointer (0), 32768, hz, disperserStageRate) - 20.0 * std::log10 (amplitude), -2.5, 0.1)
                << "disp " << c.disp << ", freq " << c.frequencyHz << ", at " << hz << " Hz";
    }
}

TEST_F (DisperserStageTest, JustAboveTheThresholdTheWholeRangeIsFlat)
{
    disp = 0.6f;
    settle();
    auto buffer = qfn::test::impulse (16384, 2);
    run (*stage, buffer);
    // At this small disp the check includes 500 Hz and its neighbours, where larger settings
    // notch, and allows only 0.05 dB.
    for (double hz : { 40.0, 200.0, 400.0, 500.0, 630.0, 1000.0, 5000.0 })
        EXPECT_NEAR (qfn::test::magnitudeDbAt (buffer.getReadPointer (1), 16384, hz, disperserStageRate), -2.5, 0.05) << hz << " Hz";
}

namespace
{
// Expected stage counts for each band, and the frequencies of its first and last main stages, for
// one disp and frequency pair.
struct StageVoicingCase
{
    float disp, frequencyHz;
    int lowActive, highMain, highActive;
    float lowBottomHz, lowTopHz, highBottomHz, highTopHz;
};

class DisperserStageVoicing : public DisperserStageTest, public ::testing::WithParamInterface<StageVoicingCase> {};
} // namespace

TEST_P (DisperserStageVoicing, MacroAndFrequencySetBothRanges)
{
    const auto c = GetParam();
    disp = c.disp;
    dispFrequency = c.frequencyHz;
    // A 64-sample block of silence is enough: the checks read stage settings, not audio.
    auto quiet = qfn::test::silence (64);
    run (*stage, quiet);

    const auto& low = stage->lowDisperser;
    const auto& high = stage->highDisperser;
    EXPECT_EQ (low.getActiveStages(), c.lowActive);
    EXPECT_EQ (high.getMainStageCount(), c.highMain);
    EXPECT_EQ (high.getActiveStages(), c.highActive);
    EXPECT_NEAR (low.getStage (0).frequency, c.lowBottomHz, 0.01f);
    // The tolerance scales with the frequency: 1e-5 of 18500 Hz is 0.185 Hz.
    EXPECT_NEAR (low.getStage (low.getMainStageCount() - 1).frequency, c.lowTopHz, c.lowTopHz * 1.0e-5f);
    EXPECT_NEAR (high.getStage (0).frequency, c.highBottomHz, 0.01f);
    EXPECT_NEAR (high.getStage (high.getMainStageCount() - 1).frequency, c.highTopHz, c.highTopHz * 1.0e-5f);
}

// Halving disp from 127 to 63.5 cuts the counts from 40/28/72 to 20/20/42. The low top follows
// freq in every row, but at 300 Hz the high top reads 750 Hz.
INSTANTIATE_TEST_SUITE_P (Table, DisperserStageVoicing, ::testing::Values (
    //           disp    freq   low  high main/active   low range           high range
    StageVoicingCase { 127.0f, 1500.0f, 40, 28, 72, 70.0f, 1500.0f, 500.0f, 1500.0f },
    StageVoicingCase { 127.0f, 300.0f, 40, 28, 72, 70.0f, 300.0f, 500.0f, 750.0f },
    StageVoicingCase { 127.0f, 18500.0f, 40, 28, 72, 70.0f, 18500.0f, 500.0f, 18500.0f },
    StageVoicingCase { 63.5f, 1500.0f, 20, 20, 42, 70.0f, 1500.0f, 500.0f, 1500.0f }));

TEST_F (DisperserStageTest, JustAboveTheThresholdEachBandHasAFractionalStage)
{
    disp = 0.6f; // k = 0.0047: 0.19 of a stage
    auto quiet = qfn::test::silence (64);
    run (*stage, quiet);
    for (auto* disperser : { &stage->lowDisperser, &stage->highDisperser })
    {
        // Below one whole stage in both bands, so neither band has a main stage and each fraction
        // index is 0.
        EXPECT_EQ (disperser->getMainStageCount(), 0);
        EXPECT_EQ (disperser->getMainFractionIndex(), 0);
    }
    EXPECT_EQ (stage->lowDisperser.getActiveStages(), 1);
    EXPECT_EQ (stage->highDisperser.getActiveStages(), 2); // plus 0.21 of an extra stage
    EXPECT_EQ (stage->highDisperser.getExtraFractionIndex(), 1);
}

TEST_F (DisperserStageTest, MissingControlsReadFullDispAt1500Hz)
{
    auto quiet = qfn::test::silence (64);
    // Null control pointers give the same low band as disp 127 at 1500 Hz: 40 active stages, with
    // the 40th (index 39) at 1500 Hz.
    stage->process (quiet, nullptr, nullptr);
    EXPECT_EQ (stage->lowDisperser.getActiveStages(), 40);
    EXPECT_NEAR (stage->lowDisperser.getStage (39).frequency, 1500.0f, 0.02f);
}

TEST_F (DisperserStageTest, HiddenParametersHaveNoEffectWhenEveryOverrideIsGiven)
{
    const auto input = qfn::test::noise (4096, 2, 3);
    auto reference = input;
    run (*stage, reference);

    // Changes every hidden disperser parameter, then builds a new stage bound to the changed
    // state. Output identical to the reference shows that the passed controls decide the sound.
    harness.set (prefix + "notches", 1.0f);
    harness.set (prefix + "center", 70.0f);
    harness.set (prefix + "spread", 100.0f);
    harness.set (prefix + "dryWet", 0.0f);
    harness.set (prefix + "output", 12.0f);
    auto other = makeStage (disperserStageRate, 512, 2);
    auto changed = input;
    run (*other, changed);
    EXPECT_EQ (qfn::test::firstDifference (reference.getReadPointer (0), changed.getReadPointer (0), 4096), -1);
}

TEST_F (DisperserStageTest, NonPositiveRateFallsBackTo44100)
{
    // A rate of 0 must give finite output identical, sample for sample, to a stage prepared at
    // 44100 Hz.
    auto fallback = makeStage (0.0, 512, 2);
    auto at44100 = makeStage (44100.0, 512, 2);
    const auto input = qfn::test::noise (4096, 2, 5);
    auto a = input, b = input;
    run (*fallback, a);
    run (*at44100, b);
    EXPECT_TRUE (qfn::test::allFinite (a));
    EXPECT_EQ (qfn::test::firstDifference (a.getReadPointer (1), b.getReadPointer (1), 4096), -1);
}

TEST_F (DisperserStageTest, ChannelsBeyondThePreparedOnesAreLeftAlone)
{
    auto mono = makeStage (disperserStageRate, 512, 1);
    auto stereoInput = qfn::test::noise (1024, 2, 6);
    const auto untouched = stereoInput;
    run (*mono, stereoInput);
    // A mono stage leaves channel 1 bit-identical while changing channel 0. The stereo stage below
    // leaves channel 2 of three untouched.
    EXPECT_EQ (qfn::test::firstDifference (stereoInput.getReadPointer (1), untouched.getReadPointer (1), 1024), -1);
    EXPECT_NE (qfn::test::firstDifference (stereoInput.getReadPointer (0), untouched.getReadPointer (0), 1024), -1);

    auto wide = qfn::test::noise (1024, 3, 7);
    const auto wideInput = wide;
    run (*stage, wide);
    EXPECT_EQ (qfn::test::firstDifference (wide.getReadPointer (2), wideInput.getReadPointer (2), 1024), -1);
}

TEST_F (DisperserStageTest, OverLongBlockGoesInPreparedSlicesWithoutAllocating)
{
    auto whole = makeStage (disperserStageRate, 256, 2);
    auto pieces = makeStage (disperserStageRate, 256, 2);
    const auto input = qfn::test::noise (1000, 2, 8);
    auto a = input, b = input;
    {
        qfn::test::AllocationGuard guard;
        // A 1000-sample block against a 256-sample preparation, in one call. It must allocate
        // nothing and match the output of 256-sample slicing.
        whole->process (a, &disp, &dispFrequency);
        EXPECT_EQ (guard.count(), 0u);
    }
    run (*pieces, b, 256);
    EXPECT_EQ (qfn::test::firstDifference (a.getReadPointer (0), b.getReadPointer (0), 1000), -1);
}

TEST_F (DisperserStageTest, ResetClearsEveryState)
{
    auto loud = qfn::test::noise (4096, 2, 9);
    run (*stage, loud);
    stage->reset();
    auto quiet = qfn::test::silence (2048);
    run (*stage, quiet);
    // Exactly zero after reset, so no filter or envelope state survives the loud noise.
    EXPECT_EQ (qfn::test::peak (quiet), 0.0f);
}

TEST_F (DisperserStageTest, ProcessDoesNotAllocate)
{
    auto buffer = qfn::test::noise (512, 2, 10);
    qfn::test::AllocationGuard guard;
    // Two calls inside the guard, so the second call, which runs on state left by the first, is
    // covered too.
    stage->process (buffer, &disp, &dispFrequency);
    stage->process (buffer, &disp, &dispFrequency);
    EXPECT_EQ (guard.count(), 0u);
}

namespace
{
/** The stage run over a whole input in blocks of one size, with both bands' envelopes after every
    block (samples processed so far, envelope). */
struct BlockedRun
{
    juce::AudioBuffer<float> output;
    std::vector<std::pair<int, float>> lowEnvelope, highEnvelope;
};

class DisperserStageBlockSizes : public DisperserStageTest
{
protected:
    BlockedRun runInBlocks (const juce::AudioBuffer<float>& input, int blockSize)
    {
        // A fresh stage for each run, so runs of different block sizes share no state.
        auto blocked = makeStage (disperserStageRate, blockSize, 2);
        // The output starts as a copy of the input and is processed in place.
        BlockedRun result { input, {}, {} };
        auto done = 0;
        qfn::dsp::forEachSlice (result.output, blockSize, [&] (juce::AudioBuffer<float>& slice)
        {
            blocked->process (slice, &disp, &dispFrequency);
            // done counts samples so far; it labels each envelope reading and indexes the
            // per-sample run.
            done += slice.getNumSamples();
            result.lowEnvelope.emplace_back (done, blocked->lowDisperser.getEnvelope());
            result.highEnvelope.emplace_back (done, blocked->highDisperser.getEnvelope());
        });
        return result;
    }
};

/** Energy of the difference relative to the energy of the reference, in dB. */
double nullDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    double difference = 0.0, energy = 0.0;
    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int n = 0; n < reference.getNumSamples(); ++n)
        {
            const double r = reference.getSample (ch, n), o = other.getSample (ch, n);
            difference += (o - r) * (o - r);
            energy += r * r;
        }
    // The ratio of difference energy to reference energy. For example, a difference of one
    // millionth of the reference gives -60 dB.
    return 10.0 * std::log10 (difference / energy);
}
} // namespace

// The envelope moves the stages with the input's level; how the host cuts the stream into blocks
// must not change how fast it rises and falls, nor the sound. Drums, then a second of silence in
// which the envelope falls back, quiet enough that the top moves rather than sitting at its limit.
TEST_F (DisperserStageBlockSizes, OutputAndEnvelopeDoNotDependOnTheBlockSize)
{
    // 120000 samples at 48 kHz; samples 72000 onward (1.5 s to 2.5 s) are cleared below, giving
    // the second of silence.
    constexpr int length = 120000; // 2.5 s
    auto input = qfn::test::drums (disperserStageRate, length, 2, 11, 0.25f);
    for (int ch = 0; ch < 2; ++ch)
        input.clear (ch, 72000, length - 72000);
    disp = 100.0f;
    dispFrequency = 800.0f;

    const auto reference = runInBlocks (input, 512);
    // A block size of 1 records the envelope after each sample, so there are exactly length
    // entries.
    const auto perSample = runInBlocks (input, 1); // the envelope after every sample
    ASSERT_EQ ((int) perSample.lowEnvelope.size(), length);

    const auto expectAgreement = [&] (const std::vector<std::pair<int, float>>& blockEnds, bool low, int blockSize)
    {
        const auto& everySample = low ? perSample.lowEnvelope : perSample.highEnvelope;
        for (const auto& [done, envelope] : blockEnds)
        {
            // Entry i holds the envelope after i + 1 samples, so the first 512-sample block
            // compares against index 511.
            const auto expected = everySample[(size_t) done - 1].second;
            // Within 1 % of the per-sample value at the same sample count.
            ASSERT_NEAR (envelope, expected, 0.01f * expected)
                << (low ? "low" : "high") << " band, block size " << blockSize << ", after " << done << " samples";
        }
    };
    expectAgreement (reference.lowEnvelope, true, 512);
    expectAgreement (reference.highEnvelope, false, 512);
    // Entry 140 of the 512-sample run is after 141 × 512 = 72192 samples, about 1.504 s, just
    // after the silence starts.
    EXPECT_GT (reference.lowEnvelope[140].second, 0.02f);  // the drums moved it (at 1.5 s) ...
    EXPECT_LT (reference.lowEnvelope[140].second, 0.25f);  // ... but not to the end of the rise

    // None of 17, 441 or 4096 divides 120000, so those runs end on a shorter slice.
    for (int blockSize : { 1, 17, 441, 4096 })
    {
        const auto run = runInBlocks (input, blockSize);
        expectAgreement (run.lowEnvelope, true, blockSize);
        expectAgreement (run.highEnvelope, false, blockSize);
        // -60 dB means the output differs by at most one millionth of the reference energy.
        EXPECT_LE (nullDb (reference.output, run.output), -60.0) << "block size " << blockSize;
    }
}
