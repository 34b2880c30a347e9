#include <gtest/gtest.h>

#include "dsp/Erosion.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "support/SoundFingerprint.h"

#include <cmath>
#include <limits>
#include <vector>

using qfn::dsp::Erosion;

namespace
{
constexpr double erosionFs = 48000.0;
constexpr int erosionBlockSize = 256;
constexpr double restDelay = 0.00016 * erosionFs; // 7.68 samples
constexpr int ringSize = 32;               // 0.32 ms at 48 kHz rounds up to 32 slots
constexpr float rampStep = 0.001f;

double amountFactor (double amount) { return std::min (2.0, 0.109724 * std::pow (amount, 0.6803)); }

class ErosionTest : public ::testing::Test
{
protected:
    void SetUp() override { bindAndPrepare (erosion); }

    void bindAndPrepare (Erosion& target, double rate = erosionFs)
    {
        qfn::dsp::bindErosion (target, harness.getState(), "er_");
        target.prepare ({ rate, (juce::uint32) erosionBlockSize, 2 });
    }

    static void run (Erosion& target, juce::AudioBuffer<float>& buffer, int chunk = erosionBlockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            target.process (slice);
        }
    }

    /** x[n] = 0.001 (n + 1) on every channel: a linearly interpolated read at delay d gives 0.001 (n + 1 - d). */
    static juce::AudioBuffer<float> ramp (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (ch, n, rampStep * (float) (n + 1));
        return buffer;
    }

    /** The delay, in samples, that produced output sample n of a fully wet ramp. */
    static double measuredDelay (const juce::AudioBuffer<float>& output, int channel, int n)
    {
        return n + 1.0 - output.getSample (channel, n) / rampStep;
    }

    static bool identical (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
    {
        return qfn::test::firstDifference (a.getReadPointer (channelA), b.getReadPointer (channelB), a.getNumSamples()) == -1;
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addErosionParameters (layout, "er_"); } };
    Erosion erosion;
};
} // namespace

TEST (ErosionCurves, GainCompensationAndFadeAtTheirSamplePoints)
{
    struct Case
    {
        float width;
        double q, fade;
    };
    const Case cases[] = {
        { 0.0f, 8.645, 1.0 },          // widths at or below 0.05 share the narrowest filter
        { 0.05f, 8.645, 1.0 },
        { 1.0f, 1.252, 1.0 },
        { 1.9f, 0.8275767, 1.0 },
        { 1.9004999f, 0.8274, 1.0 },   // still the first branch
        { 2.0f, 0.8275767 * std::pow (0.25 / 0.8275767, 0.1 / 1.1), 1.0 - std::pow (0.1 / 1.1, 2.5) },
        { 2.45f, std::sqrt (0.8275767 * 0.25), 1.0 - std::pow (0.5, 2.5) }, // halfway: geometric mean; fade 0.8232
        { 2.9f, 0.8275767 * std::pow (0.25 / 0.8275767, 1.0 / 1.1), 1.0 - std::pow (1.0 / 1.1, 2.5) },
        { 3.0f, 0.25, 0.0 },
        { 4.5f, 0.25, 0.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (qfn::dsp::erosionGainCompensation (c.width), c.q, 5.0e-4 * c.q) << "width " << c.width;
        EXPECT_NEAR (qfn::dsp::erosionFade (c.width), c.fade, 1.0e-5) << "width " << c.width;
    }
    EXPECT_NEAR (qfn::dsp::erosionFade (2.45f), 0.8232, 1.0e-4);

    // Both curves are continuous where they change course.
    for (const auto edge : { 1.9005f, 3.0f })
    {
        const auto below = std::nextafter (edge, 0.0f) - 1.0e-6f, above = edge + 1.0e-6f;
        EXPECT_NEAR (qfn::dsp::erosionGainCompensation (below), qfn::dsp::erosionGainCompensation (above), 1.0e-3);
        EXPECT_NEAR (qfn::dsp::erosionFade (below), qfn::dsp::erosionFade (above), 1.0e-3);
    }
}

TEST_F (ErosionTest, SineModulationSwingsTheRestDelayAtTheErosionFrequency)
{
    // Pure sine (noise blend 0) at 700 Hz, amount 60 (factor 1.778, fully wet): the delay is
    // max (0, base (1 + A sin)), with the right sine half a cycle apart at full stereo width and the left
    // one at width 0. AM depth has no effect without noise.
    const double f = 700.0, a = amountFactor (60.0);
    harness.set ("er_freq", (float) f);
    harness.set ("er_amount", 60.0f);
    harness.set ("er_noiseBlend", 0.0f);
    harness.set ("er_amDepth", 100.0f);

    for (const auto width : { 100.0f, 0.0f })
    {
        harness.set ("er_stereoWidth", width);
        for (int pass = 0; pass < 2; ++pass) // reset restarts both sines at their start phases
        {
            erosion.reset();
            auto buffer = ramp (2048);
            run (erosion, buffer);
            for (int n = ringSize; n < 2048; ++n)
            {
                const auto sine = std::sin (juce::MathConstants<double>::twoPi * f * n / erosionFs);
                const auto right = width > 0.0f ? -sine : sine;
                ASSERT_NEAR (measuredDelay (buffer, 0, n), std::max (0.0, restDelay * (1.0 + a * sine)), 2.0e-3)
                    << "width " << width << " sample " << n;
                ASSERT_NEAR (measuredDelay (buffer, 1, n), std::max (0.0, restDelay * (1.0 + a * right)), 2.0e-3)
                    << "width " << width << " sample " << n;
            }
        }
    }
}

TEST_F (ErosionTest, AmountSetsTheWetShareUpToFullyWet)
{
    // At the first sample the delayed signal is still silence, so the output is the dry share alone.
    harness.set ("er_noiseBlend", 0.0f);
    for (const auto amount : { 10.0f, 20.0f, 25.0f, 26.0f, 120.0f })
    {
        harness.set ("er_amount", amount);
        erosion.reset();
        auto buffer = qfn::test::impulse (64, 2);
        run (erosion, buffer);
        const auto dry = 1.0 - std::min (amountFactor (amount), 1.0);
        EXPECT_NEAR (buffer.getSample (0, 0), dry, 1.0e-5) << "amount " << amount;
        EXPECT_NEAR (buffer.getSample (1, 0), dry, 1.0e-5) << "amount " << amount;
    }
}

TEST_F (ErosionTest, AmountZeroPassesTheInputExactlyWhileTheNoiseRunsOn)
{
    harness.set ("er_amount", 0.0f);
    harness.set ("er_amDepth", 100.0f);
    auto buffer = qfn::test::noise (1024, 2, 12), input = buffer;
    run (erosion, buffer);
    EXPECT_TRUE (identical (buffer, 0, input, 0));
    EXPECT_TRUE (identical (buffer, 1, input, 1));

    // The generators advanced meanwhile: the next noisy block differs from a fresh module's first one.
    harness.set ("er_amount", 80.0f);
    Erosion fresh;
    bindAndPrepare (fresh);
    erosion.reset();
    auto after = qfn::test::noise (512, 2, 13), first = after;
    run (erosion, after);
    run (fresh, first);
    EXPECT_FALSE (identical (after, 0, first, 0));
}

TEST_F (ErosionTest, FullNoiseBlendSilencesTheSineButKeepsItRunning)
{
    // Module A spends a block on noise only, module B on the sine; afterwards both play the pure sine.
    // Their outputs then match sample for sample only if A's oscillators kept running in silence.
    harness.set ("er_freq", 900.0f);
    harness.set ("er_amount", 60.0f);
    Erosion a, b;
    bindAndPrepare (a);
    bindAndPrepare (b);

    auto first = ramp (777);
    harness.set ("er_noiseBlend", 100.0f);
    run (a, first);
    first = ramp (777);
    harness.set ("er_noiseBlend", 0.0f);
    run (b, first);

    auto fromA = ramp (512), fromB = ramp (512);
    run (a, fromA);
    run (b, fromB);
    EXPECT_TRUE (identical (fromA, 0, fromB, 0));
    EXPECT_TRUE (identical (fromA, 1, fromB, 1));
}

TEST_F (ErosionTest, FilterWidthFromOnePointNineFiveSaturatesIndependentNoise)
{
    // Noise only. Below 1.95 the right noise blends from the left one (identical at stereo width 0);
    // from 1.95 on it is always independent and the stereo width no longer matters.
    harness.set ("er_noiseBlend", 100.0f);
    harness.set ("er_amount", 120.0f);
    harness.set ("er_amDepth", 50.0f);
    const auto render = [this] (float filterWidth, float stereoWidth)
    {
        harness.set ("er_filterWidth", filterWidth);
        harness.set ("er_stereoWidth", stereoWidth);
        Erosion fresh;
        bindAndPrepare (fresh);
        auto buffer = qfn::test::sine (220.0, erosionFs, 2048, 2, 0.7f);
        run (fresh, buffer);
        return buffer;
    };

    const auto plainNarrow = render (1.949f, 0.0f);
    EXPECT_TRUE (identical (plainNarrow, 0, plainNarrow, 1));
    const auto plainWide = render (1.949f, 100.0f);
    EXPECT_FALSE (identical (plainWide, 0, plainWide, 1));

    const auto saturatedNarrow = render (1.95f, 0.0f), saturatedWide = render (1.95f, 100.0f);
    EXPECT_FALSE (identical (saturatedNarrow, 0, saturatedNarrow, 1));
    EXPECT_TRUE (identical (saturatedNarrow, 0, saturatedWide, 0));
    EXPECT_TRUE (identical (saturatedNarrow, 1, saturatedWide, 1));
    EXPECT_FALSE (identical (saturatedNarrow, 0, plainNarrow, 0));
}

TEST_F (ErosionTest, MonoBufferGivesTheStereoLeftChannelBecauseEverySourceStillAdvances)
{
    harness.set ("er_amount", 90.0f);
    harness.set ("er_amDepth", 40.0f);
    Erosion mono;
    bindAndPrepare (mono);
    auto stereo = qfn::test::noise (3000, 2, 5), single = juce::AudioBuffer<float> (1, 3000);
    single.copyFrom (0, 0, stereo, 0, 0, 3000);
    run (erosion, stereo, 300);
    run (mono, single, 300);
    EXPECT_TRUE (identical (single, 0, stereo, 0));
}

TEST_F (ErosionTest, AmountModulationOverridesTheBoundAmountForOneBlockWithinItsLength)
{
    harness.set ("er_amount", 60.0f);
    harness.set ("er_noiseBlend", 30.0f);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Zeros (and NaN, which counts as 0) make the block dry; past the array's end the bound amount returns.
    std::vector<float> amounts (40, 0.0f);
    amounts[7] = nan;
    auto buffer = qfn::test::noise (erosionBlockSize, 2, 31), input = buffer;
    erosion.setAmountModulation (amounts.data(), (int) amounts.size());
    erosion.process (buffer);
    EXPECT_FALSE (erosion.hasAmountModulation());
    EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (0), input.getReadPointer (0), erosionBlockSize), 40);
    EXPECT_TRUE (qfn::test::allFinite (buffer));

    // The next block, without an array, runs on the bound amount.
    auto next = qfn::test::noise (erosionBlockSize, 2, 32), nextInput = next;
    erosion.process (next);
    EXPECT_NE (qfn::test::firstDifference (next.getReadPointer (0), nextInput.getReadPointer (0), erosionBlockSize), -1);

    // Amounts above 200 are limited: 1000 and 200 give the same output.
    const auto render = [this] (float value)
    {
        Erosion fresh;
        bindAndPrepare (fresh);
        std::vector<float> values (erosionBlockSize, value);
        auto out = qfn::test::noise (erosionBlockSize, 2, 33);
        fresh.setAmountModulation (values.data(), erosionBlockSize);
        fresh.process (out);
        return out;
    };
    const auto limited = render (1000.0f), atLimit = render (200.0f);
    EXPECT_TRUE (identical (limited, 0, atLimit, 0));

    // A block without samples keeps the array for the next real block.
    juce::AudioBuffer<float> empty (2, 0);
    erosion.setAmountModulation (amounts.data(), (int) amounts.size());
    erosion.process (empty);
    EXPECT_TRUE (erosion.hasAmountModulation());
}

TEST_F (ErosionTest, UnboundModuleRunsDryOnItsFallbacks)
{
    Erosion unbound; // fallbacks: amount 0, so fully dry
    unbound.prepare ({ erosionFs, (juce::uint32) erosionBlockSize, 2 });
    auto buffer = qfn::test::noise (1024, 2, 2), input = buffer;
    run (unbound, buffer);
    EXPECT_TRUE (identical (buffer, 0, input, 0));
    EXPECT_TRUE (identical (buffer, 1, input, 1));
}

TEST_F (ErosionTest, ExtremeSettingsAtLowRatesStayFiniteWithoutAllocating)
{
    harness.set ("er_freq", 20000.0f);      // far above Nyquist at 8 kHz: the band-pass stays below 0.49 fs
    harness.set ("er_amount", 200.0f);
    harness.set ("er_filterWidth", 0.0f);   // narrowest, Q 8.6
    harness.set ("er_amDepth", 100.0f);
    for (const auto rate : { 8000.0, 0.0, 192000.0 })
    {
        bindAndPrepare (erosion, rate);
        auto longBlock = qfn::test::noise (6 * erosionBlockSize, 3, 17, 1.0f);
        const auto third = longBlock;
        juce::AudioBuffer<float> noChannels (0, 16);
        {
            qfn::test::AllocationGuard guard;
            erosion.process (noChannels);
            erosion.process (longBlock);
            EXPECT_EQ (guard.count(), 0u);
        }
        EXPECT_TRUE (qfn::test::allFinite (longBlock)) << "rate " << rate;
        EXPECT_TRUE (identical (longBlock, 2, third, 2));
    }
}

TEST_F (ErosionTest, SoundMatchesTheFiguresOfTheReferenceBuildAtKeySettings)
{
    // Figures taken from the build with library sin, log and tanh; the tolerance, 1e-4 of the RMS
    // (-80 dB), is far above the approximations' errors and far below any audible change.
    struct PinCase
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        qfn::test::SoundFingerprint expected;
    };
    const std::vector<PinCase> cases {
        { "sine and noise", { { "er_freq", 3000.0f }, { "er_amount", 40.0f }, { "er_noiseBlend", 50.0f } },
          { { 0.27865016, 0.233532433 }, { 0.391716267, 0.187609811 } } },
        { "saturated noise with AM", { { "er_freq", 800.0f }, { "er_amount", 120.0f }, { "er_filterWidth", 2.2f },
                                       { "er_noiseBlend", 80.0f }, { "er_amDepth", 60.0f } },
          { { 0.288747649, 0.237710218 }, { -0.175680258, 0.112699255 } } },
        { "sine only, narrow stereo", { { "er_freq", 9000.0f }, { "er_amount", 25.0f }, { "er_noiseBlend", 0.0f },
                                        { "er_stereoWidth", 40.0f } },
          { { 0.275597919, 0.227784651 }, { 0.257631152, 0.391349807 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& [id, value] : { std::pair<const char*, float> { "er_freq", 500.0f }, { "er_amount", 20.0f },
                                         { "er_filterWidth", 1.0f }, { "er_noiseBlend", 50.0f }, { "er_stereoWidth", 25.0f },
                                         { "er_amDepth", 0.0f } })
            harness.set (id, value);
        for (const auto& [id, value] : c.settings)
            ASSERT_TRUE (harness.set (id, value)) << id;
        Erosion fresh;
        bindAndPrepare (fresh);
        auto buffer = qfn::test::noise (12000, 2, 37, 0.5f);
        buffer.addFrom (0, 0, qfn::test::drums (erosionFs, 12000, 2, 11, 0.6f), 0, 0, 12000);
        run (fresh, buffer);
        const auto actual = qfn::test::SoundFingerprint::of (buffer);
        EXPECT_TRUE (actual.matches (c.expected, 1.0e-4)) << "actual " << actual << ", expected " << c.expected;
    }
}

// The noise, its filters and the sines are made ahead in chunks; a block that ends inside a chunk,
// or the noise filters' first glide (from their design at preparation to 2.5 kHz, 5 ms), which spans
// blocks and chunks, must not change a single sample.
TEST_F (ErosionTest, OutputDoesNotDependOnTheBlockSize)
{
    harness.set ("er_freq", 2500.0f);
    harness.set ("er_amount", 60.0f);
    harness.set ("er_amDepth", 40.0f);

    const auto input = qfn::test::noise (3000, 2, 23, 0.5f);
    juce::AudioBuffer<float> expected;
    for (const auto chunk : { 256, 1, 63, 64, 65, 1000 })
    {
        Erosion fresh;
        bindAndPrepare (fresh);
        auto buffer = input;
        run (fresh, buffer, chunk);

        if (chunk == 256)
        {
            expected = buffer;
            continue;
        }
        EXPECT_TRUE (identical (buffer, 0, expected, 0)) << "blocks of " << chunk;
        EXPECT_TRUE (identical (buffer, 1, expected, 1)) << "blocks of " << chunk;
    }
}
