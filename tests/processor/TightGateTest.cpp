/*
 * Checks a gate that scales a buffer by a gain derived from a separate side-chain's level. The
 * amount argument to process sets how fast the gate closes. The Probe feeds one-sample blocks with
 * a constant 1 as the gated signal, so every output sample is the gain, and it records isOpen and
 * getGainDb after each sample. The tests trace how the gate closes toward a -72 dB floor, reopens
 * over 2 ms, and fades its reduction out when run with amount 0. They also pin whole renders at
 * several block sizes to fixed level profiles.
 */
#include <gtest/gtest.h>

#include "processor/TightGate.h"
#include "support/AllocationGuard.h"
#include "support/LevelProfile.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

using qfn::TightGate;

using qfn::test::firstDifference;

namespace
{
constexpr double tightGateFs = 48000.0;

// Feeds a side-chain signal sample by sample (one-sample blocks) so the gate's state can be observed
// after every sample; the gated signal is a constant 1, so each output sample is the gate's gain.
struct Probe
{
    TightGate gate;
    // Two channels of one sample each, reused on every step; step rewrites the signal to 1 before
    // each call because process scales it in place.
    juce::AudioBuffer<float> one { 2, 1 }, side { 2, 1 };
    std::vector<float> gains;
    std::vector<bool> openFlags;
    std::vector<float> gainDbs;

    Probe() { gate.prepare (tightGateFs); }

    void feed (float sideSample, int count, float amount)
    {
        for (int n = 0; n < count; ++n)
            step (sideSample, amount);
    }

    void feedSine (float amplitude, double seconds, float amount)
    {
        const auto count = (int) (seconds * tightGateFs);
        for (int n = 0; n < count; ++n)
            step (amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) phase++ / tightGateFs), amount);
    }

    void step (float sideSample, float amount)
    {
        one.setSample (0, 0, 1.0f);
        one.setSample (1, 0, 1.0f);
        side.setSample (0, 0, sideSample);
        side.setSample (1, 0, sideSample);
        gate.process (one, side, amount);
        gains.push_back (one.getSample (0, 0));
        openFlags.push_back (gate.isOpen());
        gainDbs.push_back (gate.getGainDb());
    }

    // Returns the first index at or after start whose recorded open flag equals openState, or -1
    // if there is none.
    int firstIndexFrom (int start, bool openState) const
    {
        for (auto i = (size_t) start; i < openFlags.size(); ++i)
            if (openFlags[i] == openState)
                return (int) i;
        return -1;
    }

    long long phase = 0;
};
} // namespace

TEST (TightGate, SteadySinePassesUnchanged)
{
    TightGate gate;
    gate.prepare (tightGateFs);
    // One second of a 440 Hz sine at 0.5, whose own level is the side-chain. A steady sound never
    // closes the gate, so the output must be bit-identical and the gain 0 dB.
    const auto input = qfn::test::sine (440.0, tightGateFs, (int) tightGateFs, 2, 0.5f);
    auto buffer = input;
    gate.process (buffer, input, 1.0f);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (firstDifference (buffer.getReadPointer (c), input.getReadPointer (c), buffer.getNumSamples()), -1);
    EXPECT_EQ (gate.getGainDb(), 0.0f);
    EXPECT_TRUE (gate.isOpen());
}

TEST (TightGate, AmountSetsTheClosingSpeed)
{
    struct Case { float amount, dbPerSecond, tolerance; };
    // Amount 1 gives 400 dB/s, 0.01 gives about 13.1 dB/s and 0 gives 8 dB/s; an amount of 3 gives
    // the same rate as 1. The rate is read after a single process call made with that amount.
    for (const auto& c : { Case { 1.0f, 400.0f, 0.01f }, Case { 0.01f, 13.1f, 0.05f }, Case { 0.0f, 8.0f, 0.001f },
                           Case { 3.0f, 400.0f, 0.01f } }) // amounts above 1 count as 1
    {
        TightGate gate;
        gate.prepare (tightGateFs);
        juce::AudioBuffer<float> buffer (1, 1), side (1, 1);
        buffer.clear();
        side.clear();
        gate.process (buffer, side, c.amount);
        EXPECT_NEAR (gate.getCloseRateDbPerSample() * (float) tightGateFs, c.dbPerSecond, c.tolerance) << c.amount;
    }
}

TEST (TightGate, DecayingHitClosesAtTheAmountsSpeedAndTheNextHitReopensIn2Ms)
{
    Probe p;
    p.feedSine (0.8f, 0.1, 1.0f); // the hit; the enable fade completes after 50 ms
    const auto hitEnd = (int) p.gains.size();
    ASSERT_EQ (p.firstIndexFrom (0, false), -1);

    // Half a second of silence after a 0.1 s hit: the gate must close after the hit ends, within
    // 0.1 s.
    p.feed (0.0f, (int) (0.5 * tightGateFs), 1.0f); // silence: the fast level drops away from the slow one
    const auto closedAt = p.firstIndexFrom (hitEnd, false);
    ASSERT_GT (closedAt, hitEnd);
    EXPECT_LT (closedAt - hitEnd, (int) (0.1 * tightGateFs));

    // 400 dB/s from the closing sample on, down to -72 dB.
    const auto perSample = 400.0f / (float) tightGateFs;
    for (int k = 0; k < 100; ++k)
        ASSERT_NEAR (p.gainDbs[(size_t) (closedAt + k)], -perSample * (float) (k + 1), 1.0e-3f) << k;
    // 72 / 0.00833 = 8640 samples to the floor. One sample later the gain must sit exactly at -72
    // dB, which is about 2.51e-4 as a linear gain.
    const auto floorReachedAt = closedAt + (int) std::ceil (72.0f / perSample);
    EXPECT_EQ (p.gainDbs[(size_t) floorReachedAt + 1], -72.0f);
    EXPECT_NEAR (p.gains[(size_t) floorReachedAt + 1], std::pow (10.0f, -72.0f / 20.0f), 1.0e-7f);

    const auto quietEnd = (int) p.gains.size();
    p.feedSine (0.8f, 0.01, 1.0f); // the next hit
    const auto reopenedAt = p.firstIndexFrom (quietEnd, true);
    ASSERT_GE (reopenedAt, quietEnd);
    // The next hit must reopen the gate within 10 samples. Reopening moves 72 dB over 96 samples,
    // 0.75 dB each, counted from the reopening sample, so offset 94 is still below 0 dB and offset
    // 95 is exactly 0 dB with a gain of exactly 1.
    EXPECT_LT (reopenedAt - quietEnd, 10);
    // 72 dB in 2 ms = 96 samples at 48 kHz.
    EXPECT_LT (p.gainDbs[(size_t) reopenedAt + 94], 0.0f);
    EXPECT_EQ (p.gainDbs[(size_t) reopenedAt + 95], 0.0f);
    EXPECT_EQ (p.gains[(size_t) reopenedAt + 95], 1.0f);
}

TEST (TightGate, ASoundThatHoldsSteadyAfterADropReopensAfterAboutTwoSeconds)
{
    Probe p;
    p.feedSine (0.5f, 0.5, 1.0f);
    const auto dropAt = (int) p.gains.size();
    // 0.05 is 20 log10(0.1) = -20 dB relative to the 0.5 sine that precedes it.
    p.feedSine (0.05f, 3.0, 1.0f); // 20 dB lower, then steady

    const auto closedAt = p.firstIndexFrom (dropAt, false);
    ASSERT_GE (closedAt, dropAt);
    EXPECT_LT (closedAt - dropAt, (int) (0.1 * tightGateFs));

    // One second for the history to show the drop as older than a second, then a second of steady level.
    const auto reopenedAt = p.firstIndexFrom (closedAt, true);
    ASSERT_GT (reopenedAt, closedAt);
    const auto seconds = (double) (reopenedAt - dropAt) / tightGateFs;
    EXPECT_GT (seconds, 1.9);
    EXPECT_LT (seconds, 2.2);
    // Once reopened, the gate must stay open for the rest of the steady 3 s.
    EXPECT_EQ (p.firstIndexFrom (reopenedAt, false), -1) << "the restarted slow level keeps it open";
}

TEST (TightGate, SwitchingOffRampsTheReductionOutOverTheEnableFade)
{
    Probe p;
    p.feedSine (0.8f, 0.1, 1.0f);
    p.feed (0.0f, (int) (0.5 * tightGateFs), 1.0f);
    ASSERT_EQ (p.gate.getGainDb(), -72.0f);

    // TIGHT off: the owner keeps running the gate with amount 0 while the fade is above 0.
    const auto offAt = (int) p.gains.size();
    int blocks = 0;
    // The limit of 10 s of samples stops the loop if the fade never reaches zero; the fade is
    // expected to take 2400 samples.
    while (p.gate.isFadeAboveZero() && blocks < 10 * (int) tightGateFs)
    {
        p.step (0.0f, 0.0f);
        ++blocks;
    }
    EXPECT_EQ (blocks, 2400); // 50 ms at 48 kHz
    EXPECT_EQ (p.gains.back(), 1.0f);

    auto largestStep = 0.0f;
    for (auto i = (size_t) offAt; i < p.gains.size(); ++i)
        largestStep = std::max (largestStep, std::abs (p.gains[i] - p.gains[i - 1]));
    // -72 dB is 10^(-3.6); the fade lifts the gain smoothly, so no single step may exceed 0.005.
    EXPECT_LT (largestStep, 0.005f); // the steepest part of 10^(-3.6 f), f falling by 1/2400 per sample
}

TEST (TightGate, MonoSideChainDrivesEveryChannelAndProcessDoesNotAllocate)
{
    TightGate gate;
    gate.prepare (tightGateFs);
    // A mono side-chain of 0.1 s drives a three-channel buffer. The half second of silence that
    // follows runs under the allocation guard, which must count no allocations in process.
    auto side = qfn::test::sine (1000.0, tightGateFs, 4800, 1, 0.8f);
    juce::AudioBuffer<float> silent (1, 24000);
    silent.clear();

    juce::AudioBuffer<float> buffer (3, 4800);
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 4800);
    gate.process (buffer, side, 1.0f);

    juce::AudioBuffer<float> tail (3, 24000);
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (tail.getWritePointer (c), 1.0f, 24000);
    {
        qfn::test::AllocationGuard guard;
        gate.process (tail, silent, 1.0f);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_FALSE (gate.isOpen());
    // After the silence, channel 0 must be gated well down and channels 1 and 2 must carry exactly
    // the same gain.
    EXPECT_LT (tail.getSample (0, 23999), 0.01f);
    for (int c = 1; c < 3; ++c)
        EXPECT_EQ (firstDifference (tail.getReadPointer (c), tail.getReadPointer (0), 24000), -1);
}

TEST (TightGate, ResetReopensWithoutReduction)
{
    Probe p;
    p.feedSine (0.8f, 0.1, 1.0f);
    p.feed (0.0f, (int) (0.3 * tightGateFs), 1.0f);
    ASSERT_FALSE (p.gate.isOpen());
    // After the gate has closed, reset must leave it open at 0 dB with no enable fade pending.
    p.gate.reset();
    EXPECT_TRUE (p.gate.isOpen());
    EXPECT_EQ (p.gate.getGainDb(), 0.0f);
    EXPECT_FALSE (p.gate.isFadeAboveZero());
}

namespace
{
struct TightGateReferenceCase
{
    const char* label;
    float amount;
    int blockSize;
    std::vector<double> profile; // levelProfile (output, 8), measured on an earlier build

    friend std::ostream& operator<< (std::ostream& os, const TightGateReferenceCase& c) { return os << c.label; }
};

class TightGateReference : public ::testing::TestWithParam<TightGateReferenceCase> {};
} // namespace

// The drum pattern gated by its own level: the profile pins the gate's closing, reopening and
// enable fade to what they produced before the loop was restructured (0.001 dB: the fifth
// significant figure of a level).
TEST_P (TightGateReference, RenderKeepsItsLevelProfile)
{
    // One second of stereo drums gated by its own level. Each block wraps the output and input at
    // an offset without copying; the side-chain is const, so process can only read it.
    const auto& c = GetParam();
    TightGate gate;
    gate.prepare (tightGateFs);
    const auto input = qfn::test::drums (tightGateFs, (int) tightGateFs, 2);
    auto output = input;
    for (int start = 0; start < input.getNumSamples(); start += c.blockSize)
    {
        // The last block is shorter when blockSize does not divide 48000: 48 samples with a block
        // size of 333 (144 * 333 = 47952) and 384 with 512. A block size of 64 divides it exactly.
        const auto length = std::min (c.blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), 2, start, length);
        const juce::AudioBuffer<float> side (const_cast<float* const*> (input.getArrayOfReadPointers()), 2, start, length);
        gate.process (out, side, c.amount);
    }
    // Every figure of the 17-value profile must lie within 0.001 dB of the stored value.
    qfn::test::expectProfileNear (qfn::test::levelProfile (output, 8), c.profile, 0.001, c.label);
}

INSTANTIATE_TEST_SUITE_P (Amounts, TightGateReference, ::testing::Values (
    TightGateReferenceCase { "gentle", 0.2f, 512,
        { -12.2649, -21.6128, -33.3086, -50.5593, -11.7574, -21.3958, -33.6898, -51.0035,
          -12.2401, -21.6128, -32.0681, -50.5585, -11.7378, -21.3958, -32.4599, -51.0027,
          -0.9152 } },
    TightGateReferenceCase { "full, short blocks", 1.0f, 64,
        { -12.2649, -22.0476, -54.4730, -111.1416, -12.0456, -21.9735, -58.1019, -111.3827,
          -12.2401, -22.0476, -52.6566, -111.1409, -12.0271, -21.9734, -56.2957, -111.3821,
          -2.4845 } },
    TightGateReferenceCase { "half, odd blocks", 0.5f, 333,
        { -12.2649, -21.8001, -39.2059, -67.7248, -11.8678, -21.6553, -40.3992, -68.9772,
          -12.2401, -21.8001, -37.7231, -67.7237, -11.8485, -21.6552, -38.9272, -68.9762,
          -0.9930 } }));
