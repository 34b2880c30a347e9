#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** The SOFT CLIP toggle, drawn as a power switch tile lit in the scheme's primary colour. Clicks
    toggle its state (the editor's button attachment ties it to ids::softClip); a state change, from a
    click or from the attachment, animates the tile over 160 ms, except on the first paint, which
    shows the current state at once. The tile's shadows and glows reach past the button, so it paints
    unclipped and asks its parent to redraw a margin around it. Colours come from the
    look-and-feel's scheme. */
class SoftClipBadge : public HoverableButton
{
public:
    SoftClipBadge();


    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    bool isExtraAnimationRunning() const override;

    /** Repaints the badge together with the margin its glow reaches: the parent redraws the badge's
        bounds grown by max (12, round (9 h / 23)) on every side; without a parent the badge repaints
        itself. */
    void repaintWithGlow();

    /** The glow margin for a badge of this height. */
    int glowMargin() const;

    /** The on/off Tween of the tile (0 = off, 1 = on). */
    const Tween& getStateTween() const noexcept { return stateTween; }

protected:
    Tween stateTween;
    bool stateInitialised = false; // the first paint snaps stateTween to the toggle state
};
} // namespace qfn
