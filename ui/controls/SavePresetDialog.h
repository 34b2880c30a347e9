#pragma once

#include "presets/ColourScheme.h"
#include "presets/PresetManager.h"
#include "ui/controls/KeyboardClaim.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfn
{
/** The modal "SAVE PRESET" panel that the preset bar lays over the whole editor: a name field and
    the buttons SAVE, CANCEL and SET AS DEFAULT on a 320 x 236 cut-corner panel centred at whole-unit
    offsets, over a dimmed editor. SAVE and Return hand the trimmed name to `onSave` (nothing happens
    for an empty name); SET AS DEFAULT hands the trimmed name, possibly empty, to `onSetDefault`.
    The dialog closes only when the callback reports success. When it reports that a preset of that
    name exists, a line under the buttons says so and the next SAVE, Return or SET AS DEFAULT with
    the same name replaces it; editing the name withdraws that. Any other failure shows "Could not
    save: ..." on that line and leaves the field to be edited. Escape, CANCEL and any attempt to use
    a component the dialog blocks close it without saving. The owner runs it modally
    (enterModalState) and deletes it when the modal state ends; every way of closing ends it with
    exitModalState: 1 after a save or SET AS DEFAULT, 0 otherwise. The buttons are drawn by the
    inherited look-and-feel and take no keyboard focus: from the moment it shows until it closes,
    the name field holds the window's keys (KeyboardClaim). The children carry the component IDs "nameField", "saveButton",
    "cancelButton", "setDefaultButton" and "message". Message thread only. */
class SavePresetDialog : public juce::Component, private juce::TextEditor::Listener
{
public:
    /** `colourScheme` should not be null; a null one paints with registry entry 0. */
    explicit SavePresetDialog (const qfn::ColourScheme* colourScheme);
    ~SavePresetDialog() override;

    /** Called with the trimmed name and whether the user has agreed to replace an existing preset
        of that name. */
    using SaveAction = std::function<qfn::PresetManager::SaveResult (const juce::String& name, bool replaceExisting)>;

    SaveAction onSave;       // the trimmed, non-empty name
    SaveAction onSetDefault; // the trimmed name, possibly empty

    /** SAVE and Return: `onSave` with the trimmed name; the dialog closes with result 1 when it
        succeeds and otherwise stays open with its message. An empty or all-blank name does nothing. */
    void commit();

    /** SET AS DEFAULT: `onSetDefault` with the trimmed name; closes with result 1 when it succeeds
        (or when there is no callback), otherwise stays open with its message. */
    void setDefault();

    /** The one-line message under the buttons; empty while there is nothing to say. */
    juce::String getMessage() const { return messageLabel.getText(); }

    /** The panel's top-left corner for a dialog of this size: ((W - 320) / 2, (H - 236) / 2) in
        integer arithmetic, so an odd surplus leaves the extra unit on the right or bottom and a
        dialog smaller than the panel lets it overhang. */
    juce::Point<int> panelOrigin() const noexcept;

    static constexpr int panelWidth = 320;
    static constexpr int panelHeight = 236;

    /** Lays the dialog over the whole of its parent, drawn at the scale `reference` is drawn at
        there (the parent's pixels per unit of the reference's own coordinates, so a control placed
        in the editor at the editor's scale gives that scale): the dialog's own size is the parent's
        divided by the scale, rounded up, and a scale transform draws it back over the parent. The
        dialog does the same again whenever its parent is resized, reading the reference's scale
        afresh; without a parent it does nothing, and a lost reference counts as scale 1. */
    void coverParentAtScaleOf (juce::Component* reference);

    /** Parent pixels per dialog unit, from the last coverParentAtScaleOf or parent resize. */
    float getScale() const noexcept { return scale; }

    void parentSizeChanged() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void inputAttemptWhenModal() override;

private:
    const qfn::ColourScheme* const scheme;
    juce::TextEditor nameField;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton cancelButton { "CANCEL" };
    juce::TextButton setDefaultButton { "SET AS DEFAULT" };
    juce::Label messageLabel;
    std::unique_ptr<KeyboardClaim> claim; // while the dialog is showing

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    juce::String trimmedName() const;

    /** The name field holds the window's keys exactly while the dialog is showing. */
    void claimKeysWhileShowing();

    /** Runs a save action for `name`; closes on success, else shows why and stays open. */
    void attempt (const SaveAction& action, const juce::String& name);

    void showMessage (const juce::String& text);

    /** The name the message answers; when it was told that the preset exists (askedToReplace),
        asking again with that name replaces it. */
    juce::String answeredName;
    bool askedToReplace = false;

    juce::Component::SafePointer<juce::Component> scaleReference;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetDialog)
};
} // namespace qfn
