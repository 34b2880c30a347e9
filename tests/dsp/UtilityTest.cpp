/*
 * Tests the stereo utility module through a parameter harness whose state it is bound to under the
 * "u_" prefix. A typical test sets parameters by id, calls settle() so every glide has finished,
 * then renders a test signal in place. It compares the output to a per-sample formula, to a second
 * render of the same module (bit for bit), or to level bounds. The fixture prepares at 44.1 kHz
 * with 512-sample stereo blocks. run() feeds buffers in slices that refer to the buffer's own
 * memory. Setting parameters only after settle() would leave ramps running into the measured
 * audio.
 */
#include <gtest/gtest.h>

#include "dsp/Utility.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <functional>
#include <vector>

using qfn::dsp::Utility;

namespace
{
// Sample rate every test prepares at unless it re-prepares; the 20 ms gain ramp is floor (0.02 *
// 44100) = 882 samples at this rate.
constexpr double utilityFs = 44100.0;
constexpr int utilityBlockSize = 512;

class UtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The prefix must match the one used when the harness adds the parameters, so ids such as
        // "u_gain" resolve to the module's values.
        qfn::dsp::bindUtility (utility, harness.getState(), "u_");
        prepare (utilityFs, 2);
    }

    void prepare (double rate, int channels)
    {
        utility.prepare ({ rate, (juce::uint32) utilityBlockSize, (juce::uint32) channels });
    }

    // Slices never exceed chunk and the last takes the remainder: 2048 samples at 300 give six
    // slices of 300 and one of 248.
    void run (juce::AudioBuffer<float>& buffer, int chunk = utilityBlockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            // This AudioBuffer constructor refers to the existing channel data from start onwards,
            // so the module writes straight into buffer and nothing is copied back.
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            utility.process (slice);
        }
    }

    /** Lets every ramp reach its target on silence, which leaves the filter states at zero. */
    void settle()
    {
        // 4096 samples is eight prepared blocks, longer than the 882-sample gain ramp and the
        // 2205-sample (50 ms) crossover glide.
        juce::AudioBuffer<float> silence (2, 4096);
        silence.clear();
        run (silence);
    }

    // The lambda adds the module's parameters under the same "u_" prefix that SetUp binds with.
    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addUtilityParameters (layout, "u_"); } };
    Utility utility;
};

/** Left: a 440 Hz sine; right: independent noise, so every routing shows. */
juce::AudioBuffer<float> stereoProgramme (int numSamples)
{
    // The sine is made on both channels at 0.5 and the right is then overwritten by one channel of
    // noise at 0.4, so the two sides differ sample by sample.
    auto buffer = qfn::test::sine (440.0, utilityFs, numSamples, 2, 0.5f);
    auto right = qfn::test::noise (numSamples, 1, 3, 0.4f);
    buffer.copyFrom (1, 0, right, 0, 0, numSamples);
    return buffer;
}

// One row of the table below: a label for SCOPED_TRACE, parameter values applied over the neutral
// settings, and the expected output pair for each input pair.
struct ImageCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    std::function<std::pair<float, float> (float, float)> expected; // (left, right) from the input pair
};
} // namespace

TEST_F (UtilityTest, DefaultsPassStereoAudioWithinRounding)
{
    // output starts as a copy of input and run() processes it in place, leaving input for
    // comparison.
    auto input = stereoProgramme (2048), output = input;
    run (output);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            ASSERT_NEAR (output.getSample (ch, n), input.getSample (ch, n), 1.0e-7f) // mid/side round trip at width 1
                << "channel " << ch << " sample " << n;
}

TEST_F (UtilityTest, StereoImageSettingsFollowTheirFormulas)
{
    // halfSum is the mid and halfDiff the side: for l = 0.5, r = 0.1 they are 0.3 and 0.2, so
    // width 200 expects 0.3 + 0.4 = 0.7 and 0.3 - 0.4 = -0.1.
    const auto halfSum = [] (float l, float r) { return (l + r) * 0.5f; };
    const auto halfDiff = [] (float l, float r) { return (l - r) * 0.5f; };
    // The +6 dB factor is 10^(6/20) = 1.9952623; -100 dB is expected to give exact zeros within
    // the tolerance.
    const std::vector<ImageCase> cases {
        { "width 0 folds to mono", { { "u_width", 0.0f } },
          [&] (float l, float r) { return std::pair { halfSum (l, r), halfSum (l, r) }; } },
        { "width 200 doubles the side", { { "u_width", 200.0f } },
          [&] (float l, float r) { return std::pair { halfSum (l, r) + 2.0f * halfDiff (l, r), halfSum (l, r) - 2.0f * halfDiff (l, r) }; } },
        { "mid/side +100 keeps the side only", { { "u_midSideMode", 1.0f }, { "u_midSide", 100.0f } },
          [&] (float l, float r) { return std::pair { halfDiff (l, r), -halfDiff (l, r) }; } },
        { "mid/side -100 keeps the mid only", { { "u_midSideMode", 1.0f }, { "u_midSide", -100.0f } },
          [&] (float l, float r) { return std::pair { halfSum (l, r), halfSum (l, r) }; } },
        { "balance +100 silences the left", { { "u_balance", 100.0f } },
          [] (float, float r) { return std::pair { 0.0f, r }; } },
        { "balance -100 silences the right", { { "u_balance", -100.0f } },
          [] (float l, float) { return std::pair { l, 0.0f }; } },
        { "balance +50 halves the left", { { "u_balance", 50.0f } },
          [] (float l, float r) { return std::pair { 0.5f * l, r }; } },
        { "swap", { { "u_channelMode", 3.0f } }, [] (float l, float r) { return std::pair { r, l }; } },
        { "left only", { { "u_channelMode", 1.0f } }, [] (float l, float) { return std::pair { l, l }; } },
        { "right only", { { "u_channelMode", 2.0f } }, [] (float, float r) { return std::pair { r, r }; } },
        { "phase left", { { "u_phaseL", 1.0f } }, [] (float l, float r) { return std::pair { -l, r }; } },
        { "phase both then mono", { { "u_phaseL", 1.0f }, { "u_phaseR", 1.0f }, { "u_mono", 1.0f } },
          [&] (float l, float r) { return std::pair { -halfSum (l, r), -halfSum (l, r) }; } },
        { "gain +6 dB", { { "u_gain", 6.0f } },
          [] (float l, float r) { return std::pair { 1.9952623f * l, 1.9952623f * r }; } },
        { "gain -100 dB is silence", { { "u_gain", -100.0f } }, [] (float, float) { return std::pair { 0.0f, 0.0f }; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Resets every parameter to its neutral value (width 100, all others 0) before each case,
        // so no setting carries over from the case before.
        for (const auto* id : { "u_width", "u_midSideMode", "u_midSide", "u_balance", "u_channelMode", "u_phaseL",
                                "u_phaseR", "u_mono", "u_gain" })
            harness.set (id, juce::String (id) == "u_width" ? 100.0f : 0.0f);
        // ASSERT_TRUE on set() makes a misspelled id in the table fail the test instead of
        // silently testing the defaults.
        for (const auto& [id, value] : c.settings)
            ASSERT_TRUE (harness.set (id, value));
        // Without settling, the first samples would still carry the previous case's ramps and miss
        // the formula.
        settle();

        auto input = stereoProgramme (1024), output = input;
        run (output);
        for (int n = 0; n < input.getNumSamples(); ++n)
        {
            // Each output sample is checked against the formula applied to the same input sample,
            // so any delay or smoothing in the path would fail.
            const auto [l, r] = c.expected (input.getSample (0, n), input.getSample (1, n));
            ASSERT_NEAR (output.getSample (0, n), l, 2.0e-6f) << "sample " << n; // a few float roundings at 0.5 full scale
            ASSERT_NEAR (output.getSample (1, n), r, 2.0e-6f) << "sample " << n;
        }
    }
}

// With the ramps at rest a polarity switch is exactly the same processing of a negated input
// channel, for each combination and with width, balance and gain away from their defaults.
TEST_F (UtilityTest, PolaritySwitchesEqualNegatedInputsBitForBit)
{
    // The three cases with at least one channel inverted; both off would make the two renders
    // trivially equal.
    struct Polarity { bool left, right; };
    for (const auto p : { Polarity { true, false }, Polarity { false, true }, Polarity { true, true } })
    {
        SCOPED_TRACE (juce::String ("invert left ") + (p.left ? "on" : "off") + ", right " + (p.right ? "on" : "off"));
        auto input = stereoProgramme (1024);

        // The buffer is taken by value, so each render works on its own copy; both renders use the
        // same width, balance and gain and settle first, so only the polarity switches and the
        // negated input differ.
        const auto render = [&] (bool switchesOn, juce::AudioBuffer<float> buffer)
        {
            for (const auto& [id, value] : { std::pair { "u_width", 137.0f }, std::pair { "u_balance", -30.0f },
                                             std::pair { "u_gain", -4.5f } })
                harness.set (id, value);
            harness.set ("u_phaseL", switchesOn && p.left ? 1.0f : 0.0f);
            harness.set ("u_phaseR", switchesOn && p.right ? 1.0f : 0.0f);
            settle();
            run (buffer);
            return buffer;
        };

        auto negated = input;
        if (p.left)
            negated.applyGain (0, 0, negated.getNumSamples(), -1.0f);
        if (p.right)
            negated.applyGain (1, 0, negated.getNumSamples(), -1.0f);

        // firstDifference returns -1 when the two channels match at every sample, which is what
        // bit for bit means here.
        const auto switched = render (true, input);
        const auto reference = render (false, negated);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (qfn::test::firstDifference (switched.getReadPointer (ch), reference.getReadPointer (ch), 1024), -1)
                << "channel " << ch;
    }
}

TEST_F (UtilityTest, GainChangeRampsLinearlyOverTwentyMilliseconds)
{
    // -100 dB plus settle starts the ramp from silence, so the next change glides from 0 up to 1.
    harness.set ("u_gain", -100.0f);
    settle();
    harness.set ("u_gain", 0.0f);

    juce::AudioBuffer<float> ones (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 2048);
    // 2048 samples at 300 put block boundaries at 300, 600 and 900, inside the 882-sample ramp.
    run (ones, 300); // block boundaries inside the ramp must not matter

    // Sample n is expected at (n + 1) / 882, so the first output is already 1/882 and sample 881
    // reaches exactly 1.
    const int steps = (int) std::floor (0.02 * utilityFs); // 882
    for (int n = 0; n < steps - 1; ++n)
        ASSERT_NEAR (ones.getSample (0, n), (float) (n + 1) / (float) steps, 1.0e-5f) << "sample " << n;
    EXPECT_EQ (ones.getSample (0, steps - 1), 1.0f);
    // The right channel's last sample shows the ramp has also ended on the other channel.
    EXPECT_EQ (ones.getSample (1, 2047), 1.0f);
}

TEST_F (UtilityTest, MuteSilencesWithoutWritingAClearedBufferAndPausesTheRamps)
{
    settle();
    harness.set ("u_gain", -100.0f); // gain glides from 1 to 0 over 882 samples
    juce::AudioBuffer<float> ones (2, 100);
    const auto fillOnes = [&ones]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, ones.getNumSamples());
    };
    fillOnes();
    utility.process (ones);
    // After 100 of the 882 ramp steps the gain is 1 - 100/882, about 0.8866.
    EXPECT_NEAR (ones.getSample (0, 99), 1.0f - 100.0f / 882.0f, 1.0e-5f);

    harness.set ("u_mute", 1.0f);
    fillOnes();
    utility.process (ones);
    EXPECT_EQ (qfn::test::peak (ones), 0.0f);
    // The module is expected to mark the buffer as cleared, not only fill it with zeros.
    EXPECT_TRUE (ones.hasBeenCleared());

    // A buffer already marked clear is not touched: a marker written behind the flag's back survives.
    const_cast<float*> (ones.getReadPointer (0))[5] = 0.25f;
    utility.process (ones);
    EXPECT_EQ (ones.getReadPointer (0)[5], 0.25f);

    harness.set ("u_mute", 0.0f);
    fillOnes();
    utility.process (ones);
    // The muted blocks did not advance the ramp, so the first unmuted sample is step 101: 1 -
    // 101/882.
    EXPECT_NEAR (ones.getSample (0, 0), 1.0f - 101.0f / 882.0f, 1.0e-5f); // resumes where it paused
}

TEST_F (UtilityTest, BassMonoFoldsOnlyTheLowBandToMono)
{
    // One second at 44.1 kHz; the second half is measured so the filters' start-up has died away.
    constexpr int length = 44100;
    const auto makeInput = [&]
    {
        // 20 Hz at 0.5 left and 0.1 right, plus a 3 kHz tone at 0.25 on the left only.
        auto low = qfn::test::sine (20.0, utilityFs, length, 2, 1.0f);
        auto high = qfn::test::sine (3000.0, utilityFs, length, 1, 0.25f);
        low.applyGain (0, 0, length, 0.5f);
        low.applyGain (1, 0, length, 0.1f);
        low.addFrom (0, 0, high, 0, 0, length); // the 3 kHz tone is on the left only
        return low;
    };
    harness.set ("u_bassMono", 1.0f);
    settle();

    auto output = makeInput();
    run (output);
    // L - R = highpass (L) - highpass (R): the folded bass cancels, the 3 kHz tone stays, the 20 Hz difference
    // is two octaves and a half below the 120 Hz crossover (LR4: about -62 dB).
    juce::AudioBuffer<float> difference (1, length);
    difference.copyFrom (0, 0, output, 0, 0, length);
    difference.addFrom (0, 0, output, 1, 0, length, -1.0f);
    // The expected level is that of the 0.25 sine alone: 20 log10 (0.25 / sqrt 2), about -15.05
    // dB.
    EXPECT_NEAR (qfn::test::rmsDb (difference, 0, length / 2, length / 2), 20.0 * std::log10 (0.25 / std::sqrt (2.0)), 0.1);

    harness.set ("u_bassMonoAudition", 1.0f);
    // reset() clears the filter states so the audition run starts like the first one.
    utility.reset();
    auto audition = makeInput();
    run (audition);
    // In audition both channels must be identical at every sample.
    EXPECT_EQ (qfn::test::firstDifference (audition.getReadPointer (0), audition.getReadPointer (1), length), -1);
    // Only the mono low band is heard: (0.5 + 0.1) / 2 = 0.3 at 20 Hz, the 3 kHz tone is gone.
    EXPECT_NEAR (qfn::test::rmsDb (audition, 0, length / 2, length / 2), 20.0 * std::log10 (0.3 / std::sqrt (2.0)), 0.05);
}

TEST_F (UtilityTest, BassMonoCrossoverFollowsTheFrequencyButIgnoresHalfHertzMoves)
{
    // With audition on the output is the mono low band alone, so the crossover's low-pass response
    // can be read off a single tone.
    harness.set ("u_bassMono", 1.0f);
    harness.set ("u_bassMonoAudition", 1.0f);
    settle();

    // Each call settles the frequency glide, clears the filters and renders 0.2 s (8820 samples)
    // of a 500 Hz sine at 0.5.
    const auto processAt = [&] (float hz)
    {
        harness.set ("u_bassMonoFreq", hz);
        settle();
        utility.reset();
        auto buffer = qfn::test::sine (500.0, utilityFs, 8820, 2, 0.5f);
        run (buffer);
        return buffer;
    };

    const auto at120 = processAt (120.0f);
    const auto at120point4 = processAt (120.4f);
    // 120.4 Hz must give output identical to 120 Hz: a move under half a hertz leaves the
    // crossover where it was.
    EXPECT_EQ (qfn::test::firstDifference (at120.getReadPointer (0), at120point4.getReadPointer (0), 8820), -1);

    // After the 50 ms glide the crossover sits at 500 Hz, where the LR4 low-pass is -6.02 dB.
    const auto at500 = processAt (500.0f);
    // The level over the second half minus the input sine's level is the low-pass gain at 500 Hz.
    EXPECT_NEAR (qfn::test::rmsDb (at500, 0, 4410, 4410) - 20.0 * std::log10 (0.5 / std::sqrt (2.0)), -6.02, 0.05);
    // At a 120 Hz crossover the 500 Hz tone must sit more than 20 dB below its level at a 500 Hz
    // crossover.
    EXPECT_LT (qfn::test::rmsDb (at120, 0, 4410, 4410), qfn::test::rmsDb (at500, 0, 4410, 4410) - 20.0);
}

TEST_F (UtilityTest, OneChannelBufferTreatsItsRightInputAsACopyOfTheLeft)
{
    harness.set ("u_phaseR", 1.0f);
    harness.set ("u_channelMode", 2.0f); // "Right": both sides take the inverted copy
    harness.set ("u_bassMono", 1.0f);    // needs two channels: must not run
    settle();

    // A one-channel 50 Hz sine; the exact equality below holds only if the output is the plain
    // inverted input, with no filtering applied.
    auto input = qfn::test::sine (50.0, utilityFs, 1024, 1, 0.5f), output = input;
    run (output);
    for (int n = 0; n < 1024; ++n)
        ASSERT_EQ (output.getSample (0, n), -input.getSample (0, n)) << "sample " << n;
}

TEST_F (UtilityTest, DcFilterRemovesAConstantOffset)
{
    harness.set ("u_dc", 1.0f);
    settle();
    // Half a second of a constant 0.5 on both channels.
    juce::AudioBuffer<float> offset (2, 22050);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (offset.getWritePointer (ch), 0.5f, 22050);
    run (offset);
    EXPECT_FLOAT_EQ (offset.getSample (0, 0), 0.5f); // the step passes at first
    // 5 Hz corner: time constant 1 / (2 pi 5) = 32 ms, so after 0.5 s the offset is below 0.5 e^-15.7
    EXPECT_LT (std::abs (offset.getSample (0, 22049)), 1.0e-6f);
    // The right channel is filtered the same way as the left.
    EXPECT_LT (std::abs (offset.getSample (1, 22049)), 1.0e-6f);
}

TEST_F (UtilityTest, UnboundModuleRunsOnFallbacksAndBadSpecIsReplaced)
{
    // Never bound to the harness state, so it runs on its own fallback parameter values.
    Utility unbound;
    unbound.prepare ({ 0.0, 0, 0 }); // 44.1 kHz and 1024 samples instead
    auto input = stereoProgramme (3000), output = input;
    // One 3000-sample call, longer than the fallback 1024-sample block; the result must still
    // match the input within rounding.
    unbound.process (output);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 3000; ++n)
            ASSERT_NEAR (output.getSample (ch, n), input.getSample (ch, n), 1.0e-7f);

    // An empty buffer and a buffer without channels only have to pass through process() without
    // failing.
    juce::AudioBuffer<float> empty (2, 0);
    unbound.process (empty);
    juce::AudioBuffer<float> noChannels (0, 16);
    unbound.process (noChannels);

    // A spec without channels counts as stereo: both channels are folded, and bass mono runs.
    harness.set ("u_width", 0.0f);
    harness.set ("u_bassMono", 1.0f);
    // The bound module is re-prepared with the same all-zero spec before settling.
    utility.prepare ({ 0.0, 0, 0 });
    settle();
    auto folded = stereoProgramme (3000);
    run (folded);
    // Width 0 must fold both channels to the same signal, which requires the zero-channel spec to
    // have been treated as two channels.
    EXPECT_EQ (qfn::test::firstDifference (folded.getReadPointer (0), folded.getReadPointer (1), 3000), -1);
}

TEST_F (UtilityTest, OverLongBlockIsSlicedWithoutAllocating)
{
    // Settings that engage the bass mono crossover, the DC filter, width and gain, so every stage
    // with state runs across the slice boundaries.
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "u_bassMono", 1.0f }, { "u_dc", 1.0f }, { "u_width", 150.0f }, { "u_gain", -3.0f },
             { "u_bassMonoFreq", 300.0f } })
        harness.set (id, value);

    // Two fresh modules from the same start: one gets three prepared blocks and a bit in one call, the other
    // the same audio in prepared-size pieces.
    Utility chunked;
    qfn::dsp::bindUtility (chunked, harness.getState(), "u_");
    chunked.prepare ({ utilityFs, (juce::uint32) utilityBlockSize, 2 });
    // 3 * 512 + 17 = 1553 samples; the host-side loop below splits the copy into 512, 512, 512 and
    // 17.
    auto longBlock = stereoProgramme (utilityBlockSize * 3 + 17);
    auto pieces = longBlock;
    {
        qfn::test::AllocationGuard guard;
        utility.process (longBlock);
        // A count of zero shows the one over-long call allocated nothing while processing 1553
        // samples.
        EXPECT_EQ (guard.count(), 0u);
    }
    for (int start = 0; start < pieces.getNumSamples(); start += utilityBlockSize)
    {
        juce::AudioBuffer<float> slice (pieces.getArrayOfWritePointers(), 2, start,
                                        std::min (utilityBlockSize, pieces.getNumSamples() - start));
        chunked.process (slice);
    }
    // Bit-identical channels show the module's own slicing yields the same audio as preparing-size
    // pieces fed one by one.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (longBlock.getReadPointer (ch), pieces.getReadPointer (ch),
                                               longBlock.getNumSamples()), -1);
}

TEST_F (UtilityTest, WorstCaseSettingsAtLowRateStayFinite)
{
    // Re-prepares at half the usual rate, so the 500 Hz crossover and the filters sit closer to
    // Nyquist.
    prepare (22050.0, 2);
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "u_bassMono", 1.0f }, { "u_bassMonoFreq", 500.0f }, { "u_dc", 1.0f }, { "u_width", 400.0f },
             { "u_gain", 35.0f }, { "u_phaseL", 1.0f }, { "u_midSideMode", 1.0f }, { "u_midSide", -100.0f } })
        harness.set (id, value);
    auto buffer = qfn::test::noise (8192, 2, 5, 1.0f);
    run (buffer);
    // With width 400 and +35 dB on full-scale noise the samples may be large; the test only asks
    // that none is infinite or NaN.
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}
