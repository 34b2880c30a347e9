#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace qfn
{
/** One row of the tempo-division table of the synchronised SHIFT mode. */
struct SyncDivision
{
    const char* label; // as shown on the knob, e.g. "1/8T"
    float beats;       // length of one shift cycle in quarter notes
};

/** The divisions that the SHIFT knob selects in sync mode, from the centre (64) outwards. Within
    each note value the order is dotted, straight, triplet, so the lengths do not fall monotonically. */
inline constexpr std::array<SyncDivision, 19> syncDivisions { {
    { "4 BAR", 16.0f },
    { "2 BAR", 8.0f },
    { "1 BAR", 4.0f },
    { "1/2.", 3.0f },
    { "1/2", 2.0f },
    { "1/2T", 1.3333334f },
    { "1/4.", 1.5f },
    { "1/4", 1.0f },
    { "1/4T", 0.6666667f },
    { "1/8.", 0.75f },
    { "1/8", 0.5f },
    { "1/8T", 0.33333334f },
    { "1/16.", 0.375f },
    { "1/16", 0.25f },
    { "1/16T", 0.16666667f },
    { "1/32.", 0.1875f },
    { "1/32", 0.125f },
    { "1/32T", 0.083333336f },
    { "1/64", 0.0625f },
} };

// The SHIFT knob runs from 0 to 127 with 64 meaning no shift; 63 units either side span the full
// range. All of these are pure and safe on any thread.

/** The SHIFT knob position that means no shift. */
inline constexpr float shiftKnobCentre = 64.0f;

/** Knob units from the centre to either end of the shift range. */
inline constexpr float shiftKnobSpan = 63.0f;

/** The free-running shift of a knob value in Hz, -1000..+1000 (knob 0 and 1 both give -1000). */
float shiftKnobToHz (float knob) noexcept;

/** True when the knob value means no shift: |shiftKnobToHz (knob)| < 0.5 Hz. */
bool isShiftOff (float knob) noexcept;

/** The half-width of OFF in knob units, 0.03150177 (the 0.5 Hz threshold of isShiftOff): a knob
    closer to the centre than this is off, one this far or farther is not. */
float shiftOffRadius() noexcept;

/** The knob value (0..127) for a frequency in Hz; frequencies beyond +-1000 Hz reach the ends. */
float hzToShiftKnob (float hz) noexcept;

/** The row of syncDivisions (0..18) that a knob value selects in sync mode. Only the distance from
    64 counts: row i covers distances in [63 i / 19, 63 (i + 1) / 19). */
int shiftKnobToDivisionIndex (float knob) noexcept;

/** The division at the index, with the index clamped to 0..18. */
const SyncDivision& syncDivisionAt (int index) noexcept;

//==============================================================================
// The knob's texts. A host shows the shift in hertz with its own precision; the editor shows it
// rounded (or, in sync mode, as a tempo division) and reads what the user types into the knob.

/** The text a host shows: "OFF" when the knob means no shift; otherwise "+" above the centre or
    "-" below it, then the magnitude m of the shift: m / 1000 with two decimals and " kHz" from
    1000 Hz, two decimals and " Hz" below 10 Hz, else one decimal and " Hz" ("+95.2 Hz",
    "-1.00 kHz", "+0.63 Hz"). */
juce::String shiftHostText (float knob);

/** The knob value of a text typed in place of the host's: "OFF" (any case, blanks around it) is
    the centre; a signed number or one with "Hz", "kHz" or "k" is a shift in hertz (read by
    parseSignedFrequency), so every text that shiftHostText gives reads back to a value showing
    the same text; an unsigned bare number is a knob position, as the framework reads a number.
    Text without a number reads as 0. Always finite, within 0..127. */
float shiftKnobFromHostText (const juce::String& text);

/** The text of the editor's knob: "OFF" when the knob means no shift; otherwise "+" above the
    centre or "-" below it, then in sync mode the label of the selected division ("-1/8T"), else
    formatFrequency of the shift's magnitude ("+95 Hz", "+1 kHz"). */
juce::String shiftEditorText (double knob, bool synced);

/** The knob value of a text typed into the editor's knob. Empty text and "off" (any case) are the
    centre. In sync mode, a division label (compared without blanks and case, the first character
    "-" picking the lower side) is the middle of that division's span; any other text is the
    centre. Otherwise the text is a signed frequency (parseSignedFrequency; none reads as 0 Hz),
    and a frequency other than 0 never lands on OFF: it takes the nearest knob value outside it. */
double shiftKnobFromEditorText (const juce::String& text, bool synced);
} // namespace qfn
