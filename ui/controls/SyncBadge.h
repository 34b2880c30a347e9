#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** The SYNC toggle of the frequency shifter: a small cut-corner tile with the word "SYNC", lit in
    the accent colour when on and dimmed to half alpha when off. Clicks toggle its state (the editor's
    button attachment ties it to "shift_sync"). Draws nothing at all outside the editor's
    look-and-feel (no scheme). */
class SyncBadge : public HoverableButton
{
public:
    SyncBadge();

    /** The colour of the lit text (brightened by 0.5 when drawn); set by the editor's theme.
        Repaints on a change. */
    void setAccentColour (juce::Colour newColour);
    juce::Colour getAccentColour() const noexcept { return accentColour; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour accentColour { juce::Colours::white };
};
} // namespace qfn
