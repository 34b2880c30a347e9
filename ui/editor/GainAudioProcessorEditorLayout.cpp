// The window's scale, size and size limits, and where every child sits in the logical 700-unit space.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "processor/KnubPrefs.h"
#include "ui/controls/KnobPlacement.h"
#include "ui/editor/EditorCommon.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/MainRowKnobs.h"

#include <algorithm>
#include <cmath>

using qfn::KnubPrefs;

using namespace qfn::editor;

namespace
{
/** x rounded to the nearest integer, halves away from zero (C roundf). */
float nearestAway (float x) noexcept
{
    return std::round (x);
}

// The editor's own knobs, logical units: width, track radius, gap above the knob, body band,
// label band, and the label's font height.
constexpr qfn::KnobPlacement bigKnob { 140.0f, 51.0f, 3.2595f, 102.0f, 20.0f, 22.0f };
constexpr qfn::KnobPlacement smallKnob { 42.0f, 17.0f, 2.0865f, 34.0f, 11.0f, 11.0f };
constexpr qfn::KnobPlacement filterKnob { 64.0f, 22.0f, 2.259f, 50.0f, 12.0f, 13.0f };

/** A logical length at `scale` in whole physical pixels: the one rounding of every window size and
    size limit. */
int scaledLength (int logical, float scale) noexcept
{
    return juce::roundToInt ((float) logical * scale);
}

/** Half the side of the macro knob's repaint square, logical units. */
constexpr float knobRepaintHalf = 80.0f;
} // namespace

int GainAudioProcessorEditor::logicalHeight() const noexcept
{
    return closedHeight + juce::roundToInt ((float) panelHeight * panelSlide.getAmount());
}

void GainAudioProcessorEditor::setEditorScale (float newScale)
{
    const juce::ScopedValueSetter<bool> guard (settingScale, true);
    editorScale = juce::jlimit (minimumScale, maximumScale, newScale);
    setSize (scaledLength (logicalWidth, editorScale), scaledLength (logicalHeight(), editorScale));
}

void GainAudioProcessorEditor::updateAspectRatio()
{
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (std::max ((double) logicalWidth / (double) logicalHeight(), 0.0));
}

void GainAudioProcessorEditor::updateSizeLimits (bool animating)
{
    constexpr int minimumWidth = 490, maximumWidth = 1750;

    if (animating)
    {
        // The height follows the panel at a constant scale: no fixed ratio meanwhile.
        setResizeLimits (minimumWidth, scaledLength (closedHeight, minimumScale), maximumWidth,
                         scaledLength (closedHeight + panelHeight, maximumScale));
        if (auto* sizeConstrainer = getConstrainer())
            sizeConstrainer->setFixedAspectRatio (0.0);
        return;
    }

    // Rounded as setEditorScale rounds the size, so both extreme scales fit inside the limits.
    setResizeLimits (minimumWidth, scaledLength (logicalHeight(), minimumScale), maximumWidth,
                     scaledLength (logicalHeight(), maximumScale));
    updateAspectRatio();
}

void GainAudioProcessorEditor::applyGripHeight (int physicalHeight)
{
    const auto s = juce::jlimit (minimumScale, maximumScale, (float) physicalHeight / (float) logicalHeight());
    if (std::abs (s - editorScale) >= 0.0005f)
        setEditorScale (s);

    KnubPrefs::get()->file->setValue (qfn::settingsKeys::editorScale, (double) editorScale);
}

juce::Rectangle<int> GainAudioProcessorEditor::knobRepaintArea() const
{
    const auto half = knobRepaintHalf * (1.0f + 0.9f * bypass.getFade());
    const auto centre = bypass.getDrawnLogoPosition();

    const auto area = juce::Rectangle<float> (centre.x - half, centre.y - half, 2.0f * half, 2.0f * half) * editorScale;
    return area.getSmallestIntegerContainer();
}

void GainAudioProcessorEditor::resized()
{
    background.noteResize (clockSeconds());

    // The window may not get the size the editor asked for (a host or window manager can hold it
    // to other limits, even from inside setSize): the layout always follows the width it has.
    if (! settingScale || getWidth() != scaledLength (logicalWidth, editorScale))
        editorScale = juce::jlimit (minimumScale, maximumScale, (float) getWidth() / (float) logicalWidth);

    const auto transform = juce::AffineTransform::scale (editorScale);
    const auto panelShown = panelSlide.isShown();

    const auto place = [&transform] (juce::Component& child, juce::Rectangle<int> logical) {
        child.setBounds (logical);
        child.setTransform (transform);
    };
    const auto placeInFront = [&place] (juce::Component& child, juce::Rectangle<int> logical) {
        place (child, logical);
        child.toFront (false);
    };

    place (*macroDisplay, layout::display);
    place (*header, layout::header);
    place (softClipBadge, layout::softClipBadge);
    place (inputMeter, layout::inputMeter);
    place (outputMeter, layout::outputMeter);
    place (inputReadout, layout::inputReadout);
    place (outputReadout, layout::outputReadout);

    if (advancedPanel != nullptr && panelShown)
        place (*advancedPanel, layout::advancedPanel);

    // The main row's knobs, each around its centre; those in front lie over the meters and the panel.
    for (size_t row = 0; row < knobs.size(); ++row)
    {
        const auto& definition = mainRowKnobs[row];
        auto& knob = *knobs[row];
        place (knob, definition.size.apply (knob, definition.centre));
        if (definition.inFront)
            knob.toFront (false);
    }

    placeInFront (advancedToggle, layout::advancedToggle);

    // The grip keeps its physical size apart from the scale: at least 12 px.
    const auto gripSize = std::max (12, (int) nearestAway (14.0f * editorScale));
    resizeGrip.setBounds (getWidth() - gripSize, getHeight() - gripSize, gripSize, gripSize);
    resizeGrip.toFront (false);

    // The overlay works in physical pixels over the whole window; it learns where the badge and the
    // header's bottom edge are from the layout.
    bypassOverlay->setPlacement ({ editorScale, qfn::HeaderSection::brandBadgeBounds + layout::header.getPosition(),
                                   (float) layout::header.getBottom() });
    bypassOverlay->setBounds (getLocalBounds());
    bypassOverlay->toFront (false);
}
