#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

#include <thread>

namespace
{
struct LatencyCase
{
    double sampleRate;
    int order;
    int expectedLatency; // the four multiband stages' and the knub chain's four saturators', in host samples
};

class ReportedLatency : public ::testing::TestWithParam<LatencyCase>
{
};

// The 2x half-band filters' delay rounded up (3.14 samples), and at orders 1 to 4 the 2x, 4x, 8x
// and 16x filters' (3.14, 4.43, 4.95 and 5.21 samples).
constexpr int multibandFilterDelay = 4;
constexpr int saturatorFilterDelay[] { 0, 4, 5, 5, 6 };
} // namespace

// Without oversampling each multiband stage looks ahead 1.5 ms (66 samples at 44.1 kHz); oversampled
// it counts at twice the rate, which in host samples is half of that, plus its filters' delay. The
// knub chain's four saturators, in series on its path, add their oversampling filters' delay.
TEST_P (ReportedLatency, IsTheSumOfTheMultibandAndSaturatorLatencies)
{
    const auto c = GetParam();
    qfn::test::ProcessorHarness harness;
    harness.processor.setOversamplingOrder (c.order);
    harness.prepare (c.sampleRate, 512);
    EXPECT_EQ (harness.processor.getLatencySamples(), c.expectedLatency);
}

INSTANTIATE_TEST_SUITE_P (Table, ReportedLatency, ::testing::Values (
    //           rate  order latency
    LatencyCase { 44100.0, 0, 264 },
    LatencyCase { 48000.0, 0, 288 },
    LatencyCase { 96000.0, 0, 576 },
    LatencyCase { 44100.0, 1, 4 * (132 / 2 + multibandFilterDelay) + 4 * saturatorFilterDelay[1] },
    LatencyCase { 48000.0, 1, 320 },
    LatencyCase { 96000.0, 1, 4 * (288 / 2 + multibandFilterDelay) + 4 * saturatorFilterDelay[1] },
    LatencyCase { 48000.0, 2, 4 * 76 + 4 * saturatorFilterDelay[2] },
    LatencyCase { 48000.0, 3, 4 * 76 + 4 * saturatorFilterDelay[3] },
    LatencyCase { 48000.0, 4, 328 })); // the multiband stages stay at 2x

TEST (ProcessorPreparation, UnusableRateAndBlockSizeFallBackTo44100And1024)
{
    qfn::test::ProcessorHarness harness;
    harness.processor.prepareToPlay (-1.0, -5);
    EXPECT_EQ (harness.processor.getLatencySamples(), 264); // 44.1 kHz figures

    harness.processor.prepareToPlay (std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_EQ (harness.processor.getLatencySamples(), 264);
}

TEST (ProcessorPreparation, OversamplingOrderIsClampedAndReprepares)
{
    qfn::test::ProcessorHarness harness;
    auto& p = harness.processor;

    // Before the host has prepared, the order is only stored.
    p.setOversamplingOrder (7);
    EXPECT_EQ (p.oversamplingOrder.load(), 4);
    EXPECT_EQ (p.getLatencySamples(), 0);
    p.setOversamplingOrder (-2);
    EXPECT_EQ (p.oversamplingOrder.load(), 0);

    harness.prepare (48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 288);

    p.setOversamplingOrder (1); // prepares again on this thread
    EXPECT_EQ (p.oversamplingOrder.load(), 1);
    EXPECT_EQ (p.getLatencySamples(), 320);
    EXPECT_FALSE (p.isSuspended());

    p.setOversamplingOrder (0);
    EXPECT_EQ (p.getLatencySamples(), 288);
}

TEST (ProcessorPreparation, OverlappingPreparationsLeaveAConsistentProcessor)
{
    qfn::test::ProcessorHarness harness;
    harness.prepare (48000.0, 128);

    std::thread other ([&harness] {
        for (int i = 0; i < 4; ++i)
            harness.processor.setOversamplingOrder (i % 2 == 0 ? 1 : 0);
    });
    for (int i = 0; i < 4; ++i)
        harness.processor.prepareToPlay (48000.0, 128);
    other.join();

    harness.processor.prepareToPlay (48000.0, 128);
    EXPECT_EQ (harness.processor.getLatencySamples(), harness.processor.oversamplingOrder.load() > 0 ? 320 : 288);
}

TEST (ProcessorPreparation, OversamplingChangeLeavesACallersOwnSuspensionInPlace)
{
    qfn::test::ProcessorHarness harness;
    auto& p = harness.processor;
    harness.prepare (48000.0, 256);

    qfn::test::ProcessorHarness source;
    source.processor.setOversamplingOrder (2);
    juce::MemoryBlock stateWithOrder2;
    source.processor.getStateInformation (stateWithOrder2);

    // A caller that suspends around a reconfiguration must still be suspended when it resumes itself:
    // the state's order change re-prepares in between.
    p.suspendProcessing (true);
    p.setStateInformation (stateWithOrder2.getData(), (int) stateWithOrder2.getSize());
    EXPECT_EQ (p.oversamplingOrder.load(), 2);
    EXPECT_TRUE (p.isSuspended());
    p.setOversamplingOrder (1);
    EXPECT_TRUE (p.isSuspended());
    EXPECT_EQ (p.getLatencySamples(), 320);
    p.suspendProcessing (false);

    // Unsuspended, a change suspends only for its own preparation.
    p.setOversamplingOrder (0);
    EXPECT_FALSE (p.isSuspended());
    EXPECT_EQ (p.getLatencySamples(), 288);
}
