#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** The button that opens and closes the advanced panel: a raised cut-corner key with a glowing
    triangle that points down while the panel is closed and turns to point up over 200 ms as it
    opens. Draws nothing at all outside the editor's look-and-feel (no scheme). */
class AdvancedToggle : public HoverableButton
{
public:
    AdvancedToggle();

    /** Follows the panel: when the state changes the triangle turns and the button repaints; the
        same state again does nothing. */
    void setOpen (bool shouldBeOpen);

    bool isOpen() const noexcept { return open; }
    const Tween& getOpenTween() const noexcept { return openTween; }


    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    bool isExtraAnimationRunning() const override;

    /** The triangle about the centre (cx, cy) at open amount t: its centroid stays at cy while it
        turns from pointing down (0) through flat (0.5) to pointing up (1). */
    static juce::Path makeChevron (float cx, float cy, float t);

protected:
    Tween openTween;

private:
    bool open = false;
};
} // namespace qfn
