// The modal save-preset panel: naming, confirming a replacement, setting the default, and how it closes.

#include "ui/controls/SavePresetDialog.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubTypefaces.h"

#include <cmath>

namespace qfn
{
namespace
{
// Painted by fillAll over the whole dialog before the panel is drawn, so only the editor around
// the panel is darkened, not the panel itself.
constexpr juce::uint8 dimmingAlpha = 158;    // of 255: the editor shows through, darkened
constexpr juce::uint8 highlightAlpha = 89;   // of 255: selected text in the name field
constexpr float panelCut = 14.0f;            // top-left and bottom-right corners
constexpr float panelStroke = 1.6f;
// The two exit codes handed to exitModalState: committed (1) after a save or SET AS DEFAULT that
// succeeded, or ran with no callback; closedByUser (0) for every other way of closing.
constexpr int closedByUser = 0;
constexpr int committed = 1;

// fillOn and textOn apply while the button's toggle state is on; the fill and text colours apply
// otherwise.
void styleButton (juce::TextButton& button, juce::Colour fill, juce::Colour fillOn, juce::Colour textOff, juce::Colour textOn)
{
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fillOn);
    button.setColour (juce::TextButton::textColourOffId, textOff);
    button.setColour (juce::TextButton::textColourOnId, textOn);
}
} // namespace

SavePresetDialog::SavePresetDialog (const ColourScheme* colourScheme)
    : scheme (colourScheme != nullptr ? colourScheme : &colourSchemeAt (0))
{
    // Above the editor's own controls, also those a relayout brings to the front.
    setAlwaysOnTop (true);

    const auto& s = *scheme;

    nameField.setComponentID ("nameField");
    saveButton.setComponentID ("saveButton");
    cancelButton.setComponentID ("cancelButton");
    setDefaultButton.setComponentID ("setDefaultButton");
    messageLabel.setComponentID ("message");

    addAndMakeVisible (nameField);
    nameField.setMultiLine (false);
    nameField.setPasswordCharacter (0);
    nameField.setFont (getUiFont (14.0f, false));
    nameField.setJustification (juce::Justification::centredLeft);
    nameField.setIndents (10, 6);
    // With the whole text selected on focus, typing replaces the name instead of appending to it.
    nameField.setSelectAllWhenFocused (true);
    nameField.setColour (juce::TextEditor::backgroundColourId, s.bg);
    nameField.setColour (juce::TextEditor::textColourId, s.text);
    nameField.setColour (juce::TextEditor::outlineColourId, s.dim);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, s.primary);
    nameField.setColour (juce::TextEditor::highlightColourId, s.primary.withAlpha (highlightAlpha));
    nameField.setColour (juce::CaretComponent::caretColourId, s.primary);
    // The listener receives text changes, Return and Escape; the destructor removes it again.
    nameField.addListener (this);

    // A click on a button leaves the keys with the name field, so Return and Escape keep reaching
    // the listener callbacks below.
    for (auto* button : { &saveButton, &cancelButton, &setDefaultButton })
        KeyboardClaim::takesNoFocus (*button);

    for (auto* button : { &saveButton, &cancelButton })
    {
        styleButton (*button, s.panelAccent, s.panelAccent.brighter (0.2f), s.primary, s.primary);
        addAndMakeVisible (*button);
    }
    saveButton.onClick = [this] { commit(); };
    cancelButton.onClick = [this] { exitModalState (closedByUser); };

    addAndMakeVisible (messageLabel);
    messageLabel.setFont (getUiFont (11.0f, false));
    messageLabel.setColour (juce::Label::textColourId, s.text);
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setMinimumHorizontalScale (1.0f); // one line: a long name is cut with an ellipsis
    // The label lets clicks through to the dialog underneath, so the message line never blocks the
    // panel.
    messageLabel.setInterceptsMouseClicks (false, false);

    // SET AS DEFAULT is styled as a secondary control: background fill and dim text, turning to
    // the primary colour only while it is toggled on.
    styleButton (setDefaultButton, s.bg, s.bg.brighter (0.15f), s.dim, s.primary);
    setDefaultButton.setTooltip ("Saves under the name above and makes it the preset a new instance of KNUB opens with. "
                                 "Leave the name empty to point the default at the preset already loaded");
    addAndMakeVisible (setDefaultButton);
    setDefaultButton.onClick = [this] { setDefault(); };
}

SavePresetDialog::~SavePresetDialog()
{
    // Removed before the members are destroyed, so no callback reaches a half-destroyed dialog.
    nameField.removeListener (this);
}

juce::String SavePresetDialog::trimmedName() const
{
    return nameField.getText().trim();
}

void SavePresetDialog::commit()
{
    const auto name = trimmedName();
    // An empty or all-blank name leaves the dialog open and shows no message.
    if (name.isEmpty())
        return;

    attempt (onSave, name);
}

void SavePresetDialog::setDefault()
{
    // The name may be empty here; setDefaultPreset then skips the save and points the default at
    // the preset already loaded.
    attempt (onSetDefault, trimmedName());
}

void SavePresetDialog::attempt (const SaveAction& action, const juce::String& name)
{
    // With no callback set there is nothing to save, and the dialog still closes as committed.
    if (action == nullptr)
    {
        exitModalState (committed);
        return;
    }

    // Example: the first SAVE of "Bass" returns nameTaken, which sets answeredName to "Bass" and
    // askedToReplace to true; a second SAVE of "Bass" then passes true. An empty name never counts
    // as agreement to replace.
    const auto replaceExisting = askedToReplace && name.isNotEmpty() && name == answeredName;
    const auto result = action (name, replaceExisting);
    using Status = PresetManager::SaveResult::Status;

    if (result.status == Status::saved)
    {
        exitModalState (committed);
        return;
    }

    // The name is kept for every failure, so textEditorTextChanged keeps the message until the
    // name really changes; only nameTaken arms the replacement.
    answeredName = name;
    askedToReplace = result.status == Status::nameTaken;
    showMessage (askedToReplace ? "Press again to replace the preset \"" + result.detail + "\""
                                : "Could not save: " + result.detail);
}

void SavePresetDialog::showMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
}

juce::Point<int> SavePresetDialog::panelOrigin() const noexcept
{
    return { (getWidth() - panelWidth) / 2, (getHeight() - panelHeight) / 2 };
}

void SavePresetDialog::coverParentAtScaleOf (juce::Component* reference)
{
    // Held as a SafePointer: if the reference is deleted, a later resize falls back to scale 1.
    scaleReference = reference;
    parentSizeChanged();
}

void SavePresetDialog::parentSizeChanged()
{
    auto* parent = getParentComponent();
    // Nothing is done until the dialog has been added to a parent, so coverParentAtScaleOf must be
    // called after addAndMakeVisible.
    if (parent == nullptr)
        return;

    // A square of the reference's units, mapped into the parent: its width there is the scale.
    constexpr float probeUnits = 1000.0f;
    // Reset first, so a lost reference or an unusable probe gives scale 1 rather than keeping a
    // stale value.
    scale = 1.0f;
    if (auto* reference = scaleReference.getComponent())
    {
        // Example: a reference drawn at 1.5 times in the parent maps the 1000-unit square to 1500
        // pixels wide, so scale = 1.5.
        const auto probe = parent->getLocalArea (reference, juce::Rectangle<float> (probeUnits, probeUnits));
        // Rejects a zero, negative, infinite or NaN width, which would make the division in
        // unitsAcross meaningless.
        if (probe.getWidth() > 0.0f && std::isfinite (probe.getWidth()))
            scale = probe.getWidth() / probeUnits;
    }

    // Rounding up keeps the cover complete: a parent 1001 px wide at scale 1.5 gives 667.33, so
    // 668 units, which is 1002 px and covers it; 667 units would leave half a pixel bare.
    const auto unitsAcross = [this] (int pixels) { return (int) std::ceil ((float) pixels / scale); };
    // The bounds are set in the dialog's own units, and the transform scales them back up to the
    // parent's pixels.
    setTransform (juce::AffineTransform::scale (scale));
    setBounds (0, 0, unitsAcross (parent->getWidth()), unitsAcross (parent->getHeight()));
}

void SavePresetDialog::paint (juce::Graphics& g)
{
    const auto& s = *scheme;
    g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha));

    const auto origin = panelOrigin();
    const auto x0 = origin.x, y0 = origin.y;
    const auto outline = makeCutCornerPath (juce::Rectangle<int> { x0, y0, panelWidth, panelHeight }.toFloat(),
                                            panelCut, 0.0f, panelCut, 0.0f);
    g.setColour (s.panel);
    g.fillPath (outline);
    g.setColour (s.primary);
    // Mitered joins keep the cut corners sharp where the stroke turns.
    g.strokePath (outline, { panelStroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

    g.setFont (getTitleFont (20.0f));
    g.setColour (s.text);
    g.drawText ("SAVE PRESET", x0, y0 + 14, panelWidth, 26, juce::Justification::centredTop, true);

    g.setFont (getUiFont (11.0f, true));
    g.setColour (s.dim);
    g.drawText ("PRESET NAME", x0, y0 + 52, panelWidth, 18, juce::Justification::centred, true);
}

void SavePresetDialog::resized()
{
    const auto origin = panelOrigin();
    const auto x0 = origin.x, y0 = origin.y;
    // Positions are offsets from panelOrigin, so the children stay aligned with the painted title
    // and "PRESET NAME" caption; the field starts just below the caption, which ends at y0 + 70.
    nameField.setBounds (x0 + 28, y0 + 72, 264, 32);
    saveButton.setBounds (x0 + 60, y0 + 122, 92, 34);
    cancelButton.setBounds (x0 + 168, y0 + 122, 92, 34);
    setDefaultButton.setBounds (x0 + 90, y0 + 166, 140, 22);
    // 300 units wide, leaving 10 units of the 320-unit panel free on each side.
    messageLabel.setBounds (x0 + 10, y0 + 198, 300, 20);
}

void SavePresetDialog::visibilityChanged()
{
    // Showing depends on both visibility and having a parent, so both hooks re-check the claim.
    claimKeysWhileShowing();
}

void SavePresetDialog::parentHierarchyChanged()
{
    claimKeysWhileShowing();
}

void SavePresetDialog::claimKeysWhileShowing()
{
    // Only a field on screen can take the focus: addAndMakeVisible shows the dialog before it has
    // a parent, and it shows once it has one.
    if (! isShowing())
        claim.reset();
    else if (claim == nullptr)
        claim = std::make_unique<KeyboardClaim> (nameField, *this);
}

void SavePresetDialog::inputAttemptWhenModal()
{
    // Any click on a component the modal dialog blocks closes it without saving.
    exitModalState (closedByUser);
}

void SavePresetDialog::textEditorTextChanged (juce::TextEditor&)
{
    // The field reports changes later, so a report may arrive after the answer to the very text it
    // reports: only a name other than the one answered withdraws the message (and with it the
    // question whether to replace).
    if (trimmedName() == answeredName)
        return;

    // Clearing answeredName as well means that returning to the old name later asks about the
    // replacement again instead of replacing at once.
    answeredName.clear();
    askedToReplace = false;
    showMessage ({});
}

void SavePresetDialog::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return follows the same path as SAVE, including the do-nothing case for an empty name.
    commit();
}

void SavePresetDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    exitModalState (closedByUser);
}
} // namespace qfn
