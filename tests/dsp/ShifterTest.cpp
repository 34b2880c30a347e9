#include <gtest/gtest.h>

#include "dsp/Shifter.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "support/SoundFingerprint.h"

#include <cmath>
#include <vector>

using qfn::dsp::Shifter;

namespace
{
constexpr double shifterFs = 48000.0;
constexpr int shifterBlockSize = 512;
constexpr int glideSamples = 960; // floor (0.02 s x 48000)

class ShifterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::dsp::bindShifter (shifter, harness.getState(), "s_");
        prepare (shifterFs);
    }

    void prepare (double rate) { shifter.prepare ({ rate, (juce::uint32) shifterBlockSize, 2 }); }

    void set (const char* localId, float value) { ASSERT_TRUE (harness.set (juce::String ("s_") + localId, value)) << localId; }

    void run (juce::AudioBuffer<float>& buffer, int chunk = shifterBlockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            shifter.process (slice);
        }
    }

    /** Lets every glide end on silence, then clears the lines and window phases. */
    void settle()
    {
        juce::AudioBuffer<float> silence (2, 4 * glideSamples);
        silence.clear();
        run (silence);
        shifter.reset();
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addShifterParameters (layout, "s_"); } };
    Shifter shifter;
};

/** The frequency of the strongest Hann-windowed FFT bin of one channel within [lowHz, highHz]. */
double strongestFrequency (const juce::AudioBuffer<float>& buffer, int channel, int start, double lowHz, double highHz)
{
    constexpr int order = 15, length = 1 << order; // 1.46 Hz bins at 48 kHz
    std::vector<float> data (2 * length, 0.0f);
    for (int n = 0; n < length; ++n)
        data[(size_t) n] = buffer.getSample (channel, start + n)
                           * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / (length - 1)));

    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    const auto binHz = shifterFs / length;
    auto best = (int) std::ceil (lowHz / binHz);
    for (auto bin = best; bin <= (int) (highHz / binHz); ++bin)
        if (data[(size_t) bin] > data[(size_t) best])
            best = bin;
    return best * binHz;
}
} // namespace

TEST_F (ShifterTest, LayoutHasTheFourParametersWithTheirDefaults)
{
    EXPECT_FLOAT_EQ (harness.get ("s_coarse"), 0.0f);
    EXPECT_FLOAT_EQ (harness.get ("s_spread"), 12.0f);
    EXPECT_FLOAT_EQ (harness.get ("s_window"), 10.0f);
    EXPECT_FLOAT_EQ (harness.get ("s_dryWet"), 100.0f);
}

namespace
{
struct PitchCase
{
    float coarse, spreadCents;
    double leftRatio, rightRatio; // output frequency / input frequency
};

class ShifterPitch : public ShifterTest, public ::testing::WithParamInterface<PitchCase> {};
} // namespace

TEST_P (ShifterPitch, SineLandsAtTheShiftedFrequencyAndPositiveShiftsLowerThePitch)
{
    const auto c = GetParam();
    set ("coarse", c.coarse);
    set ("spread", c.spreadCents);
    set ("window", 50.0f);
    set ("dryWet", 100.0f);
    settle();

    constexpr double inputHz = 1000.0;
    auto buffer = qfn::test::sine (inputHz, shifterFs, 4800 + 32768);
    run (buffer);

    // after the line has filled; the 1.46 Hz bins resolve the sidebands of the 20 Hz window ripple
    const auto left = strongestFrequency (buffer, 0, 4800, 300.0, 2500.0);
    const auto right = strongestFrequency (buffer, 1, 4800, 300.0, 2500.0);
    EXPECT_NEAR (left, inputHz * c.leftRatio, 4.0) << "coarse " << c.coarse << ", spread " << c.spreadCents;
    EXPECT_NEAR (right, inputHz * c.rightRatio, 4.0) << "coarse " << c.coarse << ", spread " << c.spreadCents;
}

INSTANTIATE_TEST_SUITE_P (Table, ShifterPitch, ::testing::Values (
    //          coarse  spread  left ratio                 right ratio
    PitchCase {  12.0f,   0.0f, 0.5,                       0.5 },                      // one octave down
    PitchCase { -12.0f,   0.0f, 2.0,                       2.0 },                      // one octave up
    PitchCase {   7.0f,   0.0f, std::pow (2.0, -7.0 / 12), std::pow (2.0, -7.0 / 12) },
    PitchCase {   0.0f, 100.0f, std::pow (2.0, 0.5 / 12),  std::pow (2.0, -0.5 / 12) })); // left up, right down

namespace
{
struct DelayCase
{
    double rate;
    float windowMs, dryWet;
    int expectedDelay;  // W / 2 samples
    float dry, wet;     // equal-power gains
};

class ShifterStill : public ShifterTest, public ::testing::WithParamInterface<DelayCase> {};
} // namespace

TEST_P (ShifterStill, WithoutShiftTheOutputIsTheInputHalfAWindowLateBlendedAtEqualPower)
{
    const auto c = GetParam();
    prepare (c.rate);
    set ("coarse", 0.0f);
    set ("spread", 0.0f);
    set ("window", c.windowMs);
    set ("dryWet", c.dryWet);
    settle();

    auto buffer = qfn::test::impulse (c.expectedDelay + 32);
    run (buffer);

    // W = rate x ms x 0.001 in float lands a few ulps off the integer (479.99997 for 10 ms), so the
    // Hermite read leaks up to ~1e-5 into the neighbouring samples.
    constexpr float tolerance = 2.0e-5f;
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (buffer.getSample (ch, 0), c.dry, tolerance) << "channel " << ch;
        EXPECT_NEAR (buffer.getSample (ch, c.expectedDelay), c.wet, tolerance) << "channel " << ch;
        for (int n = 1; n < buffer.getNumSamples(); ++n)
        {
            if (n == c.expectedDelay)
                continue;
            ASSERT_NEAR (buffer.getSample (ch, n), 0.0f, tolerance) << "channel " << ch << " sample " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ShifterStill, ::testing::Values (
    //         rate     window  dryWet  delay  dry          wet
    DelayCase { 48000.0,  10.0f, 100.0f,  240, 0.0f,        1.0f },
    DelayCase { 44100.0, 200.0f, 100.0f, 4410, 0.0f,        1.0f },        // the longest window fits the line
    DelayCase {  4000.0,   1.0f, 100.0f,    4, 0.0f,        1.0f },        // 4 samples held at the 8-sample minimum
    DelayCase { 48000.0,  10.0f,  50.0f,  240, 0.70710677f, 0.70710677f },
    DelayCase { 48000.0,  10.0f,   0.0f,  240, 1.0f,        0.0f }));

TEST_F (ShifterTest, DryWetZeroIsBitExactOnceSettled)
{
    set ("coarse", -5.0f);
    set ("dryWet", 0.0f);
    settle();
    const auto input = qfn::test::noise (4096, 2, 4);
    auto output = input;
    run (output, 333);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 4096), -1);
}

TEST_F (ShifterTest, ParameterChangesGlideLinearlyOverTwentyMilliseconds)
{
    set ("coarse", 0.0f);
    set ("spread", 0.0f);
    set ("dryWet", 100.0f);
    settle();

    // Constant input, windows standing still: output = wet + dry gain = sin (m pi / 2) + cos (m pi / 2).
    juce::AudioBuffer<float> dc (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (dc.getWritePointer (ch), 1.0f, 2048);
    run (dc);

    set ("dryWet", 0.0f);
    juce::AudioBuffer<float> glide (2, 2 * glideSamples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (glide.getWritePointer (ch), 1.0f, glide.getNumSamples());
    run (glide, 100); // the glide spans blocks: each runs the per-sample path

    for (int n = 0; n < glide.getNumSamples(); ++n)
    {
        const auto m = std::max (0.0, 1.0 - (double) (n + 1) / glideSamples);
        const auto expected = std::sin (m * juce::MathConstants<double>::halfPi) + std::cos (m * juce::MathConstants<double>::halfPi);
        ASSERT_NEAR (glide.getSample (0, n), expected, 2.0e-5) << "sample " << n; // float ramp steps vs double reference
    }
}

TEST_F (ShifterTest, MonoBufferRunsOnlyTheLeftPath)
{
    set ("coarse", 3.0f);
    set ("spread", 40.0f);
    const auto source = qfn::test::noise (4096, 1, 8);

    juce::AudioBuffer<float> mono (source), stereo (2, 4096);
    stereo.copyFrom (0, 0, source, 0, 0, 4096);
    stereo.copyFrom (1, 0, source, 0, 0, 4096);
    run (mono);

    Shifter fresh;
    qfn::dsp::bindShifter (fresh, harness.getState(), "s_");
    fresh.prepare ({ shifterFs, (juce::uint32) shifterBlockSize, 2 });
    for (int start = 0; start < 4096; start += shifterBlockSize)
    {
        juce::AudioBuffer<float> slice (stereo.getArrayOfWritePointers(), 2, start, shifterBlockSize);
        fresh.process (slice);
    }
    EXPECT_EQ (qfn::test::firstDifference (mono.getReadPointer (0), stereo.getReadPointer (0), 4096), -1);
}

TEST_F (ShifterTest, ResetGivesTheSameOutputTwice)
{
    set ("coarse", -7.0f);
    set ("window", 30.0f);
    settle();
    const auto input = qfn::test::noise (6000, 2, 2);
    auto first = input, second = input;
    run (first);
    shifter.reset();
    run (second);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (first.getReadPointer (ch), second.getReadPointer (ch), 6000), -1);
}

TEST_F (ShifterTest, ProcessDoesNotAllocateAndStaysFiniteAtTheExtremes)
{
    set ("coarse", -24.0f);
    set ("spread", 100.0f);
    set ("window", 1.0f);
    auto buffer = qfn::test::noise (4 * shifterBlockSize, 2, 6);
    juce::AudioBuffer<float> empty (2, 0);

    qfn::test::AllocationGuard guard;
    shifter.process (buffer); // longer than prepared, and gliding all the way
    shifter.process (empty);
    EXPECT_EQ (guard.count(), 0u);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    EXPECT_LT (qfn::test::peak (buffer), 1.0f); // two weights sum to at most 1.414 on a 0.5 peak input
}

// Figures taken from the build that read each tap on its own. Each case starts from the defaults, so
// the first 20 ms glide; the block sizes do not divide the runs the loop works in. The tolerance,
// 1e-6 of the RMS (-120 dB), admits rounding and nothing else.
TEST_F (ShifterTest, SoundMatchesTheFiguresOfTheReferenceBuild)
{
    struct PinCase
    {
        const char* name;
        float coarse, spread, window, dryWet;
        int channels, blockSize;
        qfn::test::SoundFingerprint expected;
    };
    const std::vector<PinCase> cases {
        { "a wide voice", 0.0f, 10.8f, 2.3f, 100.0f, 2, 512, { { 0.256406867, 0.200691508 }, { 0.0796869416, 0.074666245 } } },
        { "a fifth down, long window, part dry", 7.0f, 30.0f, 60.0f, 70.0f, 2, 100, { { 0.23380137, 0.19701112 }, { -0.114926124, -0.482592918 } } },
        { "an octave up, shortest window", -12.0f, 100.0f, 1.0f, 100.0f, 2, 37, { { 0.265278845, 0.20289154 }, { 0.30512589, -0.0205751457 } } },
        { "mono", 3.0f, 40.0f, 12.0f, 100.0f, 1, 64, { { 0.227402228, 0.227402228 }, { 0.0407718209, -0.14050039 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Shifter fresh;
        qfn::dsp::bindShifter (fresh, harness.getState(), "s_");
        set ("coarse", c.coarse);
        set ("spread", c.spread);
        set ("window", c.window);
        set ("dryWet", c.dryWet);
        fresh.prepare ({ shifterFs, (juce::uint32) shifterBlockSize, 2 });

        auto buffer = qfn::test::noise (12000, c.channels, 23, 0.4f);
        buffer.addFrom (0, 0, qfn::test::drums (shifterFs, 12000, 1, 5, 0.5f), 0, 0, 12000);
        for (int start = 0; start < buffer.getNumSamples(); start += c.blockSize)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), c.channels, start,
                                            std::min (c.blockSize, buffer.getNumSamples() - start));
            fresh.process (slice);
        }

        if (c.channels == 1)
        {
            juce::AudioBuffer<float> both (2, buffer.getNumSamples());
            both.copyFrom (0, 0, buffer, 0, 0, buffer.getNumSamples());
            both.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
            buffer = both;
        }
        const auto actual = qfn::test::SoundFingerprint::of (buffer);
        EXPECT_TRUE (actual.matches (c.expected, 1.0e-6)) << "actual " << actual << ", expected " << c.expected;
    }
}
