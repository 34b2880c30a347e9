// The painted macro knob's mouse handling, tooltip, hover and press animations and typed value entry.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/editor/EditorCommon.h"

#include <algorithm>
#include <memory>

using qfn::colourSchemeAt;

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
    if (macroEntry.isOpen())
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
    if (macroEntry.isOpen())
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
    if (macroEntry.isOpen())
        return;

    const auto& s = scheme != nullptr ? *scheme : colourSchemeAt (0);
    qfn::TypedValueEntry::Options options;
    options.font = getTitleFont (34.0f);
    options.leftIndent = 2;
    options.topIndent = 4;
    options.allowedCharacters = "0123456789";
    options.maxLength = 3;
    options.transform = juce::AffineTransform::scale (editorScale);
    options.background = juce::Colours::transparentBlack;
    options.outline = juce::Colours::transparentBlack;
    options.focusedOutline = juce::Colours::transparentBlack;
    options.text = s.text;
    options.highlightedText = s.text;
    options.highlight = s.primary.withAlpha (alphaByte (0.35f));
    options.caret = s.primary;

    // The field shows the macro as a whole percentage; a typed one (leading number, none reads as
    // 0) goes back to 0..127. The shown percentage is rounded, so written back unchanged it would
    // move the macro (45 shows as 35, and 35 % is 44): the entry commits nothing for it.
    macroEntry.open (*this, macroValueArea, juce::String (nearestInt (macroSlider.getValue() * 100.0 / macroMaximum)), options,
                     [this] (const juce::String& text) {
                         const auto percent = text.trim().getDoubleValue();
                         const auto value = juce::jlimit (0.0, 100.0, percent) * macroMaximum / 100.0;
                         macroSlider.setValue (juce::jlimit (macroSlider.getMinimum(), macroSlider.getMaximum(), value),
                                               juce::sendNotificationAsync);
                     });
    repaint();
}

void GainAudioProcessorEditor::commitMacroValueEntry()
{
    macroEntry.commit();
}

void GainAudioProcessorEditor::closeMacroValueEntry()
{
    macroEntry.cancel();
}
