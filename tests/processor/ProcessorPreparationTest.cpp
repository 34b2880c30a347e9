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
} // namespace

// Without oversampling each multiband stage looks ahead 1.5 ms (66 samples at 44.1 kHz); oversampled
// it counts at twice the rate, which in host samples is half of that, plus its 2x half-band filters'
// 3.137 samples. The knub chain's four saturators, in series on its path, add their oversampling
// filters' delay: 3.137, 4.433, 4.951 and 5.211 samples at orders 1 to 4. The outer multiband stage
// reports its delay rounded to whole samples, the knub chain the sum of its seven stages rounded
// once: at 48 kHz and order 1, 75.137 -> 75 and 3 x 75.137 + 4 x 3.137 = 237.96 -> 238.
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
    LatencyCase { 44100.0, 1, 69 + 220 }, // 66 + 3.137; 3 x 69.137 + 4 x 3.137 = 219.96
    LatencyCase { 48000.0, 1, 75 + 238 },
    LatencyCase { 96000.0, 1, 147 + 454 }, // 144 + 3.137; 3 x 147.137 + 4 x 3.137 = 453.96
    LatencyCase { 48000.0, 2, 75 + 243 }, // 225.41 + 4 x 4.433 = 243.14
    LatencyCase { 48000.0, 3, 75 + 245 }, // 225.41 + 4 x 4.951 = 245.22
    LatencyCase { 48000.0, 4, 75 + 246 })); // 225.41 + 4 x 5.211 = 246.25; the multiband stages stay at 2x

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
    EXPECT_EQ (p.getLatencySamples(), 313);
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
    EXPECT_EQ (harness.processor.getLatencySamples(), harness.processor.oversamplingOrder.load() > 0 ? 313 : 288);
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
    EXPECT_EQ (p.getLatencySamples(), 313);
    p.suspendProcessing (false);

    // Unsuspended, a change suspends only for its own preparation.
    p.setOversamplingOrder (0);
    EXPECT_FALSE (p.isSuspended());
    EXPECT_EQ (p.getLatencySamples(), 288);
}
