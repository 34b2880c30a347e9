// The hover animation shared by the editor's painted buttons.

#include "ui/controls/HoverableButton.h"

#include "presets/ColourSchemeRegistry.h"

namespace qfn
{
namespace
{
constexpr int hoverDurationMs = 140;
} // namespace

HoverableButton::HoverableButton (const juce::String& buttonName) : juce::Button (buttonName)
{
    hoverTween.from = 0.0f;
    hoverTween.to = 1.0f;
    hoverTween.durationMs = hoverDurationMs;
    hoverTween.easeForward = TweenEasing::sineOut;
    hoverTween.easeBackward = TweenEasing::sineOut;
    hoverTween.forward = false;
    hoverTween.progress = 0.0f;
}

void HoverableButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    hoverTween.start (true, false);
    startAnimationTimer();
}

void HoverableButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    hoverTween.start (false, false);
    startAnimationTimer();
}

bool HoverableButton::isExtraAnimationRunning() const
{
    return false;
}

void HoverableButton::timerCallback()
{
    repaint();

    if (hoverTween.isAtRest() && ! isExtraAnimationRunning())
        stopTimer();
}

void HoverableButton::startAnimationTimer()
{
    if (! isTimerRunning())
        startTimer (frameIntervalMs);
}
} // namespace qfn
