#include <gtest/gtest.h>

#include "support/EndToEndSettings.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
constexpr int preparedBlockSize = 512;
constexpr int maxLag = 1000;      // samples: beyond any latency at 96 kHz
constexpr int lobeHalfWidth = 16; // samples each side of the correlation's peak
constexpr double sameWithin = 2.0; // samples each side of a common value

/** When the output's first channel arrives, in samples after the input's: the centre of the
    cross-correlation's main lobe (the squared correlation's centroid within lobeHalfWidth of its
    largest magnitude). The processed path is not linear-phase (filters, saturators, and the
    oversampling filters, whose delay grows towards the top of the band), so its correlation rings
    over several lobes of nearly equal height; the centroid weighs them all, where the single
    highest lobe can jump by several samples between two nearly equal settings. */
double arrivalLag (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    const auto window = input.getNumSamples() - maxLag;
    const auto* in = input.getReadPointer (0);
    const auto* out = output.getReadPointer (0);
    std::vector<double> correlation ((size_t) maxLag + 1);
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int n = 0; n < window; ++n)
            sum += (double) in[n] * (double) out[n + lag];
        correlation[(size_t) lag] = sum;
    }

    const auto peak = (int) std::distance (correlation.begin(), std::max_element (correlation.begin(), correlation.end(),
                                                                                [] (double a, double b) { return std::abs (a) < std::abs (b); }));
    double weightedLag = 0.0, weight = 0.0;
    for (int lag = std::max (0, peak - lobeHalfWidth); lag <= std::min (maxLag, peak + lobeHalfWidth); ++lag)
    {
        const auto energy = correlation[(size_t) lag] * correlation[(size_t) lag];
        weightedLag += lag * energy;
        weight += energy;
    }
    return weightedLag / weight;
}

class ProcessedPathTiming : public ::testing::TestWithParam<double>
{
};
} // namespace

// A host delays every other track by the reported latency, so the processed signal must arrive that
// late whatever the oversampling order. KNUB runs the oversampled saturators and multiband stages,
// whose filters delay the signal more at every order; what remains after the reported latency is
// the knub chain's own filters' group delay, which must not depend on the order.
TEST_P (ProcessedPathTiming, KnubArrivesAtTheReportedLatencyAtEveryOrder)
{
    const auto rate = GetParam();
    const auto numSamples = (int) (0.5 * rate) + maxLag;
    const auto input = qfn::test::noise (numSamples, 2, 23, 0.5f);

    std::array<double, 5> lateness {};
    for (int order = 0; order <= 4; ++order)
    {
        qfn::test::ProcessorHarness harness;
        for (const auto& setting : qfn::test::transparentSettings)
            harness.setNormalised (setting.id, setting.value);
        harness.set ("knub", 64.0f);
        harness.processor.setOversamplingOrder (order);
        harness.prepare (rate, preparedBlockSize);

        auto output = input;
        harness.processInBlocks (output, preparedBlockSize);
        lateness[(size_t) order] = arrivalLag (input, output) - harness.processor.getLatencySamples();
    }

    const auto [earliest, latest] = std::minmax_element (lateness.begin(), lateness.end());
    EXPECT_GE (*earliest, 0.0) << "the processed signal arrives before the reported latency";
    EXPECT_LE (*latest - *earliest, 2.0 * sameWithin)
        << "after the reported latency at orders 0 to 4: " << lateness[0] << ", " << lateness[1] << ", " << lateness[2]
        << ", " << lateness[3] << ", " << lateness[4] << " samples";
    EXPECT_LE (*latest, 10.0) << "more than the filters' group delay";
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessedPathTiming, ::testing::Values (44100.0, 48000.0, 96000.0));
