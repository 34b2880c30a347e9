// The painted macro knob's mouse handling, tooltip, hover and press animations and typed value entry.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/editor/EditorCommon.h"

#include <algorithm>
#include <memory>

using namespace qfn::editor;

namespace
{
// Macro drag: 200 physical pixels cover the whole 0..127 range at any scale.
constexpr double macroDragPerPixel = 0.635;

/** Logical hit test of a physical event position: truncated division by the scale. */
juce::Point<int> logicalPoint (juce::Point<float> physical, float scale) noexcept
{
    return { (int) (physical.x / scale), (int) (physical.y / scale) };
}
} // namespace

float GainAudioProcessorEditor::macroHighlight() const noexcept
{
    const auto press = macroPressTween.getValue();
    const auto hover = macroHoverTween.getValue();
    return 0.55f * std::max (press, hover) + 0.45f * press;
}

void GainAudioProcessorEditor::startMacroTweens()
{
    // Direction and clock only: each continues from where it stands on the next advance.
    macroHoverTween.start (macroHovered, false);
    macroPressTween.start (draggingMacro, false);
}

// Macro knob interaction. The knob is painted, not a child: the editor hit-tests the rectangles the
// last paint stored, in logical units.

bool GainAudioProcessorEditor::isOverMacroKnob (juce::Point<float> physical) const noexcept
{
    return macroKnobArea.contains (logicalPoint (physical, editorScale));
}

bool GainAudioProcessorEditor::isOverMacroValue (juce::Point<float> physical) const noexcept
{
    return macroValueArea.contains (logicalPoint (physical, editorScale));
}

void GainAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto hovered = isOverMacroKnob (e.position);
    if (hovered == macroHovered)
        return;

    macroHovered = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    startMacroTweens();
}

void GainAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    if (! macroHovered)
        return;

    macroHovered = false;
    setMouseCursor (juce::MouseCursor());
    startMacroTweens();
}

void GainAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (macroEntry != nullptr)
        return;

    if (e.mods.isRightButtonDown())
    {
        if (isOverMacroValue (e.position) || isOverMacroKnob (e.position))
            openMacroValueEntry();
        return;
    }

    if (isOverMacroKnob (e.position))
    {
        dragStartY = e.y;
        dragStartValue = macroSlider.getValue();
        draggingMacro = true;
        startMacroTweens();
    }
}

void GainAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingMacro)
        return;

    // Physical pixels, so the knob's travel feels the same at every scale; up raises the value.
    const auto value = (double) (dragStartY - e.y) * macroDragPerPixel + dragStartValue;
    macroSlider.setValue (juce::jlimit (0.0, macroMaximum, value), juce::sendNotificationAsync);
}

void GainAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    draggingMacro = false;
    startMacroTweens();
}

void GainAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (macroEntry != nullptr)
        return;

    if (isOverMacroValue (e.position))
    {
        openMacroValueEntry();
        return;
    }

    if (! isOverMacroKnob (e.position))
        return;

    // Back to the value the loaded preset stores, else the parameter's default.
    if (auto* knub = processor.parameters.getParameter ("knub"))
    {
        const auto fallback = (double) knub->convertFrom0to1 (knub->getDefaultValue());
        const auto value = presetValueFor ("knub", fallback);
        macroSlider.setValue (juce::jlimit (0.0, macroMaximum, value), juce::sendNotificationAsync);
    }
}

juce::String GainAudioProcessorEditor::getTooltip()
{
    return isOverMacroKnob (getMouseXYRelative().toFloat()) ? "KNUB - Knubben your sound" : juce::String();
}

void GainAudioProcessorEditor::openMacroValueEntry()
{
    if (macroEntry != nullptr)
        return;

    macroEntry = std::make_unique<juce::TextEditor>();
    auto& field = *macroEntry;
    addAndMakeVisible (field);
    field.setBounds (macroValueArea);
    field.setTransform (juce::AffineTransform::scale (editorScale));

    // Font, colours and layout first: the field applies them to the text it is given afterwards.
    const auto& s = scheme != nullptr ? *scheme : colourSchemeAt (0);
    field.setFont (getTitleFont (34.0f));
    field.setJustification (juce::Justification::centred);
    field.setIndents (2, 4);
    field.setBorder (juce::BorderSize<int> (0));
    field.setInputRestrictions (3, "0123456789");
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, s.text);
    field.setColour (juce::TextEditor::highlightedTextColourId, s.text);
    field.setColour (juce::TextEditor::highlightColourId, s.primary.withAlpha (alphaByte (0.35f)));
    field.setColour (juce::CaretComponent::caretColourId, s.primary);

    macroEntryShownText = juce::String (nearestInt (macroSlider.getValue() * 100.0 / macroMaximum));
    field.setText (macroEntryShownText, false);
    field.selectAll();

    // The callbacks act only while this very field is the open entry: a closed field waits for its
    // deletion and may still report a focus loss.
    const juce::Component::SafePointer<GainAudioProcessorEditor> safeThis (this);
    const auto* fieldAddress = &field;
    const auto whenOpen = [safeThis, fieldAddress] (void (GainAudioProcessorEditor::*action)()) {
        return [safeThis, fieldAddress, action] {
            if (safeThis != nullptr && safeThis->macroEntry.get() == fieldAddress)
                (safeThis.getComponent()->*action)();
        };
    };
    field.onReturnKey = whenOpen (&GainAudioProcessorEditor::commitMacroValueEntry);
    field.onFocusLost = whenOpen (&GainAudioProcessorEditor::commitMacroValueEntry);
    field.onEscapeKey = whenOpen (&GainAudioProcessorEditor::closeMacroValueEntry);

    field.grabKeyboardFocus();

    macroEntryCommitter = std::make_unique<OutsideClickCommitter> (field, whenOpen (&GainAudioProcessorEditor::commitMacroValueEntry));
    repaint();
}

void GainAudioProcessorEditor::commitMacroValueEntry()
{
    if (macroEntry == nullptr)
        return;

    // The shown percentage is rounded: written back it would move the macro (45 shows as 35, and
    // 35 % is 44). A text left as it was shown therefore changes nothing.
    const auto text = macroEntry->getText().trim();
    if (text == macroEntryShownText)
    {
        closeMacroValueEntry();
        return;
    }

    // The typed percentage (leading number; none reads as 0) back to 0..127.
    const auto percent = text.getDoubleValue();
    const auto value = juce::jlimit (0.0, 100.0, percent) * macroMaximum / 100.0;
    macroSlider.setValue (juce::jlimit (macroSlider.getMinimum(), macroSlider.getMaximum(), value),
                          juce::sendNotificationAsync);
    closeMacroValueEntry();
}

void GainAudioProcessorEditor::closeMacroValueEntry()
{
    macroEntryCommitter.reset();

    if (macroEntry != nullptr)
    {
        // The field may be inside its own key or focus callback: take it off the editor now and
        // delete it from a later message.
        std::shared_ptr<juce::TextEditor> field (macroEntry.release());
        removeChildComponent (field.get());
        juce::MessageManager::callAsync ([field]() mutable { field.reset(); });
    }

    repaint();
}
