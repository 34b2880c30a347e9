#pragma once

#include "ui/controls/KnubKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace qfn
{
/** What one knob of a section is, as a row of that section's table: the parameter it is bound to
    (also its component ID), its label, unit and tooltip text, how it draws and drags, and its value
    texts when the knob's own do not fit. A section makes its knobs from its rows (create) and places
    them from the rest of the row. */
struct KnobDefinition
{
    /** A value text, or the reading of a typed one; `parameters` is the tree the knob is bound to,
        for texts that follow another parameter (SHIFT shows tempo divisions while SYNC is on). */
    using TextFromValue = juce::String (*) (double value, const juce::AudioProcessorValueTreeState& parameters);
    using ValueFromText = double (*) (const juce::String& text, const juce::AudioProcessorValueTreeState& parameters);

    /** The value a knob resets to on a double click, given its parameter ID and the parameter's
        default. */
    using ResetValue = std::function<double (const juce::String& parameterId, double fallback)>;

    const char* parameterId;
    const char* label;
    const char* unit; // "Hz", "%", "dB" or "" (KnubKnob)
    const char* tooltip;
    KnubKnob::Behaviour behaviour {};
    TextFromValue text = nullptr;  // null: the knob's own text for its unit
    ValueFromText parse = nullptr; // null: the knob's own reading

    /** A knob bound to `parameterId` of `parameters` (unbound when the tree lacks it) with this
        row's texts and behaviour, resetting to what `resetValue` gives. The tree must outlive it. */
    std::unique_ptr<KnubKnob> create (juce::AudioProcessorValueTreeState& parameters, ResetValue resetValue) const;
};
} // namespace qfn
