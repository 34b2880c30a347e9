#pragma once

#include "presets/ColourScheme.h"
#include "ui/controls/KnubTypefaces.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfn
{
/** The editor's look-and-feel: popup menus, tooltips, the text-button font, toggle buttons and
    scroll bars in the colours of the active scheme; everything else as LookAndFeel_V4 draws it.
    Holds the shared typefaces for as long as it lives, so they are built once per editor. */
class KnubLnF : public juce::LookAndFeel_V4
{
public:
    KnubLnF();
    ~KnubLnF() override;

    /** Sets the scheme every override and every component under this look-and-feel paints with;
        null means registry entry 0. The editor's theme application calls this and then sends a
        look-and-feel change to its children; the look-and-feel never changes it by itself. */
    void setScheme (const qfn::ColourScheme* newScheme) { scheme = newScheme; }

    /** The scheme set, or null when none is (registry entry 0 is then shown). */
    const qfn::ColourScheme* getScheme() const { return scheme; }

    /** The active scheme: the one set, else registry entry 0. */
    const qfn::ColourScheme& getColourScheme() const { return activeScheme(); }

    /** The active scheme of `component`'s look-and-feel when that is a KnubLnF, else registry
        entry 0. Components read their colours through it when they paint. */
    static const qfn::ColourScheme& schemeFor (const juce::Component& component);

    /** The active scheme of `component`'s look-and-feel when that is a KnubLnF, else null (for the
        controls that draw nothing without a scheme). */
    static const qfn::ColourScheme* findScheme (const juce::Component& component);

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    /** The menu's cut-corner shape. Where menu corners cannot show through (see
        menuCornersShowThrough) the whole window is first filled with the menu's panel colour, so
        the cut corners show that colour instead of the framework's white. */
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    /** Makes a menu window see-through where menu corners can show through, opaque elsewhere (the
        framework alone keeps it opaque whenever the menu colour is). */
    void preparePopupMenuWindow (juce::Component& menuWindow) override;

    /** Whether what lies behind a menu window shows through its cut corners: the answer of the
        transparency check, by default the desktop's (juce::Desktop::canUseSemiTransparentWindows,
        false without a compositing window manager). */
    bool menuCornersShowThrough() const;

    /** Replaces the desktop's answer for menuCornersShowThrough; an empty function restores it. */
    void setTransparencyCheck (std::function<bool()> check) { transparencyCheck = std::move (check); }

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    /** The size of a section header: the text width in the header font plus 40, by 14. */
    void getIdealPopupMenuSectionHeaderSize (const juce::String& text, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight);

    /** The framework asks for a section header's size through the item-size call with a standard
        height of -1, then enlarges the answer by a quarter in width and a half in height; this
        answers such calls with the header size shrunk so that the enlarged result is the smallest
        size not below it (a header ends up 15 high, the nearest the framework allows to 14). */
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The tooltip text laid out in the UI font at 15 in `colour`, lines balanced within 340 wide. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

private:
    const qfn::ColourScheme& activeScheme() const;

    const qfn::ColourScheme* scheme = nullptr; // "qfn::": LookAndFeel_V4 has a ColourScheme of its own

    std::shared_ptr<KnubTypefaces> typefaces;
    std::function<bool()> transparencyCheck; // empty: ask the desktop
};
} // namespace qfn
