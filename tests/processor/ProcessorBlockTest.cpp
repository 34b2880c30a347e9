#include <gtest/gtest.h>

#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>
#include <vector>

using qfn::ScopeRing;
using qfn::autoDryGainDb;

namespace
{
constexpr double blockTestRate = 48000.0;
constexpr int blockTestSize = 256;

juce::AudioBuffer<float> constant (float value, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);
    return buffer;
}

/** A copy of samples [start, start + length) of every channel. */
juce::AudioBuffer<float> section (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    juce::AudioBuffer<float> part (buffer.getNumChannels(), length);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        part.copyFrom (c, 0, buffer, c, start, length);
    return part;
}

/** The mid signal 0.5 L + 0.5 R, as the scope ring records it. */
std::vector<float> mid (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    std::vector<float> m ((size_t) length);
    for (int n = 0; n < length; ++n)
        m[(size_t) n] = 0.5f * buffer.getSample (0, start + n) + 0.5f * buffer.getSample (1, start + n);
    return m;
}

std::vector<float> latestScope (const ScopeRing& ring, int count)
{
    std::vector<float> samples ((size_t) count);
    ring.copyLatest (samples.data(), count);
    return samples;
}

class ProcessorBlockTest : public ::testing::Test
{
protected:
    void SetUp() override { harness.prepare (blockTestRate, blockTestSize); }

    int latency() const { return harness.processor.getLatencySamples(); }

    qfn::test::ProcessorHarness harness;
};
} // namespace

// The fixture every other exact test builds on: with the macros at 0 the knub chain passes its delayed
// dry path, the outer multiband's crossfader its latency-matched input, and nothing else touches it.
TEST_F (ProcessorBlockTest, NeutralPathIsTheInputDelayedByTheLatency)
{
    harness.makeNeutral();
    auto buffer = qfn::test::noise (8192, 2, 5, 0.3f);
    const auto input = buffer;
    harness.processInBlocks (buffer, blockTestSize);

    ASSERT_EQ (latency(), 288);
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < latency(); ++n)
            ASSERT_EQ (buffer.getSample (c, n), 0.0f) << n;
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (c) + latency(), input.getReadPointer (c),
                                               8192 - latency()), -1);
    }
}

TEST_F (ProcessorBlockTest, BypassReplaysTheInputDelayedByTheLatencyForAnyBlockSize)
{
    harness.set ("bypass", 1.0f);
    for (const int hostBlock : { 1, 37, blockTestSize, blockTestSize + 1, 1000 })
    {
        SCOPED_TRACE (hostBlock);
        harness.prepare (blockTestRate, blockTestSize); // a silent ring: the first latency() samples are silence
        auto buffer = qfn::test::noise (4000, 2, 11, 0.5f);
        const auto input = buffer;
        harness.processInBlocks (buffer, hostBlock);

        const auto delay = latency();
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (buffer.getMagnitude (c, 0, delay), 0.0f);
            EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (c) + delay, input.getReadPointer (c), 4000 - delay), -1);
        }
    }

    // Both meters show the delayed block that was output.
    auto last = qfn::test::noise (blockTestSize, 2, 12, 0.25f);
    harness.process (last);
    EXPECT_EQ (harness.processor.inputLevel.load(), last.getMagnitude (0, blockTestSize));
    EXPECT_EQ (harness.processor.outputLevel.load(), last.getMagnitude (0, blockTestSize));
}

TEST_F (ProcessorBlockTest, ReleasingBypassContinuesFromTheLastProcessedBlockWithoutAFade)
{
    // While bypassed no stage runs, so after release the path picks up where it stopped: the
    // processed stream is the input without the bypassed blocks, delayed by the latency.
    harness.makeNeutral();
    auto buffer = qfn::test::noise (6 * blockTestSize, 2, 13, 0.3f);
    const auto input = buffer;
    for (int i = 0; i < 6; ++i)
    {
        harness.set ("bypass", (i == 2 || i == 3) ? 1.0f : 0.0f);
        juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, i * blockTestSize, blockTestSize);
        harness.process (hostBlock);
    }

    juce::AudioBuffer<float> processedStream (2, 4 * blockTestSize);
    for (int c = 0; c < 2; ++c)
    {
        processedStream.copyFrom (c, 0, input, c, 0, 2 * blockTestSize);
        processedStream.copyFrom (c, 2 * blockTestSize, input, c, 4 * blockTestSize, 2 * blockTestSize);
    }
    for (int c = 0; c < 2; ++c)
    {
        // Bypassed blocks: the input of 288 samples earlier.
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (c) + 2 * blockTestSize,
                                               input.getReadPointer (c) + 2 * blockTestSize - latency(), 2 * blockTestSize), -1);
        // After release: the processed stream continues.
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (c) + 4 * blockTestSize,
                                               processedStream.getReadPointer (c) + 2 * blockTestSize - latency(), 2 * blockTestSize), -1);
    }
}

TEST_F (ProcessorBlockTest, EmptyBlocksChangeNothing)
{
    qfn::test::ProcessorHarness reference;
    reference.prepare (blockTestRate, blockTestSize);

    auto first = qfn::test::noise (blockTestSize, 2, 3, 0.2f), firstCopy = first;
    harness.process (first);
    reference.process (firstCopy);
    const auto inputLevel = harness.processor.inputLevel.load(), outputLevel = harness.processor.outputLevel.load();

    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, blockTestSize);
    harness.process (noSamples);
    harness.process (noChannels);
    EXPECT_EQ (harness.processor.inputLevel.load(), inputLevel);
    EXPECT_EQ (harness.processor.outputLevel.load(), outputLevel);

    auto second = qfn::test::noise (blockTestSize, 2, 4, 0.2f), secondCopy = second;
    harness.process (second);
    reference.process (secondCopy);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (qfn::test::firstDifference (second.getReadPointer (c), secondCopy.getReadPointer (c), blockTestSize), -1);
}

TEST_F (ProcessorBlockTest, OverLongBlockWithEveryStageRunningIsFiniteAndAllocatesNothing)
{
    for (const auto& [id, value] : { std::pair { "knub", 127.0f }, { "buzz", 127.0f }, { "wd_wide", 127.0f },
                                     { "disp", 90.0f }, { "shift", 100.0f }, { "tight", 60.0f }, { "mix", 70.0f },
                                     { "dry_wet", 50.0f }, { "fuzz_tone_on", 1.0f } })
        harness.set (id, value);

    auto buffer = qfn::test::noise (4096, 2, 21, 0.5f);
    {
        qfn::test::AllocationGuard guard;
        harness.process (buffer); // the first block after preparation: every mapping writes
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_TRUE (qfn::test::allFinite (buffer));
    EXPECT_GT (qfn::test::peak (buffer), 0.01f);
}

TEST_F (ProcessorBlockTest, NonFiniteInputIsSilencedAtTheDoor)
{
    auto buffer = qfn::test::noise (blockTestSize, 2, 8, 0.3f);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 21, -std::numeric_limits<float>::infinity());
    harness.process (buffer);
    EXPECT_TRUE (qfn::test::allFinite (buffer));

    for (int i = 0; i < 40; ++i) // the stages' states stayed finite too
    {
        auto next = qfn::test::noise (blockTestSize, 2, (std::uint32_t) (100 + i), 0.3f);
        harness.process (next);
        ASSERT_TRUE (qfn::test::allFinite (next)) << "block " << i;
    }
}

// Only NaN and the infinities become 0; every finite value passes, the largest ones included.
TEST_F (ProcessorBlockTest, NonFiniteSamplesBecomeZeroAndFiniteOnesPassUnchanged)
{
    harness.makeNeutral();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    constexpr auto largest = std::numeric_limits<float>::max();
    struct Planted { int channel, index; float value; bool finite; };
    const Planted planted[] { { 0, 10, std::numeric_limits<float>::quiet_NaN(), false },
                              { 1, 11, -std::numeric_limits<float>::quiet_NaN(), false },
                              { 1, 20, infinity, false },
                              { 0, 21, -infinity, false },
                              { 0, 30, largest, true },
                              { 1, 31, -largest, true },
                              { 0, 40, std::numeric_limits<float>::min(), true } };

    auto buffer = qfn::test::noise (4 * blockTestSize, 2, 9, 0.3f);
    for (const auto& p : planted)
        buffer.setSample (p.channel, p.index, p.value);
    auto expected = buffer;
    for (const auto& p : planted)
        if (! p.finite)
            expected.setSample (p.channel, p.index, 0.0f);

    harness.processInBlocks (buffer, blockTestSize);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (c) + latency(), expected.getReadPointer (c),
                                               4 * blockTestSize - latency()), -1) << "channel " << c;
}

TEST_F (ProcessorBlockTest, MonoBlocksAndExtraChannels)
{
    auto mono = qfn::test::noise (blockTestSize, 1, 30, 0.3f);
    harness.process (mono);
    EXPECT_TRUE (qfn::test::allFinite (mono));

    // A third channel reaches no stage: it keeps what the host put there.
    auto three = qfn::test::noise (blockTestSize, 3, 31, 0.3f);
    const auto original = three;
    harness.process (three);
    EXPECT_EQ (qfn::test::firstDifference (three.getReadPointer (2), original.getReadPointer (2), blockTestSize), -1);
    EXPECT_TRUE (qfn::test::allFinite (three));
}

TEST_F (ProcessorBlockTest, InputGainAndDefaultInputEqAsTheAnalyserSeesThem)
{
    harness.processor.scopeRing.setSelectedTap (ScopeRing::afterInputEq);

    struct Case { float inGainDb, bellGainDb; bool exact; float expectedScale; };
    const Case cases[] {
        { 0.0f, 0.0f, true, 1.0f },                                    // defaults: bit for bit
        { -24.0f, 0.0f, false, std::pow (10.0f, -1.2f) },              // -24 dB
        { 0.0f, 12.0f, false, 0.0f },                                  // a bell changes it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inGainDb);
        harness.set ("in_gain", c.inGainDb);
        harness.set ("in_eq1_gain", c.bellGainDb);
        auto buffer = qfn::test::noise (blockTestSize, 2, 40, 0.3f);
        const auto expected = mid (buffer, 0, blockTestSize);
        harness.process (buffer);
        const auto seen = latestScope (harness.processor.scopeRing, blockTestSize);

        if (c.exact)
            EXPECT_EQ (qfn::test::firstDifference (seen.data(), expected.data(), blockTestSize), -1);
        else if (c.expectedScale > 0.0f)
            for (int n = 0; n < blockTestSize; ++n)
                ASSERT_NEAR (seen[(size_t) n], expected[(size_t) n] * c.expectedScale, 1.0e-6f) << n;
        else
            EXPECT_NE (qfn::test::firstDifference (seen.data(), expected.data(), blockTestSize), -1);
    }
}

TEST_F (ProcessorBlockTest, InputSilenceGateMutesTheWholePathAfterAQuarterSecond)
{
    harness.makeNeutral();
    auto loud = qfn::test::noise (4800, 2, 50, 0.3f);
    harness.processInBlocks (loud, blockTestSize);

    // About -90 dB: after the 0.25 s hold the 120 ms release takes about 1.4 s down to -100 dB, where
    // the gain becomes exactly 0.
    auto quiet = qfn::test::noise (96000, 2, 51, 3.0e-5f);
    harness.processInBlocks (quiet, blockTestSize);
    EXPECT_GT (qfn::test::peak (section (quiet, 0, 12000)), 1.0e-5f);  // still open for the hold time
    EXPECT_EQ (qfn::test::peak (section (quiet, 84000, 12000)), 0.0f); // closed for good
}

TEST (EnergyMatch, TargetsForTypicalBlocks)
{
    struct Case { double dry, wet, cross; float mix, expected; const char* what; };
    const Case cases[] {
        { 4.0, 4.0, 4.0, 0.5f, 1.0f, "identical blocks" },
        { 4.0, 4.0, 0.0, 0.5f, std::sqrt (2.0f), "uncorrelated, equal energy" },
        { 1.0e-13, 1.0e-13, 0.0, 0.5f, 1.0f, "silence" },
        { 4.0, 4.0, -3.9, 0.5f, 2.0f, "nearly opposite blocks: at most +6 dB" },
        { 4.0, 4.0, -4.0, 0.5f, 1.0f, "opposite blocks cancel: a silent blend is left alone" },
        { 4.0, 4.0, 0.0, 0.25f, std::sqrt (1.6f), "uncorrelated at 25 % mix: (0.75 + 0.25) / (0.5625 + 0.0625)" },
        { 4.0, 9.0, 0.0, 0.0f, 1.0f, "all dry" },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (GainAudioProcessor::energyMatchTarget (c.dry, c.wet, c.cross, c.mix), c.expected) << c.what;
}

TEST_F (ProcessorBlockTest, MixBlendsTheUndelayedDryPathWithItsLevelAndEnergyMatch)
{
    harness.makeNeutral();
    const auto autoDryDb = autoDryGainDb (0.0f, 0.0f, 0.0f, 0.0f);

    // MIX 0: only the dry path, heard at once (no latency), at the automatic level plus DRY.
    harness.set ("mix", 0.0f);
    harness.set ("dry_gain", 6.0f);
    auto impulse = qfn::test::impulse (blockTestSize);
    harness.process (impulse);
    EXPECT_GT (impulse.getSample (0, 0), 0.9f); // the first smoothing step towards +6.2 dB from 1

    auto steady = constant (0.1f, 48000);
    harness.processInBlocks (steady, blockTestSize);
    EXPECT_NEAR (steady.getSample (0, 47999), 0.1f * std::pow (10.0f, (6.0f + autoDryDb) / 20.0f), 1.0e-5f);

    // MIX 50 of noise and its own 288-sample-late copy (uncorrelated): the blend keeps the energy of
    // its parts, (|d|^2 + |x|^2) / 2.
    harness.set ("mix", 50.0f);
    harness.set ("dry_gain", 0.0f);
    auto noise = qfn::test::noise (96000, 2, 60, 0.3f);
    const auto inputDb = qfn::test::rmsDb (noise, 0, 48000, 48000);
    harness.processInBlocks (noise, blockTestSize);
    const auto dryGain = std::pow (10.0, autoDryDb / 20.0);
    const auto expectedDb = inputDb + 10.0 * std::log10 ((dryGain * dryGain + 1.0) / 2.0);
    EXPECT_NEAR (qfn::test::rmsDb (noise, 0, 48000, 48000), expectedDb, 0.15);
}

TEST_F (ProcessorBlockTest, DryEqSwitchedOffFadesOverTenMillisecondsThenPassesBitForBit)
{
    harness.makeNeutral();
    harness.set ("mix", 50.0f);
    harness.set ("dry_eq1_gain", 12.0f);
    harness.set ("dry_eq_on", 1.0f);
    harness.processor.scopeRing.setSelectedTap (ScopeRing::dryAfterEq);

    auto before = qfn::test::noise (24000, 2, 70, 0.3f);
    harness.processInBlocks (before, blockTestSize);

    harness.set ("dry_eq_on", 0.0f);
    constexpr int length = 2048, fadeSamples = 480; // 10 ms at 48 kHz
    auto after = qfn::test::noise (length, 2, 71, 0.3f);
    const auto input = mid (after, 0, length);
    harness.processInBlocks (after, blockTestSize);
    const auto seen = latestScope (harness.processor.scopeRing, length);

    // The last ramp step lands on the input at sample 480 of the fade; from then on it is the input.
    EXPECT_EQ (qfn::test::firstDifference (seen.data() + fadeSamples - 1, input.data() + fadeSamples - 1,
                                           length - fadeSamples + 1), -1);
    const auto fadeDifference = qfn::test::firstDifference (seen.data(), input.data(), fadeSamples - 1);
    EXPECT_GE (fadeDifference, 0);
    EXPECT_LT (fadeDifference, 10); // still equalised right after the switch
}

TEST_F (ProcessorBlockTest, SoftClipMapsTwoToTanhTwo)
{
    harness.makeNeutral();
    harness.set ("softClip", 1.0f);
    auto buffer = constant (2.0f, 2048);
    harness.processInBlocks (buffer, blockTestSize);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 2047), 0.9640276f);

    auto small = constant (0.01f, 2048);
    harness.processInBlocks (small, blockTestSize);
    EXPECT_NEAR (small.getSample (1, 2047), 0.01f, 1.0e-6f);
}

// The soft clip uses a polynomial tanh: every value from deep saturation through the small-signal
// region, fed as a ramp through the neutral path, comes out within the approximation's bound of the
// exact tanh, with exact odd symmetry.
TEST_F (ProcessorBlockTest, SoftClipStaysWithinItsBoundOfTheExactTanh)
{
    harness.makeNeutral();
    harness.set ("softClip", 1.0f);

    constexpr int length = 24000;
    constexpr double largest = 12.0;
    juce::AudioBuffer<float> buffer (2, length);
    for (int n = 0; n < length; ++n)
    {
        const auto x = (float) (largest * (2.0 * n / (length - 1) - 1.0)); // -12 .. 12
        buffer.setSample (0, n, x);
        buffer.setSample (1, n, -x);
    }
    const auto input = buffer;
    harness.processInBlocks (buffer, blockTestSize);

    constexpr double relativeBound = 2.5e-7;
    for (int n = 0; n + latency() < length; ++n)
    {
        const auto x = (double) input.getSample (0, n);
        const auto exact = std::tanh (x);
        const auto clipped = (double) buffer.getSample (0, n + latency());
        ASSERT_LE (std::abs (clipped - exact), relativeBound * std::abs (exact) + 1.0e-30) << "x = " << x;
        ASSERT_EQ (buffer.getSample (1, n + latency()), -buffer.getSample (0, n + latency())) << "x = " << x;
    }
}

TEST_F (ProcessorBlockTest, OutputGainAndLevels)
{
    harness.makeNeutral();
    harness.set ("out_gain", -6.0f);
    auto buffer = constant (0.5f, 2048);
    harness.processInBlocks (buffer, blockTestSize);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 2047), 0.5f * std::pow (10.0f, -0.3f));
    EXPECT_FLOAT_EQ (harness.processor.inputLevel.load(), 0.5f);
    EXPECT_FLOAT_EQ (harness.processor.outputLevel.load(), 0.5f * std::pow (10.0f, -0.3f));
}

TEST_F (ProcessorBlockTest, TightOffRampsTheGainReductionOutWithoutAStep)
{
    harness.makeNeutral();
    harness.set ("tight", 100.0f);
    harness.set ("tight_on", 1.0f);

    // A loud note, then a quiet tail 40 dB down: the gate closes on the tail.
    constexpr int loudLength = 14400, total = 48000, switchAt = 28928; // switch on a block boundary
    auto buffer = qfn::test::sine (100.0, blockTestRate, total, 2, 0.5f);
    buffer.applyGain (loudLength, total - loudLength, 0.01f);

    for (int start = 0; start < total; start += blockTestSize)
    {
        if (start == switchAt)
            harness.set ("tight_on", 0.0f);
        juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, start, std::min (blockTestSize, total - start));
        harness.process (hostBlock);
    }

    EXPECT_LT (qfn::test::rmsDb (buffer, 0, switchAt - 4800, 4800), -100.0); // gated before the switch
    EXPECT_GT (qfn::test::rmsDb (buffer, 0, total - 4800, 4800), -50.0);     // open again afterwards
    // The tail's own largest step is 0.005 * 2 pi 100 / 48000 = 6.5e-5; a jump out of the gate would
    // be up to its amplitude, 0.005.
    EXPECT_LT (qfn::test::largestStep (section (buffer, switchAt - 1, 9600)), 2.0e-4f);
}

TEST_F (ProcessorBlockTest, SettingTheSameOversamplingOrderDoesNotPrepare)
{
    // A preparation would clear the bypass ring: the next bypassed block would then start with silence.
    harness.set ("bypass", 1.0f);
    auto first = qfn::test::noise (2 * blockTestSize, 2, 80, 0.3f);
    const auto input = first;
    harness.processInBlocks (first, blockTestSize);

    harness.processor.setOversamplingOrder (harness.processor.oversamplingOrder.load());
    auto second = qfn::test::noise (blockTestSize, 2, 81, 0.3f);
    harness.process (second);
    // The block replays input from 288 samples ago: samples 224.. of the first two blocks.
    EXPECT_EQ (qfn::test::firstDifference (second.getReadPointer (0), input.getReadPointer (0) + 2 * blockTestSize - latency(),
                                           latency() - blockTestSize), -1);

    harness.processor.setOversamplingOrder (1); // a real change prepares: silence again
    auto third = qfn::test::noise (blockTestSize, 2, 82, 0.3f);
    harness.process (third);
    EXPECT_EQ (third.getMagnitude (0, blockTestSize), 0.0f);
}
