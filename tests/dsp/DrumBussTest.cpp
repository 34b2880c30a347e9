#include <gtest/gtest.h>

#include "dsp/DrumBuss.h"
#include "support/AllocationGuard.h"
#include "support/LevelProfile.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <vector>

using qfn::dsp::DrumBuss;
using qfn::dsp::DrumBussCompressor;

namespace
{
constexpr int drumBussBlockSize = 512;
using Settings = std::vector<std::pair<const char*, float>>;

/** Clean defaults for measurements: no drive, "Medium" in Legacy mode (unity below an envelope of 0.5),
    nothing else engaged, fully wet. */
const Settings neutral { { "d_trim", 0.0f },  { "d_comp", 0.0f },  { "d_drive", 0.0f },   { "d_distType", 1.0f },
                         { "d_crunch", 0.0f }, { "d_damp", 0.0f },  { "d_transients", 0.0f }, { "d_boom", 0.0f },
                         { "d_freq", 50.0f }, { "d_decay", 0.0f }, { "d_boomAudition", 0.0f }, { "d_dryWet", 100.0f },
                         { "d_output", 0.0f }, { "d_distortionMode", 0.0f } };

class DrumBussTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qfn::dsp::bindDrumBuss (drumBuss, harness.getState(), "d_");
        setAll (neutral);
    }

    void prepare (double rate, bool oversample, int channels = 2)
    {
        drumBuss.oversample = oversample;
        drumBuss.prepare ({ rate, (juce::uint32) drumBussBlockSize, (juce::uint32) channels });
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += drumBussBlockSize)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (drumBussBlockSize, buffer.getNumSamples() - start));
            drumBuss.process (slice);
        }
    }

    /** RMS level in dB of the second half of the module's response to a sine. */
    double steadyLevelDb (double frequencyHz, float amplitude, double rate = 44100.0, bool oversample = false)
    {
        prepare (rate, oversample);
        const auto length = (int) rate;
        auto buffer = qfn::test::sine (frequencyHz, rate, length, 2, amplitude);
        run (buffer);
        return qfn::test::rmsDb (buffer, 0, length / 2, length / 2);
    }

    void setAll (const Settings& settings)
    {
        for (const auto& [id, value] : settings)
            ASSERT_TRUE (harness.set (id, value)) << id;
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addDrumBussParameters (layout, "d_"); } };
    DrumBuss drumBuss;
};


/** A tone at a quarter of the rate with a 45 degree phase: every sample has magnitude m (+m, +m, -m, -m), so
    a peak detector settles exactly on m, and the RMS over whole periods is m. */
juce::AudioBuffer<float> constantMagnitudeTone (float magnitude, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int n = 0; n < numSamples; ++n)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, n, (n & 2) == 0 ? magnitude : -magnitude);
    return buffer;
}
} // namespace

TEST_F (DrumBussTest, DryWetZeroPassesTheUntrimmedInputBitForBit)
{
    setAll ({ { "d_dryWet", 0.0f }, { "d_trim", -36.0f }, { "d_drive", 100.0f }, { "d_comp", 1.0f }, { "d_boom", 100.0f } });
    prepare (44100.0, false);
    auto input = qfn::test::noise (4096, 2, 3, 0.9f), output = input;
    run (output);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 4096), -1);
}

TEST_F (DrumBussTest, DryWetZeroWhenOversamplingIsTheOversamplersRoundTrip)
{
    setAll ({ { "d_dryWet", 0.0f }, { "d_drive", 100.0f } });
    prepare (48000.0, true);
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing (drumBussBlockSize);

    auto expected = qfn::test::noise (4096, 2, 4, 0.9f), output = expected;
    run (output);
    for (int start = 0; start < 4096; start += drumBussBlockSize)
    {
        juce::dsp::AudioBlock<float> block (expected.getArrayOfWritePointers(), 2, (size_t) start, (size_t) drumBussBlockSize);
        reference.processSamplesUp (block);
        reference.processSamplesDown (block);
    }
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (expected.getReadPointer (ch), output.getReadPointer (ch), 4096), -1);
}

TEST_F (DrumBussTest, CompressorFollowsItsStaticCurve)
{
    // Compressor on against off for the same steady input: the linear stages after it cancel, leaving the
    // compressor's gain. Make-up 10^(6/20) below the knee start (-21 dB); the 1.5-power knee between -21 and
    // -15 dB; 4:1 above. The fast log2/exp2 fits are good to far better than the 0.01 dB allowed here.
    constexpr double fs = 44100.0;
    const auto expectedGainDb = [] (double levelDb)
    {
        const auto over = levelDb + 18.0;
        if (over <= -3.0)
            return 20.0 * std::log10 (std::pow (10.0, 6.0 / 20.0)); // +6.00 dB make-up
        const auto q = over + 3.0;
        const auto reduction = over >= 3.0 ? 0.75 * over : 0.75 * 0.5 * q * std::sqrt (q / 6.0);
        return 6.0 - reduction;
    };
    const auto outputDb = [&] (float magnitude, bool compressorOn)
    {
        setAll ({ { "d_comp", compressorOn ? 1.0f : 0.0f } });
        prepare (fs, false);
        auto buffer = constantMagnitudeTone (magnitude, 16384);
        run (buffer);
        return qfn::test::rmsDb (buffer, 0, 8192, 8192);
    };

    const auto referenceDb = outputDb (0.01f, false) - qfn::test::gainToDb (0.01); // gain of the linear stages at fs / 4
    for (const double levelDb : { -40.0, -22.0, -19.0, -16.0, -6.0, 0.0 })
    {
        SCOPED_TRACE (testing::Message() << "input " << levelDb << " dB");
        const auto magnitude = (float) std::pow (10.0, levelDb / 20.0);
        EXPECT_NEAR (outputDb (magnitude, true) - levelDb - referenceDb, expectedGainDb (levelDb), 0.01);
    }
}

TEST_F (DrumBussTest, CompressorBelowTheKneeAddsOnlyItsMakeUp)
{
    // A -40 dB programme-like tone at 1 kHz: +6.00 dB (10^(6/20)) over the same module with the compressor off.
    setAll ({ { "d_comp", 0.0f } });
    const auto off = steadyLevelDb (1000.0, 0.01f);
    setAll ({ { "d_comp", 1.0f } });
    EXPECT_NEAR (steadyLevelDb (1000.0, 0.01f) - off, 6.0, 0.005);
}

TEST_F (DrumBussTest, FastLog2AndExp2StayCloseToTheLibrary)
{
    for (const float x : { 1.0e-9f, 0.001f, 0.089f, 0.5f, 1.0f, 1.7f, 3.0f, 1000.0f })
        EXPECT_NEAR (DrumBussCompressor::fastLog2 (x), std::log2 (x), 1.0e-4) << x;
    for (const float t : { -20.0f, -3.3f, -0.5f, 0.0f, 0.25f, 0.9965784f, 7.5f })
        EXPECT_NEAR (DrumBussCompressor::fastExp2 (t) / std::exp2 (t), 1.0, 1.0e-5) << t;
    EXPECT_EQ (DrumBussCompressor::fastExp2 (-500.0f), std::exp2 (-126.0f)); // clamped to the normal range
}

TEST_F (DrumBussTest, DistortionCurves)
{
    const auto pi = juce::MathConstants<double>::pi;
    const auto hard = [pi] (double u) { return (0.6 * 2.0 / pi * std::atan (8.0 * u) + 0.4 * std::tanh (8.0 * u)) * 1.19; };
    struct Case { int type, mode; float u; double expected; };
    for (const auto c : { Case { 0, 0, 0.5f, 0.5 - 0.125 / 3.0 }, Case { 0, 1, 1.01f, 1.0 }, Case { 0, 0, -3.0f, -1.0 },
                          Case { 1, 1, 0.7f, std::tanh (0.7) * 1.31304 * 0.377 }, Case { 2, 0, 0.1f, hard (0.1) },
                          Case { 2, 1, -4.0f, hard (-4.0) }, Case { 3, 0, 2.5f, 2.5 }, Case { 7, 1, -0.3f, -0.3 } })
        EXPECT_NEAR (DrumBuss::shapeDistortion (c.u, c.type, c.mode), c.expected, 1.0e-6)
            << "type " << c.type << " mode " << c.mode << " u " << c.u;
}

TEST_F (DrumBussTest, LegacyEnvelopeLimitPassesQuietSignalsAndPullsLoudOnesTowardHalfScale)
{
    qfn::dsp::EnvelopeFollower follower;
    follower.attackMs = 0.0f; // follows a rise at once
    follower.releaseMs = 40.0f;
    follower.updateCoefficients();
    EXPECT_EQ (DrumBuss::envelopeLimit (0.4f, follower), 0.4f);
    // Envelope 2: 2 x (0.5 + 0.5 tanh (3)) / 2
    EXPECT_NEAR (DrumBuss::envelopeLimit (2.0f, follower), 0.5 + 0.5 * std::tanh (3.0), 1.0e-6);
}

TEST_F (DrumBussTest, BoomResonatesAtDecayHundred)
{
    // A tone at the boom frequency: the resonant low-pass answers with -jQ there (bilinear-matched at its own
    // frequency), so the sum u + 4 boom b has magnitude sqrt (1 + 16 Q^2): Q 12.7071 at decay 100 against
    // 0.7071 at decay 0. The damp low-pass and DC blocker are common to both and cancel.
    const auto magnitudeDb = [] (double q) { return 10.0 * std::log10 (1.0 + 16.0 * q * q); };
    for (const bool oversample : { false, true })
    {
        SCOPED_TRACE (testing::Message() << "oversample " << oversample);
        setAll ({ { "d_boom", 100.0f }, { "d_freq", 60.0f }, { "d_decay", 0.0f } });
        const auto flat = steadyLevelDb (60.0, 0.005f, 44100.0, oversample);
        setAll ({ { "d_decay", 100.0f } });
        const auto resonant = steadyLevelDb (60.0, 0.005f, 44100.0, oversample);
        EXPECT_NEAR (resonant - flat, magnitudeDb (12.7071) - magnitudeDb (0.7071), 0.02);
    }

    // Audition: the boom low-pass alone, Q times the input at its frequency.
    setAll ({ { "d_boomAudition", 1.0f }, { "d_decay", 100.0f } });
    const auto audition = steadyLevelDb (60.0, 0.005f);
    setAll ({ { "d_boomAudition", 0.0f }, { "d_boom", 0.0f } });
    EXPECT_NEAR (audition - steadyLevelDb (60.0, 0.005f), qfn::test::gainToDb (12.7071), 0.02);
}

// At boom 0 the resonant band is not computed: whatever its tuning, the output must be bit for bit
// the same, on the paired stereo path and the mono one. With audition on the band is the output,
// so there the tuning must be heard.
TEST_F (DrumBussTest, AtBoomZeroTheBoomTuningChangesNothingBitForBit)
{
    struct Tuning
    {
        float freqHz, decay;
    };
    const Tuning tunings[] = { { 50.0f, 0.0f }, { 30.0f, 100.0f }, { 300.0f, 50.0f } };

    for (const int channels : { 1, 2 })
    {
        for (const bool audition : { false, true })
        {
            SCOPED_TRACE (testing::Message() << channels << " channel(s), audition " << audition);
            const auto input = qfn::test::drums (44100.0, 8192, channels, 3);
            std::vector<juce::AudioBuffer<float>> outputs;
            for (const auto& t : tunings)
            {
                setAll ({ { "d_boom", 0.0f }, { "d_boomAudition", audition ? 1.0f : 0.0f }, { "d_freq", t.freqHz },
                          { "d_decay", t.decay }, { "d_drive", 60.0f }, { "d_transients", -50.0f } });
                prepare (44100.0, false, channels);
                outputs.push_back (input);
                run (outputs.back());
            }

            for (size_t i = 1; i < outputs.size(); ++i)
                for (int ch = 0; ch < channels; ++ch)
                {
                    const auto first = qfn::test::firstDifference (outputs[0].getReadPointer (ch), outputs[i].getReadPointer (ch), 8192);
                    EXPECT_EQ (first == -1, ! audition) << "tuning " << i << ", channel " << ch;
                }
        }
    }
}

TEST_F (DrumBussTest, DampSweepsTheLowPassFrom18kHzTo250Hz)
{
    // At the damp frequency the Butterworth low-pass is -3.01 dB: 2121 Hz at damp 50, 250 Hz at damp 100.
    constexpr double fs = 48000.0;
    const auto reference = steadyLevelDb (100.0, 0.01f, fs); // damp 0: the low-pass at 18 kHz is flat at 100 Hz
    struct Case { float damp; double hz; };
    for (const auto c : { Case { 50.0f, 18000.0 * std::pow (250.0 / 18000.0, 0.5) }, Case { 100.0f, 250.0 } })
    {
        setAll ({ { "d_damp", c.damp } });
        EXPECT_NEAR (steadyLevelDb (c.hz, 0.01f, fs) - reference, -3.01, 0.03) << "damp " << c.damp;
    }
}

TEST_F (DrumBussTest, TransientsShapeTheAttackAndTheTail)
{
    // A 2 kHz tone that starts loud and drops by 14 dB after 100 ms. At the onset the fast envelope leads the
    // slow one: the attack is raised whatever the sign. After the drop the fast envelope falls below the slow
    // one: the tail is raised for positive amounts and lowered for negative ones.
    constexpr double fs = 44100.0;
    const auto render = [&] (float amount)
    {
        setAll ({ { "d_transients", amount } });
        prepare (fs, false);
        auto buffer = qfn::test::sine (2000.0, fs, 22050, 2, 0.05f);
        buffer.applyGain (4410, 22050 - 4410, 0.2f);
        run (buffer);
        return buffer;
    };
    const auto plain = render (0.0f), lifted = render (100.0f), softened = render (-100.0f);
    const auto attack = [] (const juce::AudioBuffer<float>& b) { return qfn::test::rmsDb (b, 0, 0, 220); };   // first 5 ms
    const auto tail = [] (const juce::AudioBuffer<float>& b) { return qfn::test::rmsDb (b, 0, 11025, 8820); }; // 250..450 ms
    EXPECT_NEAR (attack (lifted) - attack (plain), 8.0, 0.5); // the onset gets nearly the full +8 dB
    EXPECT_NEAR (attack (softened) - attack (plain), 8.0, 0.5);
    EXPECT_GT (tail (lifted) - tail (plain), 4.0);
    EXPECT_LT (tail (softened) - tail (plain), -4.0);
}

TEST_F (DrumBussTest, MonoBufferRunsTheLeftPathOnly)
{
    setAll ({ { "d_drive", 80.0f }, { "d_comp", 1.0f }, { "d_crunch", 50.0f }, { "d_transients", 40.0f }, { "d_boom", 50.0f } });
    auto stereo = qfn::test::noise (2048, 2, 5, 0.5f);
    juce::AudioBuffer<float> mono (1, 2048);
    mono.copyFrom (0, 0, stereo, 0, 0, 2048);
    prepare (44100.0, true);
    run (stereo);
    prepare (44100.0, true, 1);
    run (mono);
    EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (0), mono.getReadPointer (0), 2048), -1);
}

TEST_F (DrumBussTest, EachStereoChannelIsBitForBitTheMonoPathOnThatChannel)
{
    // Two channels run paired (filters, followers and the transient gains in lanes), one channel runs
    // alone: every stage must give each channel the same samples either way, through the idle-crunch
    // lanes, the transient shaper at both signs and odd block lengths. With warmFirst the first part
    // goes through keepWarm(), so what it leaves behind shows in the processed rest.
    struct Case
    {
        const char* label;
        bool oversample, warmFirst;
        Settings settings;
    };
    const Case cases[] = {
        { "transients cut, crunch idle", false, false, { { "d_drive", 40.0f }, { "d_distortionMode", 1.0f }, { "d_transients", -100.0f } } },
        { "transients raised, damp, boom", true, false, { { "d_transients", 70.0f }, { "d_damp", 30.0f }, { "d_boom", 40.0f } } },
        { "hard, crunch, small transients", false, false, { { "d_distType", 2.0f }, { "d_drive", 90.0f }, { "d_crunch", 20.0f },
                                                            { "d_transients", 5.0f } } },
        { "kept warm, then transients cut", false, true, { { "d_drive", 40.0f }, { "d_distortionMode", 1.0f }, { "d_transients", -100.0f } } },
        { "kept warm oversampled, crunch", true, true, { { "d_crunch", 30.0f }, { "d_transients", 60.0f }, { "d_boom", 20.0f } } },
    };
    constexpr int length = 3001, warmLength = 1700;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        setAll (neutral);
        setAll (c.settings);
        auto stereo = qfn::test::drums (44100.0, length, 2, 9, 0.9f);
        stereo.addFrom (1, 0, qfn::test::noise (length, 1, 4, 0.2f), 0, 0, length);
        juce::AudioBuffer<float> left (1, length), right (1, length);
        left.copyFrom (0, 0, stereo, 0, 0, length);
        right.copyFrom (0, 0, stereo, 1, 0, length);

        const auto render = [&] (juce::AudioBuffer<float>& buffer)
        {
            prepare (44100.0, c.oversample, buffer.getNumChannels());
            const auto start = c.warmFirst ? warmLength : 0;
            if (c.warmFirst)
            {
                juce::AudioBuffer<float> warm (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, warmLength);
                drumBuss.keepWarm (warm);
            }
            juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length - start);
            run (rest);
        };
        render (stereo);
        render (left);
        render (right);
        EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (0), left.getReadPointer (0), length), -1);
        EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (1), right.getReadPointer (0), length), -1);
    }
}

TEST_F (DrumBussTest, OverLongBlockDoesNotAllocateAndChannelsBeyondTheSecondStayUntouched)
{
    setAll ({ { "d_drive", 60.0f }, { "d_comp", 1.0f }, { "d_transients", -50.0f }, { "d_boom", 40.0f }, { "d_crunch", 30.0f } });
    prepare (48000.0, true, 3);
    auto buffer = qfn::test::noise (drumBussBlockSize * 2 + 77, 3, 6, 0.5f);
    const auto input = buffer;
    {
        qfn::test::AllocationGuard guard;
        drumBuss.process (buffer);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (2), buffer.getReadPointer (2), buffer.getNumSamples()), -1);
    EXPECT_NE (qfn::test::firstDifference (input.getReadPointer (1), buffer.getReadPointer (1), buffer.getNumSamples()), -1);
}

TEST_F (DrumBussTest, WorstCaseSettingsAtLowRateStayFinite)
{
    // Damp 0 designs at 18 kHz, above the Nyquist frequency of 22.05 kHz without oversampling.
    for (const bool oversample : { false, true })
        for (const float type : { 0.0f, 1.0f, 2.0f })
            for (const float mode : { 0.0f, 1.0f })
            {
                setAll ({ { "d_comp", 1.0f }, { "d_drive", 100.0f }, { "d_distType", type }, { "d_distortionMode", mode },
                          { "d_crunch", 100.0f }, { "d_damp", 0.0f }, { "d_transients", 100.0f }, { "d_boom", 100.0f },
                          { "d_freq", 300.0f }, { "d_decay", 100.0f }, { "d_output", 12.0f } });
                prepare (22050.0, oversample);
                auto buffer = qfn::test::noise (4096, 2, 8, 1.0f);
                run (buffer);
                EXPECT_TRUE (qfn::test::allFinite (buffer)) << "oversample " << oversample << " type " << type << " mode " << mode;
            }
}

TEST_F (DrumBussTest, UnboundModuleUsesFallbacksAndEmptyBuffersComeBackUnchanged)
{
    DrumBuss unbound;
    unbound.prepare ({ 0.0, 0, 0 }); // 44.1 kHz, 1024 samples, 2 channels, oversampled
    // Fallbacks: no drive ("Soft": u - u^3 / 3), boom 0, fully wet; a quiet 1 kHz tone passes nearly unchanged.
    auto buffer = qfn::test::sine (1000.0, 44100.0, 44100, 2, 0.001f);
    unbound.process (buffer);
    EXPECT_NEAR (qfn::test::rmsDb (buffer, 0, 22050, 22050), qfn::test::gainToDb (0.001 / std::sqrt (2.0)), 0.01);

    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 32);
    unbound.process (empty);
    unbound.process (noChannels);
}

namespace
{
struct DrumBussReferenceCase
{
    const char* label;
    double sampleRate;
    bool oversample;
    int channels;
    Settings settings;
    std::vector<double> profile; // levelProfile (output, 8), measured on an earlier build

    friend std::ostream& operator<< (std::ostream& os, const DrumBussReferenceCase& c) { return os << c.label; }
};

class DrumBussReference : public DrumBussTest, public ::testing::WithParamInterface<DrumBussReferenceCase> {};
} // namespace

// The drum pattern through every stage at a few settings: the profile pins the module's sound to
// what it produced before its loops were restructured. 0.001 dB is a change in the fifth significant
// figure of a level.
TEST_P (DrumBussReference, RenderKeepsItsLevelProfile)
{
    const auto& c = GetParam();
    setAll (c.settings);
    prepare (c.sampleRate, c.oversample, c.channels);
    auto buffer = qfn::test::drums (c.sampleRate, (int) (0.5 * c.sampleRate), c.channels);
    run (buffer);
    qfn::test::expectProfileNear (qfn::test::levelProfile (buffer, 8), c.profile, 0.001, c.label);
}

INSTANTIATE_TEST_SUITE_P (Settings, DrumBussReference, ::testing::Values (
    DrumBussReferenceCase { "chain-like: medium soft clip, transients cut", 48000.0, true, 2,
                            { { "d_drive", 39.7f }, { "d_distortionMode", 1.0f }, { "d_transients", -100.0f },
                              { "d_output", -8.1f } },
        { -15.1058, -23.5611, -27.1052, -30.6768, -34.7675, -39.0667, -43.5481, -48.2541,
          -15.0911, -23.5740, -27.1276, -30.6889, -34.3786, -39.1632, -43.6012, -48.2817,
          -6.9815 } },
    DrumBussReferenceCase { "legacy medium, every stage", 44100.0, false, 2,
                            { { "d_comp", 1.0f }, { "d_drive", 80.0f }, { "d_crunch", 50.0f }, { "d_damp", 40.0f },
                              { "d_transients", 60.0f }, { "d_boom", 50.0f }, { "d_decay", 50.0f }, { "d_dryWet", 70.0f } },
        { -7.8888, -4.5457, 3.3288, 4.9459, 2.5494, -1.4072, -5.6489, -10.1742,
          -8.1154, -4.6246, 3.2766, 4.9263, 2.0770, -1.6121, -5.6417, -10.1501,
          8.1923 } },
    DrumBussReferenceCase { "hard, boom audition, mono", 48000.0, false, 1,
                            { { "d_distType", 2.0f }, { "d_drive", 100.0f }, { "d_transients", -40.0f }, { "d_boomAudition", 1.0f },
                              { "d_decay", 100.0f }, { "d_freq", 120.0f } },
        { 15.4963, 7.3022, 1.7500, 1.1008, -1.6307, -2.2271, -5.2357, -9.2078,
          22.0414 } },
    DrumBussReferenceCase { "soft, crunch, oversampled", 44100.0, true, 2,
                            { { "d_distType", 0.0f }, { "d_drive", 100.0f }, { "d_crunch", 100.0f }, { "d_trim", -6.0f } },
        { -6.6778, -10.3958, -13.9437, -18.0029, -14.3313, -26.2188, -31.3367, -36.0996,
          -6.5405, -10.3883, -13.9436, -18.0029, -12.0742, -25.7742, -31.3273, -36.0993,
          5.9616 } }));
