#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** The SYNC toggle of the frequency shifter: a small cut-corner tile with the word "SYNC", lit in
    the scheme's FREQ SHIFT accent (AccentRole::freqShiftTile) brightened by 0.5 when on and dimmed
    to half alpha when off. Colours come from the look-and-feel's scheme when it paints. Clicks
    toggle its state (the advanced panel's button attachment ties it to ids::shiftSync). Draws nothing at all
    outside the editor's look-and-feel (no scheme). */
class SyncBadge : public HoverableButton
{
public:
    SyncBadge();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
} // namespace qfn
