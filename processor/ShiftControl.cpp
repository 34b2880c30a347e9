// The SHIFT knob: its frequency and tempo-division mapping and its texts for the host and the editor.

#include "processor/ShiftControl.h"

#include "processor/FrequencyText.h"
#include "processor/MacroRange.h"
#include "processor/NumberText.h"

#include <algorithm>
#include <cmath>

namespace qfn
{
namespace
{
constexpr float maximumShiftHz = 1000.0f;
constexpr float offThresholdHz = 0.5f; // below this the shifter would only drift: treat as off
constexpr int numDivisions = (int) syncDivisions.size();
constexpr float hzPerKilohertz = 1000.0f;
constexpr float hundredthsBelowHz = 10.0f; // smaller shifts show two decimals, larger ones one
const char* const offText = "OFF";

juce::String signOf (float knob)
{
    return knob > shiftKnobCentre ? "+" : "-";
}

bool isOffText (const juce::String& trimmed)
{
    return trimmed.equalsIgnoreCase (offText);
}

/** The middle of division i's span, on the lower side of the centre when down. */
double knobForDivision (int index, bool down)
{
    const auto offset = ((double) index + 0.5) / (double) numDivisions * (double) shiftKnobSpan;
    return down ? (double) shiftKnobCentre - offset : (double) shiftKnobCentre + offset;
}

/** A typed division label: the first character gives the side; blanks and case do not count. The
    centre when no label matches. */
double knobFromDivisionText (const juce::String& trimmed)
{
    const auto wanted = trimmed.trimCharactersAtStart ("+-").removeCharacters (" ").toUpperCase();
    for (int i = 0; i < numDivisions; ++i)
        if (juce::String (syncDivisions[(size_t) i].label).removeCharacters (" ").toUpperCase() == wanted)
            return knobForDivision (i, trimmed.startsWithChar ('-'));

    return shiftKnobCentre;
}
} // namespace

float shiftKnobToHz (float knob) noexcept
{
    const auto x = std::clamp ((knob - shiftKnobCentre) / shiftKnobSpan, -1.0f, 1.0f);
    return x * maximumShiftHz;
}

bool isShiftOff (float knob) noexcept
{
    return std::abs (shiftKnobToHz (knob)) < offThresholdHz;
}

float shiftOffRadius() noexcept
{
    return hzToShiftKnob (offThresholdHz) - shiftKnobCentre;
}

float hzToShiftKnob (float hz) noexcept
{
    const auto x = std::clamp (hz / maximumShiftHz, -1.0f, 1.0f);
    return std::clamp (x * shiftKnobSpan + shiftKnobCentre, 0.0f, qfn::macroMaximum);
}

int shiftKnobToDivisionIndex (float knob) noexcept
{
    const auto distance = std::min (std::abs (knob - shiftKnobCentre) / shiftKnobSpan, 1.0f);
    if (std::isnan (distance))
        return 0; // a float-to-int conversion of NaN is undefined
    return std::clamp ((int) (distance * (float) numDivisions), 0, numDivisions - 1);
}

const SyncDivision& syncDivisionAt (int index) noexcept
{
    return syncDivisions[(size_t) std::clamp (index, 0, numDivisions - 1)];
}

//==============================================================================
juce::String shiftHostText (float knob)
{
    if (isShiftOff (knob))
        return offText;

    const auto magnitude = std::abs (shiftKnobToHz (knob));
    juce::String number;
    if (magnitude >= hzPerKilohertz)
        number = formatFixed (magnitude / (double) hzPerKilohertz, 2) + " kHz";
    else if (magnitude < hundredthsBelowHz)
        number = formatFixed (magnitude, 2) + " Hz";
    else
        number = formatFixed (magnitude, 1) + " Hz";

    return signOf (knob) + number;
}

float shiftKnobFromHostText (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (isOffText (trimmed))
        return shiftKnobCentre;

    const auto lower = trimmed.toLowerCase();
    const auto isFrequency = trimmed.startsWithChar ('+') || trimmed.startsWithChar ('-') || lower.contains ("hz")
                             || lower.containsChar ('k');
    if (isFrequency)
        if (const auto hz = parseSignedFrequency (trimmed))
            return hzToShiftKnob ((float) *hz);

    // A knob position, as the framework reads a number: the leading number, and 0 for none (NaN
    // and infinity count as none).
    const auto position = trimmed.getDoubleValue();
    return std::isfinite (position) ? (float) juce::jlimit (0.0, (double) qfn::macroMaximum, position) : 0.0f;
}

juce::String shiftEditorText (double knob, bool synced)
{
    const auto position = (float) knob;
    if (isShiftOff (position))
        return offText;

    if (synced)
        return signOf (position) + syncDivisionAt (shiftKnobToDivisionIndex (position)).label;

    return signOf (position) + formatFrequency (std::abs (shiftKnobToHz (position)));
}

double shiftKnobFromEditorText (const juce::String& text, bool synced)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || isOffText (trimmed))
        return shiftKnobCentre;

    if (synced)
        return knobFromDivisionText (trimmed);

    // Text without a number reads as 0 Hz, which is OFF.
    const auto hz = (float) parseSignedFrequency (trimmed).value_or (0.0);
    auto knob = hzToShiftKnob (hz);

    // A typed frequency other than 0 never lands on OFF: it takes the nearest step off the detent.
    if (hz != 0.0f && isShiftOff (knob))
        knob = hz < 0.0f ? shiftKnobCentre - shiftOffRadius() : shiftKnobCentre + shiftOffRadius();
    return knob;
}
} // namespace qfn
