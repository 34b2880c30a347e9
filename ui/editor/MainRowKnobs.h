// The knobs of the editor's main row, one row each: all the editor needs to make, place and show one.

#pragma once

#include "processor/NumberText.h"
#include "processor/ParameterIds.h"
#include "ui/controls/KnobDefinition.h"
#include "ui/controls/KnobPlacement.h"

#include <iterator>

namespace qfn::editor
{
/** A knob of the main row: what it is, its size and its centre in the editor's design units,
    whether it is brought in front of the children made after the knobs (the meters, the panel, the
    advanced toggle), and whether it shows. */
struct MainRowKnob
{
    KnobDefinition knob;
    KnobPlacement size;
    juce::Point<float> centre;
    bool inFront;
    bool shown;
};

// The sizes of the main row's knobs, design units: width, track radius, gap above the knob, body
// band, label band, and the label's font height.
inline constexpr KnobPlacement bigKnob { 140.0f, 51.0f, 3.2595f, 102.0f, 20.0f, 22.0f };
inline constexpr KnobPlacement smallKnob { 42.0f, 17.0f, 2.0865f, 34.0f, 11.0f, 11.0f };
inline constexpr KnobPlacement filterKnob { 64.0f, 22.0f, 2.259f, 50.0f, 12.0f, 13.0f };

/** The input and output levels: drawn from the middle, and a drag sticks at 0 dB within half a
    decibel. */
constexpr KnubKnob::Behaviour gainBehaviour() noexcept
{
    KnubKnob::Behaviour gain;
    gain.bipolar = true;
    gain.detentValue = 0.0;
    gain.detentRadius = 0.5;
    return gain;
}

/** A level knob's text: the level as its parameter shows it to the host. */
inline juce::String decibelKnobText (double decibels, const juce::AudioProcessorValueTreeState&)
{
    return formatDecibels (decibels);
}

/** The main row in the order the knobs are made: a later knob lies over an earlier one. The four
    filter knobs are made, bound and placed like the others but never shown. */
inline constexpr MainRowKnob mainRowKnobs[] = {
    { { ids::buzz, "FUZZ", "%", "Adds some fuzzy noise to your sound" }, bigKnob, { 83.5f, 192.0f }, false, true },
    { { ids::wdWide, "WIDE", "%", "Gives your sound some stereo width" }, bigKnob, { 616.5f, 192.0f }, false, true },
    { { ids::inGain, "IN", "dB", "Level going into the plugin", gainBehaviour(), decibelKnobText },
      smallKnob, { 191.0f, 317.994f }, true, true },
    { { ids::outGain, "OUT", "dB", "Level coming out of the plugin", gainBehaviour(), decibelKnobText },
      smallKnob, { 506.0f, 317.994f }, true, true },
    { { ids::inHp, "IN HP", "Hz", "Cuts the lows before the effects" }, filterKnob, { 236.0f, 132.0f }, true, false },
    { { ids::inLp, "IN LP", "Hz", "Cuts the highs before the effects" }, filterKnob, { 236.0f, 258.0f }, true, false },
    { { ids::outHp, "OUT HP", "Hz", "Cuts the lows on the way out" }, filterKnob, { 412.0f, 132.0f }, true, false },
    { { ids::outLp, "OUT LP", "Hz", "Cuts the highs on the way out" }, filterKnob, { 412.0f, 258.0f }, true, false },
};

/** Whether two texts are equal, at compile time too. */
constexpr bool sameText (const char* a, const char* b) noexcept
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

/** The row of the main-row knob bound to `parameterId`, or -1. */
constexpr int mainRowIndexOf (const char* parameterId) noexcept
{
    for (size_t i = 0; i < std::size (mainRowKnobs); ++i)
        if (sameText (mainRowKnobs[i].knob.parameterId, parameterId))
            return (int) i;
    return -1;
}
} // namespace qfn::editor
