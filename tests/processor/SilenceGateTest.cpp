#include <gtest/gtest.h>

#include "processor/SilenceGate.h"
#include "support/Signals.h"

#include <cmath>

using qfn::SilenceGate;

namespace
{
constexpr double silenceGateRate = 48000.0;
constexpr int silenceGateBlock = 480;

/** A silenceGateBlock of a constant level on two channels: the peak level in dB is exactly levelDb. */
juce::AudioBuffer<float> constantBlock (float levelDb, int numSamples = silenceGateBlock)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    const auto value = std::pow (10.0f, levelDb / 20.0f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);
    return buffer;
}

class SilenceGateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gate.prepare (silenceGateRate);
        feed (-20.0f); // a loud block opens the gate and clears the quiet count
    }

    void feed (float levelDb, int numSamples = silenceGateBlock)
    {
        auto buffer = constantBlock (levelDb, numSamples);
        gate.process (buffer);
    }

    SilenceGate gate;
};
} // namespace

TEST (SilenceGatePreparation, CoefficientsAndHoldFollowTheRate)
{
    SilenceGate gate;
    gate.prepare (silenceGateRate);
    EXPECT_FLOAT_EQ (gate.attack, 1.0f - std::exp (-1.0f / 48.0f));   // 1 ms
    EXPECT_FLOAT_EQ (gate.release, 1.0f - std::exp (-1.0f / 5760.0f)); // 120 ms
    EXPECT_EQ (gate.holdSamples, 12000);                               // 0.25 s
    EXPECT_EQ (gate.quietSamples, gate.holdSamples);                   // closes unless the input is loud
    EXPECT_EQ (gate.gain, 1.0f);

    gate.prepare (0.0); // no rate known: 48 kHz
    EXPECT_EQ (gate.sampleRate, 48000.0);
    EXPECT_EQ (gate.holdSamples, 12000);
}

TEST_F (SilenceGateTest, QuietCountFollowsTheTwoThresholds)
{
    struct Case { float levelDb; int expectedCount; const char* what; };
    const Case cases[] {
        { -70.0f, 0, "above -75 dB restarts the count" },
        { -78.0f, 1000, "between the thresholds keeps it" },
        { -81.0f, 1000 + silenceGateBlock, "at -81 dB it grows by the block" },
        { -90.0f, 1000 + silenceGateBlock, "below it grows by the block" },
    };
    for (const auto& c : cases)
    {
        gate.quietSamples = 1000;
        feed (c.levelDb);
        EXPECT_EQ (gate.quietSamples, c.expectedCount) << c.what;
        EXPECT_EQ (gate.gain, 1.0f) << c.what; // nowhere near the hold time
    }

    auto silence = constantBlock (-200.0f);
    silence.clear();
    EXPECT_EQ (SilenceGate::peakLevelDb (silence), -120.0f);
}

TEST_F (SilenceGateTest, OpenGateLeavesTheBlockUntouched)
{
    auto quiet = qfn::test::noise (silenceGateBlock, 2, 3, 0.0001f); // -80 dB: count grows, gate stays open
    const auto original = quiet;
    gate.process (quiet);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (qfn::test::firstDifference (quiet.getReadPointer (c), original.getReadPointer (c), silenceGateBlock), -1);
}

TEST_F (SilenceGateTest, ClosesAfterAQuarterSecondAndReopensWithinAMillisecond)
{
    // 0.25 s of -90 dB blocks reaches the hold time; the gain is still 1 until the last of them.
    for (int i = 0; i < 12000 / silenceGateBlock - 1; ++i)
        feed (-90.0f);
    EXPECT_EQ (gate.gain, 1.0f);
    feed (-90.0f);
    EXPECT_EQ (gate.quietSamples, gate.holdSamples);
    EXPECT_NEAR (gate.gain, std::pow (1.0f - gate.release, (float) silenceGateBlock), 1.0e-4f); // 120 ms one-pole

    // Closing settles on exactly 0.
    for (int i = 0; i < 200; ++i)
        feed (-90.0f);
    EXPECT_EQ (gate.gain, 0.0f);

    // The first louder block opens it: the first sample already carries one attack step.
    auto loud = constantBlock (-60.0f);
    const auto level = loud.getSample (0, 0);
    gate.process (loud);
    EXPECT_FLOAT_EQ (loud.getSample (0, 0), level * gate.attack);
    EXPECT_GT (loud.getSample (0, 48 * 5), level * 0.99f); // five time constants later

    // Opening settles on exactly 1, after which the block passes bit for bit again.
    feed (-60.0f);
    EXPECT_EQ (gate.gain, 1.0f);
    auto after = qfn::test::noise (silenceGateBlock, 2, 9, 0.01f);
    const auto original = after;
    gate.process (after);
    EXPECT_EQ (qfn::test::firstDifference (after.getReadPointer (0), original.getReadPointer (0), silenceGateBlock), -1);
}
