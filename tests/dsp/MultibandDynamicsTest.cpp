/*
 * Exercises the three-band dynamics module from input to output. Each fixture binds a module to a
 * parameter harness under the "mbd_" prefix and changes parameters through that harness. It
 * prepares the module at a chosen rate, block size, channel count and oversampling flag, then
 * processes signals in slices of the block size. Tests that change settings usually prepare a
 * fresh module afterwards, so the renders being compared both start from cleared state. The checks
 * cover latency, the zero-amount path, silence and reset, crossover ordering, the soft clip,
 * static curves, solo, per-channel detection, block-length independence, allocation, the fast
 * maths, pinned level profiles and the AVX2/FMA path.
 */
#include <gtest/gtest.h>

#include "dsp/ModuleSupport.h"
#include "dsp/MultibandDynamics.h"
#include "support/AllocationGuard.h"
#include "support/LevelProfile.h"
#include "support/ModuleHarness.h"
#include "support/ScopedVectorPath.h"
#include "support/Signals.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using qfn::dsp::MultibandDynamics;

namespace
{
const juce::String multibandPrefix = "mbd_";

// Sums the squares in double over one channel. For an impulse sent through an all-pass at gain g,
// the result is g squared.
double energy (const juce::AudioBuffer<float>& buffer, int channel)
{
    double sum = 0.0;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        sum += (double) buffer.getSample (channel, n) * buffer.getSample (channel, n);
    return sum;
}
} // namespace

namespace
{
class MultibandDynamicsTest : public ::testing::Test
{
protected:
    void SetUp() override { prepare (mbd, 48000.0); }

    // The flag is set before prepare, because the latency figures that prepare reports depend on
    // it, as the latency cases show.
    void prepare (MultibandDynamics& module, double fs, bool oversampling = false, int blockSize = 512, int channels = 2)
    {
        qfn::dsp::bindMultibandDynamics (module, harness.getState(), multibandPrefix);
        module.oversamplingEnabled = oversampling;
        module.prepare ({ fs, (juce::uint32) blockSize, (juce::uint32) channels });
    }

    // The module receives consecutive slices of at most blockSize samples, the way a host would
    // deliver the stream.
    static void run (MultibandDynamics& module, juce::AudioBuffer<float>& buffer, int blockSize = 512)
    {
        qfn::dsp::forEachSlice (buffer, blockSize, [&] (juce::AudioBuffer<float>& slice) { module.process (slice); });
    }

    // A failed ASSERT here leaves only this helper, not the test. It fails when the harness has no
    // parameter with the prefixed id.
    void set (const juce::String& localId, float value) { ASSERT_TRUE (harness.set (multibandPrefix + localId, value)) << localId; }

    // Every band linear (ratios 1, no band gain): what remains is the split and the soft clip.
    void makeLinear()
    {
        for (auto band : { "low_", "mid_", "high_" })
        {
            set (juce::String (band) + "aboveRatio", 1.0f);
            set (juce::String (band) + "belowRatio", 1.0f);
            set (juce::String (band) + "inputDb", 0.0f);
            set (juce::String (band) + "outputDb", 0.0f);
        }
    }

    // The harness layout holds only the multiband parameters, under the same prefix that binding
    // uses.
    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addMultibandDynamicsParameters (layout, multibandPrefix); } };
    MultibandDynamics mbd;
};

struct MbdLatencyCase
{
    double sampleRate;
    bool oversampling;
    int expectedSamples;     // at the processing rate
    int expectedHostSamples; // the whole output's delay at the host rate, rounded
    // This is the host-rate delay with the fractional delay of the half-band filters included,
    // before rounding.
    double expectedExactHostSamples;
};

class MultibandDynamicsLatency : public MultibandDynamicsTest, public ::testing::WithParamInterface<MbdLatencyCase> {};
} // namespace

// Oversampled, the look-ahead is counted at twice the rate; the output is also delayed by the
// half-band filters, 3.137 samples, so the whole delay rounds to 3 more than the look-ahead. At
// 88.2 kHz oversampled the look-ahead is 265 samples at the doubled rate: half a host sample counts.
TEST_P (MultibandDynamicsLatency, IsTheLookAheadAtTheProcessingRate)
{
    const auto c = GetParam();
    MultibandDynamics module;
    prepare (module, c.sampleRate, c.oversampling);
    EXPECT_EQ (module.getLatencySamples(), c.expectedSamples) << c.sampleRate << " Hz, oversampling " << c.oversampling;
    EXPECT_EQ (module.getHostLatencySamples(), c.expectedHostSamples) << c.sampleRate << " Hz, oversampling " << c.oversampling;
    EXPECT_NEAR (module.getExactHostLatencySamples(), c.expectedExactHostSamples, 0.001)
        << c.sampleRate << " Hz, oversampling " << c.oversampling;
}

// The processing-rate figures fit 1.5 ms rounded to whole samples: 66.15 gives 66 and 264.6 gives
// 265. Oversampled at 44.1 kHz, 132 samples at 88.2 kHz are 66 host samples, plus 3.137 gives
// 69.137, which rounds to 69. At 88.2 kHz, 265 / 2 = 132.5, plus 3.137 gives 135.637, which rounds
// to 136.
INSTANTIATE_TEST_SUITE_P (Rates, MultibandDynamicsLatency, ::testing::Values (
    MbdLatencyCase { 44100.0, false, 66, 66, 66.0 }, MbdLatencyCase { 48000.0, false, 72, 72, 72.0 },
    MbdLatencyCase { 88200.0, false, 132, 132, 132.0 }, MbdLatencyCase { 96000.0, false, 144, 144, 144.0 },
    MbdLatencyCase { 44100.0, true, 132, 69, 69.137 }, MbdLatencyCase { 48000.0, true, 144, 75, 75.137 },
    MbdLatencyCase { 88200.0, true, 265, 136, 135.637 },
    MbdLatencyCase { 0.0, false, 66, 66, 66.0 })); // rate 0 -> 44100 Hz

TEST_F (MultibandDynamicsTest, AmountZeroIsTheAllPassSumDelayedByTheLatency)
{
    set ("amount", 0.0f);
    set ("output", -6.0f);
    // -6 dB as a linear factor, 10 to the power -0.3, about 0.501.
    const auto gain = std::pow (10.0f, -6.0f * 0.05f);
    const auto latency = mbd.getLatencySamples();

    auto buffer = qfn::test::impulse (16384, 2);
    run (mbd, buffer);

    // The samples before the latency are exactly zero, and the sample at the latency is not, so
    // the delay is whole samples with nothing arriving early.
    for (int n = 0; n < latency; ++n)
        ASSERT_EQ (buffer.getSample (0, n), 0.0f) << "sample " << n;
    EXPECT_NE (buffer.getSample (0, latency), 0.0f);

    // All-pass: every frequency passes at the output gain, and the energy is the impulse's.
    EXPECT_NEAR (energy (buffer, 0), (double) gain * gain, 1.0e-4);
    for (double hz : { 30.0, 88.3, 500.0, 2500.0, 8000.0, 20000.0 })
        EXPECT_NEAR (qfn::test::magnitudeDbAt (buffer.getReadPointer (1), 16384, hz, 48000.0), -6.0, 0.01) << hz << " Hz";
}

TEST_F (MultibandDynamicsTest, AmountZeroIgnoresBandGainsClipAndSwitches)
{
    set ("amount", 0.0f);
    // Amplitude 2 puts the input well above 1, so any clipping would show in the peak.
    const auto input = qfn::test::noise (4096, 2, 3, 2.0f);
    auto reference = input;
    run (mbd, reference);

    // Each of these settings would change the wet path. At amount 0 none of them may reach the
    // output.
    set ("mid_solo", 1.0f);
    set ("low_enable", 0.0f);
    set ("high_outputDb", -24.0f);
    set ("low_inputDb", 24.0f);
    MultibandDynamics other;
    prepare (other, 48000.0);
    auto changed = input;
    run (other, changed);

    // firstDifference gives -1 when no sample differs, so the two renders must match bit for bit.
    EXPECT_EQ (qfn::test::firstDifference (reference.getReadPointer (0), changed.getReadPointer (0), 4096), -1);
    EXPECT_GT (qfn::test::peak (changed), 1.0f); // the dry side is not clipped
}

TEST_F (MultibandDynamicsTest, OversampledAmountZeroStaysFlatAndLate)
{
    MultibandDynamics module;
    prepare (module, 44100.0, true);
    set ("amount", 0.0f);
    // At 44.1 kHz oversampled the look-ahead is 132 samples at 88.2 kHz, so at least the first 66
    // host samples must be silent.
    ASSERT_EQ (module.getLatencySamples(), 132); // 66 host samples

    auto buffer = qfn::test::impulse (8192, 2);
    run (module, buffer);
    for (int n = 0; n < 66; ++n)
        ASSERT_EQ (buffer.getSample (0, n), 0.0f) << "sample " << n;
    // Flat within 0.05 dB, so the oversampling filters leave these frequencies unchanged.
    for (double hz : { 50.0, 1000.0, 10000.0 })
        EXPECT_NEAR (qfn::test::magnitudeDbAt (buffer.getReadPointer (0), 8192, hz, 44100.0), 0.0, 0.05) << hz << " Hz";
}

TEST_F (MultibandDynamicsTest, DigitalSilenceStaysExactlyZero)
{
    // The defaults ask for about +106 dB of upward compression at the -180 dB detector floor.
    for (bool oversampling : { false, true })
    {
        MultibandDynamics module;
        prepare (module, 48000.0, oversampling);
        juce::AudioBuffer<float> buffer (2, 4096);
        // Any gain applied to an exact zero stays zero, so this shows that no stage adds an offset
        // or a residue to a silent input.
        buffer.clear();
        run (module, buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 4096; ++n)
                ASSERT_EQ (buffer.getSample (ch, n), 0.0f) << "oversampling " << oversampling << ", sample " << n;
    }
}

TEST_F (MultibandDynamicsTest, ResetClearsSplitDetectorsAndLookAhead)
{
    // The noise fills the split filters, the detectors and the look-ahead line. Silence after
    // reset can come out exactly zero only if reset clears all of them.
    auto loud = qfn::test::noise (2048, 2, 8);
    run (mbd, loud);
    mbd.reset();
    juce::AudioBuffer<float> silence (2, 1024);
    silence.clear();
    run (mbd, silence);
    EXPECT_EQ (qfn::test::peak (silence), 0.0f);
}

TEST_F (MultibandDynamicsTest, HighSplitBelowLowSplitSitsAtOnePointZeroFiveTimesLow)
{
    const auto input = qfn::test::noise (4096, 2, 6);
    auto processWith = [&] (float crossLow, float crossHigh)
    {
        set ("crossLow", crossLow);
        set ("crossHigh", crossHigh);
        MultibandDynamics module;
        prepare (module, 48000.0);
        auto buffer = input;
        run (module, buffer);
        return buffer;
    };

    // A high split of 500 Hz under a low split of 1000 Hz is raised to 1.05 x 1000 = 1050 Hz. That
    // render must therefore equal the 1050 Hz one, while 2000 Hz must differ, which shows the
    // setting is read at all.
    const auto below = processWith (1000.0f, 500.0f);
    const auto atRule = processWith (1000.0f, 1050.0f);
    const auto above = processWith (1000.0f, 2000.0f);
    EXPECT_EQ (qfn::test::firstDifference (below.getReadPointer (0), atRule.getReadPointer (0), 4096), -1);
    EXPECT_NE (qfn::test::firstDifference (below.getReadPointer (0), above.getReadPointer (0), 4096), -1);
}

TEST_F (MultibandDynamicsTest, CrossoversAtTheTopOfTheRangeStayFiniteAtLowRates)
{
    // 20 kHz lies above the 11025 Hz Nyquist frequency of a 22050 Hz rate, yet the output must
    // stay finite.
    set ("crossLow", 20000.0f);
    set ("crossHigh", 20000.0f);
    MultibandDynamics module;
    prepare (module, 22050.0);
    auto buffer = qfn::test::noise (4096, 2, 10);
    run (module, buffer);
    EXPECT_TRUE (qfn::test::allFinite (buffer));
}

TEST_F (MultibandDynamicsTest, SoftClipBoundsEveryBand)
{
    makeLinear();
    // An input of amplitude 100 drives every band deep into the clip.
    auto buffer = qfn::test::noise (8192, 2, 4, 100.0f);
    run (mbd, buffer);
    EXPECT_LE (qfn::test::peak (buffer), 3.0f / 2.3f); // each band: |s / sqrt (1 + (2.3 s)^2)| < 1 / 2.3
    // One band is bounded by 1 / 2.3, about 0.435, so a peak above 0.8 needs more than one band
    // near its bound.
    EXPECT_GT (qfn::test::peak (buffer), 0.8f);
}

namespace
{
struct MbdGainCase
{
    const char* label;
    // Thresholds in dB, and ratios for the curves above and below them, for the mid band.
    float aboveThr, aboveRatio, belowThr, belowRatio;
    bool softKnee;
    double expectedDb; // change of the mid band's level against the linear band

    friend std::ostream& operator<< (std::ostream& os, const MbdGainCase& c) { return os << c.label; }
};

class MultibandDynamicsGain : public MultibandDynamicsTest, public ::testing::WithParamInterface<MbdGainCase> {};
} // namespace

// A 1 kHz sine at 0.01 peak sits in the mid band at an RMS level of -43.01 dB; the soft clip is
// linear to 0.03 % there, so the steady-state change is the gain computer's.
TEST_P (MultibandDynamicsGain, SteadyStateLevelFollowsTheStaticCurve)
{
    const auto c = GetParam();
    makeLinear();
    set ("mid_solo", 1.0f);
    // Crossovers at 100 Hz and 10 kHz leave the 1 kHz sine well inside the mid band, which solo
    // keeps alone in the wet path.
    set ("crossLow", 100.0f);
    set ("crossHigh", 10000.0f);
    set ("mid_attack", 100.0f); // equal times: the mean-square detector has no attack/release bias
    set ("mid_release", 100.0f);

    auto levelOut = [&]
    {
        MultibandDynamics module;
        prepare (module, 48000.0);
        auto buffer = qfn::test::sine (1000.0, 48000.0, 48000, 2, 0.01f);
        run (module, buffer);
        return qfn::test::rmsDb (buffer, 0, 24000);
    };

    // This reference uses the linear curves of makeLinear. Each case then changes only the mid
    // curve, so the difference is that curve's gain.
    const auto linearDb = levelOut();
    set ("softKnee", c.softKnee ? 1.0f : 0.0f);
    set ("mid_aboveThr", c.aboveThr);
    set ("mid_aboveRatio", c.aboveRatio);
    set ("mid_belowThr", c.belowThr);
    set ("mid_belowRatio", c.belowRatio);
    EXPECT_NEAR (levelOut() - linearDb, c.expectedDb, 0.05);
}

// The sine sits 10 dB from the thresholds: 4:1 above -53 dB gives 10 x (1 - 1/4) = 7.5 dB down.
// The values fit 10 x (1 - r) for ratios below 1, so 0.5 gives 5 dB. Between the thresholds
// nothing changes. With both curves at 2, -5 dB and +5 dB cancel.
INSTANTIATE_TEST_SUITE_P (Curves, MultibandDynamicsGain, ::testing::Values (
    //        label                    aboveThr  ratio  belowThr  ratio  knee   expected dB
    MbdGainCase { "downward compression",  -53.0f,  4.0f,  -60.0f,  1.0f, false, -7.5 },
    MbdGainCase { "upward expansion",      -53.0f,  0.5f,  -60.0f,  1.0f, false, 5.0 },
    MbdGainCase { "upward compression",     -6.0f,  1.0f,  -33.0f,  2.0f, false, 5.0 },
    MbdGainCase { "downward expansion",     -6.0f,  1.0f,  -33.0f,  0.5f, false, -5.0 },
    MbdGainCase { "between thresholds",    -20.0f,  4.0f,  -60.0f,  4.0f, false, 0.0 },
    MbdGainCase { "both at once",          -53.0f,  2.0f,  -33.0f,  2.0f, false, 0.0 },
    MbdGainCase { "soft knee at threshold", -43.0f,  4.0f, -60.0f,  1.0f, true, -0.5586 })); // (3 - 0.01 dB)^2 / 12 dB x 0.75

TEST_F (MultibandDynamicsTest, SoloRemovesOtherBandsFromTheWetPath)
{
    makeLinear();
    set ("crossLow", 200.0f);
    set ("crossHigh", 5000.0f);
    auto levelAt = [&] (double hz)
    {
        MultibandDynamics module;
        prepare (module, 48000.0);
        auto buffer = qfn::test::sine (hz, 48000.0, 9600, 2, 0.01f);
        run (module, buffer);
        return qfn::test::rmsDb (buffer, 0, 4800);
    };

    const auto lowBefore = levelAt (50.0);
    set ("mid_solo", 1.0f);
    set ("mid_enable", 0.0f); // solo wins over enable
    // 50 Hz lies in the low band, under 200 Hz. With mid soloed it must fall by more than 30 dB.
    EXPECT_LT (levelAt (50.0), lowBefore - 30.0);
    // With every band linear, a 1 kHz tone in the soloed mid band must come out within 0.5 dB of
    // what the low tone gave before.
    EXPECT_NEAR (levelAt (1000.0), lowBefore, 0.5);
}

TEST_F (MultibandDynamicsTest, ChannelsHaveTheirOwnDetectors)
{
    // The right channel is the left noise scaled by 0.01.
    auto left = qfn::test::noise (4096, 1, 1, 0.5f);
    juce::AudioBuffer<float> stereo (2, 4096);
    stereo.copyFrom (0, 0, left, 0, 0, 4096);
    stereo.copyFrom (1, 0, left, 0, 0, 4096);
    stereo.applyGain (1, 0, 4096, 0.01f);
    juce::AudioBuffer<float> quietAlone (1, 4096);
    quietAlone.copyFrom (0, 0, stereo, 1, 0, 4096);

    run (mbd, stereo);
    MultibandDynamics mono;
    prepare (mono, 48000.0, false, 512, 1);
    run (mono, quietAlone);
    // The quiet right channel must equal that same channel processed alone by a mono module, bit
    // for bit, so the loud left channel has no effect on the right channel's gain.
    EXPECT_EQ (qfn::test::firstDifference (stereo.getReadPointer (1), quietAlone.getReadPointer (0), 4096), -1);

    auto same = qfn::test::noise (4096, 1, 2);
    juce::AudioBuffer<float> twins (3, 4096);
    for (int ch = 0; ch < 3; ++ch)
        twins.copyFrom (ch, 0, same, 0, 0, 4096);
    // Cleared state, so the three identical channels start from the same place.
    mbd.reset();
    run (mbd, twins);
    EXPECT_EQ (qfn::test::firstDifference (twins.getReadPointer (0), twins.getReadPointer (1), 4096), -1);
    EXPECT_EQ (qfn::test::firstDifference (twins.getReadPointer (2), same.getReadPointer (0), 4096), -1); // third untouched
}

TEST_F (MultibandDynamicsTest, SideChainAndItsParametersChangeNothing)
{
    const auto input = qfn::test::noise (2048, 2, 5);
    auto plain = input;
    run (mbd, plain);

    // The key is passed with side-chain enabled and +24 dB of key gain. The output must still
    // equal the render without a key, bit for bit.
    set ("scEnable", 1.0f);
    set ("scMix", 0.0f);
    set ("scGain", 24.0f);
    MultibandDynamics other;
    prepare (other, 48000.0);
    auto withSidechain = input;
    const auto key = qfn::test::noise (2048, 2, 99, 1.0f);
    qfn::dsp::forEachSlice (withSidechain, 512, [&] (juce::AudioBuffer<float>& slice) { other.process (slice, &key); });
    EXPECT_EQ (qfn::test::firstDifference (plain.getReadPointer (0), withSidechain.getReadPointer (0), 2048), -1);
}

TEST_F (MultibandDynamicsTest, OverLongBlocksMatchPreparedSizedBlocks)
{
    for (bool oversampling : { false, true })
    {
        const auto input = qfn::test::noise (5000, 2, 7);
        MultibandDynamics whole, pieces;
        prepare (whole, 48000.0, oversampling, 256);
        prepare (pieces, 48000.0, oversampling, 256);
        auto a = input, b = input;
        // One call of 5000 samples, far beyond the 256 prepared, must equal 200-sample slices on
        // channel 1. So the result does not depend on how the stream is cut.
        whole.process (a); // 5000 samples against a 256-sample preparation
        run (pieces, b, 200);
        EXPECT_EQ (qfn::test::firstDifference (a.getReadPointer (1), b.getReadPointer (1), 5000), -1)
            << "oversampling " << oversampling;
    }
}

TEST_F (MultibandDynamicsTest, OversampledMonoBlockTouchesOnlyItsChannel)
{
    MultibandDynamics module;
    // The module is prepared for two channels. It then gets a mono block, and a four-channel block
    // whose channels 2 and 3 must come back unchanged.
    prepare (module, 48000.0, true, 512, 2);
    auto mono = qfn::test::noise (512, 1, 3);
    module.process (mono);
    EXPECT_TRUE (qfn::test::allFinite (mono));

    auto wide = qfn::test::noise (512, 4, 3);
    const auto untouched = wide;
    module.process (wide);
    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ (qfn::test::firstDifference (wide.getReadPointer (ch), untouched.getReadPointer (ch), 512), -1);
}

TEST_F (MultibandDynamicsTest, MissingParametersUseTheirFallbacks)
{
    // Without a tree every band is disabled (enable falls back to off) and the amount is 100 %:
    // nothing reaches the output.
    qfn::test::ModuleHarness empty { [] (auto&) {} };
    MultibandDynamics unbound;
    qfn::dsp::bindMultibandDynamics (unbound, empty.getState(), multibandPrefix);
    // The preparation asks for zero block size and zero channels, and still has to handle a
    // 2048-sample stereo block.
    unbound.prepare ({ 48000.0, 0, 0 });
    auto buffer = qfn::test::noise (2048, 2, 1);
    unbound.process (buffer);
    EXPECT_EQ (qfn::test::peak (buffer), 0.0f);
}

TEST_F (MultibandDynamicsTest, ProcessDoesNotAllocate)
{
    for (bool oversampling : { false, true })
    {
        MultibandDynamics module;
        prepare (module, 48000.0, oversampling);
        auto buffer = qfn::test::noise (512, 2, 2);
        auto longBuffer = qfn::test::noise (3000, 2, 2);

        // The guard counts allocations made while it is in scope. The 3000-sample block, longer
        // than the prepared 512, must not allocate either.
        qfn::test::AllocationGuard guard;
        module.process (buffer);
        module.process (longBuffer);
        EXPECT_EQ (guard.count(), 0u) << "oversampling " << oversampling;
    }
}

TEST (MultibandDynamicsFastMaths, AgreesWithTheExactFunctions)
{
    double worstLog = 0.0, worstExp = 0.0;
    // x grows by 1.37 % per step from 1e-18, which is -180 dB as a power ratio, up to 1e6. The log
    // error is absolute, in octaves.
    for (float x = 1.0e-18f; x < 1.0e6f; x *= 1.0137f)
        worstLog = std::max (worstLog, std::abs ((double) MultibandDynamics::fastLog2 (x) - std::log2 ((double) x)));
    // The exponents stay within the normal float range. The exp error is taken relative to the
    // exact value.
    for (float e = -126.0f; e <= 126.0f; e += 0.0173f)
        worstExp = std::max (worstExp, std::abs ((double) MultibandDynamics::fastExp2 (e) / std::exp2 ((double) e) - 1.0));
    EXPECT_LT (worstLog, 1.0e-5); // 6e-5 dB on a detector level
    EXPECT_LT (worstExp, 5.0e-6); // relative: 4e-5 dB on a gain
}

namespace
{
struct MbdReferenceCase
{
    const char* label;
    double sampleRate;
    bool oversampling;
    int channels, blockSize;
    // Parameter ids without the prefix, with their values. They are applied through the harness
    // before preparing.
    std::vector<std::pair<const char*, float>> settings;
    // Eight levels per channel plus one more value, so stereo cases hold 17 numbers and the mono
    // case 9.
    std::vector<double> profile; // levelProfile (output, 8), measured on an earlier build

    friend std::ostream& operator<< (std::ostream& os, const MbdReferenceCase& c) { return os << c.label; }
};

class MultibandDynamicsReference : public MultibandDynamicsTest, public ::testing::WithParamInterface<MbdReferenceCase> {};
} // namespace

// Drums over quiet noise, so the bands move through both thresholds and the knees, rendered at a
// few settings: the profile pins the whole module (split, detectors, gain computers, clip, blend)
// to what it produced before its loops were restructured. 0.001 dB is a change in the fifth
// significant figure of a level.
TEST_P (MultibandDynamicsReference, RenderKeepsItsLevelProfile)
{
    const auto c = GetParam();
    for (const auto& [id, value] : c.settings)
        set (id, value);

    MultibandDynamics module;
    prepare (module, c.sampleRate, c.oversampling, c.blockSize, c.channels);
    // Half a second at the case's rate. Noise at 0.003 amplitude is added to every channel, under
    // drums generated with seed-free defaults.
    const auto length = (int) (0.5 * c.sampleRate);
    auto buffer = qfn::test::drums (c.sampleRate, length, c.channels);
    const auto floor = qfn::test::noise (length, c.channels, 11, 0.003f);
    for (int ch = 0; ch < c.channels; ++ch)
        buffer.addFrom (ch, 0, floor, ch, 0, length);
    run (module, buffer, c.blockSize);

    // Each entry must stay within 0.001 dB.
    qfn::test::expectProfileNear (qfn::test::levelProfile (buffer, 8), c.profile, 0.001, c.label);
}

INSTANTIATE_TEST_SUITE_P (Settings, MultibandDynamicsReference, ::testing::Values (
    MbdReferenceCase { "defaults", 48000.0, false, 2, 512, {},
        { -17.5347, -21.8927, -25.6930, -28.6548, -27.2803, -33.5103, -36.0394, -37.1428,
          -17.5340, -21.8941, -25.7134, -28.7336, -27.2673, -33.5267, -36.2156, -37.8201,
          -7.7628 } },
    MbdReferenceCase { "peak, hard knee, expanding, half amount", 44100.0, false, 2, 64,
                       { { "detection", 0.0f }, { "softKnee", 0.0f }, { "amount", 50.0f }, { "time", 300.0f },
                         { "low_aboveRatio", 0.5f }, { "mid_belowRatio", 0.4f }, { "high_inputDb", -6.0f },
                         { "crossLow", 300.0f }, { "crossHigh", 4000.0f }, { "output", -3.0f } },
        { -4.4627, -5.3562, -6.3706, -7.6582, -9.9369, -13.4296, -17.4742, -22.2978,
          -4.4538, -5.3564, -6.3710, -7.6574, -9.9089, -13.4584, -17.4900, -22.3295,
          -0.3573 } },
    MbdReferenceCase { "oversampled, fast times, solo", 48000.0, true, 2, 256,
                       { { "time", 20.0f }, { "mid_solo", 1.0f }, { "high_solo", 1.0f }, { "high_attack", 0.1f } },
        { -26.4422, -30.4837, -31.8773, -30.9386, -31.4064, -34.4573, -36.6428, -37.1183,
          -26.4392, -30.3731, -31.8253, -30.9336, -31.1927, -34.1366, -36.6617, -37.0551,
          -17.4538 } },
    MbdReferenceCase { "mono, linear low band, a band off", 96000.0, false, 1, 1000,
                       { { "low_aboveRatio", 1.0f }, { "low_belowRatio", 1.0f }, { "high_enable", 0.0f } },
        { -3.3017, -1.4377, -3.4222, -6.8178, -10.4112, -14.7941, -19.4593, -23.7859,
          1.1523 } }));

TEST_F (MultibandDynamicsTest, FusedGainPassesStayWithinRoundingOfTheBaselineAtAnyBlockLength)
{
    using qfn::dsp::VectorPath;
    // Without AVX2 and FMA the wide kernel cannot be selected, so the test is skipped.
    if (! VectorPath::processorHasAvx2Fma())
        GTEST_SKIP() << "this processor has no AVX2 and FMA";

    // The wide kernel rounds a fused multiply-add once where the baseline rounds twice: the two paths
    // may differ by that (here within -100 dB of the peak), and must differ somewhere, or the kernel
    // did not run. It works on frames in pairs, so an odd frame count pads one frame: any block
    // length must give the samples of one long block on the fused path, bit for bit.
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, float>> settings;
        int channels;
    };
    const std::vector<Case> cases {
        { "defaults, stereo", {}, 2 },
        { "blend and expansion below, mono", { { "amount", 60.0f }, { "low_belowRatio", 0.4f }, { "high_aboveRatio", 1.0f },
                                               { "mid_aboveRatio", 1.0f }, { "low_aboveRatio", 1.0f } }, 1 },
        { "peak detection, upward above", { { "detection", 0.0f }, { "mid_aboveRatio", 0.5f }, { "softKnee", 0.0f } }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The harness is shared by every case in this loop, so a case also keeps the settings of
        // the cases before it.
        for (const auto& [id, value] : c.settings)
            set (id, value);

        const auto render = [&] (VectorPath::Path path, int blockLength)
        {
            // Selects the chosen path while this render runs.
            const qfn::test::ScopedVectorPath scoped (path);
            MultibandDynamics fresh;
            prepare (fresh, 48000.0, false, 512, c.channels);
            auto buffer = qfn::test::drums (48000.0, 6000, c.channels, 4, 0.7f);
            // Noise is added only on channel 0, so the channels differ.
            buffer.addFrom (0, 0, qfn::test::noise (6000, 1, 2, 0.1f), 0, 0, 6000);
            run (fresh, buffer, blockLength);
            return buffer;
        };

        const auto baseline = render (VectorPath::baseline, 512);
        const auto fused = render (VectorPath::avx2Fma, 512);
        // JUCE's getMagnitude gives the largest absolute sample over all channels. The 1e-5 factor
        // puts the allowed difference 100 dB under that peak.
        const auto peak = baseline.getMagnitude (0, 6000);
        bool anyDifference = false;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int n = 0; n < 6000; ++n)
            {
                const auto difference = std::abs (fused.getSample (ch, n) - baseline.getSample (ch, n));
                ASSERT_LE (difference, 1.0e-5f * peak) << "channel " << ch << ", sample " << n;
                anyDifference = anyDifference || difference > 0.0f;
            }
        EXPECT_TRUE (anyDifference) << "the fused path rounds exactly as the baseline: did the kernel run?";

        // The odd lengths exercise the padded frame, and none of these lengths divides 512. Each
        // must reproduce the 512-sample fused render exactly.
        for (const auto blockLength : { 1, 61, 127, 130 })
        {
            const auto other = render (VectorPath::avx2Fma, blockLength);
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ (qfn::test::firstDifference (other.getReadPointer (ch), fused.getReadPointer (ch), 6000), -1)
                    << "blocks of " << blockLength << ", channel " << ch;
        }
    }
}
