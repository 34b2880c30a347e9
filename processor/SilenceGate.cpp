// Muting the signal path after a quarter second of near silence, and opening it again within a millisecond.

#include "processor/SilenceGate.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
namespace
{
constexpr double fallbackSampleRate = 48000.0;
constexpr double attackSeconds = 0.001;
constexpr double releaseSeconds = 0.12;
constexpr double holdSeconds = 0.25;

/** One-pole coefficient for a time constant of the given number of samples (at least 1):
    c = 1 - exp (-1 / samples). */
float onePoleCoefficient (double timeConstantSamples) noexcept
{
    return 1.0f - std::exp (-1.0f / std::max ((float) timeConstantSamples, 1.0f));
}
} // namespace

void SilenceGate::prepare (double currentSampleRate) noexcept
{
    sampleRate = currentSampleRate > 0.0 ? currentSampleRate : fallbackSampleRate;
    attack = onePoleCoefficient (sampleRate * attackSeconds);
    release = onePoleCoefficient (sampleRate * releaseSeconds);
    holdSamples = (int) std::floor (sampleRate * holdSeconds);
    gain = 1.0f;
    quietSamples = holdSamples;
}

float SilenceGate::peakLevelDb (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());
    if (peak <= 0.0f)
        return floorDb;
    return std::max (20.0f * std::log10 (peak), floorDb);
}

void SilenceGate::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto levelDb = peakLevelDb (buffer);

    if (levelDb > openAboveDb)
        quietSamples = 0;
    else if (levelDb <= quietAtOrBelowDb)
        quietSamples = (int) std::min ((long long) quietSamples + numSamples, (long long) holdSamples);

    const auto target = quietSamples < holdSamples ? 1.0f : 0.0f;
    if (target >= 1.0f && gain >= 1.0f)
        return;

    const auto coefficient = target > gain ? attack : release;
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int n = 0; n < numSamples; ++n)
    {
        gain += (target - gain) * coefficient;
        // In float the one-pole step stalls just short of its target; land on it instead, so a closed
        // gate is exactly 0 and a reopened one is exactly 1 (and stops touching the audio).
        if (target <= 0.0f && gain < closedBelowGain)
            gain = 0.0f;
        else if (target >= 1.0f && gain > openAboveGain)
            gain = 1.0f;

        for (int c = 0; c < numChannels; ++c)
            channels[c][n] *= gain;
    }
}
} // namespace qfn
