#pragma once

#include "ui/controls/HoverableButton.h"

/** The SYNC toggle of the frequency shifter: a small cut-corner tile with the word "SYNC", lit in
    the accent colour when on and dimmed to half alpha when off. Clicks toggle its state (the editor's
    button attachment ties it to "shift_sync"). Draws nothing at all until it has a scheme. */
class SyncBadge : public HoverableButton
{
public:
    SyncBadge();

    /** Set by the owner, which then repaints the badge; null draws nothing. */
    const qfn::ColourScheme* scheme = nullptr;

    /** The colour of the lit text (brightened by 0.5 when drawn); set by the editor's theme. */
    juce::Colour accentColour { juce::Colours::white };

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
