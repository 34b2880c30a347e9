#include <gtest/gtest.h>

#include "support/EndToEndSettings.h"
#include "support/ProcessorHarness.h"
#include "support/RelativeDelay.h"
#include "support/Signals.h"


namespace
{
constexpr int timingBlockSize = 512;
constexpr double signalSeconds = 3.0;      // long enough for a few dozen averaged segments at 96 kHz
constexpr double withinSamples = 1.0; // a host rounds a latency to whole samples anyway
constexpr int numOrders = 5;

struct Render
{
    juce::AudioBuffer<float> output;
    int reportedLatency = 0;
};

/** The noise through the whole effect with KNUB at 64 and every other stage at rest. */
Render renderKnub (const juce::AudioBuffer<float>& input, double rate, int order)
{
    qfn::test::ProcessorHarness harness;
    for (const auto& setting : qfn::test::transparentSettings)
        harness.setNormalised (setting.id, setting.value);
    harness.set ("knub", 64.0f);
    harness.processor.setOversamplingOrder (order);
    harness.prepare (rate, timingBlockSize);

    Render render { input, harness.processor.getLatencySamples() };
    harness.processInBlocks (render.output, timingBlockSize);
    return render;
}

class ProcessedPathTiming : public ::testing::TestWithParam<double>
{
};
} // namespace

// The measure itself: 7.5 samples (seven whole ones and a two-tap mean, whose delay is exactly half
// a sample at every frequency) between two copies of noise that share a filter with a phase that
// varies strongly over the band, where a correlation peak would sit on a lobe.
TEST (RelativeDelayMeasure, FindsAFractionalDelayThroughASharedFilter)
{
    constexpr double rate = 48000.0;
    constexpr int wholeSamples = 7;
    auto earlier = qfn::test::noise ((int) rate * 2, 1, 3, 0.5f);
    juce::dsp::IIR::Filter<float> resonance;
    resonance.coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, 400.0, 4.0, 8.0f);
    juce::dsp::AudioBlock<float> block (earlier);
    resonance.process (juce::dsp::ProcessContextReplacing<float> (block));

    juce::AudioBuffer<float> later (1, earlier.getNumSamples());
    later.clear();
    const auto* x = earlier.getReadPointer (0);
    for (int n = wholeSamples + 1; n < later.getNumSamples(); ++n)
        later.setSample (0, n, 0.5f * (x[n - wholeSamples] + x[n - wholeSamples - 1]));

    const auto measured = qfn::test::RelativeDelay::measure (earlier, later, rate);
    EXPECT_EQ (measured.binsUsed, measured.binsInBand);
    EXPECT_NEAR (measured.delaySamples, wholeSamples + 0.5, 0.01);
    EXPECT_NEAR (qfn::test::RelativeDelay::measure (later, earlier, rate).delaySamples, -(wholeSamples + 0.5), 0.01);
}

// A host delays every other track by the reported latency, so whatever the oversampling order, the
// processed signal must arrive that late. The knub chain's own filters delay the signal by a
// frequency-dependent amount that does not depend on the order, so each order's render is measured
// against the order-0 render of the same noise: the phase slope of their cross-spectrum is the extra
// delay the oversampling filters add, which the report must add too.
TEST_P (ProcessedPathTiming, KnubArrivesAtTheReportedLatencyAtEveryOrder)
{
    const auto rate = GetParam();
    const auto input = qfn::test::noise ((int) (signalSeconds * rate), 2, 23, 0.5f);

    const auto reference = renderKnub (input, rate, 0);
    for (int order = 1; order < numOrders; ++order)
    {
        SCOPED_TRACE ("order " + std::to_string (order));
        const auto render = renderKnub (input, rate, order);
        const auto measured = qfn::test::RelativeDelay::measure (reference.output, render.output, rate);
        ASSERT_GT (measured.binsUsed, measured.binsInBand / 2) << "too few coherent bins to measure";

        const auto reported = render.reportedLatency - reference.reportedLatency;
        EXPECT_NEAR (measured.delaySamples, (double) reported, withinSamples)
            << "order " << order << " at " << rate << " Hz: " << reported << " samples reported, "
            << measured.delaySamples << " measured";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessedPathTiming, ::testing::Values (44100.0, 48000.0, 96000.0));
