#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <random>

namespace
{
struct RoundTripCase
{
    unsigned seed;
    int oversamplingOrder;
};

void PrintTo (const RoundTripCase& c, std::ostream* out)
{
    *out << "seed " << c.seed << ", oversampling order " << c.oversamplingOrder;
}

class StateRoundTripAudio : public ::testing::TestWithParam<RoundTripCase>
{
};

void expectSameAudio (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, const char* what)
{
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        EXPECT_EQ (qfn::test::firstDifference (actual.getReadPointer (ch), expected.getReadPointer (ch), expected.getNumSamples()), -1)
            << what << ", channel " << ch;
}
} // namespace

// The original instance is set up, prepared and played for a while before its state is saved, as in
// a session; the restored instance then plays the same audio from its own preparation. Both must
// sound the same, sample for sample: the hidden tree comes back from the recipes and the macros.
TEST_P (StateRoundTripAudio, RestoredInstanceRendersTheSameAudioAsTheOriginal)
{
    const auto c = GetParam();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    qfn::test::ProcessorHarness original;
    std::mt19937 random (c.seed);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
    for (auto* parameter : original.processor.getParameters())
        parameter->setValueNotifyingHost (anywhere (random));
    original.set ("bypass", 0.0f); // a bypassed instance would prove nothing
    original.processor.setOversamplingOrder (c.oversamplingOrder);
    original.prepare (rate, blockSize);

    const auto warmUpInput = qfn::test::drums (rate, (int) rate);
    auto originalWarmUp = warmUpInput;
    original.processInBlocks (originalWarmUp, blockSize);

    juce::MemoryBlock state;
    original.processor.getStateInformation (state);

    qfn::test::ProcessorHarness restored;
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.processor.oversamplingOrder.load(), c.oversamplingOrder);
    restored.prepare (rate, blockSize);
    EXPECT_EQ (restored.processor.getLatencySamples(), original.processor.getLatencySamples());

    auto restoredWarmUp = warmUpInput;
    restored.processInBlocks (restoredWarmUp, blockSize);
    expectSameAudio (originalWarmUp, restoredWarmUp, "warm-up");

    const auto input = qfn::test::noise ((int) rate, 2, 23, 0.5f);
    auto fromOriginal = input, fromRestored = input;
    original.processInBlocks (fromOriginal, blockSize);
    restored.processInBlocks (fromRestored, blockSize);
    expectSameAudio (fromOriginal, fromRestored, "after the warm-up");
    EXPECT_GT (qfn::test::peak (fromOriginal), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (RandomSettings, StateRoundTripAudio, ::testing::Values (
    RoundTripCase { 1, 0 }, RoundTripCase { 2, 1 }, RoundTripCase { 3, 2 }, RoundTripCase { 4, 4 }));
