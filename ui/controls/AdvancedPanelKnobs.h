// The advanced panel's knobs, one row each: all the panel needs to make, place and fade one.

#pragma once

#include "processor/NumberText.h"
#include "processor/ParameterIds.h"
#include "processor/ShiftControl.h"
#include "ui/controls/AdvancedPanel.h"
#include "ui/controls/KnobDefinition.h"

#include <cmath>

namespace qfn::panel
{
/** What a panel knob's centre is measured from. */
enum class KnobAnchor
{
    tileTopLeft,   // the top-left corner of the tile of the knob's switch
    curveBandRight // across from the panel's right edge; down from where the knob, label band
                   // included, sits centred in the band of the curve
};

/** A knob of the panel: what it is, the switch that powers it (a tile's, AdvancedPanel::Tile, or
    AdvancedPanel::tightIndex) and with whose animation it fades, and where its centre lies, in the
    panel's design units from its anchor. Every panel knob has the same size. */
struct PanelKnob
{
    KnobDefinition knob;
    int powerSwitch;
    KnobAnchor anchor;
    juce::Point<float> offset;
};

/** Whether SHIFT runs in tempo divisions: its SYNC switch is on (off when the tree lacks it). */
inline bool isShiftSynced (const juce::AudioProcessorValueTreeState& parameters)
{
    const auto* sync = parameters.getParameter (ids::shiftSync);
    return sync != nullptr && sync->getValue() > 0.5f;
}

/** SHIFT's text: a signed frequency, or in sync mode a tempo division; "OFF" at the centre. */
inline juce::String shiftKnobText (double knob, const juce::AudioProcessorValueTreeState& parameters)
{
    return shiftEditorText (knob, isShiftSynced (parameters));
}

/** SHIFT's reading of a typed frequency, or in sync mode of a division label. */
inline double shiftKnobValue (const juce::String& text, const juce::AudioProcessorValueTreeState& parameters)
{
    return shiftKnobFromEditorText (text, isShiftSynced (parameters));
}

/** TRANSIENT SPEED's text: one decimal below 100 %, whole percents (halves away from zero) from 100
    up ("42.3 %", "250 %"). The host's text keeps the hundredths from 100 up ("123.45 %"); the
    knob's label band has room for the shorter one only. */
inline juce::String speedKnobText (double percent, const juce::AudioProcessorValueTreeState&)
{
    constexpr double decimalsBelow = 100.0;
    return (percent < decimalsBelow ? formatFixed (percent, 1) : juce::String ((long long) std::llround (percent))) + " %";
}

/** Minus and plus marks at the ends of the track. */
constexpr KnubKnob::Behaviour withPlusMinusMarks() noexcept
{
    KnubKnob::Behaviour marks;
    marks.endMarks = 1;
    return marks;
}

/** Drawn at its place in the parameter's own range (a skewed frequency range, say). */
constexpr KnubKnob::Behaviour inParameterRange() noexcept
{
    KnubKnob::Behaviour inRange;
    inRange.useParameterRange = true;
    return inRange;
}

/** The transient amount: -100..100 % drawn from the middle, with a 2.5 % grip at 0. */
constexpr KnubKnob::Behaviour transientAmount() noexcept
{
    KnubKnob::Behaviour amount;
    amount.endMarks = 1;
    amount.bipolar = true;
    amount.detentValue = 0.0;
    amount.detentRadius = 2.5;
    return amount;
}

/** SHIFT: drawn from the middle with arrows at the ends, flat near OFF, where a drag sticks within
    OFF's own width. */
inline KnubKnob::Behaviour shiftBehaviour() noexcept
{
    constexpr double flatNearOff = 2.5; // drag curve exponent
    KnubKnob::Behaviour shift;
    shift.bipolar = true;
    shift.endMarks = 2;
    shift.detentValue = shiftKnobCentre;
    shift.detentRadius = shiftOffRadius();
    shift.dragCurve = flatNearOff;
    return shift;
}

/** The panel's knobs in the order they are made (a later one lies over an earlier one). A tile's
    two knobs sit 53 units below its top, 50 units in from either side. */
inline const PanelKnob panelKnobs[] = {
    { { ids::disp, "AMOUNT", "%", "Smears sharp hits into a deep swooping tail", withPlusMinusMarks() },
      AdvancedPanel::disperserTile, KnobAnchor::tileTopLeft, { 50.0f, 53.0f } },
    { { ids::dispFreq, "FREQ", "Hz", "Where that swoop sits", inParameterRange() },
      AdvancedPanel::disperserTile, KnobAnchor::tileTopLeft, { 150.0f, 53.0f } },
    { { ids::shift, "SHIFT", "", "Slides the whole sound up or down for a metallic wobble", shiftBehaviour(), shiftKnobText, shiftKnobValue },
      AdvancedPanel::freqShiftTile, KnobAnchor::tileTopLeft, { 50.0f, 53.0f } },
    { { ids::shiftFreq, "X OVER", "Hz", "Keeps everything below this out of the wobble", inParameterRange() },
      AdvancedPanel::freqShiftTile, KnobAnchor::tileTopLeft, { 150.0f, 53.0f } },
    { { ids::tsAmount, "AMOUNT", "%", "Sharpens or softens the attack of every hit", transientAmount() },
      AdvancedPanel::transientTile, KnobAnchor::tileTopLeft, { 50.0f, 53.0f } },
    { { ids::tsSpeed, "SPEED", "%", "How fast the envelope of the transient shaper takes to complete", inParameterRange(), speedKnobText },
      AdvancedPanel::transientTile, KnobAnchor::tileTopLeft, { 150.0f, 53.0f } },
    { { ids::tight, "TIGHT", "%", "Tightens up reverbs or long tails - low is a slow fade, high cuts it off" },
      AdvancedPanel::tightIndex, KnobAnchor::curveBandRight, { -49.0f, 0.0f } },
};
} // namespace qfn::panel
