#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** The gear button that opens the settings menu. While the menu is open (`menuOpen`) the tile is
    filled in the primary colour with the gear cut out in the background colour; otherwise only the
    tile's outline and the gear show, dim, brightening to the text colour with hover. Colours come
    from the look-and-feel's scheme. */
class SettingsCog : public HoverableButton
{
public:
    SettingsCog();

    /** True while the settings menu is shown; written by the menu's owner, which repaints the cog. */
    bool menuOpen = false;


    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
} // namespace qfn
