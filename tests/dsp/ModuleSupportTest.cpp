/*
 * Checks two helpers. stereoBlockOf exposes the first one or two channels of a buffer as raw
 * pointers with a sample count. The equal-power wet/dry gains come in a fixed form, and in a
 * per-step form that advances a LinearRamp and, once the ramp has settled, returns gains worked
 * out beforehand.
 */
#include <gtest/gtest.h>

#include "dsp/ModuleSupport.h"

using qfn::dsp::EqualPowerGains;
using qfn::dsp::equalPowerGains;
using qfn::dsp::nextEqualPowerGains;
using qfn::dsp::stereoBlockOf;

TEST (StereoBlock, GivesTheFirstTwoChannelsWithANullRightForMono)
{
    struct Case
    {
        int numChannels;
        bool hasRight;
    };

    // With three channels only channels 0 and 1 are exposed. With one channel the right pointer is
    // null.
    for (const auto c : { Case { 1, false }, Case { 2, true }, Case { 3, true } })
    {
        juce::AudioBuffer<float> buffer (c.numChannels, 16);
        const auto block = stereoBlockOf (buffer);
        EXPECT_EQ (block.left, buffer.getWritePointer (0)) << c.numChannels << " channels";
        EXPECT_EQ (block.right, c.hasRight ? buffer.getWritePointer (1) : nullptr) << c.numChannels << " channels";
        EXPECT_EQ (block.numSamples, 16) << c.numChannels << " channels";
    }
}

TEST (StereoBlock, BufferWithoutChannelsOrSamplesGivesNothingAndStaysMarkedClear)
{
    juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 16);

    // Both empty shapes must give null pointers. The cleared flag must also survive, which it
    // would not if a JUCE write pointer had been taken, because that marks the buffer as not
    // clear.
    for (auto* buffer : { &noSamples, &noChannels })
    {
        buffer->clear();
        const auto block = stereoBlockOf (*buffer);
        EXPECT_EQ (block.numSamples, 0);
        EXPECT_EQ (block.left, nullptr);
        EXPECT_EQ (block.right, nullptr);
        EXPECT_TRUE (buffer->hasBeenCleared()) << "a write pointer was taken";
    }
}

TEST (EqualPowerGains, NoMixIsExactlyDryAndFullMixExactlyWet)
{
    const auto dry = equalPowerGains (0.0f);
    EXPECT_EQ (dry.wet, 0.0f);
    EXPECT_EQ (dry.dry, 1.0f);

    EXPECT_EQ (equalPowerGains (1.0f).wet, 1.0f);

    // At half mix wet equals dry and their squares sum to 1, so each is about 0.7071.
    const auto half = equalPowerGains (0.5f);
    EXPECT_EQ (half.wet, half.dry);
    EXPECT_NEAR (half.wet * half.wet + half.dry * half.dry, 1.0f, 1.0e-6f);
}

TEST (EqualPowerGains, MovingRampGivesEachStepsGainsAndLandsOnTheSettledGains)
{
    qfn::LinearRamp mix;
    mix.reset (4);
    mix.setTargetValue (1.0f);
    // The settled gains are those of the target mix 1, which is fully wet.
    const auto settled = equalPowerGains (mix.getTargetValue());

    for (int step = 1; step <= 4; ++step)
    {
        // Each call advances the ramp by one step. Step 1 gives mix 0.25 and must match
        // equalPowerGains (0.25) bit for bit.
        const auto gains = nextEqualPowerGains (mix, settled);
        const auto expected = equalPowerGains ((float) step / 4.0f);
        EXPECT_EQ (gains.wet, expected.wet) << "step " << step;
        EXPECT_EQ (gains.dry, expected.dry) << "step " << step;
    }

    // Step 4 landed on the target with the settled gains, so the hand-over within a block makes no jump.
    EXPECT_FALSE (mix.isSmoothing());
    // These gains differ from the settled ones on purpose: getting them back shows a settled ramp
    // returns the gains it is handed instead of recomputing them from the ramp.
    const auto after = nextEqualPowerGains (mix, EqualPowerGains { 0.25f, 0.75f });
    EXPECT_EQ (after.wet, 0.25f) << "a settled ramp uses the gains worked out for the block";
    EXPECT_EQ (after.dry, 0.75f);
}
