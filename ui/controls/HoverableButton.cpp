// The base of the editor's small buttons: the hover animation and the frames it takes.

#include "ui/controls/HoverableButton.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/KeyboardClaim.h"

namespace qfn
{
namespace
{
constexpr int hoverDurationMs = 140;
} // namespace

HoverableButton::HoverableButton (const juce::String& buttonName) : juce::Button (buttonName)
{
    KeyboardClaim::takesNoFocus (*this);

    hoverTween.from = 0.0f;
    hoverTween.to = 1.0f;
    hoverTween.durationMs = hoverDurationMs;
    hoverTween.easeForward = TweenEasing::sineOut;
    hoverTween.easeBackward = TweenEasing::sineOut;
    // The Tween starts at rest at the "away" end: it runs backward with progress 0, so its value
    // is `from` (0).
    hoverTween.forward = false;
    hoverTween.progress = 0.0f;
}

void HoverableButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    // Because snap is false, the Tween reverses from its current value instead of jumping to an
    // end.
    FrameClock::startTween (hoverTween, true, false, *this);
    startAnimation();
}

void HoverableButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    FrameClock::startTween (hoverTween, false, false, *this);
    startAnimation();
}

bool HoverableButton::isExtraAnimationRunning() const
{
    // The base has no extra animation, so the hover Tween alone decides when the button leaves the
    // clock.
    return false;
}

bool HoverableButton::advanceAnimation (std::int64_t)
{
    // The repaint happens before the at-rest check, so the final frame still draws the Tween at
    // its end value.
    repaint();
    return ! hoverTween.isAtRest() || isExtraAnimationRunning();
}

void HoverableButton::startAnimation()
{
    // The button is both the component used to find the clock and the animation that joins it.
    // With no clock, the false result is ignored and no frames come.
    FrameClock::startAnimatingOn (*this, *this);
}
} // namespace qfn
