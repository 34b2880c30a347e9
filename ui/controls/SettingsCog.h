#pragma once

#include "ui/controls/HoverableButton.h"

namespace qfn
{
/** The gear button that opens the settings menu. While the menu is open (setMenuOpen) the tile is
    filled in the primary colour with the gear cut out in the background colour; otherwise only the
    tile's outline and the gear show, dim, brightening to the text colour with hover. Colours come
    from the look-and-feel's scheme. */
class SettingsCog : public HoverableButton
{
public:
    SettingsCog();

    /** Whether the settings menu is shown: told by the menu's owner; the cog repaints on a change. */
    void setMenuOpen (bool open);
    bool isMenuOpen() const noexcept { return menuOpen; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    bool menuOpen = false;
};
} // namespace qfn
