// Numbers as text in the classic locale, for the texts of the parameters.

#include "processor/NumberText.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace qfn
{
juce::String formatFixed (double value, int decimals)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << std::fixed << std::setprecision (decimals) << value;
    return stream.str();
}

juce::String formatGeneral (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream << value;
    return stream.str();
}

juce::String formatDecibels (double decibels)
{
    return formatFixed (decibels, 1) + " dB";
}
} // namespace qfn
