#pragma once

#include <juce_core/juce_core.h>

namespace qfn
{
/** The value with exactly `decimals` decimals ("1.50", "-3.0"). The decimal mark is "." whatever
    the global C or C++ locale is, so a host that switched to a locale with a decimal comma still
    gets the same texts. */
juce::String formatFixed (double value, int decimals);

/** The value as an output stream prints a double by default, in the classic locale: at most six
    significant digits, no trailing zeros, no decimal point for whole numbers ("80", "437.3",
    "123.45"). */
juce::String formatGeneral (double value);

/** A level as the gain controls show it, to the host and on the editor's knobs: formatFixed with
    one decimal, then " dB" ("-3.3 dB", "6.0 dB"). */
juce::String formatDecibels (double decibels);
} // namespace qfn
