#pragma once

#include "support/ChildById.h"
#include "ui/controls/SavePresetDialog.h"

namespace qfn::test
{
/** The save dialog's children, found by their component IDs, for tests that type into the field,
    click a button through the peer or look at what the dialog shows. */
inline juce::TextEditor& nameFieldOf (const SavePresetDialog& dialog) { return childOf<juce::TextEditor> (dialog, "nameField"); }
inline juce::TextButton& saveButtonOf (const SavePresetDialog& dialog) { return childOf<juce::TextButton> (dialog, "saveButton"); }
inline juce::TextButton& cancelButtonOf (const SavePresetDialog& dialog) { return childOf<juce::TextButton> (dialog, "cancelButton"); }
inline juce::TextButton& setDefaultButtonOf (const SavePresetDialog& dialog) { return childOf<juce::TextButton> (dialog, "setDefaultButton"); }
inline juce::Label& messageLabelOf (const SavePresetDialog& dialog) { return childOf<juce::Label> (dialog, "message"); }
} // namespace qfn::test
