/*
 * Turns a rendered buffer into a list of dB figures and checks such a list against a stored
 * reference. levelProfile walks the channels in turn, so the figures come out channel by channel,
 * segments in order, with the shared peak last. expectProfileNear formats the measured list once
 * and shows it with both the size check and the tolerance check.
 */
#include "support/LevelProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qfn::test
{
namespace
{
constexpr double silenceDb = -200.0;

// A zero amplitude, or one quieter than the floor, reads silenceDb, so a silent segment gives a
// finite figure instead of minus infinity.
double toDb (double amplitude) { return amplitude > 0.0 ? std::max (20.0 * std::log10 (amplitude), silenceDb) : silenceDb; }
} // namespace

std::vector<double> levelProfile (const juce::AudioBuffer<float>& buffer, int segments)
{
    std::vector<double> figures;
    const auto numSamples = buffer.getNumSamples();
    // Integer division: 1000 samples in 3 segments gives 333, so segments start at 0, 333 and 666,
    // and the last runs to 1000, taking the spare sample. The max avoids dividing by zero when
    // segments is 0 or less; the segment loop then adds nothing.
    const auto segmentLength = numSamples / std::max (segments, 1);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int segment = 0; segment < segments; ++segment)
        {
            const auto start = segment * segmentLength;
            const auto end = segment == segments - 1 ? numSamples : start + segmentLength;
            double sum = 0.0;
            for (int n = start; n < end; ++n)
                sum += (double) samples[n] * samples[n];
            // Dividing by at least 1 keeps a zero-length segment (fewer samples than segments) at
            // 0 rather than NaN, so it reads as silence.
            figures.push_back (toDb (std::sqrt (sum / std::max (end - start, 1))));
        }
    }

    double peak = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, (double) buffer.getMagnitude (ch, 0, numSamples));
    figures.push_back (toDb (peak));
    return figures;
}

void expectProfileNear (const std::vector<double>& actual, const std::vector<double>& expected, double toleranceDb,
                        const juce::String& what)
{
    juce::String initialiser ("{ ");
    for (size_t i = 0; i < actual.size(); ++i)
        initialiser << juce::String (actual[i], 4) << (i + 1 < actual.size() ? ", " : " }");

    // ASSERT ends the check on a length mismatch, because the loop below indexes expected with
    // actual's indices.
    ASSERT_EQ (actual.size(), expected.size()) << what << ": measured " << initialiser;
    double worst = 0.0;
    size_t worstIndex = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const auto error = std::abs (actual[i] - expected[i]);
        if (! (error <= worst)) // NaN counts as the worst
        {
            worst = error;
            worstIndex = i;
        }
    }
    EXPECT_LE (worst, toleranceDb) << what << ": figure " << worstIndex << " is " << actual[worstIndex] << " dB, reference "
                                   << expected[worstIndex] << " dB; measured " << initialiser;
}
} // namespace qfn::test
