/*
 * Drives the whole processor through ten seconds of drum audio, giving every parameter a new
 * random value before each block and choosing each block length at random. The test runs once per
 * oversampling order. Every block must stay finite and the summed output energy must be above
 * zero.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <random>

namespace
{
// The parameter is the oversampling order, set before prepare().
class RandomAutomation : public ::testing::TestWithParam<int> // the oversampling order
{
};
} // namespace

// Every parameter, bypass and the SHIFT mode included, jumps to a random value before every block;
// the blocks themselves have random lengths around and beyond the prepared one.
TEST_P (RandomAutomation, EveryParameterMovedEveryBlockForTenSecondsGivesFiniteAudio)
{
    constexpr double rate = 48000.0;
    constexpr int preparedBlockSize = 512;
    // 2 * 512 + 7 = 1031, so some blocks exceed twice the prepared size.
    constexpr int longestBlock = 2 * preparedBlockSize + 7;
    constexpr double seconds = 10.0;

    qfn::test::ProcessorHarness harness;
    harness.processor.setOversamplingOrder (GetParam());
    harness.prepare (rate, preparedBlockSize);

    const auto& parameters = harness.processor.getParameters();
    // The count is checked so a changed parameter set fails here first.
    ASSERT_EQ (parameters.size(), 70);

    // A fixed seed per order keeps each run repeatable.
    std::mt19937 random (2024u + (unsigned) GetParam());
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    std::uniform_int_distribution<int> blockLength (1, longestBlock);

    const auto input = qfn::test::drums (rate, (int) (seconds * rate));
    juce::AudioBuffer<float> buffer (2, longestBlock);
    double energy = 0.0;
    for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (anywhere (random));

        // The last block is cut to the samples left in the input.
        const auto length = std::min (blockLength (random), input.getNumSamples() - start);
        // Each host block reuses buffer's memory instead of allocating.
        juce::AudioBuffer<float> hostBlock (buffer.getArrayOfWritePointers(), 2, length);
        for (int ch = 0; ch < 2; ++ch)
            hostBlock.copyFrom (ch, 0, input, ch, start, length);

        harness.process (hostBlock);

        ASSERT_TRUE (qfn::test::allFinite (hostBlock)) << "block " << block << " at sample " << start;
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < length; ++n)
                energy += (double) hostBlock.getSample (ch, n) * hostBlock.getSample (ch, n);
        start += length;
    }
    EXPECT_GT (energy, 0.0);
}

// Runs the test at orders 0 and 2.
INSTANTIATE_TEST_SUITE_P (OversamplingOrders, RandomAutomation, ::testing::Values (0, 2));
