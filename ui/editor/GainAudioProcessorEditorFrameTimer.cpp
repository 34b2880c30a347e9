// The 16 ms frame: every animation step, the polling children and what to repaint.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "platform/WindowEvents.h"
#include "processor/ParameterIds.h"

#include "ui/editor/EditorCommon.h"
#include "ui/editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

using namespace qfn::editor;

namespace
{
// Timer constants (seconds unless said).
constexpr double maxFrameStep = 0.05;         // a longer stall advances the animations by this much only

/** Union of two rectangles that ignores an empty one. */
juce::Rectangle<int> uniteNonEmpty (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    if (b.isEmpty())
        return a;
    if (a.isEmpty())
        return b;
    return a.getUnion (b);
}
} // namespace

void GainAudioProcessorEditor::timerCallback()
{
    // Input that has arrived but waits unread goes first, so no click or key stalls behind the
    // frames; it may close the editor.
    const SafePointer<GainAudioProcessorEditor> editor (this);
    qfn::platform::deliverWaitingWindowEvents();
    if (editor != nullptr)
        advanceFrame (clockSeconds());
}

void GainAudioProcessorEditor::advanceFrame (double now)
{
    // The children's animations move to this frame's time (the FrameClock never runs backwards).
    const auto frameMs = qfn::FrameClock::millisecondsFromSeconds (now + frameClockOffsetSeconds);
    frameClock.advanceTo (std::max (frameClock.nowMs(), frameMs));
    stepParameterGlides();

    auto elapsed = now - lastTickTime;
    elapsed = elapsed < 0.0 ? 0.0 : std::min (elapsed, maxFrameStep);
    lastTickTime = now;
    const auto dt = (float) elapsed;

    // Advanced panel: linear progress, smoothstep amount, the window height following it at a
    // constant scale.
    if (panelSlide.isSliding())
    {
        if (panelSlide.advance (dt))
        {
            const juce::ScopedValueSetter<bool> guard (settingScale, true);
            if (advancedPanel != nullptr)
                advancedPanel->setVisible (panelSlide.isOpen());
            updateSizeLimits (false);
            editorScale = panelStartScale;
            setEditorScale (panelStartScale);
            resized();
        }
        else
        {
            setEditorScale (panelStartScale);
        }
    }

    // Bypass.
    const auto* bypassParameter = audioProcessor.parameters.getParameter (qfn::ids::bypass);
    const auto bypassed = bypassParameter != nullptr && bypassParameter->getValue() > 0.5f;
    const auto vfx = audioProcessor.vfxEnabled.load();
    if (bypass.advance (dt, bypassed, vfx, (float) logicalWidth, (float) logicalHeight()))
    {
        macroDisplay->clearParticles();
        inputMeter.reset();
        outputMeter.reset();
        repaint();
    }

    // The macro display: heat scaled by how loud the output is, shake, sparks and highlight.
    macroDisplay->advanceFrame (dt, bypassed, vfx, audioProcessor.outputLevel.load());

    // While bypassed the meters keep the reset state of the bypass change.
    if (! bypassed)
    {
        inputMeter.pushLevel (audioProcessor.inputLevel.load(), dt);
        outputMeter.pushLevel (audioProcessor.outputLevel.load(), dt);
        inputReadout.update();
        outputReadout.update();
    }

    if (advancedPanel != nullptr)
        advancedPanel->stepFrame (dt, audioProcessor.getSampleRate(), panelSlide.isOpen(), panelSlide.isShown() && ! bypassed);

    header->refreshStrips();

    decideRepaint (now, bypassed);
}

void GainAudioProcessorEditor::decideRepaint (double now, bool bypassed)
{
    const auto period = framePacer.period (now, audioProcessor.vfxFrameHz.load());

    // The display's changes since the last repaint, and the bypass overlay's.
    const auto display = macroDisplay->changesSinceShown();
    const auto labelLit = bypass.getFade() > 0.0f && bypass.isLabelLit();
    const auto fadeMoving = bypass.isFading (bypassed);

    const auto dynamicChange = display.moving || fadeMoving || bypass.isLogoFlying() || labelLit != lastLabelLit;

    // Half a 120 Hz frame of slack, so a 60 Hz pace repaints on every 16 ms tick.
    const auto due = dynamicChange && now - lastRepaintTime >= period - 1.0 / 120.0;

    // The display box with a margin, in physical pixels.
    constexpr int displayMargin = 2; // design units
    const auto box = layout::display.expanded (displayMargin);
    const auto s = (double) editorScale;
    auto dirty = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (box.getX() * s), (int) std::floor (box.getY() * s),
                                                           (int) std::ceil (box.getRight() * s), (int) std::ceil (box.getBottom() * s));
    if (fadeMoving)
    {
        // The overlay covers everything while it fades.
        dirty = getLocalBounds();
        lastKnobArea = knobRepaintArea();
    }
    else if (bypass.isLogoFlying())
    {
        const auto knobArea = knobRepaintArea();
        dirty = uniteNonEmpty (uniteNonEmpty (dirty, knobArea), lastKnobArea);
        lastKnobArea = knobArea;
    }

    if (bypass.getFade() > 0.0f)
        dirty = uniteNonEmpty (dirty, (bypassOverlay->getLabelBounds() * editorScale).getSmallestIntegerContainer().expanded (2));

    if (display.steady || due)
    {
        macroDisplay->markShown();
        lastLabelLit = labelLit;
        lastRepaintTime = now;
        repaint (dirty);
    }
}
