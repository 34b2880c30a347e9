/*
 * Tests for Disperser, an all-pass stage chain, bound to harness parameters under the "disp_"
 * prefix and prepared for 48 kHz stereo in 512-sample blocks. Each test sets parameters through
 * the harness or writes the override and voicing fields directly. The layout tests then call
 * updateLayout before designStages and read back each stage's frequency and Q. The audio tests run
 * buffers through process in slices and check the envelope, the all-pass magnitude, the dry mix,
 * mono handling, empty or zero-rate input and allocation.
 */
#include <gtest/gtest.h>

#include "dsp/Disperser.h"
#include "dsp/ModuleSupport.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>

using qfn::dsp::Disperser;

namespace
{
// Must match the prefix passed to both bindDisperser and addDisperserParameters, because
// harness.set keys are built from it.
const juce::String disperserPrefix = "disp_";
constexpr double disperserRate = 48000.0;

// forEachSlice hands process at most blockSize samples at a time; the default equals the block
// size passed to prepare.
void processIn (Disperser& disperser, juce::AudioBuffer<float>& buffer, int blockSize = 512)
{
    qfn::dsp::forEachSlice (buffer, blockSize, [&] (juce::AudioBuffer<float>& slice) { disperser.process (slice); });
}

// The processor's range voicing: stages from rangeLowHz up to the centre.
void useRange (Disperser& disperser, float lowHz, float topHz, float notches)
{
    disperser.rangeLowHz = lowHz;
    // A range Q of 1 is what gives every stage Q 1, as the range test checks with getStageQ.
    disperser.rangeQ = 1.0f;
    disperser.centerOverride = topHz;
    disperser.notchesOverride = notches;
}
} // namespace

namespace
{
class DisperserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Binding happens before prepare, so prepare already sees the harness state.
        qfn::dsp::bindDisperser (disperser, harness.getState(), disperserPrefix);
        disperser.prepare ({ disperserRate, 512, 2 });
    }

    // Only the first getActiveStages stages are read, in stage order, so the result's size is the
    // active stage count.
    std::vector<float> stageFrequencies() const
    {
        std::vector<float> hz;
        for (int i = 0; i < disperser.getActiveStages(); ++i)
            hz.push_back (disperser.getStage (i).frequency);
        return hz;
    }

    // Lets the 20 ms smoothers and the 5 ms stage ramps settle, then clears the stages.
    void settle()
    {
        // 2048 samples at 48 kHz is about 42.7 ms, longer than both the 20 ms smoothers and the 5
        // ms ramps.
        auto quiet = qfn::test::silence (2048);
        processIn (disperser, quiet);
        // Clearing the stages after the settling run means the next measurement starts from rest.
        disperser.reset();
    }

    // harness is declared before disperser, so the parameter state exists before SetUp binds to
    // it.
    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addDisperserParameters (layout, disperserPrefix); } };
    Disperser disperser;
};
} // namespace

TEST_F (DisperserTest, CentredStagesSitSymmetricallyAroundTheCentre)
{
    // Notches 4, spread 30 %, centre 1000 Hz: the parameter defaults.
    disperser.updateLayout();
    disperser.designStages (1000.0f);
    const auto hz = stageFrequencies();
    ASSERT_EQ (hz.size(), 4u);
    // Neighbouring stages sit about 1.10 apart, so the four spread evenly on a log scale around
    // 1000 Hz.
    const float expected[] = { 865.3f, 952.9f, 1049.0f, 1156.0f };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (hz[i], expected[i], 0.6f) << "stage " << i;
    EXPECT_NEAR (hz[0] * hz[3], 1000.0f * 1000.0f, 10.0f); // geometric symmetry
    EXPECT_NEAR (disperser.getStageQ(), 1.4545f, 1.0e-3f);
}

TEST_F (DisperserTest, ParametersApplyUnlessOverridden)
{
    harness.set (disperserPrefix + "notches", 9.0f);
    harness.set (disperserPrefix + "center", 3000.0f);
    disperser.updateLayout();
    disperser.designStages (3000.0f);
    EXPECT_EQ (disperser.getActiveStages(), 9);
    // With nine stages, index 4 is the middle one.
    EXPECT_FLOAT_EQ (disperser.getStage (4).frequency, 3000.0f); // the middle stage sits on the centre

    // The override replaces the notches parameter of 9 even though the parameter is unchanged.
    disperser.notchesOverride = 3.0f;
    disperser.updateLayout();
    EXPECT_EQ (disperser.getActiveStages(), 3);
}

namespace
{
struct DisperserRangeCase
{
    float notches;
    std::vector<float> expectedHz;
};

class DisperserRange : public DisperserTest, public ::testing::WithParamInterface<DisperserRangeCase> {};
} // namespace

TEST_P (DisperserRange, StagesRunGeometricallyFromTheBottomToTheTop)
{
    const auto c = GetParam();
    useRange (disperser, 70.0f, 1000.0f, c.notches);
    disperser.updateLayout();
    disperser.designStages (1000.0f);
    const auto hz = stageFrequencies();
    ASSERT_EQ (hz.size(), c.expectedHz.size());
    for (size_t i = 0; i < hz.size(); ++i)
        EXPECT_NEAR (hz[i], c.expectedHz[i], c.expectedHz[i] * 5.0e-4f) << "stage " << i;
    EXPECT_FLOAT_EQ (disperser.getStageQ(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Examples, DisperserRange, ::testing::Values (
    DisperserRangeCase { 4.0f, { 70.0f, 169.8f, 412.1f, 1000.0f } },
    DisperserRangeCase { 2.5f, { 70.0f, 412.1f, 2426.0f } }, // the half stage sits one ratio step above the top
    DisperserRangeCase { 1.0f, { 70.0f } }));

TEST_F (DisperserTest, FractionalStageSlidesDownToTheTopAndStartsFromRest)
{
    useRange (disperser, 70.0f, 1000.0f, 5.0f);
    auto noise = qfn::test::noise (4096, 2, 3);
    processIn (disperser, noise); // stage 5 now rings
    disperser.notchesOverride = 4.0f;
    processIn (disperser, noise);
    ASSERT_EQ (disperser.getActiveStages(), 4);
    // After dropping to four stages, the fifth stage still holds the state it had while it was
    // ringing.
    ASSERT_NE (disperser.getStage (4).ic1eq[0], 0.0f);

    float previousFifth = 1.0e9f, previousFourth = 1.0e9f;
    for (float notches : { 4.01f, 4.25f, 4.5f, 4.75f, 4.99f })
    {
        disperser.notchesOverride = notches;
        disperser.updateLayout();
        ASSERT_EQ (disperser.getActiveStages(), 5);
        ASSERT_EQ (disperser.getMainFractionIndex(), 4);
        if (notches == 4.01f)
        {
            EXPECT_EQ (disperser.getStage (4).ic1eq[0], 0.0f); // joins from rest
        }
        disperser.designStages (1000.0f);

        const auto fifth = disperser.getStage (4).frequency, fourth = disperser.getStage (3).frequency;
        // The fractional fifth stage stays above the 1000 Hz top and falls towards it as notches
        // approach 5.
        EXPECT_GT (fifth, 1000.0f);
        EXPECT_LT (fifth, previousFifth) << notches;
        EXPECT_LT (fourth, previousFourth) << notches; // the others close up
        previousFifth = fifth;
        previousFourth = fourth;
        processIn (disperser, noise);
    }
    EXPECT_NEAR (previousFifth, 1000.0f, 10.0f); // 1000 x 14.29^(0.01 / 3.99) at 4.99 stages
}

TEST_F (DisperserTest, FirstFractionalStageEntersFromTheNyquistEnd)
{
    useRange (disperser, 70.0f, 1000.0f, 0.25f);
    disperser.updateLayout();
    disperser.designStages (1000.0f);
    ASSERT_EQ (disperser.getActiveStages(), 1);
    // 0.49 × 48000 = 23520 Hz. A quarter stage sits a quarter of the way down on a log scale from
    // there to 70 Hz, about 5.5 kHz.
    const auto nyquist = 0.49f * (float) disperserRate;
    EXPECT_NEAR (disperser.getStage (0).frequency, nyquist * std::pow (70.0f / nyquist, 0.25f), 0.5f);
}

TEST_F (DisperserTest, ExtraStagesShareTheCapOfSeventyTwo)
{
    // 40 main stages plus 44 extra ones ask for 84, above the cap of 72.
    useRange (disperser, 500.0f, 1500.0f, 40.0f);
    disperser.tiltQ = 40.0f;
    disperser.tiltFrequencyHz = 500.0f;
    disperser.tiltPower = 2.5f;
    disperser.extraStages = 44.0f;
    disperser.updateLayout();
    disperser.designStages (1500.0f);
    EXPECT_EQ (disperser.getActiveStages(), 72);
    // 72 − 44 = 28: the extra stages keep their full count and the main stages get what is left.
    EXPECT_EQ (disperser.getMainStageCount(), 28);
    // -1 means there is no fractional main stage.
    EXPECT_EQ (disperser.getMainFractionIndex(), -1);

    // Q tilts from 1 at the bottom to 40 at the top; extra stages crowd towards the top.
    EXPECT_FLOAT_EQ (disperser.getStage (0).q, 1.0f);
    EXPECT_NEAR (disperser.getStage (27).q, 40.0f, 1.0e-3f);
    // Index 28 is the first extra stage, directly after the 28 main ones.
    EXPECT_FLOAT_EQ (disperser.getStage (28).frequency, 500.0f);
    EXPECT_NEAR (disperser.getStage (71).frequency, 1500.0f, 0.01f);
    EXPECT_GT (disperser.getStage (50).frequency, 1000.0f);

    // 44.5 extras take 45 slots, so the main count drops to 27. The half stage takes the last
    // index, 71, at sqrt (23520 × 1500) ≈ 5.94 kHz.
    disperser.extraStages = 44.5f; // a half extra stage slides in from the Nyquist end
    disperser.updateLayout();
    disperser.designStages (1500.0f);
    EXPECT_EQ (disperser.getActiveStages(), 72);
    EXPECT_EQ (disperser.getMainStageCount(), 27);
    ASSERT_EQ (disperser.getExtraFractionIndex(), 71);
    const auto nyquist = 0.49f * (float) disperserRate;
    EXPECT_NEAR (disperser.getStage (71).frequency, nyquist * std::pow (1500.0f / nyquist, 0.5f), 1.0f);
}

TEST_F (DisperserTest, TopBelowTheRangeBottomIsRaised)
{
    // A top of 500 Hz lies below the 1000 Hz bottom. The expected second stage at 1050 Hz shows
    // the top raised to 1.05 times the bottom.
    useRange (disperser, 1000.0f, 500.0f, 2.0f);
    disperser.updateLayout();
    disperser.designStages (500.0f);
    EXPECT_FLOAT_EQ (disperser.getStage (0).frequency, 1000.0f);
    EXPECT_FLOAT_EQ (disperser.getStage (1).frequency, 1050.0f);
}

TEST_F (DisperserTest, LoudSignalRaisesTheTopAndSilenceBringsItBack)
{
    useRange (disperser, 70.0f, 1000.0f, 4.0f);
    disperser.envelopeDepthOctaves = 3.5f;
    auto loud = qfn::test::noise (24000, 2, 4, 1.0f);
    processIn (disperser, loud);
    EXPECT_GE (disperser.getEnvelope(), 0.25f);
    // 2^3.5 ≈ 11.31, so a full envelope moves the top stage from 1000 Hz to about 11.3 kHz.
    EXPECT_NEAR (disperser.getStage (3).frequency, 1000.0f * std::exp2 (3.5f), 0.5f); // x 11.3

    // A 1 ms release lets 24000 silent samples bring the envelope back to zero.
    disperser.envelopeReleaseMs = 1.0f;
    auto quiet = qfn::test::silence (24000);
    processIn (disperser, quiet);
    EXPECT_NEAR (disperser.getStage (3).frequency, 1000.0f, 0.02f);
}

// The envelope takes one step of the per-sample coefficient per 32 samples, counted across blocks:
// in silence it falls as exp (-t / (32 x release)), 6.4 s for the 200 ms default, at any block size.
TEST_F (DisperserTest, EnvelopeFallsWithItsTimeConstantWhateverTheBlockSize)
{
    useRange (disperser, 70.0f, 1000.0f, 4.0f);
    disperser.envelopeDepthOctaves = 3.5f;
    constexpr int silentSamples = 48000;          // a whole number of 32-sample steps
    // 32 × 0.2 × 48000 = 307200 samples, so 48000 silent samples should leave exp (-0.156) ≈ 0.855
    // of the starting envelope.
    constexpr double timeConstantSamples = 32.0 * 0.2 * disperserRate;
    // Block sizes 1, 17 and 441 do not divide 32, so this only passes if the 32-sample count
    // carries across process calls.
    for (int blockSize : { 1, 17, 441, 512, 4096 })
    {
        disperser.prepare ({ disperserRate, 512, 2 }); // the envelope and its step count start from 0
        auto loud = qfn::test::noise (4096, 2, 4, 0.5f);
        processIn (disperser, loud);
        const auto start = disperser.getEnvelope();
        ASSERT_GT (start, 0.1f);

        auto quiet = qfn::test::silence (silentSamples);
        processIn (disperser, quiet, blockSize);
        EXPECT_NEAR (disperser.getEnvelope(), start * std::exp (-silentSamples / timeConstantSamples), start * 1.0e-3)
            << "block size " << blockSize;
    }
}

TEST_F (DisperserTest, WetSignalIsAllPass)
{
    for (bool range : { false, true })
    {
        // The first pass uses the centred voicing with 20 notches; the second switches to the
        // range voicing with Q tilt and a fractional extra stage.
        if (range)
        {
            useRange (disperser, 70.0f, 3000.0f, 30.0f);
            disperser.tiltQ = 10.0f;
            disperser.extraStages = 12.5f;
        }
        else
        {
            harness.set (disperserPrefix + "notches", 20.0f);
        }
        settle();
        auto buffer = qfn::test::impulse (16384, 2);
        processIn (disperser, buffer);
        // A unit impulse's spectrum at 0.00 dB ± 0.01 at each frequency shows the stages change
        // only phase.
        for (double hz : { 50.0, 200.0, 1000.0, 3000.0, 12000.0 })
            EXPECT_NEAR (qfn::test::magnitudeDbAt (buffer.getReadPointer (0), 16384, hz, disperserRate), 0.0, 0.01)
                << (range ? "range" : "centred") << ", " << hz << " Hz";
    }
}

TEST_F (DisperserTest, MixZeroIsTheInputTimesTheOutputGain)
{
    harness.set (disperserPrefix + "dryWet", 0.0f);
    harness.set (disperserPrefix + "output", 6.0f);
    harness.set (disperserPrefix + "notches", 12.0f);
    settle();
    const auto input = qfn::test::noise (2048, 2, 6);
    auto output = input;
    processIn (disperser, output);
    const auto gain = qfn::dsp::decibelsToGain (6.0f);
    for (int n = 0; n < 2048; ++n)
        ASSERT_EQ (output.getSample (1, n), input.getSample (1, n) * gain) << "sample " << n;
    // Even at mix 0 the stages process the input, so their state moves off zero.
    EXPECT_NE (disperser.getStage (0).ic1eq[0], 0.0f); // the stages still ran
}

TEST_F (DisperserTest, MonoBufferRunsItsChannelAsBothSides)
{
    Disperser mono;
    qfn::dsp::bindDisperser (mono, harness.getState(), disperserPrefix);
    mono.prepare ({ disperserRate, 512, 1 });

    auto single = qfn::test::noise (3000, 1, 7);
    juce::AudioBuffer<float> twins (2, 3000);
    twins.copyFrom (0, 0, single, 0, 0, 3000);
    twins.copyFrom (1, 0, single, 0, 0, 3000);
    processIn (mono, single);
    processIn (disperser, twins);
    // -1 means no sample differs: the mono module's only channel matches the left channel of the
    // stereo module fed two identical channels.
    EXPECT_EQ (qfn::test::firstDifference (single.getReadPointer (0), twins.getReadPointer (0), 3000), -1);
}

TEST_F (DisperserTest, EmptyBuffersAndAZeroRateStaySafe)
{
    juce::AudioBuffer<float> noChannels (0, 64), noSamples (2, 0);
    // With zero channels or zero samples the only requirement is that process returns.
    disperser.process (noChannels);
    disperser.process (noSamples);

    Disperser unprepared; // the rate is taken as given: 0 must still give finite audio
    useRange (unprepared, 70.0f, 1000.0f, 8.0f);
    // A rate of 0 goes straight into prepare; the test only requires the output to be finite.
    unprepared.prepare ({ 0.0, 512, 2 });
    auto buffer = qfn::test::noise (1024, 2, 8);
    unprepared.process (buffer);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}

TEST_F (DisperserTest, ProcessDoesNotAllocate)
{
    // Uses the capped worst case: 72 stages, Q tilt and envelope modulation all active while
    // allocations are counted.
    useRange (disperser, 500.0f, 1500.0f, 40.0f);
    disperser.tiltQ = 40.0f;
    disperser.extraStages = 44.0f;
    disperser.envelopeDepthOctaves = 3.5f;
    auto buffer = qfn::test::noise (512, 2, 9);

    qfn::test::AllocationGuard guard;
    // Two calls, so any allocation deferred to the second block is also counted.
    disperser.process (buffer);
    disperser.process (buffer);
    EXPECT_EQ (guard.count(), 0u);
}
