// The 16 ms frame: every animation step, the polling children, knob dimming and what to repaint.

#include "ui/editor/GainAudioProcessorEditor.h"

#include "ui/editor/EditorCommon.h"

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
    advanceFrame (clockSeconds());
}

void GainAudioProcessorEditor::advanceFrame (double now)
{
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
    const auto* bypassParameter = processor.parameters.getParameter ("bypass");
    const auto bypassed = bypassParameter != nullptr && bypassParameter->getValue() > 0.5f;
    const auto vfx = processor.vfxEnabled.load();
    if (bypass.advance (dt, bypassed, vfx, (float) logicalWidth, (float) logicalHeight()))
    {
        particles.clear();
        inputMeter.reset();
        outputMeter.reset();
        repaint();
    }

    // Macro heat, scaled by how loud the output is.
    const auto m = (float) (macroSlider.getValue() / macroMaximum);
    macroHeat.advance (dt, m, bypassed, processor.outputLevel.load());
    const auto heat = macroHeat.getHeat();

    const auto effectAmount = vfx && ! bypassed ? heat : 0.0f;
    shakeOffset (shakeA.x, shakeA.y, effectAmount, 0.2f, 3.0f, random);
    shakeOffset (shakeB.x, shakeB.y, effectAmount, 0.3f, 2.0f, random);

    particles.centreX = knobCentreX;
    particles.centreY = knobCentreY;
    particles.step (dt, effectAmount);

    // While bypassed the meters keep the reset state of the bypass change.
    if (! bypassed)
    {
        inputMeter.pushLevel (processor.inputLevel.load(), dt);
        outputMeter.pushLevel (processor.outputLevel.load(), dt);
        inputReadout.update();
        outputReadout.update();
    }

    if (erosionPad != nullptr)
        erosionPad->refresh();

    if (advancedPanel != nullptr)
        advancedPanel->getCurve().updateAnalyser (dt, panelSlide.isShown() && ! bypassed);

    if (advancedPanel != nullptr && panelSlide.isOpen())
    {
        advancedPanel->setSampleRate (processor.getSampleRate());
        advancedPanel->refresh();
        advancedPanel->advanceFrame();
    }

    if (mixSlider != nullptr)
        mixSlider->refresh();
    if (drySlider != nullptr)
        drySlider->refresh();

    // Controls of a switched-off module fade to 42 % with the switch's animation.
    if (advancedPanel != nullptr)
        setFadedAlpha (knobs[tightKnob].get(), advancedPanel->tightSwitchAmount());

    const auto switchValue = [this] (AdvancedPanel::Tile tile) {
        return advancedPanel != nullptr ? advancedPanel->switchAmount (tile) : 1.0f;
    };
    const auto dispOn = switchValue (AdvancedPanel::disperserTile);
    setFadedAlpha (knobs[dispAmountKnob].get(), dispOn);
    setFadedAlpha (knobs[dispFreqKnob].get(), dispOn);
    const auto shiftOn = switchValue (AdvancedPanel::freqShiftTile);
    setFadedAlpha (knobs[shiftKnob].get(), shiftOn);
    setFadedAlpha (knobs[shiftFreqKnob].get(), shiftOn);
    setFadedAlpha (&syncBadge, shiftOn);
    const auto transientOn = switchValue (AdvancedPanel::transientTile);
    setFadedAlpha (knobs[tsAmountKnob].get(), transientOn);
    setFadedAlpha (knobs[tsSpeedKnob].get(), transientOn);

    macroHoverTween.advance();
    macroPressTween.advance();

    decideRepaint (now, bypassed);
}

void GainAudioProcessorEditor::decideRepaint (double now, bool bypassed)
{
    const auto period = framePacer.period (now, processor.vfxFrameHz.load());

    PaintedFrame current;
    current.macro = macroHeat.getShownMacro();
    current.rawHeat = macroHeat.getRawHeat();
    current.wordmarkGlow = juce::jlimit (0.0f, 1.0f, ((float) (macroSlider.getValue() / macroMaximum) - 0.5f) * 2.0f);
    current.highlight = macroHighlight();
    current.percent = nearestInt (macroSlider.getValue() * 100.0 / macroMaximum);
    current.shakeA = shakeA;
    current.shakeB = shakeB;
    current.streakCount = (std::int64_t) particles.streaks.size();
    current.boltCount = (std::int64_t) particles.bolts.size();
    current.entryOpen = macroEntry.isOpen();
    current.labelLit = bypass.getFade() > 0.0f && bypass.isLabelLit();
    current.levelEnvelope = macroHeat.getLevelEnvelope();
    current.time = now;

    const auto fadeMoving = bypass.isFading (bypassed);
    const auto moving = ! particles.streaks.empty() || ! particles.bolts.empty() || fadeMoving || bypass.isLogoFlying();

    const auto staticChange = current.macro != lastPainted.macro || current.rawHeat != lastPainted.rawHeat
                              || current.wordmarkGlow != lastPainted.wordmarkGlow
                              || current.highlight != lastPainted.highlight || current.percent != lastPainted.percent
                              || current.entryOpen != lastPainted.entryOpen;

    const auto dynamicChange = moving || current.shakeA != lastPainted.shakeA || current.shakeB != lastPainted.shakeB
                               || current.streakCount != lastPainted.streakCount
                               || current.boltCount != lastPainted.boltCount
                               || current.levelEnvelope != lastPainted.levelEnvelope
                               || current.labelLit != lastPainted.labelLit;

    // Half a 120 Hz frame of slack, so a 60 Hz pace repaints on every 16 ms tick.
    const auto due = dynamicChange && now - lastPainted.time >= period - 1.0 / 120.0;

    // The display box with a 2-unit margin, in physical pixels.
    const auto s = (double) editorScale;
    auto dirty = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (213.0 * s), (int) std::floor (31.0 * s),
                                                           (int) std::ceil (484.0 * s), (int) std::ceil (359.0 * s));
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
        dirty = uniteNonEmpty (dirty, (bypassedLabelBounds() * editorScale).getSmallestIntegerContainer().expanded (2));

    if (staticChange || due)
    {
        lastPainted = current;
        repaint (dirty);
    }
}

void GainAudioProcessorEditor::shakeOffset (float& x, float& y, float amount, float threshold, float magnitude,
                                            juce::Random& rng)
{
    if (amount < threshold)
    {
        x = 0.0f;
        y = 0.0f;
        return;
    }

    // The jitter grows from 0 at the threshold; at full amount it reaches (0.85 - t) / (1 - t) of
    // the magnitude either way.
    const auto s = ((amount - threshold) / (1.0f - threshold)) * ((0.85f - threshold) / (1.0f - threshold));
    const auto r1 = std::min (rng.nextFloat(), 0.9999999f);
    const auto r2 = std::min (rng.nextFloat(), 0.9999999f);
    x = (r1 - 0.5f) * s * magnitude * 2.0f;
    y = (r2 - 0.5f) * s * magnitude * 2.0f;
}

void GainAudioProcessorEditor::setFadedAlpha (juce::Component* component, float amount)
{
    if (component == nullptr)
        return;

    const auto alpha = 0.42f + 0.58f * juce::jlimit (0.0f, 1.0f, amount);
    if (! juce::approximatelyEqual (component->getAlpha(), alpha))
        component->setAlpha (alpha);
}
