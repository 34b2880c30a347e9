#include <gtest/gtest.h>

#include "dsp/ModuleSupport.h"
#include "dsp/Saturator.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/RelativeDelay.h"
#include "support/Signals.h"
#include "support/SoundFingerprint.h"

#include <vector>

using qfn::dsp::Saturator;

namespace
{
constexpr int saturatorBlockSize = 512;
using Settings = std::vector<std::pair<const char*, float>>;

class SaturatorTest : public ::testing::Test
{
protected:
    void SetUp() override { qfn::dsp::bindSaturator (saturator, harness.getState(), "s_"); }

    void prepare (double rate, int order, int channels = 2)
    {
        saturator.oversamplingOrder = order;
        saturator.prepare ({ rate, (juce::uint32) saturatorBlockSize, (juce::uint32) channels });
    }

    /** Prepares with the ramps already at the parameters' values: enough blocks for the 20 ms glides, then a
        second prepare() that snaps the ramps and clears the signal state. */
    void prepareSettled (double rate, int order, int channels = 2)
    {
        prepare (rate, order, channels);
        juce::AudioBuffer<float> silence (channels, saturatorBlockSize);
        silence.clear();
        for (int n = 0; n < (int) (0.05 * rate) / saturatorBlockSize + 1; ++n)
            saturator.process (silence);
        prepare (rate, order, channels);
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += saturatorBlockSize)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (saturatorBlockSize, buffer.getNumSamples() - start));
            saturator.process (slice);
        }
    }

    void setAll (const Settings& settings)
    {
        for (const auto& [id, value] : settings)
            ASSERT_TRUE (harness.set (id, value)) << id;
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addSaturatorParameters (layout, "s_"); } };
    Saturator saturator;
};


struct CurveCase
{
    const char* name;
    Settings settings;
    float x;
    double expected;
};
} // namespace

TEST_F (SaturatorTest, CurvesFollowTheirTransferFunctions)
{
    const auto halfPi = 1.57079625;
    const auto bassShaper = [halfPi] (double k, double x)
    { return (x < 0 ? -1.0 : 1.0) * (k + (1.0 - k) * std::sin ((std::abs (x) - k) / (1.0 - k) * halfPi)); };
    const auto k50 = std::pow (10.0, -50.0 / 20.0); // 0.00316

    const std::vector<CurveCase> cases {
        { "analog clip inside", { { "s_curve", 0 } }, 0.5f, std::sin (0.5) },
        { "analog clip held beyond pi/2", { { "s_curve", 0 } }, 1.6f, 1.0 },
        { "analog clip held below -pi/2", { { "s_curve", 0 } }, -2.0f, -1.0 },
        { "soft sine at drive 0", { { "s_curve", 1 }, { "s_drive", 0.0f } }, 0.1f, 1.4299 * std::tanh (1.2837 * 0.1) },
        { "medium just above 1", { { "s_curve", 2 } }, 1.0001f, 1.0 },
        { "medium just below 1", { { "s_curve", 2 } }, 0.9999f, 0.9999 - 0.9999 * 0.9999 * 0.9999 / 3.0 },
        { "medium just below -1", { { "s_curve", 2 } }, -1.0001f, -1.0 },
        { "hard", { { "s_curve", 3 } }, 0.1f, 0.6 * 2.0 / juce::MathConstants<double>::pi * std::atan (0.8) + 0.4 * std::tanh (0.8) },
        { "sinoid fold folds", { { "s_curve", 4 } }, 3.0f, std::sin (3.0) },
        { "digital clip", { { "s_curve", 5 } }, 1.5f, 1.0 },
        { "digital clip negative", { { "s_curve", 5 } }, -3.0f, -1.0 },
        { "digital clip inside", { { "s_curve", 5 } }, 0.3f, 0.3 },
        { "waveshaper defaults", { { "s_curve", 6 } }, 0.4f, 0.05 * 0.064 + 0.5 * 0.4 },
        { "waveshaper drive 0 passes", { { "s_curve", 6 }, { "s_wsDrive", 0.0f }, { "s_wsDepth", 80.0f } }, 0.7f, 0.7 },
        { "waveshaper damps below t", { { "s_curve", 6 }, { "s_wsDamp", 100.0f } }, 0.1f, 0.05 * 0.02 * 0.02 * 0.02 + 0.5 * 0.02 },
        { "waveshaper sine depth", { { "s_curve", 6 }, { "s_wsDepth", 100.0f }, { "s_wsLinear", 0.0f }, { "s_wsCurve", 0.0f } },
          0.25f, std::sin (0.25 * juce::MathConstants<double>::pi) },
        { "waveshaper period", { { "s_curve", 6 }, { "s_wsDepth", 100.0f }, { "s_wsLinear", 0.0f }, { "s_wsCurve", 0.0f },
                                 { "s_wsPeriod", 50.0f } },
          0.1f, std::sin (5.0 * 0.1 * juce::MathConstants<double>::pi) },
        { "waveshaper half drive mixes the dry input", { { "s_curve", 6 }, { "s_wsDrive", 50.0f }, { "s_wsLinear", 0.0f },
                                                         { "s_wsCurve", 100.0f } },
          0.5f, 0.5 * 0.125 + 0.5 * 0.5 },
        { "bass shaper at 0 dB is linear below 0.999", { { "s_curve", 7 }, { "s_bassThresh", 0.0f } }, 0.5f, 0.5 },
        { "bass shaper at 0 dB above 0.999", { { "s_curve", 7 }, { "s_bassThresh", 0.0f } }, 0.9995f, bassShaper (0.999, 0.9995) },
        { "bass shaper at -50 dB", { { "s_curve", 7 }, { "s_bassThresh", -50.0f } }, 0.5f, bassShaper (k50, 0.5) },
        { "bass shaper at -50 dB negative", { { "s_curve", 7 }, { "s_bassThresh", -50.0f } }, -0.5f, bassShaper (k50, -0.5) },
        { "bass shaper turns down beyond 1", { { "s_curve", 7 }, { "s_bassThresh", -6.0f } }, 1.5f,
          bassShaper (std::pow (10.0, -6.0 / 20.0), 1.5) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setAll ({ { "s_drive", 0.0f }, { "s_bassThresh", -6.0f }, { "s_wsDrive", 100.0f }, { "s_wsCurve", 5.0f },
                  { "s_wsDepth", 0.0f }, { "s_wsLinear", 50.0f }, { "s_wsDamp", 0.0f }, { "s_wsPeriod", 0.0f } });
        setAll (c.settings);
        saturator.updateParameters();
        EXPECT_NEAR (saturator.shape (c.x), c.expected, 2.0e-6); // float evaluation of the same formula
    }

    const auto k = std::pow (10.0, -6.0 / 20.0);
    EXPECT_LT (bassShaper (k, 1.5), bassShaper (k, 1.0)); // the table's last case really is past the peak
}

TEST_F (SaturatorTest, DryWetZeroAtOrderZeroPassesTheInputBitForBit)
{
    setAll ({ { "s_dryWet", 0.0f }, { "s_drive", 30.0f }, { "s_curve", 4 }, { "s_colorOn", 1.0f }, { "s_amtLo", 60.0f } });
    prepareSettled (44100.0, 0);
    auto input = qfn::test::noise (4096, 2, 7, 0.9f), output = input;
    run (output);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 4096), -1);
}

// Fully dry, the output is the input through the oversampling filters and nothing else: the dry side
// takes the same filters as the wet side, bit for bit, so the two stay in time at every order.
TEST_F (SaturatorTest, DrySideTakesTheSameOversamplingFiltersAsTheWetSide)
{
    setAll ({ { "s_dryWet", 0.0f } });
    for (int order = 0; order <= 4; ++order)
    {
        SCOPED_TRACE (testing::Message() << "order " << order);
        prepareSettled (44100.0, order);
        const auto input = qfn::test::noise (saturatorBlockSize * 3, 2, 7, 0.5f);
        auto output = input;
        run (output);

        qfn::dsp::OptionalOversampler filtersOnly;
        filtersOnly.prepare (order, 2, saturatorBlockSize);
        auto expected = input;
        filtersOnly.processInSlices (expected, 2, [] (juce::dsp::AudioBlock<float>) {});
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (qfn::test::firstDifference (output.getReadPointer (ch), expected.getReadPointer (ch), output.getNumSamples()), -1)
                << "channel " << ch;
    }
}

// Half dry, half wet, the output is delayed by the oversampling filters' delay with its fraction (the
// phase slope against the same render at order 0), and the rounded figure is the nearest sample.
TEST_F (SaturatorTest, ReportsTheOutputsDelayAtEveryOrder)
{
    constexpr double rate = 48000.0;
    setAll ({ { "s_dryWet", 50.0f }, { "s_drive", 3.0f } });
    const auto input = qfn::test::noise ((int) rate * 2, 2, 11, 0.1f);
    const auto render = [&] (int order)
    {
        prepareSettled (rate, order);
        auto output = input;
        run (output);
        return output;
    };

    const auto reference = render (0);
    EXPECT_EQ (saturator.getLatencySamples(), 0);
    EXPECT_EQ (saturator.getExactLatencySamples(), 0.0);
    for (int order = 1; order <= 4; ++order)
    {
        SCOPED_TRACE (testing::Message() << "order " << order);
        const auto output = render (order);
        const juce::dsp::Oversampling<float> filters (2, (size_t) order, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                      true, false);
        EXPECT_NEAR (saturator.getExactLatencySamples(), filters.getLatencyInSamples(), 1.0e-6);
        EXPECT_EQ (saturator.getLatencySamples(), juce::roundToInt (filters.getLatencyInSamples()));

        const auto measured = qfn::test::RelativeDelay::measure (reference, output, rate);
        ASSERT_GT (measured.binsUsed, measured.binsInBand / 2);
        EXPECT_NEAR (measured.delaySamples, saturator.getExactLatencySamples(), 0.05);
    }
}

TEST_F (SaturatorTest, DigitalClipNeverExceedsFullScale)
{
    for (const float driveDb : { 0.0f, 12.0f, 36.0f })
    {
        setAll ({ { "s_curve", 5 }, { "s_drive", driveDb }, { "s_output", 0.0f }, { "s_dryWet", 100.0f } });
        prepare (48000.0, 0);
        auto buffer = qfn::test::noise (8192, 2, 9, 4.0f);
        run (buffer);
        EXPECT_LE (qfn::test::peak (buffer), 1.0f) << "drive " << driveDb << " dB";
    }
}

TEST_F (SaturatorTest, SoftSineSmallSignalGainFollowsItsDriveFits)
{
    // Small-signal slope of out x tanh (in x): out x in, with out = 1.4299 - 0.02779 C + 0.0004432 C^2 and
    // in = 1.2837 - 0.1537 C + 0.04809 C^2 (C = drive in dB): +5.28 dB at 0 dB drive, +35.3 dB at 36 dB.
    constexpr double fs = 44100.0, amplitude = 1.0e-5;
    for (const double c : { 0.0, 36.0 })
    {
        SCOPED_TRACE (testing::Message() << "drive " << c << " dB");
        setAll ({ { "s_curve", 1 }, { "s_drive", (float) c }, { "s_dryWet", 100.0f } });
        prepareSettled (fs, 0);
        auto buffer = qfn::test::sine (1000.0, fs, 44100, 2, (float) amplitude);
        run (buffer);
        const auto slope = (1.4299 - 0.02779 * c + 0.0004432 * c * c) * (1.2837 - 0.1537 * c + 0.04809 * c * c);
        EXPECT_NEAR (qfn::test::rmsDb (buffer, 0, 22050, 22050) - qfn::test::gainToDb (amplitude / std::sqrt (2.0)), qfn::test::gainToDb (slope), 0.01);
    }
}

TEST_F (SaturatorTest, ColourAtZeroAmountsIsTransparent)
{
    const auto render = [&] (bool colour)
    {
        setAll ({ { "s_curve", 3 }, { "s_drive", 12.0f }, { "s_colorOn", colour ? 1.0f : 0.0f }, { "s_amtLo", 0.0f },
                  { "s_amtHi", 0.0f }, { "s_colorWidth", 0.0f } });
        prepareSettled (44100.0, 1);
        auto buffer = qfn::test::noise (4096, 2, 17, 0.5f);
        run (buffer);
        return buffer;
    };
    const auto plain = render (false), coloured = render (true);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (plain.getReadPointer (ch), coloured.getReadPointer (ch), 4096), -1);
}

TEST_F (SaturatorTest, ColourGlidingBackToZeroMatchesColourOffOnceTheGlideEnds)
{
    // The sections glide to 0 dB over 5 ms (240 samples at 48 kHz, order 0). While they glide they
    // still colour the sound; from the glide's last step on they give their input back exactly (they
    // are skipped from the next block), so the output is the colour-off output to the bit. Sections
    // skipped as soon as their target is 0 dB would cut the glide short.
    constexpr int changeAt = 4 * saturatorBlockSize, glideSamples = 240, length = 12 * saturatorBlockSize;
    const auto render = [&] (bool colour)
    {
        setAll ({ { "s_curve", 0 }, { "s_drive", 12.0f }, { "s_dryWet", 70.0f }, { "s_colorOn", colour ? 1.0f : 0.0f },
                  { "s_amtLo", 40.0f }, { "s_amtHi", -30.0f }, { "s_colorFreq", 2000.0f } });
        prepareSettled (48000.0, 0);
        auto buffer = qfn::test::noise (length, 2, 31, 0.5f);
        for (int start = 0; start < length; start += saturatorBlockSize)
        {
            if (start == changeAt)
                setAll ({ { "s_amtLo", 0.0f }, { "s_amtHi", 0.0f } });
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, start, saturatorBlockSize);
            saturator.process (slice);
        }
        return buffer;
    };
    const auto plain = render (false), coloured = render (true);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto* p = plain.getReadPointer (ch);
        const auto* c = coloured.getReadPointer (ch);
        EXPECT_NE (qfn::test::firstDifference (p + changeAt, c + changeAt, glideSamples - 1), -1);
        EXPECT_EQ (qfn::test::firstDifference (p + changeAt + glideSamples, c + changeAt + glideSamples,
                                               length - changeAt - glideSamples), -1);
    }
}

TEST_F (SaturatorTest, ColourShelvesAroundALinearCurveCancel)
{
    // Waveshaper with wsLinear 100 and nothing else is y = x. The pre shelf boosts by +24 dB and the post shelf
    // cuts by 24 dB; with the shelf design's gain-corrected frequency the two are exact inverses, so a tone at
    // any frequency comes out at its input level. A sign slip would leave +-48 dB at the low end. (Probes stay
    // above 200 Hz, where the 5 Hz DC blocker costs less than 0.003 dB.)
    constexpr double fs = 48000.0;
    for (const double probeHz : { 250.0, 1000.0, 8000.0 })
    {
        SCOPED_TRACE (testing::Message() << probeHz << " Hz");
        setAll ({ { "s_curve", 6 }, { "s_wsDrive", 100.0f }, { "s_wsLinear", 100.0f }, { "s_wsCurve", 0.0f },
                  { "s_wsDepth", 0.0f }, { "s_colorOn", 1.0f }, { "s_amtLo", 100.0f }, { "s_amtHi", 0.0f },
                  { "s_colorFreq", 1000.0f }, { "s_dryWet", 100.0f } });
        prepareSettled (fs, 0);
        auto buffer = qfn::test::sine (probeHz, fs, 48000, 2, 0.1f);
        run (buffer);
        EXPECT_NEAR (qfn::test::rmsDb (buffer, 0, 24000, 24000), qfn::test::gainToDb (0.1 / std::sqrt (2.0)), 0.02);
    }
}

TEST_F (SaturatorTest, OverLongBlockDoesNotAllocateAndChannelsBeyondTheSecondStayUntouched)
{
    setAll ({ { "s_curve", 0 }, { "s_drive", 20.0f }, { "s_colorOn", 1.0f }, { "s_amtHi", 50.0f }, { "s_dryWet", 70.0f } });
    prepare (48000.0, 2, 3);
    auto buffer = qfn::test::noise (saturatorBlockSize * 3 + 5, 3, 23, 0.5f);
    const auto input = buffer;
    {
        qfn::test::AllocationGuard guard;
        saturator.process (buffer);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (2), buffer.getReadPointer (2), buffer.getNumSamples()), -1);
    EXPECT_NE (qfn::test::firstDifference (input.getReadPointer (0), buffer.getReadPointer (0), buffer.getNumSamples()), -1);
}

TEST_F (SaturatorTest, MonoBufferRunsTheLeftPathOnly)
{
    setAll ({ { "s_curve", 2 }, { "s_drive", 18.0f }, { "s_colorOn", 1.0f }, { "s_amtLo", -40.0f }, { "s_dryWet", 60.0f } });
    auto stereo = qfn::test::noise (2048, 2, 29, 0.5f);
    juce::AudioBuffer<float> mono (1, 2048);
    mono.copyFrom (0, 0, stereo, 0, 0, 2048);
    prepareSettled (44100.0, 1);
    run (stereo);
    prepareSettled (44100.0, 1, 1);
    run (mono);
    EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (0), mono.getReadPointer (0), 2048), -1);
}

TEST_F (SaturatorTest, MonoBlocksOnAStereoPreparationLeaveTheRightPathAlone)
{
    // A steep waveshaper and +24 dB: a right channel run again and again on its own output would
    // grow without bound. After mono blocks the right path carries on as if they had not been there
    // (exactly at order 1; at higher orders the oversampler's inner stages still filter their stale
    // right samples, which must stay harmless).
    setAll ({ { "s_curve", 6 }, { "s_wsCurve", 100.0f }, { "s_wsLinear", 100.0f }, { "s_output", 24.0f } });
    for (const int order : { 1, 4 })
    {
        prepareSettled (48000.0, order);
        Saturator reference;
        qfn::dsp::bindSaturator (reference, harness.getState(), "s_");
        reference.oversamplingOrder = order;
        reference.prepare ({ 48000.0, (juce::uint32) saturatorBlockSize, 2 });
        juce::AudioBuffer<float> silence (2, 2400); // past the 20 ms glides, then a preparation from there
        silence.clear();
        reference.process (silence);
        reference.prepare ({ 48000.0, (juce::uint32) saturatorBlockSize, 2 });

        auto first = qfn::test::noise (saturatorBlockSize, 2, 43, 0.5f), firstReference = first;
        saturator.process (first);
        reference.process (firstReference);
        for (int n = 0; n < 40; ++n)
        {
            auto mono = qfn::test::noise (saturatorBlockSize, 1, 47 + (std::uint32_t) n, 0.5f);
            saturator.process (mono);
        }
        auto last = qfn::test::noise (saturatorBlockSize, 2, 53, 0.5f), lastReference = last;
        saturator.process (last);
        reference.process (lastReference);

        EXPECT_TRUE (qfn::test::allFinite (last)) << "order " << order;
        if (order == 1)
        {
            EXPECT_EQ (qfn::test::firstDifference (last.getReadPointer (1), lastReference.getReadPointer (1), saturatorBlockSize), -1);
        }
    }
}

TEST_F (SaturatorTest, WorstCaseSettingsAtLowRateStayFinite)
{
    for (const int order : { 0, 4 })
        for (int curve = 0; curve < 8; ++curve)
        {
            setAll ({ { "s_curve", (float) curve }, { "s_drive", 36.0f }, { "s_output", 24.0f }, { "s_colorOn", 1.0f },
                      { "s_colorFreq", 16000.0f }, { "s_colorWidth", 0.0f }, { "s_amtLo", 100.0f }, { "s_amtHi", -100.0f },
                      { "s_wsDepth", 100.0f }, { "s_wsPeriod", 100.0f }, { "s_wsDamp", 100.0f }, { "s_bassThresh", -50.0f } });
            prepare (22050.0, order);
            auto buffer = qfn::test::noise (4096, 2, 37, 1.0f);
            run (buffer);
            EXPECT_TRUE (qfn::test::allFinite (buffer)) << "order " << order << ", curve " << curve;
        }
}

TEST_F (SaturatorTest, UnboundModuleUsesFallbacksAndEmptyBuffersComeBackUnchanged)
{
    Saturator unbound;
    unbound.prepare ({ 0.0, 0, 0 }); // 44.1 kHz, 1024 samples, 2 channels
    auto buffer = qfn::test::sine (1000.0, 44100.0, 44100, 2, 1.0e-5f);
    unbound.process (buffer);
    // Fallbacks: "Soft Sine" at drive 0, output 0 dB, fully wet: the small-signal slope 1.4299 x 1.2837.
    EXPECT_NEAR (qfn::test::rmsDb (buffer, 1, 22050, 22050) - qfn::test::gainToDb (1.0e-5 / std::sqrt (2.0)), qfn::test::gainToDb (1.4299 * 1.2837), 0.01);

    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 32);
    unbound.process (empty);
    unbound.process (noChannels);
}

TEST_F (SaturatorTest, SoundMatchesTheFiguresOfTheReferenceBuildAtKeySettings)
{
    // Figures taken from the build with library transcendental functions, before the block loops and
    // the approximations came in. The tolerance, 1e-4 of the RMS (-80 dB), is far above their errors
    // (about 1e-7) and far below any audible change.
    struct PinCase
    {
        const char* name;
        Settings settings;
        int order;
        qfn::test::SoundFingerprint expected;
    };
    const std::vector<PinCase> cases {
        { "analog clip", { { "s_curve", 0 }, { "s_drive", 12.0f } }, 0,
          { { 0.812162821, 0.806909676 }, { -0.699250453, -0.9738277 } } },
        { "soft sine", { { "s_curve", 1 }, { "s_drive", 18.0f } }, 0,
          { { 1.0073525, 1.00639984 }, { -0.789236571, -1.14557045 } } },
        { "medium", { { "s_curve", 2 }, { "s_drive", 6.0f } }, 0,
          { { 0.598670367, 0.57652137 }, { -0.551207167, -0.70600201 } } },
        { "hard", { { "s_curve", 3 }, { "s_drive", 9.0f }, { "s_output", -3.0f } }, 0,
          { { 0.641949964, 0.640189739 }, { -0.506869843, -0.68268226 } } },
        { "sinoid fold", { { "s_curve", 4 }, { "s_drive", 24.0f } }, 0,
          { { 0.708674488, 0.700857288 }, { -0.0200812006, 0.0781673345 } } },
        { "digital clip", { { "s_curve", 5 }, { "s_drive", 12.0f } }, 0,
          { { 0.842104339, 0.837780613 }, { -0.735848603, -1.00806538 } } },
        { "waveshaper", { { "s_curve", 6 }, { "s_drive", 6.0f }, { "s_wsDepth", 60.0f }, { "s_wsDamp", 40.0f }, { "s_wsPeriod", 30.0f } }, 0,
          { { 0.578366834, 0.50299147 }, { 0.0570050588, -0.120426291 } } },
        { "bass shaper", { { "s_curve", 7 }, { "s_drive", 10.0f }, { "s_bassThresh", -12.0f } }, 0,
          { { 0.670095305, 0.680498563 }, { -0.451960078, -0.783132593 } } },
        { "colour, soft clip, half wet", { { "s_curve", 1 }, { "s_drive", 12.0f }, { "s_colorOn", 1.0f }, { "s_amtLo", 40.0f },
                                           { "s_amtHi", -60.0f }, { "s_postClip", 1 }, { "s_dryWet", 50.0f } }, 0,
          { { 0.48759144, 0.528664435 }, { -0.691400186, -0.779978573 } } },
        { "hard clip after gain", { { "s_curve", 3 }, { "s_drive", 20.0f }, { "s_output", 6.0f }, { "s_postClip", 2 } }, 0,
          { { 0.992887736, 0.992629381 }, { -0.726597691, -1.01380577 } } },
        // Blended at the working rate, where dry and wet are in time: the figures of a build that
        // delayed the dry side by whole samples (0.57 of a sample late at 4x, which thinned the
        // top of the blend) were { { 0.70929669, 0.697318749 }, { 0.591580968, 0.99209809 } }.
        { "soft sine at 4x", { { "s_curve", 1 }, { "s_drive", 24.0f }, { "s_dryWet", 70.0f } }, 2,
          { { 0.734709473, 0.724122656 }, { 0.683958064, 1.13091833 } } },
        { "colour at 16x", { { "s_curve", 0 }, { "s_drive", 12.0f }, { "s_colorOn", 1.0f }, { "s_amtHi", 50.0f } }, 4,
          { { 0.736885337, 0.728957856 }, { -0.368233649, 0.56026252 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setAll ({ { "s_curve", 1 }, { "s_drive", 0.0f }, { "s_output", 0.0f }, { "s_dryWet", 100.0f }, { "s_postClip", 0 },
                  { "s_colorOn", 0.0f }, { "s_amtLo", 0.0f }, { "s_amtHi", 0.0f }, { "s_colorFreq", 1000.0f },
                  { "s_colorWidth", 30.0f }, { "s_bassThresh", -6.0f }, { "s_wsDrive", 100.0f }, { "s_wsCurve", 5.0f },
                  { "s_wsDepth", 0.0f }, { "s_wsLinear", 50.0f }, { "s_wsDamp", 0.0f }, { "s_wsPeriod", 0.0f } });
        setAll (c.settings);
        Saturator fresh; // its first block glides from the constructor's unity values
        qfn::dsp::bindSaturator (fresh, harness.getState(), "s_");
        fresh.oversamplingOrder = c.order;
        fresh.prepare ({ 48000.0, (juce::uint32) saturatorBlockSize, 2 });
        auto buffer = qfn::test::noise (12000, 2, 23, 0.6f);
        buffer.addFrom (0, 0, qfn::test::drums (48000.0, 12000, 2, 5, 0.5f), 0, 0, 12000);
        qfn::dsp::forEachSlice (buffer, saturatorBlockSize, [&] (juce::AudioBuffer<float>& slice) { fresh.process (slice); });
        const auto actual = qfn::test::SoundFingerprint::of (buffer);
        EXPECT_TRUE (actual.matches (c.expected, 1.0e-4)) << "actual " << actual << ", expected " << c.expected;
    }
}
