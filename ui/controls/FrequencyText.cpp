#include "ui/controls/FrequencyText.h"

#include <cmath>

juce::String formatFrequency (double hz)
{
    if (! std::isfinite (hz))
        return juce::String (hz) + " Hz"; // no integer conversion of inf or NaN

    if (std::abs (hz) >= 1000.0)
        return juce::String (hz / 1000.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz";

    return juce::String ((long long) std::round (hz)) + " Hz";
}

float parseFrequency (const juce::String& text, float fallback)
{
    auto s = text.trim().toLowerCase().replace (",", ".");
    const auto kilo = s.contains ("khz") || s.contains ("k");
    s = s.replace ("khz", "").replace ("hz", "").replace ("k", "").trim();

    if (s.isEmpty())
        return fallback;

    const auto value = s.getDoubleValue();
    const auto hz = (float) (kilo ? value * 1000.0 : value);

    // Above 0 and finite: an overflowing entry ("1e99") is no frequency either.
    return value > 0.0 && std::isfinite (hz) ? hz : fallback;
}
