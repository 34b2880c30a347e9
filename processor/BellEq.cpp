// An equaliser path's two bells: skipped while flat, restarted from cleared states, filtered in place.

#include "processor/BellEq.h"

#include <cmath>

namespace qfn
{
namespace
{
constexpr float flatGainDb = 0.0001f;
constexpr float notchThresholdDb = -17.95f; // the bottom of the -18 dB range becomes a full notch

bool isBandActive (const BellBand& band) noexcept
{
    return band.gainDb > flatGainDb || band.gainDb < -flatGainDb;
}
} // namespace

void BellEq::prepare (double sampleRate) noexcept
{
    for (auto& band : bells)
    {
        for (auto& filter : band)
        {
            filter.prepare (sampleRate);
            filter.setMode (StateVariableFilter::bell);
        }
    }
    reset();
}

void BellEq::reset() noexcept
{
    for (auto& band : bells)
        for (auto& filter : band)
            filter.clearState();
    bandActive[0] = bandActive[1] = false;
}

void BellEq::process (juce::AudioBuffer<float>& buffer, const BellBand& band1, const BellBand& band2) noexcept
{
    const BellBand* bands[numBands] = { &band1, &band2 };

    if (! isBandActive (band1) && ! isBandActive (band2))
    {
        // Both flags drop, so a band whose gain comes back from 0 dB starts from cleared states.
        bandActive[0] = bandActive[1] = false;
        return;
    }

    const auto channels = std::min (buffer.getNumChannels(), numChannels);
    const auto numSamples = buffer.getNumSamples();
    auto* left = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = *bands[b];
        if (! isBandActive (band))
        {
            bandActive[b] = false;
            continue;
        }

        if (! bandActive[b])
        {
            for (auto& filter : bells[b])
                filter.clearState();
            bandActive[b] = true;
        }

        const auto mode = band.gainDb <= notchThresholdDb ? StateVariableFilter::notch : StateVariableFilter::bell;
        for (int channel = 0; channel < channels; ++channel)
        {
            auto& filter = bells[b][channel];
            filter.setMode (mode);
            filter.setFrequencyAndQ (band.frequency, band.q);
            filter.setGainDb (band.gainDb);
        }

        // The channels are independent: both together give the values of one after the other.
        auto& first = bells[b][0];
        auto* second = channels > 1 ? &bells[b][1] : nullptr;
        if (qfn::dsp::StereoSectionCascade::canRun (first) && (second == nullptr || qfn::dsp::StereoSectionCascade::canRun (*second)))
        {
            cascade.add (first, second);
            continue;
        }

        cascade.process (left, right, numSamples); // the band before this one
        first.processBlock (left, numSamples);
        if (second != nullptr)
            second->processBlock (right, numSamples);
    }

    cascade.process (left, right, numSamples);
}
} // namespace qfn
