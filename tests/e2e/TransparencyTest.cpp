#include <gtest/gtest.h>

#include "support/EndToEndSettings.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

namespace
{
struct TransparencyCase
{
    double sampleRate;
    int oversamplingOrder;
};

void PrintTo (const TransparencyCase& c, std::ostream* out)
{
    *out << c.sampleRate << " Hz, oversampling order " << c.oversamplingOrder;
}

class Transparency : public ::testing::TestWithParam<TransparencyCase>
{
};
} // namespace

TEST_P (Transparency, OutputIsTheInputDelayedByExactlyTheReportedLatency)
{
    const auto c = GetParam();
    constexpr int preparedBlockSize = 512;

    qfn::test::ProcessorHarness harness;
    for (const auto& setting : qfn::test::transparentSettings)
        harness.setNormalised (setting.id, setting.value);
    harness.processor.setOversamplingOrder (c.oversamplingOrder);
    harness.prepare (c.sampleRate, preparedBlockSize);

    const auto latency = harness.processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    // One second, streamed in host blocks of an awkward length and of the prepared length.
    const auto numSamples = (int) c.sampleRate;
    for (const auto hostBlock : { 333, preparedBlockSize })
    {
        SCOPED_TRACE (hostBlock);
        harness.prepare (c.sampleRate, preparedBlockSize);
        auto buffer = qfn::test::noise (numSamples, 2, 17, 0.5f);
        const auto input = buffer;
        harness.processInBlocks (buffer, hostBlock);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (buffer.getMagnitude (ch, 0, latency), 0.0f) << "channel " << ch;
            EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (ch) + latency, input.getReadPointer (ch),
                                                   numSamples - latency),
                       -1)
                << "channel " << ch;
        }
    }
}

// The host's bypass replays the input through a ring as long as the reported latency, so switching
// it keeps the timing, also while the stages that add latency (KNUB's oversampled saturators among
// them) are running.
TEST_P (Transparency, BypassIsTheInputDelayedByExactlyTheReportedLatency)
{
    const auto c = GetParam();
    constexpr int preparedBlockSize = 512;

    qfn::test::ProcessorHarness harness;
    for (const auto& setting : qfn::test::transparentSettings)
        harness.setNormalised (setting.id, setting.value);
    harness.set ("knub", 64.0f);
    harness.set ("bypass", 1.0f);
    harness.processor.setOversamplingOrder (c.oversamplingOrder);
    harness.prepare (c.sampleRate, preparedBlockSize);

    const auto latency = harness.processor.getLatencySamples();
    const auto numSamples = (int) (0.25 * c.sampleRate);
    auto buffer = qfn::test::noise (numSamples, 2, 21, 0.5f);
    const auto input = buffer;
    harness.processInBlocks (buffer, 333);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (buffer.getMagnitude (ch, 0, latency), 0.0f) << "channel " << ch;
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (ch) + latency, input.getReadPointer (ch), numSamples - latency), -1)
            << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndOrders, Transparency, ::testing::Values (
    TransparencyCase { 44100.0, 0 }, TransparencyCase { 48000.0, 0 }, TransparencyCase { 96000.0, 0 },
    TransparencyCase { 44100.0, 1 }, TransparencyCase { 48000.0, 1 }, TransparencyCase { 96000.0, 1 },
    TransparencyCase { 44100.0, 2 }, TransparencyCase { 48000.0, 2 }, TransparencyCase { 96000.0, 2 },
    TransparencyCase { 44100.0, 3 }, TransparencyCase { 48000.0, 3 }, TransparencyCase { 96000.0, 3 },
    TransparencyCase { 44100.0, 4 }, TransparencyCase { 48000.0, 4 }, TransparencyCase { 96000.0, 4 }));

// From the "Default" preset (every macro up, soft clip on) down to rest: once the stages' fades and
// tails have run out, the path is exact again.
TEST_P (Transparency, TheEffectReturnsToExactTransparencyAfterBeingDialledDown)
{
    const auto c = GetParam();
    constexpr int preparedBlockSize = 512;

    qfn::test::ProcessorHarness harness;
    ASSERT_EQ (harness.processor.presetManager->currentPresetName(), "Default");
    harness.processor.setOversamplingOrder (c.oversamplingOrder);
    harness.prepare (c.sampleRate, preparedBlockSize);

    const auto second = (int) c.sampleRate;
    auto warmUp = qfn::test::drums (c.sampleRate, second);
    harness.processInBlocks (warmUp, preparedBlockSize);

    for (const auto& setting : qfn::test::transparentSettings)
        harness.setNormalised (setting.id, setting.value);
    const auto settleInput = qfn::test::noise (second, 2, 18, 0.5f);
    auto settle = settleInput;
    harness.processInBlocks (settle, preparedBlockSize);

    // The check runs on a stream that continues the settling one, so its first `latency` samples
    // are the end of `settle`.
    const auto latency = harness.processor.getLatencySamples();
    auto buffer = qfn::test::noise (second, 2, 19, 0.5f);
    const auto input = buffer;
    harness.processInBlocks (buffer, preparedBlockSize);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (ch), settleInput.getReadPointer (ch) + second - latency, latency), -1)
            << "channel " << ch;
        EXPECT_EQ (qfn::test::firstDifference (buffer.getReadPointer (ch) + latency, input.getReadPointer (ch), second - latency), -1)
            << "channel " << ch;
    }
}
