// The macro display's eased value, its heat and the output level envelope that scales the heat.

#include "ui/editor/MacroHeat.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace qfn
{
void MacroHeat::advance (float dt, float m, bool bypassed, float outputGain) noexcept
{
    // Heat rises linearly from 0 at heatStart to 1 at the top: m = 0.7 gives 0.3 / 0.6 = 0.5, and
    // anything at or below 0.4 gives 0.
    const auto macroHeat = bypassed ? 0.0f : std::max (m - heatStart, 0.0f) / (1.0f - heatStart);

    if (bypassed)
    {
        levelEnvelope = 0.0f;
    }
    else
    {
        const auto outputDb = juce::Decibels::gainToDecibels (outputGain, levelFloorDb);
        // Maps -60..0 dB onto 0..1, so -30 dB gives 0.5; a gain of 0 sits at the floor and gives
        // 0.
        const auto u = juce::jlimit (0.0f, 1.0f, (outputDb - levelFloorDb) / -levelFloorDb);
        if (u > levelEnvelope)
            levelEnvelope = u; // instant rise
        else
            levelEnvelope += (u - levelEnvelope) * (1.0f - std::exp (-dt / levelEnvelopeSeconds));
        // Without the snap, the exponential fall would only approach u and never reach it.
        if (std::abs (u - levelEnvelope) < levelEnvelopeSnap)
            levelEnvelope = u;
    }

    rawHeat = macroHeat;
    heat = macroHeat * levelEnvelope;

    shownMacro += (m - shownMacro) * macroSmoothing;
    if (std::abs (m - shownMacro) < macroSnap)
        shownMacro = m;
}
} // namespace qfn
