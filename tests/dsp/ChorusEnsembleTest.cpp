/*
 * Tests a chorus module with chorus, ensemble and vibrato modes through a parameter harness. Each
 * test sets parameters by local id under the "c_" prefix and pushes a buffer through process in
 * place, in slices. It then checks exact impulse samples, whether the two channels came out
 * bit-identical, or a match against a second run or a second module. SetUp binds the module to the
 * harness state and prepares it at 48 kHz with oversampling off. Tests that switch oversampling
 * change the flag and then prepare again. The expected impulse values are built from two gains: a
 * fold weight on the delayed mid signal and a share of the undelayed mid inside the wet signal.
 */
#include <gtest/gtest.h>

#include "dsp/ChorusEnsemble.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

using qfn::dsp::ChorusEnsemble;

namespace
{
constexpr double chorusEnsembleFs = 48000.0;
constexpr int chorusEnsembleBlockSize = 512;
// Worked values for a left-only impulse, where the mid is 0.5: the delayed tap gives 0.629 x 0.5 =
// 0.3145 and the undelayed share gives 0.541 x 0.5 = 0.2705.
constexpr float foldWeight = 0.629f, midInWet = 0.541f;

class ChorusEnsembleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::dsp::bindChorusEnsemble (chorus, harness.getState(), "c_");
        // The flag is set before prepare because prepare is what builds the path. Tests that
        // toggle it later call prepare again.
        chorus.oversamplingEnabled = false; // as the processor prepares it
        prepare (chorusEnsembleFs);
    }

    // The channel count defaults to stereo. The mono-preparation test builds its own module so it
    // can prepare with one channel.
    void prepare (double rate, int channels = 2) { chorus.prepare ({ rate, (juce::uint32) chorusEnsembleBlockSize, (juce::uint32) channels }); }

    // An unknown id or a rejected value fails the test, and the failure names the id.
    void set (const char* localId, float value) { ASSERT_TRUE (harness.set (juce::String ("c_") + localId, value)) << localId; }

    void run (juce::AudioBuffer<float>& buffer, int chunk = chorusEnsembleBlockSize) { runModule (chorus, buffer, chunk); }

    // Each slice is a view onto the caller's memory at an offset, so processing happens in place
    // and the last slice may be shorter. For example, 6000 samples in 250-sample chunks give 24
    // slices, and 6000 in 512-sample chunks give 11 full slices plus 368. The method is static so
    // tests can drive a second module the same way.
    static void runModule (ChorusEnsemble& module, juce::AudioBuffer<float>& buffer, int chunk = chorusEnsembleBlockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            module.process (slice);
        }
    }

    /** A fixed-delay chorus: no modulation, fully wet, no filter, no feedback. */
    void still (int mode)
    {
        set ("mode", (float) mode);
        set ("amount", 0.0f);
        set ("dryWet", 100.0f);
        set ("hpEnable", 0.0f);
        set ("feedback", 0.0f);
    }

    // The harness is declared before the module, so it is constructed first and its state exists
    // when SetUp binds to it.
    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addChorusEnsembleParameters (layout, "c_"); } };
    ChorusEnsemble chorus;
};

// firstDifference returns -1 only when no sample index differs, so this is a bit-exact comparison
// of channels 0 and 1 over the whole buffer.
bool channelsIdentical (const juce::AudioBuffer<float>& buffer)
{
    return qfn::test::firstDifference (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getNumSamples()) == -1;
}
} // namespace

// The defaults are read back through the harness by their prefixed ids. tapCount is stored as the
// number of taps minus one, which is why tests write taps - 1.
TEST_F (ChorusEnsembleTest, LayoutHasTheSixteenParametersWithTheirDefaults)
{
    const std::vector<std::pair<const char*, float>> defaults {
        { "mode", 0.0f }, { "rate", 0.9f }, { "amount", 50.0f }, { "hpEnable", 0.0f }, { "hpFreq", 50.0f },
        { "output", 0.0f }, { "warmth", 0.0f }, { "dryWet", 50.0f }, { "width", 100.0f }, { "feedback", 0.0f },
        { "fbInvert", 0.0f }, { "delayAuto", 0.0f }, { "delayMs", 20.0f }, { "tapCount", 1.0f },
        { "offsetDeg", 180.0f }, { "shape", 0.0f }
    };
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (harness.get (juce::String ("c_") + id), value, 1.0e-3f) << id;
}

// A mix of 0 must return the input bit for bit even with the high-pass, strong feedback, warmth
// and full modulation all active. Chunks of 250 samples do not divide the 512-sample preparation,
// so slice boundaries fall at odd places. reset runs before each mode so the second mode does not
// start from the first mode's delay state.
TEST_F (ChorusEnsembleTest, DryWetZeroIsBitExactInChorusAndEnsemble)
{
    for (const auto mode : { 0.0f, 1.0f })
    {
        set ("mode", mode);
        set ("dryWet", 0.0f);
        set ("hpEnable", 1.0f);
        set ("feedback", 80.0f);
        set ("warmth", 60.0f);
        set ("amount", 100.0f);
        chorus.reset();
        const auto input = qfn::test::noise (6000, 2, 21);
        auto output = input;
        run (output, 250);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 6000), -1)
                << "mode " << mode << ", channel " << ch;
    }
}

namespace
{
// One row per fixed-delay case. tapCount is the real number of taps, and delayMs only matters
// where the mode and delayAuto let it.
struct StillCase
{
    const char* name;
    int mode, tapCount;
    bool delayAuto;
    float delayMs, outputDb;
    int expectedDelay;           // samples at 48 kHz
    float nowLeft, nowRight;     // output at the impulse, left-only input
    float lateLeft, lateRight;   // output at the expected delay
};

class ChorusStill : public ChorusEnsembleTest, public ::testing::WithParamInterface<StillCase> {};
} // namespace

TEST_P (ChorusStill, AmountZeroIsAFixedDelayAtTheModesCentre)
{
    const auto c = GetParam();
    still (c.mode);
    set ("tapCount", (float) (c.tapCount - 1));
    set ("delayAuto", c.delayAuto ? 1.0f : 0.0f);
    set ("delayMs", c.delayMs);
    set ("output", c.outputDb);

    // The extra 64 samples leave room after the echo for the all-zero check.
    auto buffer = qfn::test::impulse (c.expectedDelay + 64);
    buffer.clear (1, 0, buffer.getNumSamples()); // left only: the chorus modes see a mid of 0.5
    run (buffer);

    // This converts decibels to a linear gain. The 6 dB row gives 10^0.3, about 1.995, and it
    // scales both the undelayed and the delayed value.
    const auto gain = std::pow (10.0f, c.outputDb / 20.0f);
    EXPECT_NEAR (buffer.getSample (0, 0), gain * c.nowLeft, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (1, 0), gain * c.nowRight, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (0, c.expectedDelay), gain * c.lateLeft, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (1, c.expectedDelay), gain * c.lateRight, 1.0e-5f);
    // Sample 0 and the expected delay are the only allowed non-zero samples, so the loop starts at
    // 1 and skips the delay index.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 1; n < buffer.getNumSamples(); ++n)
        {
            if (n == c.expectedDelay)
                continue;
            ASSERT_NEAR (buffer.getSample (ch, n), 0.0f, 1.0e-5f) << "channel " << ch << " sample " << n;
        }
}

// Every chorus and ensemble row expects 0.541 x 0.5 = 0.2705 at the impulse and 0.629 x 0.5 =
// 0.3145 at the delay, on both channels. In the vibrato row, the left channel carries the whole
// impulse at 240 samples and the right channel stays silent, because only the left had input.
INSTANTIATE_TEST_SUITE_P (Table, ChorusStill, ::testing::Values (
    // Chorus and ensemble: wet = 0.629 x mid delayed + 0.541 x mid, on both sides (mid = 0.5).
    StillCase { "ChorusOneTapAtDelayTime",  0, 1, false, 10.0f, 0.0f,    480, 0.2705f, 0.2705f, 0.3145f, 0.3145f },
    StillCase { "ChorusAutoDelayIs7ms",     0, 2, true,  10.0f, 0.0f,    336, 0.2705f, 0.2705f, 0.3145f, 0.3145f },
    StillCase { "EnsembleIgnoresTapsAndTime", 1, 1, false, 10.0f, 0.0f,  336, 0.2705f, 0.2705f, 0.3145f, 0.3145f },
    StillCase { "OutputGainScalesEverything", 0, 1, false, 2.5f, 6.0f,    120, 0.2705f, 0.2705f, 0.3145f, 0.3145f },
    // Vibrato keeps the channels apart and is fully wet at a fixed 5 ms.
    StillCase { "VibratoIsAFullyWet5msDelay", 2, 1, false, 10.0f, 0.0f,  240, 0.0f, 0.0f, 1.0f, 0.0f }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

namespace
{
// mono is the expected result of the identical-channels check.
struct ImageCase
{
    const char* name;
    int mode, tapCount;
    float widthPercent;
    bool mono;
};

class ChorusImage : public ChorusEnsembleTest, public ::testing::WithParamInterface<ImageCase> {};
} // namespace

// Both channels get the same noise, so any difference between them must come from the module's
// taps or width. Full modulation at rate 3 makes distinct taps drift apart within the 8000
// samples. One tap stays mono even at 200 % width, and width 0 folds the ensemble back to mono.
TEST_P (ChorusImage, StereoImageComesOnlyFromDistinctTapsAndWidth)
{
    const auto c = GetParam();
    set ("mode", (float) c.mode);
    set ("tapCount", (float) (c.tapCount - 1));
    set ("width", c.widthPercent);
    set ("amount", 100.0f);
    set ("rate", 3.0f);
    set ("dryWet", 100.0f);
    const auto noise = qfn::test::noise (8000, 1, 31);
    juce::AudioBuffer<float> buffer (2, 8000); // the same signal on both sides: only the module can split them
    buffer.copyFrom (0, 0, noise, 0, 0, 8000);
    buffer.copyFrom (1, 0, noise, 0, 0, 8000);
    run (buffer);
    EXPECT_EQ (channelsIdentical (buffer), c.mono);
}

INSTANTIATE_TEST_SUITE_P (Table, ChorusImage, ::testing::Values (
    ImageCase { "OneTapIsMonoAtAnyWidth", 0, 1, 200.0f, true },
    ImageCase { "TwoTapsAreStereo",       0, 2, 100.0f, false },
    ImageCase { "EnsembleIsStereo",       1, 2, 100.0f, false },
    ImageCase { "WidthZeroFoldsToMono",   1, 2, 0.0f,   true },
    ImageCase { "VibratoOppositeIsStereo", 2, 1, 100.0f, false }),
    [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });

// Side is left minus right per sample. Doubling the width from 100 to 200 must double every side
// sample to within 1e-6. reset before each run makes both runs start from the same state, so only
// the width differs between them.
TEST_F (ChorusEnsembleTest, WidthScalesTheSideSignal)
{
    set ("mode", 1.0f);
    set ("amount", 100.0f);
    set ("dryWet", 100.0f);
    const auto input = qfn::test::noise (6000, 2, 12);

    auto sideAt = [&] (float width)
    {
        set ("width", width);
        chorus.reset();
        auto buffer = input;
        run (buffer);
        std::vector<float> side ((size_t) buffer.getNumSamples());
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            side[(size_t) n] = buffer.getSample (0, n) - buffer.getSample (1, n);
        return side;
    };

    const auto normal = sideAt (100.0f), doubled = sideAt (200.0f);
    for (size_t n = 0; n < normal.size(); ++n)
        ASSERT_NEAR (doubled[n], 2.0f * normal[n], 1.0e-6f) << "sample " << n;
}

// With the same noise on both channels, an offset of 0 degrees must leave them identical and 180
// degrees must split them. The last pair runs at 90 degrees with mix 0 and no feedback, then with
// mix 100 and full feedback. Both runs must match bit for bit, which shows vibrato reads neither
// parameter.
TEST_F (ChorusEnsembleTest, VibratoOffsetSetsTheChannelsPhaseAndIgnoresMixAndFeedback)
{
    set ("mode", 2.0f);
    set ("amount", 100.0f);
    set ("rate", 5.0f);
    const auto noise = qfn::test::noise (8000, 1, 41);
    juce::AudioBuffer<float> input (2, 8000);
    input.copyFrom (0, 0, noise, 0, 0, 8000);
    input.copyFrom (1, 0, noise, 0, 0, 8000);

    auto runWith = [&] (float offsetDeg, float dryWet, float feedback)
    {
        set ("offsetDeg", offsetDeg);
        set ("dryWet", dryWet);
        set ("feedback", feedback);
        chorus.reset();
        auto buffer = input;
        run (buffer);
        return buffer;
    };

    EXPECT_TRUE (channelsIdentical (runWith (0.0f, 50.0f, 0.0f)));
    EXPECT_FALSE (channelsIdentical (runWith (180.0f, 50.0f, 0.0f)));

    const auto plain = runWith (90.0f, 0.0f, 0.0f), other = runWith (90.0f, 100.0f, 100.0f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (plain.getReadPointer (ch), other.getReadPointer (ch), 8000), -1);
}

// The impulse is on both channels, so the mid is 1. The first echo at 480 is the fold weight,
// 0.629. Each further repeat multiplies by 0.629 x -0.8075, about -0.508, and lands 481 samples
// later: at 961, then at 1442.
TEST_F (ChorusEnsembleTest, InvertedFullFeedbackRepeatsAtLoopGainMinus0p8075)
{
    still (0);
    set ("tapCount", 0.0f);
    set ("delayMs", 10.0f); // 480 samples
    set ("feedback", 100.0f);
    set ("fbInvert", 1.0f);
    auto buffer = qfn::test::impulse (2000);
    run (buffer);

    // Each repeat passes the fold weight and the loop gain once more; the feedback reads the wet of
    // the previous sample, so repeats sit D + 1 apart.
    const auto perRepeat = foldWeight * -0.8075f;
    EXPECT_NEAR (buffer.getSample (0, 480), foldWeight, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (0, 961), foldWeight * perRepeat, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (0, 1442), foldWeight * perRepeat * perRepeat, 1.0e-6f);
    // The undelayed mid share of sample 0, 0.541, is fed back inverted and arrives one loop later
    // at 481. The result is 0.541 x -0.8075 x 0.629, about -0.275.
    EXPECT_NEAR (buffer.getSample (0, 481), midInWet * -0.8075f * foldWeight, 1.0e-6f); // the dry mid in the wet feeds back too
}

// Noise is generated with a level argument of 20 and the mix is fully wet. The peak must land
// between 0.19 and 0.2, so full warmth both caps the wet signal at 0.2 and drives it close to that
// cap.
TEST_F (ChorusEnsembleTest, FullWarmthBoundsTheWetSignalByOneFifth)
{
    set ("warmth", 100.0f);
    set ("dryWet", 100.0f);
    set ("amount", 100.0f);
    auto buffer = qfn::test::noise (4000, 2, 5, 20.0f);
    run (buffer);
    EXPECT_LE (qfn::test::peak (buffer), 0.2f);
    EXPECT_GT (qfn::test::peak (buffer), 0.19f);
}

// A fully wet, unmodulated ensemble isolates the high-pass. The 30 Hz sine's level over the first
// half second must fall more than 25 dB below a freshly generated copy of the same sine.
TEST_F (ChorusEnsembleTest, HighPassRemovesLowsFromTheWetAndStaysFiniteAtLowRates)
{
    still (1);
    set ("hpEnable", 1.0f);
    set ("hpFreq", 187.8048f);
    auto low = qfn::test::sine (30.0, chorusEnsembleFs, 48000);
    run (low);
    EXPECT_LT (qfn::test::rmsDb (low, 0, 24000) - qfn::test::rmsDb (qfn::test::sine (30.0, chorusEnsembleFs, 48000), 0, 24000), -25.0);

    // Here the corner is designed at 0.49 x 4000 = 1960 Hz. The check is only that the output
    // stays finite and below a peak of 4.
    prepare (4000.0); // 2 kHz is above half of the rate: the design is held at 0.49 x 4 kHz
    set ("hpFreq", 2000.0f);
    auto buffer = qfn::test::noise (4000, 2, 3);
    run (buffer);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    EXPECT_LT (qfn::test::peak (buffer), 4.0f);
}

// The setup is a single 10 ms tap, fully wet and unmodulated. With oversampling on, the loudest
// echo must fall in 480..486 while the reported latency stays 0. A 500 Hz sine must then keep the
// same RMS level to within 0.05 dB as on the host-rate path.
TEST_F (ChorusEnsembleTest, OversamplingKeepsTheDelayAndLevelAndReportsNoLatency)
{
    still (0);
    set ("tapCount", 0.0f);
    set ("delayMs", 10.0f);

    // The buffer is taken by value and returned, so each call works on its own copy. prepare runs
    // inside the lambda so the changed flag takes effect.
    auto response = [&] (bool oversampled, juce::AudioBuffer<float> buffer)
    {
        chorus.oversamplingEnabled = oversampled;
        prepare (chorusEnsembleFs);
        EXPECT_EQ (chorus.isOversampling(), oversampled);
        EXPECT_EQ (chorus.getLatencySamples(), 0);
        run (buffer);
        return buffer;
    };

    const auto echo = response (true, qfn::test::impulse (1024));
    // Sample 0 holds the undelayed mid share of the wet signal, so the search for the echo starts
    // at 1.
    int loudest = 1;
    for (int n = 1; n < echo.getNumSamples(); ++n)
        if (std::abs (echo.getSample (0, n)) > std::abs (echo.getSample (0, loudest)))
            loudest = n;
    EXPECT_GE (loudest, 480);
    EXPECT_LE (loudest, 486); // plus the half-band filters' few samples of delay

    // Well inside the passband the oversampled path has the host-rate level.
    const auto oversampled = response (true, qfn::test::sine (500.0, chorusEnsembleFs, 9600));
    const auto plain = response (false, qfn::test::sine (500.0, chorusEnsembleFs, 9600));
    EXPECT_NEAR (qfn::test::rmsDb (oversampled, 0, 4800), qfn::test::rmsDb (plain, 0, 4800), 0.05);
}

// The same noise goes into a mono buffer on the fixture module and into three channels on a fresh
// module prepared for two. The mono output must equal the fresh module's left channel bit for bit,
// and the third channel must come back unchanged.
TEST_F (ChorusEnsembleTest, MonoBufferMatchesTheLeftOfAStereoCopyAndExtraChannelsAreUntouched)
{
    set ("mode", 1.0f);
    set ("amount", 80.0f);
    set ("hpEnable", 1.0f);
    set ("feedback", 40.0f);
    const auto source = qfn::test::noise (4096, 1, 13);

    juce::AudioBuffer<float> mono (source), threeChannels (3, 4096);
    for (int ch = 0; ch < 3; ++ch)
        threeChannels.copyFrom (ch, 0, source, 0, 0, 4096);
    run (mono);

    ChorusEnsemble fresh; // same parameters, same start, so the high-pass glides alike
    qfn::dsp::bindChorusEnsemble (fresh, harness.getState(), "c_");
    fresh.oversamplingEnabled = false;
    fresh.prepare ({ chorusEnsembleFs, (juce::uint32) chorusEnsembleBlockSize, 2 });
    runModule (fresh, threeChannels);

    EXPECT_EQ (qfn::test::firstDifference (mono.getReadPointer (0), threeChannels.getReadPointer (0), 4096), -1);
    EXPECT_EQ (qfn::test::firstDifference (source.getReadPointer (0), threeChannels.getReadPointer (2), 4096), -1);
}

// Two oversampled modules, prepared for two channels and for one, get the same mono noise. Their
// outputs must match bit for bit, so the stereo-prepared oversampler must not add a right channel
// of its own.
TEST_F (ChorusEnsembleTest, OversampledMonoBufferOnAStereoPreparationIsProcessedAsMono)
{
    // The oversampler is built for two channels; a mono block must still be read as mono, not as a
    // left channel beside a silent (or stale) right one.
    set ("mode", 0.0f);
    set ("amount", 60.0f);
    set ("feedback", 50.0f);
    const auto source = qfn::test::noise (4096, 1, 41);

    ChorusEnsemble stereoPrepared, monoPrepared;
    for (auto* module : { &stereoPrepared, &monoPrepared })
    {
        qfn::dsp::bindChorusEnsemble (*module, harness.getState(), "c_");
        module->oversamplingEnabled = true;
    }
    stereoPrepared.prepare ({ chorusEnsembleFs, (juce::uint32) chorusEnsembleBlockSize, 2 });
    monoPrepared.prepare ({ chorusEnsembleFs, (juce::uint32) chorusEnsembleBlockSize, 1 });

    auto a = source, b = source;
    runModule (stereoPrepared, a);
    runModule (monoPrepared, b);
    EXPECT_EQ (qfn::test::firstDifference (a.getReadPointer (0), b.getReadPointer (0), 4096), -1);
}

// The second pass after reset must repeat the first bit for bit. That includes the ensemble's
// moving taps at rate 7 and the feedback state.
TEST_F (ChorusEnsembleTest, ResetRestartsTheWanderingTapsTheSameWay)
{
    set ("mode", 1.0f);
    set ("amount", 100.0f);
    set ("rate", 7.0f);
    set ("feedback", 50.0f);
    const auto input = qfn::test::noise (9000, 2, 17);
    auto first = input, second = input;
    run (first);
    chorus.reset();
    run (second);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (first.getReadPointer (ch), second.getReadPointer (ch), 9000), -1);
}

// Both the host-rate and the oversampled path are checked. Parameters are set and the buffers are
// created before the guard exists, so only the two process calls are counted. The noise is 3 x 512
// + 7 = 1543 samples in one call, and the zero-length buffer must also pass without allocating.
TEST_F (ChorusEnsembleTest, ProcessDoesNotAllocateWithOrWithoutOversampling)
{
    for (const auto oversampled : { false, true })
    {
        chorus.oversamplingEnabled = oversampled;
        prepare (chorusEnsembleFs);
        set ("mode", 1.0f);
        set ("hpEnable", 1.0f);
        set ("warmth", 30.0f);
        auto buffer = qfn::test::noise (3 * chorusEnsembleBlockSize + 7, 2, 19); // longer than prepared: processed in slices
        juce::AudioBuffer<float> empty (2, 0);

        qfn::test::AllocationGuard guard;
        chorus.process (buffer);
        chorus.process (empty);
        EXPECT_EQ (guard.count(), 0u) << (oversampled ? "oversampled" : "host rate");
        EXPECT_TRUE (qfn::test::allFinite (buffer));
    }
}
