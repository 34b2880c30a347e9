/*
 * Tests the Overdrive module through parameters with the "od_" prefix, which a ModuleHarness
 * layout provides and SetUp() binds. Each test sets parameters, then prepares, usually through
 * prepareSettled() so that the parameter ramps have already reached their targets. It then runs
 * buffers in 512-sample slices that write back into the same memory. The checks cover bit-exact
 * dry passthrough, equality with JUCE's 2x oversampling round trip, the band-pass and tone-shelf
 * responses, the compressor's static law, mono and extra-channel handling, allocation-free
 * processing, finite output under extreme settings, the fallbacks of an unbound module, and
 * fingerprints of whole renders.
 */
#include <gtest/gtest.h>

#include "dsp/Overdrive.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"
#include "support/SoundFingerprint.h"

#include <vector>

using qfn::dsp::Overdrive;

namespace
{
// Prepared block size; run() slices buffers to this length.
constexpr int overdriveBlockSize = 512;

class OverdriveTest : public ::testing::Test
{
protected:
    // Binding happens before any prepare() so that the module reads the harness's parameters from
    // its first block.
    void SetUp() override { qfn::dsp::bindOverdrive (overdrive, harness.getState(), "od_"); }

    void prepare (double rate, bool oversample, int channels = 2)
    {
        // Every test here assigns the oversample flag before prepare(), never between blocks.
        overdrive.oversample = oversample;
        overdrive.prepare ({ rate, (juce::uint32) overdriveBlockSize, (juce::uint32) channels });
    }

    /** Prepares with the ramps already at the parameters' values: one block lets them reach their targets,
        and the second prepare() snaps them there and clears the signal state. */
    void prepareSettled (double rate, bool oversample, int channels = 2)
    {
        prepare (rate, oversample, channels);
        juce::AudioBuffer<float> silence (channels, overdriveBlockSize);
        silence.clear();
        // Enough blocks to cover 50 ms, e.g. at 44.1 kHz 2205 / 512 + 1 = 5 blocks, 2560 samples.
        for (int n = 0; n < (int) (0.05 * rate) / overdriveBlockSize + 1; ++n)
            overdrive.process (silence);
        prepare (rate, oversample, channels);
    }

    void run (juce::AudioBuffer<float>& buffer)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += overdriveBlockSize)
        {
            // This AudioBuffer constructor refers to the caller's channel memory without copying,
            // so processing a slice writes straight into buffer; the last slice is shorter, e.g.
            // 4096 samples give eight full slices, 1124 give two plus 100.
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (overdriveBlockSize, buffer.getNumSamples() - start));
            overdrive.process (slice);
        }
    }

    void setAll (const std::vector<std::pair<const char*, float>>& settings)
    {
        // ASSERT_TRUE stops only this helper on a missing id; the test itself goes on.
        for (const auto& [id, value] : settings)
            ASSERT_TRUE (harness.set (id, value)) << id;
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addOverdriveParameters (layout, "od_"); } };
    Overdrive overdrive;
};

} // namespace

TEST_F (OverdriveTest, DryWetZeroPassesTheInputBitForBit)
{
    harness.set ("od_dryWet", 0.0f);
    harness.set ("od_drive", 100.0f);
    // Settling first means the dry/wet and drive ramps are already at 0 and 100 when the compared
    // audio starts.
    prepareSettled (44100.0, false);
    auto input = qfn::test::noise (4096, 2, 11, 0.9f), output = input;
    run (output);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (ch), output.getReadPointer (ch), 4096), -1);
}

TEST_F (OverdriveTest, DryWetZeroWhenOversamplingIsTheOversamplersRoundTrip)
{
    harness.set ("od_dryWet", 0.0f);
    harness.set ("od_drive", 100.0f);
    prepareSettled (44100.0, true);

    // Order 1 (2x), half-band polyphase IIR, maximum quality, no integer latency; prepared for the
    // same 512-sample blocks.
    juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    reference.initProcessing (overdriveBlockSize);

    auto expected = qfn::test::noise (4096, 2, 12, 0.9f), output = expected;
    run (output);
    // Up and straight back down with nothing in between: with dry/wet at 0 the oversampled
    // module's output must equal this round trip, eight blocks of 512.
    for (int start = 0; start < 4096; start += overdriveBlockSize)
    {
        juce::dsp::AudioBlock<float> block (expected.getArrayOfWritePointers(), 2, (size_t) start, (size_t) overdriveBlockSize);
        reference.processSamplesUp (block);
        reference.processSamplesDown (block);
    }
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (expected.getReadPointer (ch), output.getReadPointer (ch), 4096), -1);
}

TEST_F (OverdriveTest, DriveZeroAndFlatToneHaveUnityGainAtTheBandCentre)
{
    struct Case { double rate; bool oversample; };
    for (const auto c : { Case { 44100.0, false }, Case { 44100.0, true }, Case { 96000.0, false } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, oversample " << c.oversample);
        // Set again on each pass because setAll() must run before prepareSettled() settles the
        // ramps to these values.
        setAll ({ { "od_drive", 0.0f }, { "od_tone", 50.0f }, { "od_dryWet", 100.0f }, { "od_dynamics", 0.0f } });
        prepareSettled (c.rate, c.oversample);
        // One second of tone; the level is read from its second half, after the filters' start-up.
        // od_bpFreq is never set here, so 1250 Hz relies on the layout's centre frequency. A
        // 0.01-peak sine has an RMS of 0.00707, about -43.01 dB.
        const auto length = (int) c.rate;
        auto buffer = qfn::test::sine (1250.0, c.rate, length, 2, 0.01f); // tanh is linear within 0.003 %
        run (buffer);
        // Unit-peak band-pass at its centre, 0 dB shelves, ratio 1: only tanh's tiny curvature remains.
        EXPECT_NEAR (qfn::test::rmsDb (buffer, 0, length / 2, length / 2), qfn::test::gainToDb (0.01 / std::sqrt (2.0)), 0.01);
    }
}

TEST_F (OverdriveTest, BandPassWidthSetsTheMinusThreeDecibelEdges)
{
    // Small signal, no drive: the module is the band-pass. With Q = sqrt (2^N) / (2^N - 1) the response at the
    // (prewarped) band edges f0 * 2^(+-N/2) is -3.01 dB; the reference is the bilinear image of the analogue
    // band-pass, evaluated in double.
    constexpr double fs = 48000.0, centreHz = 1000.0;
    struct Case { float octaves; double probeHz; };
    // Half an octave is probed at its edges 1000 x 2^(+-0.25), two octaves at 500 and 2000 Hz, and
    // nine octaves (about 44 Hz to 22.6 kHz) at a point inside the band.
    for (const auto c : { Case { 0.5f, 1000.0 * std::pow (2.0, -0.25) }, Case { 0.5f, 1000.0 * std::pow (2.0, 0.25) },
                          Case { 2.0f, 500.0 }, Case { 2.0f, 2000.0 }, Case { 9.0f, 100.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.octaves << " octaves at " << c.probeHz << " Hz");
        setAll ({ { "od_drive", 0.0f }, { "od_tone", 50.0f }, { "od_dryWet", 100.0f }, { "od_bpFreq", (float) centreHz },
                  { "od_bpBw", c.octaves } });
        prepareSettled (fs, false);
        auto buffer = qfn::test::sine (c.probeHz, fs, 48000, 2, 0.01f);
        run (buffer);

        const auto span = std::pow (2.0, (double) c.octaves);
        // For 2 octaves, span 4 gives q = 2 / 3; with a warped ratio of exactly 2, q^2 (2 - 0.5)^2
        // = 1, which gives -3.01 dB.
        const auto q = std::sqrt (span) / (span - 1.0);
        const auto warp = [] (double hz) { return std::tan (juce::MathConstants<double>::pi * hz / fs); };
        const auto ratio = warp (c.probeHz) / warp (centreHz);
        // Squared magnitude of the analogue band-pass, 1 / (1 + Q^2 (r - 1/r)^2), expressed in dB.
        const auto expectedDb = -10.0 * std::log10 (1.0 + q * q * std::pow (ratio - 1.0 / ratio, 2.0));
        // Subtracting the input tone's level leaves only the filter's gain to compare.
        EXPECT_NEAR (qfn::test::rmsDb (buffer, 0, 24000, 24000) - qfn::test::gainToDb (0.01 / std::sqrt (2.0)), expectedDb, 0.02);
    }
}

TEST_F (OverdriveTest, ToneTiltsSixDecibelsEachWay)
{
    constexpr double fs = 96000.0;
    // A nine-octave band around 1 kHz keeps the band-pass nearly flat at 25 Hz and 20 kHz, so only
    // the tone shelves move the level.
    const auto levelAt = [&] (float tone, double probeHz)
    {
        setAll ({ { "od_drive", 0.0f }, { "od_dryWet", 100.0f }, { "od_bpFreq", 1000.0f }, { "od_bpBw", 9.0f },
                  { "od_tone", tone } });
        prepareSettled (fs, false);
        auto buffer = qfn::test::sine (probeHz, fs, 96000, 2, 0.01f);
        run (buffer);
        return qfn::test::rmsDb (buffer, 0, 48000, 48000);
    };
    // Far below 250 Hz and far above 1500 Hz each shelf reaches its full gain (within 0.2 dB).
    EXPECT_NEAR (levelAt (0.0f, 25.0) - levelAt (50.0f, 25.0), 6.0, 0.2);
    // Tone 0 lifts the lows and cuts the highs by 6 dB; tone 100 does the reverse.
    EXPECT_NEAR (levelAt (0.0f, 20000.0) - levelAt (50.0f, 20000.0), -6.0, 0.2);
    EXPECT_NEAR (levelAt (100.0f, 25.0) - levelAt (50.0f, 25.0), -6.0, 0.2);
    EXPECT_NEAR (levelAt (100.0f, 20000.0) - levelAt (50.0f, 20000.0), 6.0, 0.2);
}

TEST_F (OverdriveTest, FullDriveCompressesFiveToOneAboveMinusEighteenDecibels)
{
    // Drive 100, dynamics 0: tanh (13 b), then 5:1 above -18 dB and +5 dB make-up. The probe is a tone at a
    // quarter of the rate with a 45 degree phase, so every sample has the same magnitude m (+m, +m, -m, -m).
    // The band-pass centred there passes it unchanged, the flat shelves are identities and the peak follower
    // settles exactly on |s| = tanh (13 m): the output magnitude is the static law,
    // T (|s| / T)^(1/5) x make-up above T = -18 dB, |s| x make-up below it.
    constexpr double fs = 44100.0;
    // Threshold and make-up of the static law described above, in dB.
    const auto thresholdDb = -18.0, makeupDb = 5.0;
    struct Case { float dynamics; double magnitude; };
    // For example, magnitude 0.5 gives tanh (6.5), about 0 dB, so the output is -18 + 18 / 5 + 5 =
    // -9.4 dB. Magnitude 0.005 gives tanh (0.065), about -23.76 dB, below the threshold, so the
    // output is -18.76 dB.
    for (const auto c : { Case { 0.0f, 0.005 }, Case { 0.0f, 0.02 }, Case { 0.0f, 0.05 }, Case { 0.0f, 0.5 },
                          Case { 100.0f, 0.05 } })
    {
        SCOPED_TRACE (testing::Message() << "dynamics " << c.dynamics << ", magnitude " << c.magnitude);
        setAll ({ { "od_drive", 100.0f }, { "od_dynamics", c.dynamics }, { "od_tone", 50.0f }, { "od_dryWet", 100.0f },
                  { "od_bpFreq", (float) (fs / 4.0) }, { "od_bpBw", 6.5f } });
        prepareSettled (fs, false);
        juce::AudioBuffer<float> buffer (2, 8192);
        // (n & 2) == 0 gives +, +, -, - with a period of four samples, a tone at fs / 4.
        for (int n = 0; n < 8192; ++n)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, n, (float) ((n & 2) == 0 ? c.magnitude : -c.magnitude));
        run (buffer);

        const auto shapedDb = qfn::test::gainToDb (std::tanh (13.0 * c.magnitude));
        auto expectedDb = shapedDb;
        // At dynamics 100 the expectation is the shaped level alone, with neither compression nor
        // make-up.
        if (c.dynamics == 0.0f)
            expectedDb = (shapedDb > thresholdDb ? thresholdDb + (shapedDb - thresholdDb) / 5.0 : shapedDb) + makeupDb;
        // Read long after the peak follower has settled; 8190 also lies inside the final, partly
        // filled slice.
        for (const int n : { 6000, 7001, 8190 })
            EXPECT_NEAR (qfn::test::gainToDb (std::abs (buffer.getSample (0, n))), expectedDb, 0.01) << "sample " << n;
    }
}

TEST_F (OverdriveTest, MonoBufferRunsTheLeftPathOnly)
{
    setAll ({ { "od_drive", 70.0f }, { "od_dryWet", 80.0f } });
    auto stereo = qfn::test::noise (2048, 2, 21, 0.5f);
    juce::AudioBuffer<float> mono (1, 2048);
    // The mono input is a copy of the stereo left channel taken before any processing.
    mono.copyFrom (0, 0, stereo, 0, 0, 2048);

    prepareSettled (44100.0, true);
    run (stereo);
    // Preparing again for one channel clears the state left by the stereo run, so both runs start
    // alike.
    prepareSettled (44100.0, true, 1);
    run (mono);
    EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (0), mono.getReadPointer (0), 2048), -1);
}

TEST_F (OverdriveTest, OverLongBlockDoesNotAllocateAndChannelsBeyondTheSecondStayUntouched)
{
    setAll ({ { "od_drive", 90.0f }, { "od_dryWet", 100.0f } });
    // Not settled: the ramps may still be moving, which doesn't matter for these checks.
    prepare (48000.0, true, 3);
    auto buffer = qfn::test::noise (overdriveBlockSize * 2 + 100, 3, 31, 0.5f);
    const auto input = buffer;
    {
        qfn::test::AllocationGuard guard;
        // One call with 1124 samples, more than twice the prepared 512.
        overdrive.process (buffer);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    // The third channel must be bit-identical to the input, and the second channel must have
    // changed.
    EXPECT_EQ (qfn::test::firstDifference (input.getReadPointer (2), buffer.getReadPointer (2), buffer.getNumSamples()), -1);
    EXPECT_NE (qfn::test::firstDifference (input.getReadPointer (1), buffer.getReadPointer (1), buffer.getNumSamples()), -1);
}

TEST_F (OverdriveTest, WorstCaseSettingsAtLowRateStayFinite)
{
    for (const bool oversample : { false, true })
    {
        // The 18 kHz centre lies above the 11.025 kHz Nyquist frequency of a 22.05 kHz rate, with
        // the narrowest band, full drive and full tone.
        setAll ({ { "od_bpFreq", 18000.0f }, { "od_bpBw", 0.5f }, { "od_drive", 100.0f }, { "od_tone", 100.0f },
                  { "od_dynamics", 0.0f }, { "od_dryWet", 100.0f } });
        prepare (22050.0, oversample);
        auto buffer = qfn::test::noise (8192, 2, 41, 1.0f);
        run (buffer);
        EXPECT_TRUE (qfn::test::allFinite (buffer)) << "oversample " << oversample;
    }
}

TEST_F (OverdriveTest, UnboundModuleUsesFallbacksAndEmptyBuffersComeBackUnchanged)
{
    Overdrive unbound;
    unbound.prepare ({ 0.0, 0, 0 }); // 44.1 kHz, 1024 samples, 2 channels
    auto buffer = qfn::test::sine (1250.0, 44100.0, 44100, 2, 0.3f);
    unbound.process (buffer);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    EXPECT_GT (qfn::test::rmsDb (buffer, 0, 22050, 22050), -30.0); // drive 30 %, full wet: a driven tone comes out

    // No expectation follows: these calls only have to return without touching any samples.
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 32);
    unbound.process (empty);
    unbound.process (noChannels);
}

TEST_F (OverdriveTest, SoundMatchesTheFiguresOfTheReferenceBuildAtKeySettings)
{
    // Figures taken from the build with library tanh and pow; the tolerance, 1e-4 of the RMS (-80 dB),
    // is far above the approximations' errors and far below any audible change.
    struct PinCase
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        bool oversample;
        qfn::test::SoundFingerprint expected;
    };
    // Each case lists its parameter overrides, its oversample flag and the fingerprint it must
    // reproduce.
    const std::vector<PinCase> cases {
        { "layout defaults", {}, false,
          { { 0.340527296, 0.319870429 }, { 0.16681776, -0.0191760663 } } },
        { "hard drive, compressing", { { "od_drive", 100.0f }, { "od_dynamics", 0.0f }, { "od_dryWet", 100.0f } }, false,
          { { 0.290079189, 0.286778936 }, { -0.146501414, -0.022030579 } } },
        { "narrow band, dark tone", { { "od_bpFreq", 400.0f }, { "od_bpBw", 1.0f }, { "od_drive", 70.0f }, { "od_tone", 10.0f },
                                      { "od_dynamics", 30.0f }, { "od_dryWet", 80.0f } }, false,
          { { 0.223630977, 0.190195804 }, { 0.120102892, 0.271432758 } } },
        { "at 2x", { { "od_drive", 85.0f }, { "od_dynamics", 20.0f }, { "od_tone", 80.0f }, { "od_dryWet", 100.0f } }, true,
          { { 0.355249592, 0.367102608 }, { 0.436523774, -0.303221877 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts from these baseline values before its overrides, so the case with no
        // overrides runs exactly at them.
        setAll ({ { "od_bpFreq", 1250.0f }, { "od_bpBw", 6.5f }, { "od_drive", 50.0f }, { "od_tone", 50.0f },
                  { "od_dynamics", 50.0f }, { "od_dryWet", 50.0f } });
        setAll (c.settings);
        // A fresh, unsettled module for each case, so no state carries from one case to the next
        // and the fingerprint includes the first block's glide.
        Overdrive fresh; // its first block glides from the constructor's values
        qfn::dsp::bindOverdrive (fresh, harness.getState(), "od_");
        fresh.oversample = c.oversample;
        fresh.prepare ({ 48000.0, (juce::uint32) overdriveBlockSize, 2 });
        auto buffer = qfn::test::noise (12000, 2, 29, 0.5f);
        // Drums are added to channel 0 only, on top of 0.5-level noise in both channels.
        buffer.addFrom (0, 0, qfn::test::drums (48000.0, 12000, 2, 3, 0.6f), 0, 0, 12000);
        for (int start = 0; start < buffer.getNumSamples(); start += overdriveBlockSize)
        {
            // 12000 samples give 23 full slices of 512 and a last slice of 224.
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, start, std::min (overdriveBlockSize, buffer.getNumSamples() - start));
            fresh.process (slice);
        }
        const auto actual = qfn::test::SoundFingerprint::of (buffer);
        // matches() allows a tolerance of 1e-4, about -80 dB of the RMS.
        EXPECT_TRUE (actual.matches (c.expected, 1.0e-4)) << "actual " << actual << ", expected " << c.expected;
    }
}
