#include <gtest/gtest.h>

#include "dsp/Redux.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

using qfn::dsp::Redux;

namespace
{
constexpr double reduxFs = 44100.0;
constexpr int reduxBlockSize = 512;
constexpr int dryWetRampSteps = 882; // floor (0.02 * 44100)

class ReduxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::dsp::bindRedux (redux, harness.getState(), "rd_");
        redux.prepare ({ reduxFs, (juce::uint32) reduxBlockSize, 2 });
    }

    /** Rate at the sample rate (a hold of one sample) and both filters off: only the quantiser acts. */
    void quantiserOnly (float bits, float shape = 0.0f, bool dcShift = false)
    {
        harness.set ("rd_rate", 27000.0f);
        harness.set ("rd_postOn", 0.0f);
        harness.set ("rd_bits", bits);
        harness.set ("rd_shape", shape);
        harness.set ("rd_dcShift", dcShift ? 1.0f : 0.0f);
        redux.prepare ({ 27000.0, (juce::uint32) reduxBlockSize, 2 }); // 27 kHz: the rate parameter's maximum equals fs
    }

    void run (juce::AudioBuffer<float>& buffer, int chunk = reduxBlockSize)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            redux.process (slice);
        }
    }

    static juce::AudioBuffer<float> constant (std::vector<float> values, int numChannels = 1)
    {
        juce::AudioBuffer<float> buffer (numChannels, (int) values.size());
        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < (int) values.size(); ++n)
                buffer.setSample (ch, n, values[(size_t) n]);
        return buffer;
    }

    /** x[n] = n / 8192: every input sample differs from its neighbours by more than a 16-bit step. */
    static juce::AudioBuffer<float> slowRamp (int numSamples)
    {
        juce::AudioBuffer<float> buffer (1, numSamples);
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample (0, n, (float) n / 8192.0f);
        return buffer;
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addReduxParameters (layout, "rd_"); } };
    Redux redux;
};

// At 100 % wet the dry gain is cos (1.5707964f) = -4.4e-8, so a residue of that size times the input
// remains, plus the rounding of the sum (one ulp near 1 is 1.2e-7).
constexpr float wetResidue = 2.0e-7f;

float sixteenBitStep (float x) { return std::round (juce::jlimit (-1.0f, 1.0f, x) * 32767.5f) / 32767.5f; }
} // namespace

TEST_F (ReduxTest, SixteenBitsAtFullRateRoundToStepsOfTwoOver65535AndClipBeyondUnity)
{
    quantiserOnly (16.0f);
    const std::vector<float> inputs { 0.0f, 0.3f, -0.3f, 1.0e-5f, 0.99999f, 1.5f, -2.0f, 0.123456f };
    auto buffer = constant (inputs);
    run (buffer);
    for (int n = 0; n < (int) inputs.size(); ++n)
        EXPECT_NEAR (buffer.getSample (0, n), sixteenBitStep (inputs[(size_t) n]), wetResidue) << "input " << inputs[(size_t) n];
}

namespace
{
struct QuantiserCase
{
    float bits;
    bool dcShift;
    float input, expected;
};

class ReduxQuantiser : public ReduxTest, public ::testing::WithParamInterface<QuantiserCase> {};
} // namespace

TEST_P (ReduxQuantiser, LinearStepsFollowTheBitDepth)
{
    const auto c = GetParam();
    quantiserOnly (c.bits, 0.0f, c.dcShift);
    auto buffer = constant ({ c.input });
    run (buffer);
    EXPECT_NEAR (buffer.getSample (0, 0), c.expected, 1.0e-6f) << c.bits << " bits, input " << c.input;
}

INSTANTIATE_TEST_SUITE_P (Table, ReduxQuantiser, ::testing::Values (
    //              bits  dcShift  input    expected
    QuantiserCase {  1.0f, false,   0.99f,   0.0f },        // h = 0.5: inside (-1, 1) everything rounds to 0
    QuantiserCase {  1.0f, false,  -0.99f,   0.0f },
    QuantiserCase {  1.0f, false,   1.0f,    2.0f },        // only +-1 reach the next level, which overshoots to +-2
    QuantiserCase {  1.0f, false,  -1.7f,   -2.0f },        // clipped to -1 first
    QuantiserCase {  2.0f, false,   0.4f,    2.0f / 3.0f }, // levels 3, h 1.5: round (0.6) / 1.5
    QuantiserCase {  2.0f, true,    0.0f,    1.0f / 3.0f }, // silence gives +1 / levels
    QuantiserCase {  2.0f, true,   -0.5f,   -1.0f / 3.0f },
    QuantiserCase {  4.0f, true,    0.0f,    1.0f / 15.0f },
    QuantiserCase {  3.0f, false,  -0.2f,   -2.0f / 7.0f })); // levels 7, h 3.5: round (-0.7) = -1

TEST_F (ReduxTest, DcShiftPutsEveryLevelOnAnOddMultipleOfOneOverLevels)
{
    quantiserOnly (5.0f, 0.0f, true); // levels 31
    auto buffer = qfn::test::sine (331.0, 27000.0, 2048, 1, 0.9f);
    run (buffer);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const auto multiple = buffer.getSample (0, n) * 31.0f;
        const auto nearest = std::round (multiple);
        ASSERT_NEAR (multiple, nearest, 1.0e-4f) << "sample " << n;
        ASSERT_EQ (std::abs ((int) nearest) % 2, 1) << "sample " << n << " sits on an even level";
    }
}

TEST_F (ReduxTest, MuLawShapeQuantisesTheCompressedValue)
{
    // Reference in double: y = sgn(b) ln (1 + mu |b|) / ln (1 + mu), rounded to steps of 1 / h, expanded back.
    const auto reference = [] (double x, double shape, int bits)
    {
        const auto mu = shape * 255.0 + 1.0, w = std::log (mu + 1.0), h = (std::pow (2.0, bits) - 1.0) * 0.5;
        const auto s = x < 0.0 ? -1.0 : 1.0;
        const auto c = std::round (s * std::log (std::abs (x) * mu + 1.0) / w * h) / h;
        return s * (std::exp (std::abs (c) * w) - 1.0) / mu;
    };

    for (const auto shape : { 100.0f, 35.0f })
    {
        quantiserOnly (4.0f, shape);
        const std::vector<float> inputs { 0.01f, -0.03f, 0.2f, -0.6f, 0.95f };
        auto buffer = constant (inputs);
        run (buffer);
        for (int n = 0; n < (int) inputs.size(); ++n)
            EXPECT_NEAR (buffer.getSample (0, n), reference (inputs[(size_t) n], shape * 0.01, 4), 1.0e-5)
                << "shape " << shape << " input " << inputs[(size_t) n];
    }

    // Companding spends the levels on small signals: 0.01 survives at 4 bits, where the linear quantiser gives 0.
    quantiserOnly (4.0f, 100.0f);
    auto small = constant ({ 0.02f });
    run (small);
    EXPECT_GT (small.getSample (0, 0), 0.005f);
}

TEST_F (ReduxTest, BlockQuantiserGivesEachSampleExactlyWhatTheSampleQuantiserGives)
{
    // Halves (which round away from zero), signed zeros and tiny values (which keep their sign), the
    // clip at +-1 and a dense sweep between, over an odd count so the four-sample groups leave a tail.
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0f, -1.0f, 1.5f, -3.0f, 0.5f / 32767.5f, -0.5f / 32767.5f,
                                1.0f / 3.0f, -1.0f / 3.0f, 2.5f / 3.5f, -2.5f / 3.5f, 0.5f / 7.5f, -1.5f / 7.5f,
                                0.25f, 0.25f, -0.0f, 0.0f, 0.0f, -0.7f, -0.7f, -0.7f }; // runs, as the hold gives them
    for (int k = -1300; k <= 1300; ++k)
        inputs.push_back ((float) k / 1024.0f + 1.0f / 4096.0f);
    if (inputs.size() % 4 == 0)
        inputs.push_back (0.3f);

    struct Setting
    {
        float bits, shape;
        bool dcShift;
    };
    for (const auto& setting : { Setting { 16.0f, 0.0f, false }, Setting { 1.0f, 0.0f, false }, Setting { 2.0f, 0.0f, true },
                                 Setting { 3.0f, 0.0f, false }, Setting { 4.0f, 0.0f, true }, Setting { 8.0f, 40.0f, false },
                                 Setting { 5.0f, 100.0f, false }, Setting { 3.0f, 100.0f, true }, Setting { 12.0f, 70.0f, false } })
    {
        quantiserOnly (setting.bits, setting.shape, setting.dcShift);
        redux.updateParameters();
        auto block = inputs;
        redux.quantizeBlock (block.data(), (int) block.size());
        for (size_t n = 0; n < inputs.size(); ++n)
        {
            const auto expected = redux.quantizeSample (inputs[n]);
            ASSERT_EQ (std::memcmp (&block[n], &expected, sizeof (float)), 0)
                << setting.bits << " bits, shape " << setting.shape << ", input " << inputs[n] << ": " << block[n] << " vs " << expected;
        }
    }
}

namespace
{
struct PeriodCase
{
    float sampleRate, rate;
    int expected;
};
} // namespace

TEST (ReduxSampleAndHold, NominalPeriodRoundsTheRatioHalvesAwayFromZero)
{
    const PeriodCase cases[] = {
        { 44100.0f, 22050.0f, 2 },
        { 44100.0f, 44100.0f, 1 },
        { 44100.0f, 50000.0f, 1 },     // faster than the sample rate: one sample
        { 44100.0f, 0.0f, 44100 },     // no rate: one second
        { 48000.0f, 200.0f, 240 },
        { 44100.0f, 13230.0f, 3 },     // 3.33
        { 44100.0f, 17640.0f, 3 },     // 2.5 rounds up
        { 44100.0f, 1.0e-30f, 1 << 28 } // absurdly slow: capped instead of overflowing
    };
    for (const auto& c : cases)
    {
        Redux::SampleAndHold hold;
        hold.sampleRate = c.sampleRate;
        hold.setRate (c.rate, 0.0f);
        EXPECT_EQ (hold.period, c.expected) << c.sampleRate << " Hz / " << c.rate << " Hz";
    }
}

TEST_F (ReduxTest, HoldKeepsEachCaptureForThePeriodAndStartsFromZeroAfterReset)
{
    harness.set ("rd_postOn", 0.0f);
    for (const auto& [rate, period] : { std::pair { 22050.0f, 2 }, std::pair { 11025.0f, 4 }, std::pair { 8820.0f, 5 } })
    {
        harness.set ("rd_rate", rate);
        redux.reset();
        auto buffer = slowRamp (64);
        const auto input = buffer;
        run (buffer);
        for (int n = 0; n < 64; ++n)
        {
            // Captures happen at samples period-1, 2 period-1, ...; before the first one the hold gives 0.
            const auto capture = n < period - 1 ? -1 : ((n + 1) / period) * period - 1;
            const auto expected = capture < 0 ? 0.0f : sixteenBitStep (input.getSample (0, capture));
            ASSERT_NEAR (buffer.getSample (0, n), expected, wetResidue) << "rate " << rate << " sample " << n;
        }
    }
}

TEST_F (ReduxTest, FullJitterVariesHoldsBetweenOneAndFourSamplesAtHalfRate)
{
    harness.set ("rd_postOn", 0.0f);
    harness.set ("rd_rate", 22050.0f);
    harness.set ("rd_jitter", 100.0f);
    auto buffer = slowRamp (4096);
    run (buffer, 4096); // one block: the jittered lengths are not cut short by a refresh

    std::set<int> lengths;
    int runLength = 1;
    for (int n = 1; n < buffer.getNumSamples(); ++n)
    {
        if (std::abs (buffer.getSample (0, n) - buffer.getSample (0, n - 1)) < wetResidue) // steps are 3e-5
            ++runLength;
        else
        {
            if (n - runLength > 0) // the first run is the zero before the first capture
                lengths.insert (runLength);
            runLength = 1;
        }
    }
    ASSERT_FALSE (lengths.empty());
    EXPECT_GE (*lengths.begin(), 1);
    EXPECT_LE (*lengths.rbegin(), 4);
    EXPECT_EQ (lengths.size(), 4u) << "every length from 1 to 4 should occur";
}

TEST_F (ReduxTest, PreFilterActsBeforeTheHoldAndPostOctaveMovesTheAfterFilter)
{
    // A 5 kHz tone held at 2 kHz aliases at full strength; the 800 Hz pre-filter removes most of it first.
    harness.set ("rd_rate", 2000.0f);
    harness.set ("rd_postOn", 0.0f);
    auto plain = qfn::test::sine (5000.0, reduxFs, 8192, 1);
    run (plain);
    harness.set ("rd_preOn", 1.0f);
    redux.reset();
    auto filtered = qfn::test::sine (5000.0, reduxFs, 8192, 1);
    run (filtered);
    EXPECT_LT (qfn::test::rmsDb (filtered, 0, 4096, 4096), qfn::test::rmsDb (plain, 0, 4096, 4096) - 25.0);

    // Post filter at 2^oct x rate / 2: with a 4 kHz hold, -2 octaves puts it at 500 Hz, +2 at 8 kHz.
    harness.set ("rd_preOn", 0.0f);
    harness.set ("rd_rate", 4000.0f);
    harness.set ("rd_postOn", 1.0f);
    std::vector<double> levels;
    for (const auto octaves : { -2.0f, 2.0f })
    {
        harness.set ("rd_postOct", octaves);
        redux.prepare ({ reduxFs, (juce::uint32) reduxBlockSize, 2 });
        auto tone = qfn::test::sine (1000.0, reduxFs, 8192, 1);
        run (tone);
        levels.push_back (qfn::test::rmsDb (tone, 0, 4096, 4096));
    }
    EXPECT_LT (levels[0], levels[1] - 8.0); // a 1 kHz tone one octave above a 12 dB/oct corner
}

TEST_F (ReduxTest, DryWetFadesWithEqualPowerGainsOverTwentyMillisecondsAndZeroIsTransparent)
{
    // One bit turns 0.5 into 0 on the wet path, so the output is the dry share alone: 0.5 cos (m pi / 2).
    harness.set ("rd_bits", 1.0f);
    harness.set ("rd_rate", 27000.0f);
    auto settle = constant (std::vector<float> (64, 0.5f));
    run (settle);
    harness.set ("rd_dryWet", 0.0f);

    auto buffer = constant (std::vector<float> (dryWetRampSteps + 100, 0.5f));
    run (buffer, 64);
    for (int n = 0; n < dryWetRampSteps; ++n)
    {
        const auto m = 1.0 - (n + 1.0) / dryWetRampSteps;
        ASSERT_NEAR (buffer.getSample (0, n), 0.5 * std::cos (m * juce::MathConstants<double>::halfPi), 1.0e-5) // float ramp accumulation
            << "sample " << n;
    }

    auto programme = qfn::test::noise (512, 2, 9, 0.8f), expected = programme;
    run (programme);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (programme.getReadPointer (ch), expected.getReadPointer (ch), 512), -1);
}

TEST_F (ReduxTest, UnboundModuleUsesFallbacksThatMatchTheLayoutDefaults)
{
    // Fallbacks: rate 22050, no jitter, pre off, post ON, 0 octaves, 16 bits, no shape, no shift, 100 % wet.
    Redux unbound;
    unbound.prepare ({ reduxFs, (juce::uint32) reduxBlockSize, 2 });
    auto a = qfn::test::noise (2048, 2, 4), b = a;
    unbound.process (a);
    run (b, 2048);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (a.getReadPointer (ch), b.getReadPointer (ch), 2048), -1);

    harness.set ("rd_postOn", 0.0f); // proves the post filter was acting above
    redux.prepare ({ reduxFs, (juce::uint32) reduxBlockSize, 2 });
    auto c = qfn::test::noise (2048, 2, 4);
    run (c, 2048);
    EXPECT_NE (qfn::test::firstDifference (a.getReadPointer (0), c.getReadPointer (0), 2048), -1);
}

TEST_F (ReduxTest, BadRateFallsBackAndOddBuffersAreSafeWithoutAllocating)
{
    harness.set ("rd_postOn", 0.0f);
    redux.prepare ({ 0.0, 0, 0 }); // 44100 Hz: the default 22050 Hz hold lasts two samples
    auto held = slowRamp (6);
    run (held);
    EXPECT_EQ (held.getSample (0, 0), 0.0f);
    EXPECT_NEAR (held.getSample (0, 1), held.getSample (0, 2), wetResidue);
    EXPECT_GT (std::abs (held.getSample (0, 3) - held.getSample (0, 2)), 1.0e-4f);

    redux.prepare ({ reduxFs, 64, 2 });
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 16);
    auto threeChannels = qfn::test::noise (4 * reduxBlockSize, 3, 11); // longer than prepared, one channel more
    const auto third = threeChannels;
    {
        qfn::test::AllocationGuard guard;
        redux.process (empty);
        redux.process (noChannels);
        redux.process (threeChannels);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_EQ (qfn::test::firstDifference (threeChannels.getReadPointer (2), third.getReadPointer (2), 4 * reduxBlockSize), -1);
    EXPECT_TRUE (qfn::test::allFinite (threeChannels));
}
