#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qfn
{
/** A frequency for display: "440 Hz" below 1 kHz (rounded to whole hertz, halves away from zero);
    from 1 kHz up, kilohertz with up to two decimals and no trailing zeros ("1.5 kHz", "2 kHz",
    "12.25 kHz"). */
juce::String formatFrequency (double hz);

/** The one reading of a frequency text, in Hz: the host's frequency parameters and SHIFT read
    their own texts back with it, and every typed entry of the editor reads with it. Case and
    surrounding blanks are ignored, "," reads as ".", a "k" or "khz" anywhere multiplies by 1000,
    "hz" is dropped, and a leading "+" or "-" gives the sign. Removing the letters joins what stood
    on both sides ("12k5" reads as 125 kHz). Nothing for text without a number or a value too large
    for a float. */
std::optional<double> parseSignedFrequency (const juce::String& text);

/** A typed frequency above 0 Hz as parseSignedFrequency reads it; `fallback` for anything else. */
float parseFrequency (const juce::String& text, float fallback);
} // namespace qfn
