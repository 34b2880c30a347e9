/*
 * Tests a module that multiplies its input by one plus coloured noise, scaled by a peak envelope
 * of the high-passed input, a mix and an output gain. It pins the 256-tap colouring table and its
 * measured response. It recovers the noise from the output to check its level and spectrum, then
 * probes the dry path, unread parameters, time limits, mono handling, reset and allocation. The
 * fixture binds one modulator to a harness under "nm_" and prepares it at 48 kHz, and run feeds it
 * 256-sample views into the caller's buffer. Several tests read or overwrite the module's public
 * state directly: its generators, ring, followers and parameter pointers.
 */
#include <gtest/gtest.h>

#include "dsp/NoiseModulator.h"
#include "support/AllocationGuard.h"
#include "support/ModuleHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <complex>
#include <vector>

using qfn::StateVariableFilter;

using qfn::dsp::NoiseModulator;
using qfn::dsp::noiseColourTaps;
using qfn::dsp::numNoiseColourTaps;

namespace
{
constexpr double noiseModulatorFs = 48000.0;
constexpr int noiseModulatorBlockSize = 256;

/** Magnitude of the colouring filter in dB at a frequency given as a fraction of the sample rate. */
double tableDb (double fraction)
{
    return qfn::test::magnitudeDbAt (noiseColourTaps, numNoiseColourTaps, fraction * noiseModulatorFs, noiseModulatorFs);
}

class NoiseModulatorTest : public ::testing::Test
{
protected:
    void SetUp() override { bindAndPrepare (modulator); }

    void bindAndPrepare (NoiseModulator& target)
    {
        qfn::dsp::bindNoiseModulator (target, harness.getState(), "nm_");
        target.prepare (noiseModulatorFs);
    }

    static void run (NoiseModulator& target, juce::AudioBuffer<float>& buffer, int chunk = noiseModulatorBlockSize)
    {
        // Each slice views the caller's channel pointers from start onwards, so processing writes
        // straight into buffer. The last slice may be shorter.
        for (int start = 0; start < buffer.getNumSamples(); start += chunk)
        {
            juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                            std::min (chunk, buffer.getNumSamples() - start));
            target.process (slice);
        }
    }

    /** +a, -a, +a, ...: a tone at Nyquist, which the 1 kHz high-pass passes with gain 1. With the
        shortest times the peak follower converges to a from either side (the high-pass's start-up
        overshoot included) within a couple of thousand samples and then stays exactly there. */
    static juce::AudioBuffer<float> nyquistTone (int numSamples, float amplitude, int numChannels = 1)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int n = 0; n < numSamples; ++n)
                buffer.setSample (ch, n, (n % 2 == 0) ? amplitude : -amplitude);
        return buffer;
    }

    /** The coloured noise that multiplied sample n: y = x (1 + 0.6 env noise) at 0 dB and 100 % mix. */
    static double recoveredNoise (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int n,
                                  double envelope)
    {
        // Solves y = x (1 + 0.6 e w) for w. The input is never zero, because the tone alternates
        // between plus and minus a.
        return ((double) output.getSample (0, n) / input.getSample (0, n) - 1.0) / (0.6 * envelope);
    }

    void useSteadyEnvelope()
    {
        // The shortest times allowed, 0.1 ms and 1 ms, as the limit test shows.
        harness.set ("nm_attack", 0.1f);
        harness.set ("nm_release", 1.0f);
    }

    qfn::test::ModuleHarness harness { [] (auto& layout) { qfn::dsp::addNoiseModulatorParameters (layout, "nm_"); } };
    NoiseModulator modulator;
};

// One step of a 32-bit xorshift with shifts 13, 17 and 5. The history test uses it to predict the
// module's white noise from its saved state. A zero state stays zero.
std::uint32_t xorshift (std::uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
} // namespace

TEST (NoiseColourTaps, TableKeepsItsHeadAndItsEnergyBudget)
{
    const float head[] = { 1.0012707f, 0.54668665f, -2.2405517f, -1.2029214f, 1.0520273f, 0.34467378f, 0.47941124f,
                           0.3902905f, -0.15734272f, 0.18508498f, -0.073365718f, -0.070202984f, 0.02058067f,
                           -0.15368681f, -0.0022523487f, -0.060292307f };
    ASSERT_EQ (numNoiseColourTaps, 256);
    // The first 16 taps and the last one are pinned to exact float values.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (noiseColourTaps[i], head[i]) << "tap " << i;
    EXPECT_EQ (noiseColourTaps[255], -0.00028f);

    double sum = 0.0, energy = 0.0, firstEight = 0.0, tail = 0.0;
    for (int i = 0; i < numNoiseColourTaps; ++i)
    {
        const double t = noiseColourTaps[i];
        sum += t;
        energy += t * t;
        firstEight += i < 8 ? t * t : 0.0;
        tail += i >= 16 ? t * t : 0.0;
        // Limits on tap size by position: 10 for taps 0 to 15, 0.098 up to 31, 0.028 up to 199,
        // and 0.0019 from 200.
        const auto limit = i >= 200 ? 0.0019 : i >= 32 ? 0.028 : i >= 16 ? 0.098 : 10.0;
        EXPECT_LE (std::abs (t), limit) << "tap " << i;
    }
    EXPECT_NEAR (sum, 0.0065, 1.0e-4);              // no DC
    EXPECT_NEAR (energy, 9.496, 0.03);              // white noise gains about 3.08 in RMS
    // More than 98.5 % of the energy lies in the first eight taps and less than 0.3 % past the
    // sixteenth.
    EXPECT_GT (firstEight / energy, 0.985);
    EXPECT_LT (tail / energy, 0.003);
}

TEST (NoiseColourTaps, MeasuredResponseRejectsLowFrequenciesAndPeaksNearPointTwo)
{
    // Low-frequency rejection: nowhere above -40.6 dB below 0.02 fs.
    double worstStopDb = -1000.0;
    // 401 points from 0 to 0.02 fs, which is 0 to 960 Hz at 48 kHz.
    for (int i = 0; i <= 400; ++i)
        worstStopDb = std::max (worstStopDb, tableDb (0.02 * i / 400.0));
    EXPECT_LE (worstStopDb, -40.6);

    struct Point
    {
        double fraction, expectedDb, toleranceDb;
    };
    const Point points[] = {
        { 0.03, -19.8, 1.5 },        // the steep lower edge
        { 2000.0 / noiseModulatorFs, -5.0, 1.5 },
        { 0.049, 0.0, 1.0 },         // first 0 dB crossing
        { 0.1, 9.4, 1.0 },
        { 8000.0 / noiseModulatorFs, 13.0, 1.0 },
        { 0.195, 13.7, 1.0 },
        { 10000.0 / noiseModulatorFs, 13.0, 1.0 },
        { 0.3, 11.5, 1.0 },
        { 0.4, 3.5, 1.0 },
        { 0.411, 0.0, 1.0 },         // second 0 dB crossing
        { 20000.0 / noiseModulatorFs, -3.0, 1.0 },
        { 0.45, -25.5, 2.5 },
    };
    for (const auto& p : points)
        EXPECT_NEAR (tableDb (p.fraction), p.expectedDb, p.toleranceDb) << "at " << p.fraction << " fs";

    // The pass band's peak lies near 0.195 fs.
    auto peakFraction = 0.0, peakDb = -1000.0;
    // Fine sweep in steps of 0.001 fs. The strict comparison keeps the first maximum.
    for (double f = 0.1; f <= 0.3; f += 0.001)
        if (tableDb (f) > peakDb)
            peakDb = tableDb (f), peakFraction = f;
    EXPECT_NEAR (peakFraction, 0.195, 0.03);
    EXPECT_NEAR (peakDb, 13.7, 1.0);
}

TEST_F (NoiseModulatorTest, ModulationIsTheColouredNoiseScaledByEnvelopeAndMix)
{
    // With a steady envelope a, the output reveals the coloured noise itself.
    useSteadyEnvelope();
    constexpr float a = 0.5f;
    constexpr int warmUp = 2000, length = 32768;
    // The first 2000 samples give the follower time to settle on a, and only the samples after
    // them are used.
    auto input = nyquistTone (warmUp + length, a), output = input;
    run (modulator, output);

    std::vector<double> noise ((size_t) length);
    for (int n = 0; n < length; ++n)
        noise[(size_t) n] = recoveredNoise (output, input, warmUp + n, a);

    // RMS: uniform white noise in [-1, 1) has RMS 1 / sqrt 3, times the filter's RMS gain (sqrt of the tap energy).
    double tapEnergy = 0.0, power = 0.0, mean = 0.0;
    for (int i = 0; i < numNoiseColourTaps; ++i)
        tapEnergy += (double) noiseColourTaps[i] * noiseColourTaps[i];
    for (const auto v : noise)
        power += v * v, mean += v;
    // Within 5 % of the expected RMS, sqrt (9.496 / 3), about 1.78.
    EXPECT_NEAR (std::sqrt (power / length), std::sqrt (tapEnergy / 3.0), 0.05 * std::sqrt (tapEnergy / 3.0));
    EXPECT_NEAR (mean / length, 0.0, 0.03);

    // Spectrum: averaged Hann-windowed periodograms; the band near 0.195 fs stands far above 0.01 fs.
    const auto bandPowerDb = [&noise] (double fraction)
    {
        constexpr int segment = 1024;
        double total = 0.0;
        // 32768 samples make 32 segments of 1024. Each gives one DFT bin at the fractional
        // frequency, and their powers are added up.
        for (int start = 0; start + segment <= (int) noise.size(); start += segment)
        {
            std::complex<double> bin;
            for (int n = 0; n < segment; ++n)
            {
                const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * n / segment);
                bin += window * noise[(size_t) (start + n)] * std::polar (1.0, -juce::MathConstants<double>::twoPi * fraction * n);
            }
            total += std::norm (bin);
        }
        return 10.0 * std::log10 (total);
    };
    EXPECT_GT (bandPowerDb (0.195) - bandPowerDb (0.01), 45.0);
    // The table puts 0.195 fs at 13.7 dB and 0.1 fs at 9.4 dB, so the measured gap should be 4.3
    // dB within 2 dB.
    EXPECT_NEAR (bandPowerDb (0.195) - bandPowerDb (0.1), 13.7 - 9.4, 2.0);
}

TEST_F (NoiseModulatorTest, NewestNoiseMeetsTapZeroAndClearedHistoryStartsFromSilence)
{
    useSteadyEnvelope();
    constexpr float a = 0.5f;
    auto warm = nyquistTone (2000, a);
    run (modulator, warm);

    // Empty the histories by hand (keeping the settled envelope) and predict the first coloured values.
    modulator.noiseRingLeft.fill (0.0f);
    modulator.ringIndex = 0;
    // A copy of the generator state, stepped exactly as the module will step it.
    auto state = modulator.noiseStateLeft;
    std::vector<double> white;
    for (int n = 0; n < 3; ++n)
        white.push_back ((double) (std::int32_t) (state = xorshift (state)) / 2147483648.0);

    auto input = nyquistTone (3, a), output = input;
    modulator.process (output);
    const double t0 = noiseColourTaps[0], t1 = noiseColourTaps[1], t2 = noiseColourTaps[2];
    // With an empty history the n-th coloured value convolves only the first n + 1 white values,
    // the newest one with tap 0.
    EXPECT_NEAR (recoveredNoise (output, input, 0, a), t0 * white[0], 1.0e-4);
    EXPECT_NEAR (recoveredNoise (output, input, 1, a), t0 * white[1] + t1 * white[0], 1.0e-4);
    EXPECT_NEAR (recoveredNoise (output, input, 2, a), t0 * white[2] + t1 * white[1] + t2 * white[0], 1.0e-4);
}

TEST_F (NoiseModulatorTest, DryWetZeroScalesByTheOutputGainOnly)
{
    harness.set ("nm_dryWet", 0.0f);
    harness.set ("nm_output", -6.0f);
    auto buffer = qfn::test::noise (2048, 2, 3), input = buffer;
    run (modulator, buffer);
    // About 0.501, the only factor left at dry/wet 0.
    const auto gain = std::pow (10.0f, -6.0f * 0.05f);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 2048; ++n)
            ASSERT_FLOAT_EQ (buffer.getSample (ch, n), gain * input.getSample (ch, n)) << "channel " << ch << " sample " << n;

    // The output level is not limited to its laid-out range.
    std::atomic<float> loud { 30.0f };
    // The pointer now reads 30 dB, a gain of 10 to the 1.5, about 31.6. The block uses the same
    // seed as input, so its first 64 samples match input's.
    modulator.output = &loud;
    auto boosted = qfn::test::noise (64, 2, 3);
    modulator.process (boosted);
    EXPECT_FLOAT_EQ (boosted.getSample (0, 10), std::pow (10.0f, 1.5f) * input.getSample (0, 10));
}

TEST_F (NoiseModulatorTest, TrebleDrivesTheFizzWhileBassPassesAlmostUnchanged)
{
    const auto modulationDb = [this] (double hz)
    {
        NoiseModulator fresh;
        bindAndPrepare (fresh);
        // A fresh module per frequency. The output minus the input is the modulation alone, and
        // its RMS over the second half is compared with the input's.
        auto input = qfn::test::sine (hz, noiseModulatorFs, 16384, 1, 0.5f), output = input;
        run (fresh, output);
        auto difference = output;
        difference.addFrom (0, 0, input, 0, 0, 16384, -1.0f);
        return qfn::test::rmsDb (difference, 0, 8192, 8192) - qfn::test::rmsDb (input, 0, 8192, 8192);
    };
    EXPECT_LT (modulationDb (100.0), -35.0); // the 1 kHz high-pass keeps the envelope near 0
    // At 8 kHz the fizz comes within 12 dB of the input.
    EXPECT_GT (modulationDb (8000.0), -12.0);
}

TEST_F (NoiseModulatorTest, UnreadParametersChangeNothingAndUnboundUsesTheDefaults)
{
    const auto render = [this] (bool bound)
    {
        NoiseModulator fresh;
        if (bound)
            qfn::dsp::bindNoiseModulator (fresh, harness.getState(), "nm_");
        fresh.prepare (noiseModulatorFs);
        auto buffer = qfn::test::noise (4096, 2, 6);
        run (fresh, buffer);
        return buffer;
    };
    // The render without binding must equal the bound render at default values, and both must
    // equal a render after four parameters are changed, the range deliberately inverted. So these
    // ids are not read, and an unbound module uses the layout's defaults.
    const auto reference = render (false);
    const auto defaults = render (true);
    harness.set ("nm_bands", 0.0f);
    harness.set ("nm_rangeLo", 5000.0f);
    harness.set ("nm_rangeHi", 300.0f);
    harness.set ("nm_width", 0.0f);
    const auto changed = render (true);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (qfn::test::firstDifference (reference.getReadPointer (ch), defaults.getReadPointer (ch), 4096), -1);
        EXPECT_EQ (qfn::test::firstDifference (reference.getReadPointer (ch), changed.getReadPointer (ch), 4096), -1);
    }
}

TEST_F (NoiseModulatorTest, TimesBelowTheirRangeAreLimitedAndThePreparationSetsTheFollowers)
{
    // Zero times through the parameter pointers. Processing even silence clamps them to 0.1 ms and
    // 1 ms and hands them to both followers.
    std::atomic<float> zero { 0.0f };
    modulator.attack = &zero;
    modulator.release = &zero;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    modulator.process (buffer);
    EXPECT_FLOAT_EQ (modulator.followerLeft.attackMs, 0.1f);
    EXPECT_FLOAT_EQ (modulator.followerRight.releaseMs, 1.0f);
    // The coefficient is exp (-1 / (0.1 ms x 48 kHz)), which is exp (-1 / 4.8), about 0.812.
    EXPECT_FLOAT_EQ (modulator.followerLeft.attackCoeff, (float) std::exp (-1.0 / (0.1 * 0.001 * noiseModulatorFs)));

    NoiseModulator other;
    // Times set on the module before prepare. There a negative release is limited to 0 ms, while
    // processing from parameters limits release to 1 ms.
    other.attackMs = 3.0f;
    other.releaseMs = -5.0f; // not below 0
    // Rate 0 falls back to 44100 Hz, and the followers and the 1 kHz high-passes on both sides are
    // set up from it.
    other.prepare (0.0);     // 44100 Hz
    EXPECT_EQ (other.sampleRate, 44100.0);
    EXPECT_EQ (other.followerLeft.sampleRate, 44100.0);
    EXPECT_EQ (other.followerRight.mode, qfn::dsp::EnvelopeFollower::peak);
    EXPECT_FLOAT_EQ (other.followerRight.attackMs, 3.0f);
    EXPECT_FLOAT_EQ (other.followerLeft.releaseMs, 0.0f);
    EXPECT_FLOAT_EQ (other.followerLeft.attackCoeff, (float) std::exp (-1.0 / (3.0 * 0.001 * 44100.0)));
    EXPECT_EQ (other.highPassLeft.getMode(), StateVariableFilter::highPass);
    EXPECT_FLOAT_EQ (other.highPassRight.getFrequency(), 1000.0f);
}

TEST_F (NoiseModulatorTest, MonoUsesTheLeftSideOnlyAndTheGeneratorsRunOnAcrossResets)
{
    // A mono block leaves the right generator and the right follower untouched, and advances the
    // left generator from its default state.
    const auto rightState = modulator.noiseStateRight;
    auto mono = qfn::test::sine (9000.0, noiseModulatorFs, 1000, 1);
    run (modulator, mono);
    EXPECT_EQ (modulator.noiseStateRight, rightState);
    EXPECT_EQ (modulator.followerRight.peakState, 0.0f);
    EXPECT_NE (modulator.noiseStateLeft, NoiseModulator().noiseStateLeft);

    const auto leftState = modulator.noiseStateLeft;
    // reset and prepare clear the ring index and the follower but leave the generator where it
    // was, so the noise continues.
    modulator.reset();
    modulator.prepare (noiseModulatorFs);
    EXPECT_EQ (modulator.noiseStateLeft, leftState);
    EXPECT_EQ (modulator.ringIndex, 0);
    EXPECT_EQ (modulator.followerLeft.peakState, 0.0f);
}

TEST_F (NoiseModulatorTest, OddBuffersAreSafeAndProcessingDoesNotAllocate)
{
    // Three channels, 16 blocks long, in one call. The third channel must come back unchanged, and
    // the empty and channel-less buffers must pass without allocating.
    auto longBlock = qfn::test::noise (16 * noiseModulatorBlockSize, 3, 44, 1.0f);
    const auto third = longBlock;
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 8);
    {
        qfn::test::AllocationGuard guard;
        modulator.process (empty);
        modulator.process (noChannels);
        modulator.process (longBlock);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_TRUE (qfn::test::allFinite (longBlock));
    EXPECT_EQ (qfn::test::firstDifference (longBlock.getReadPointer (2), third.getReadPointer (2), 16 * noiseModulatorBlockSize), -1);
}
