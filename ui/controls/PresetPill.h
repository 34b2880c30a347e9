#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** The preset-name field of the preset bar: the name upper-cased in the primary colour on a panel
    fill that brightens with hover, and a chevron at the right that turns from pointing down (menu
    closed) to pointing up (open) over 220 ms. The component's own name stays "Preset"; setName only
    changes the text shown. Colours come from the look-and-feel's scheme. */
class PresetPill : public HoverableButton
{
public:
    PresetPill();

    /** Shows `text` (drawn upper-cased) and repaints; the component name is not changed. */
    void setName (const juce::String& text) override;

    /** Turns the chevron towards open or closed; animates only when the state changes, but repaints
        in every case. */
    void setOpen (bool shouldBeOpen);

    bool isOpen() const noexcept { return open; }
    const juce::String& getShownText() const noexcept { return shownText; }
    const Tween& getOpenTween() const noexcept { return openTween; }


    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    bool isExtraAnimationRunning() const override;

    /** The chevron, a closed triangle, for a pill of width `w` and height `h` at open amount t
        (0 points down, 1 points up, flat at 0.5). */
    static juce::Path makeChevron (float w, float h, float t);

protected:
    Tween openTween;

private:
    juce::String shownText { "INIT" };
    bool open = false;
};
} // namespace qfn
