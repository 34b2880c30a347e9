/*
 * Tests BypassCrossfader, which wraps a processing stage: begin() decides from the on/off switch
 * whether the stage runs this block and sets justActivated, the caller runs the stage in place,
 * and end() blends the stage's output with the input. The tests pin down the linear fade weights
 * and the jump to the switch state on the first block after prepare. They also cover a
 * zero-latency bypass that leaves audio untouched and a latent bypass that delays by exactly the
 * latency. Mid-fade reversal and allocation-free blocks are checked too, including blocks longer
 * than prepared.
 */
#include <gtest/gtest.h>

#include "processor/BypassCrossfader.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <cmath>
#include <functional>
#include <vector>

using qfn::BypassCrossfader;

using qfn::test::firstDifference;

namespace
{
using Stage = std::function<void (juce::AudioBuffer<float>&)>;

// Runs one block through the fader around the stage. Returns whether the stage ran.
bool runBlock (BypassCrossfader& fader, juce::AudioBuffer<float>& buffer, bool on, const Stage& stage,
               bool* justActivated = nullptr)
{
    // justActivated is sampled straight after begin so callers see this block's value; end is
    // called only when the stage ran, so a skipped block, including its latency delay, is finished
    // inside begin alone.
    const auto run = fader.begin (buffer, on);
    if (justActivated != nullptr)
        *justActivated = fader.justActivated;
    if (run)
    {
        stage (buffer);
        fader.end (buffer);
    }
    return run;
}

// A stage that outputs 1 everywhere: against a silent input each output sample equals the stage's
// fade weight.
const Stage constantOne = [] (juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, b.getNumSamples());
};

// A stage that outputs silence, so the output shows only the dry path's weight times the input,
// delayed where there is latency.
const Stage mute = [] (juce::AudioBuffer<float>& b) { b.clear(); };

// The fade weights of a switch-on against silence: the stage outputs 1, so each output sample is the weight.
std::vector<float> fadeInWeights (double sampleRate, float fadeMs, int blockSize, int totalSamples)
{
    BypassCrossfader fader;
    fader.prepare (sampleRate, blockSize, 2, 0, fadeMs);
    // One off block first, because the first block after prepare jumps straight to its switch
    // state; starting off makes the following on blocks fade in.
    auto first = qfn::test::silence (blockSize);
    runBlock (fader, first, false, constantOne);

    std::vector<float> weights;
    // Weights are gathered over as many on blocks as needed, so the ramp can span block
    // boundaries, down to one-sample blocks.
    while ((int) weights.size() < totalSamples)
    {
        auto block = qfn::test::silence (blockSize);
        runBlock (fader, block, true, constantOne);
        for (int n = 0; n < blockSize; ++n)
        {
            EXPECT_EQ (block.getSample (1, n), block.getSample (0, n)); // one weight for every channel
            weights.push_back (block.getSample (0, n));
        }
    }
    return weights;
}
} // namespace

TEST (BypassCrossfader, FirstBlockAfterPrepareJumpsToTheSwitchState)
{
    BypassCrossfader fader;
    fader.prepare (48000.0, 256, 2, 0, 10.0f);
    auto buffer = qfn::test::noise (256);
    bool justActivated = false;
    EXPECT_TRUE (runBlock (fader, buffer, true, constantOne, &justActivated));
    EXPECT_TRUE (justActivated);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f); // no fade: the stage's output from the first sample
    EXPECT_EQ (buffer.getSample (1, 255), 1.0f);

    auto next = qfn::test::noise (256);
    runBlock (fader, next, true, constantOne, &justActivated);
    EXPECT_FALSE (justActivated);
}

TEST (BypassCrossfader, FadeWeightIsKOverFAndReachesOneAtCeilF)
{
    struct Case { double rate; float fadeMs; int blockSize; };
    for (const auto& c : { Case { 48000.0, 10.0f, 64 }, Case { 44100.0, 7.3f, 100 }, Case { 96000.0, 50.0f, 1 },
                           Case { 44100.0, 120.0f, 512 } })
    {
        // F is the fade length in samples; for example, 7.3 ms at 44.1 kHz gives 321.93, so ceilF
        // is 322 and ramp sample k should weigh k / 321.93.
        const auto fadeSamples = (float) ((double) c.fadeMs * 0.001 * c.rate);
        const auto ceilF = (int) std::ceil (fadeSamples);
        const auto weights = fadeInWeights (c.rate, c.fadeMs, c.blockSize, ceilF + 2);

        for (int k = 1; k < ceilF; ++k)
            ASSERT_NEAR (weights[(size_t) k - 1], (float) k / fadeSamples, 1.0e-4f) // float accumulation of 1/F
                << c.fadeMs << " ms at " << c.rate << ", ramp sample " << k;

        // The first weight equal to 1 may land at ceilF or one sample later, since 1/F accumulated
        // in float can fall just short; asking for ceilF + 2 samples means the last one must
        // already be 1.
        const auto reachedAt = (int) (std::find (weights.begin(), weights.end(), 1.0f) - weights.begin()) + 1;
        EXPECT_TRUE (reachedAt == ceilF || reachedAt == ceilF + 1) << c.fadeMs << " ms: 1 at ramp sample " << reachedAt;
        EXPECT_EQ (weights.back(), 1.0f);
    }

    // 10 ms at 48 kHz: the first ramp sample weighs 1/480.
    EXPECT_FLOAT_EQ (fadeInWeights (48000.0, 10.0f, 64, 1)[0], 1.0f / 480.0f);
}

TEST (BypassCrossfader, ZeroOrNegativeFadeSwitchesInOneSample)
{
    // A zero or negative fade must not ramp: the very first on sample already weighs 1.
    for (const auto fadeMs : { 0.0f, -5.0f })
        EXPECT_EQ (fadeInWeights (48000.0, fadeMs, 16, 16)[0], 1.0f) << fadeMs;
}

TEST (BypassCrossfader, OffWithoutLatencyLeavesTheBufferUntouched)
{
    BypassCrossfader fader;
    fader.prepare (48000.0, 128, 2, 0, 10.0f);
    for (int block = 0; block < 3; ++block)
    {
        const auto input = qfn::test::noise (128, 2, (std::uint32_t) block + 1);
        auto buffer = input;
        EXPECT_FALSE (runBlock (fader, buffer, false, mute));
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (firstDifference (buffer.getReadPointer (c), input.getReadPointer (c), 128), -1);
    }
}

TEST (BypassCrossfader, OffWithLatencyDelaysByExactlyTheLatencyForEveryBlockSize)
{
    constexpr int latency = 72;
    BypassCrossfader fader;
    for (int blockSize = 1; blockSize <= 1024; ++blockSize)
    {
        // Re-preparing for each block size starts from an empty delay line; the prepared size 1024
        // covers every tested block, and the total of at least three blocks and more than twice
        // the latency makes the delay cross block boundaries.
        fader.prepare (48000.0, 1024, 2, latency, 120.0f);
        const auto total = std::max (3 * blockSize, 2 * latency + 1);
        const auto input = qfn::test::noise (total, 2, (std::uint32_t) blockSize);
        auto output = input;

        for (int start = 0; start < total; start += blockSize)
        {
            const auto length = std::min (blockSize, total - start);
            // The view aliases output, so the fader works in place on consecutive slices of one
            // long signal.
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, length);
            ASSERT_FALSE (runBlock (fader, view, false, mute));
        }

        for (int c = 0; c < 2; ++c)
        {
            // The first 72 samples must be the delay line's initial silence, and everything after
            // is the input shifted by exactly 72 samples.
            for (int n = 0; n < latency; ++n)
                ASSERT_EQ (output.getSample (c, n), 0.0f) << "block size " << blockSize;
            ASSERT_EQ (firstDifference (output.getReadPointer (c) + latency, input.getReadPointer (c), total - latency), -1)
                << "block size " << blockSize << ", channel " << c;
        }
    }
}

TEST (BypassCrossfader, SwitchingOffALatentStageFadesToTheDelayedInputThenStopsRunningIt)
{
    constexpr int latency = 72, blockSize = 256;
    BypassCrossfader fader;
    fader.prepare (48000.0, blockSize, 2, latency, 120.0f); // 5760-sample fade
    const auto total = 48 * blockSize;
    const auto input = qfn::test::noise (total, 2, 31);
    auto output = input;

    int lastRunBlock = -1;
    for (int block = 0; block < 48; ++block)
    {
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        // The first block jumps straight on; from block 2 the switch is off and the fade runs over
        // 5760 samples.
        if (runBlock (fader, view, block < 2, mute)) // on for two blocks, then off
            lastRunBlock = block;
    }

    // The stage outputs silence, so the output is g_off(n) * delayed input with g_off falling linearly.
    const auto fadeEnd = 2 * blockSize + 5760;
    // The stage runs until the fade ends: fadeEnd is 512 + 5760 = 6272, inside block 24 (6272 /
    // 256 = 24.5), so block 24 is the last to run; had fadeEnd landed on a block boundary, the
    // block before it would be last.
    EXPECT_EQ (lastRunBlock, fadeEnd / blockSize + (fadeEnd % blockSize == 0 ? -1 : 0));
    for (int n = 2 * blockSize; n < fadeEnd; ++n)
    {
        const auto k = n - 2 * blockSize + 1;
        // Ramp sample k weighs the delayed input by k / 5760, while the muted stage adds nothing.
        const auto expected = input.getSample (0, n - latency) * ((float) k / 5760.0f);
        ASSERT_NEAR (output.getSample (0, n), expected, 1.0e-4f) << "sample " << n;
    }
    // After the fade only the delay remains, so the output is the input shifted by the latency,
    // bit-exact.
    const auto tail = total - fadeEnd;
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (firstDifference (output.getReadPointer (c) + fadeEnd, input.getReadPointer (c) + fadeEnd - latency, tail), -1);
}

TEST (BypassCrossfader, ReversalMidFadeContinuesFromTheCurrentMixWithoutReactivating)
{
    BypassCrossfader fader;
    fader.prepare (48000.0, 100, 2, 0, 10.0f); // 480-sample fade
    auto block = qfn::test::silence (100);
    runBlock (fader, block, true, constantOne); // on at once
    for (int n = 0; n < 2; ++n)
    {
        block = qfn::test::silence (100);
        runBlock (fader, block, false, constantOne); // fading out: 200 of 480 steps
    }
    // After 200 of 480 fade-out steps the mix is 1 - 200/480, about 0.583.
    const auto mixBefore = fader.getCurrentMix();
    EXPECT_NEAR (mixBefore, 1.0f - 200.0f / 480.0f, 1.0e-4f);

    block = qfn::test::silence (100);
    bool justActivated = true;
    // Switching back on mid-fade keeps the stage running, so justActivated stays false and the
    // ramp climbs from the current mix by 1/480 per sample instead of restarting.
    EXPECT_TRUE (runBlock (fader, block, true, constantOne, &justActivated));
    EXPECT_FALSE (justActivated); // the stage never stopped
    EXPECT_NEAR (block.getSample (0, 0), mixBefore + 1.0f / 480.0f, 1.0e-6f);
    EXPECT_NEAR (block.getSample (0, 99), mixBefore + 100.0f / 480.0f, 1.0e-4f);

    // Switching off, fading out completely, then on again: a fresh activation.
    for (int n = 0; n < 6; ++n)
    {
        block = qfn::test::silence (100);
        runBlock (fader, block, false, constantOne);
    }
    // Six more off blocks give 600 samples, more than the 380 steps left from a mix of about
    // 0.792, so the mix reaches exactly 0 and the next off block no longer runs the stage.
    EXPECT_EQ (fader.getCurrentMix(), 0.0f);
    block = qfn::test::silence (100);
    EXPECT_FALSE (runBlock (fader, block, false, constantOne));
    runBlock (fader, block, true, constantOne, &justActivated);
    // Switching on from a fully faded-out state counts as a new activation.
    EXPECT_TRUE (justActivated);
}

TEST (BypassCrossfader, BlocksWithinThePreparedSizeDoNotAllocate)
{
    BypassCrossfader plain, latent;
    plain.prepare (44100.0, 512, 2, 0, 10.0f);
    latent.prepare (44100.0, 512, 2, 100, 10.0f);
    auto buffer = qfn::test::noise (512);
    // The guard counts allocations in its scope; the switch toggles every two blocks, so both
    // faders fade in and out without allocating, with and without a delay line.
    qfn::test::AllocationGuard guard;
    for (int block = 0; block < 8; ++block)
    {
        for (auto* fader : { &plain, &latent })
            runBlock (*fader, buffer, (block / 2) % 2 == 0, mute);
    }
    EXPECT_EQ (guard.count(), 0u);
}

TEST (BypassCrossfader, BlocksLongerThanPreparedSwitchAtOnceWithoutAllocating)
{
    // Prepared for 64 samples: longer blocks have no room for a blended copy, so they take the
    // switch state at once, and a skipped latent stage still delays its input exactly.
    for (const int latency : { 0, 20, 100 }) // 100: a delay longer than the prepared block
    {
        BypassCrossfader fader;
        fader.prepare (48000.0, 64, 2, latency, 10.0f);
        // The 64-sample blocks fit the prepared size and the 256-sample ones do not; the switch
        // turns on only in the fourth block.
        const int lengths[] = { 64, 256, 64, 256, 256 };
        const bool switches[] = { false, false, false, true, false };
        const auto input = qfn::test::noise (2 * 64 + 3 * 256, 2, 61);
        auto output = input;

        int start = 0;
        for (int block = 0; block < 5; ++block)
        {
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, lengths[block]);
            bool ran = false;
            {
                qfn::test::AllocationGuard guard;
                ran = runBlock (fader, view, switches[block], constantOne);
                EXPECT_EQ (guard.count(), 0u) << "latency " << latency << ", block " << block;
            }
            EXPECT_EQ (ran, switches[block]) << "latency " << latency << ", block " << block;
            // Each block ends with the mix at exactly 0 or 1, so long blocks never need a blended
            // copy.
            EXPECT_EQ (fader.getCurrentMix(), switches[block] ? 1.0f : 0.0f);

            for (int n = start; n < start + lengths[block]; ++n)
            {
                // Off samples must be the input delayed by the latency, zero until the delay
                // fills; in the off block after the on block this reads input from the on block
                // itself, so the delay line must take in input the stage then overwrote.
                const auto expected = switches[block] ? 1.0f : (n >= latency ? input.getSample (1, n - latency) : 0.0f);
                ASSERT_EQ (output.getSample (1, n), expected) << "latency " << latency << ", sample " << n;
            }
            start += lengths[block];
        }
    }
}
