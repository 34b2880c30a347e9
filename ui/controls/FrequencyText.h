#pragma once

#include <juce_core/juce_core.h>

/** A frequency for display: "440 Hz" below 1 kHz (rounded to whole hertz, halves away from zero);
    from 1 kHz up, kilohertz with up to two decimals and no trailing zeros ("1.5 kHz", "2 kHz",
    "12.25 kHz"). */
juce::String formatFrequency (double hz);

/** A typed frequency in Hz: case and surrounding blanks are ignored, "," reads as ".", a "k" or
    "khz" anywhere multiplies by 1000, and "hz" is dropped. Removing the letters joins what stood on
    both sides ("12k5" reads as 125 kHz). Text without a number, a number not above 0 or one too
    large for a float gives `fallback`. */
float parseFrequency (const juce::String& text, float fallback);
