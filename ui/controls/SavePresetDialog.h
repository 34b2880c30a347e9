#pragma once

#include "presets/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The modal "SAVE PRESET" panel that the preset bar lays over the whole editor: a name field and
    the buttons SAVE, CANCEL and SET AS DEFAULT on a 320 x 236 cut-corner panel centred at whole-unit
    offsets, over a dimmed editor. SAVE and Return hand the trimmed name to `onSave` (nothing happens
    for an empty name); SET AS DEFAULT hands the trimmed name, possibly empty, to `onSetDefault`.
    Escape, CANCEL and any attempt to use a component the dialog blocks close it without saving. The
    owner runs it modally (enterModalState) and deletes it when the modal state ends; every way of
    closing ends it with exitModalState: 1 after SAVE or SET AS DEFAULT, 0 otherwise. The buttons are
    drawn by the inherited look-and-feel. Message thread only. */
class SavePresetDialog : public juce::Component, private juce::TextEditor::Listener
{
public:
    /** `colourScheme` should not be null; a null one paints with registry entry 0. */
    explicit SavePresetDialog (const ColourScheme* colourScheme);
    ~SavePresetDialog() override;

    std::function<void (const juce::String&)> onSave;       // the trimmed, non-empty name
    std::function<void (const juce::String&)> onSetDefault; // the trimmed name, possibly empty

    /** SAVE and Return: `onSave` with the trimmed name, then the dialog closes with result 1; an
        empty or all-blank name does nothing and the dialog stays open. */
    void commit();

    /** SET AS DEFAULT: `onSetDefault` with the trimmed name (when set); closes with result 1. */
    void setDefault();

    /** The panel's top-left corner for a dialog of this size: ((W - 320) / 2, (H - 236) / 2) in
        integer arithmetic, so an odd surplus leaves the extra unit on the right or bottom and a
        dialog smaller than the panel lets it overhang. */
    juce::Point<int> panelOrigin() const noexcept;

    static constexpr int panelWidth = 320;
    static constexpr int panelHeight = 236;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void inputAttemptWhenModal() override;

    const ColourScheme* const scheme;
    juce::TextEditor nameField;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton cancelButton { "CANCEL" };
    juce::TextButton setDefaultButton { "SET AS DEFAULT" };

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    juce::String trimmedName() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialog)
};
