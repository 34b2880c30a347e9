#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/Tween.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** Base of the editor's small painted buttons: the pointer entering or leaving runs a 140 ms hover
    Tween (sineOut both ways, reversing from wherever it stands), and a 16 ms repaint timer runs only
    while that Tween or a subclass animation still moves. The Tweens advance inside paintButton, by
    wall-clock time between repaints; the timer only asks for the repaints, and its last tick paints
    the frame at rest before it stops. Subclasses draw everything themselves in paintButton, from
    the colours of the look-and-feel's scheme (KnubLnF::schemeFor). Message thread only. */
class HoverableButton : public juce::Button, public juce::Timer
{
public:
    explicit HoverableButton (const juce::String& buttonName);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** True while a subclass animation besides the hover still moves; the timer keeps running while
        it is. False here. */
    virtual bool isExtraAnimationRunning() const;

    /** Repaints the whole button; stops the timer once nothing moves any more. */
    void timerCallback() override;

    /** The hover amount's Tween (0 = away, 1 = over). */
    const Tween& getHoverTween() const noexcept { return hoverTween; }

    static constexpr int frameIntervalMs = 16;

protected:
    /** Starts the 16 ms repaint timer unless it already runs. */
    void startAnimationTimer();


    Tween hoverTween;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverableButton)
};
} // namespace qfn
