// Frequencies as text: the display form in Hz or kHz, and the reading of a typed one.

#include "ui/controls/FrequencyText.h"

#include <cmath>

namespace qfn
{
juce::String formatFrequency (double hz)
{
    if (! std::isfinite (hz))
        return juce::String (hz) + " Hz"; // no integer conversion of inf or NaN

    if (std::abs (hz) >= 1000.0)
        return juce::String (hz / 1000.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz";

    return juce::String ((long long) std::round (hz)) + " Hz";
}

std::optional<double> parseSignedFrequency (const juce::String& text)
{
    constexpr double hzPerKilohertz = 1000.0;

    auto s = text.trim().toLowerCase().replace (",", ".");
    const auto kilo = s.contains ("k");
    s = s.replace ("khz", "").replace ("hz", "").replace ("k", "").trim();

    if (! s.containsAnyOf ("0123456789"))
        return std::nullopt;

    const auto hz = s.getDoubleValue() * (kilo ? hzPerKilohertz : 1.0);

    // An overflowing entry ("1e99") is no frequency either.
    if (! std::isfinite ((float) hz))
        return std::nullopt;
    return hz;
}

float parseFrequency (const juce::String& text, float fallback)
{
    const auto hz = parseSignedFrequency (text);
    return hz.has_value() && *hz > 0.0 ? (float) *hz : fallback;
}
} // namespace qfn
