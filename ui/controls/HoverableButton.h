#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/FrameClock.h"
#include "ui/controls/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** Base of the editor's small painted buttons: the pointer entering or leaving runs a 140 ms hover
    Tween (sineOut both ways, reversing from wherever it stands), and the button takes the frames of
    the editor's FrameClock only while that Tween or a subclass animation still moves. The Tweens
    advance inside paintButton, to the time of the clock's current frame; each frame only asks for
    the repaint, and the last one, at rest, still repaints before the button leaves the clock.
    Without a clock above it (FrameClock::findFor) every Tween snaps to its end at once and the
    button takes no frames. Subclasses draw everything themselves in paintButton, from the colours
    of the look-and-feel's scheme (KnubLnF::schemeFor). The buttons take no keyboard focus
    (KeyboardClaim::takesNoFocus). Message thread only. */
class HoverableButton : public juce::Button, public FrameClock::Animation
{
public:
    explicit HoverableButton (const juce::String& buttonName);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** True while a subclass animation besides the hover still moves; the button keeps taking
        frames while it is. False here. */
    virtual bool isExtraAnimationRunning() const;

    /** One frame: repaints the whole button; false (leave the clock) once nothing moves any more. */
    bool advanceAnimation (std::int64_t nowMs) override;

    /** The hover amount's Tween (0 = away, 1 = over). */
    const Tween& getHoverTween() const noexcept { return hoverTween; }

protected:
    /** Takes the frames of the clock above the button until nothing moves (nothing without one). */
    void startAnimation();

    Tween hoverTween;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverableButton)
};
} // namespace qfn
