/*
 * Checks how the KnubLnF look-and-feel draws popup menus, tooltips, toggles, scrollbars and button
 * fonts. Each drawing call paints into a blank software ARGB image, and the test reads pixels
 * back. SetUp rebuilds the colour-scheme registry, and setScheme then points the fixture's
 * look-and-feel at a registry entry, so every expected colour is read from that scheme's fields.
 * Size queries are checked against text widths measured with getUiFont. inkBounds compares where
 * drawing actually landed, so size tests can be judged by visible ink and not by exact pixels.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "ui/controls/KnubLnF.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::KnubLnF;
using qfn::getUiFont;
using qfn::test::samePixels;
using qfn::test::colourDistance;

// The image starts cleared to transparent, so any pixel with alpha above zero was painted by the
// call under test. The software image type lets getPixelAt read the pixels directly.
juce::Image blankCanvas (int width, int height)
{
    return { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
}

/** The bounding box of pixels with alpha above `threshold` inside `area`. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, int threshold = 40)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > threshold)
            {
                const juce::Rectangle<int> pixel { x, y, 1, 1 };
                // The first inked pixel seeds the box. Unioning into the default rectangle would
                // drag the box to the origin.
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }
    // When no pixel passes the threshold this returns an empty rectangle, which the tests use to
    // mean "nothing drawn". A threshold of 0 counts even faint antialiasing.
    return box;
}

// Each test gets a fresh KnubLnF. The registry must be built in SetUp before any colourSchemeAt
// call made in the test body.
class KnubLnFTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
    KnubLnF lnf;
};

// The centre pixel must be the panel colour and two diagonal corner pixels must be empty. The left
// edge pixel must be drawn, showing that the 10-unit cut removes only a corner triangle. Index -1
// passes nullptr, which is why the expected scheme uses std::max(0, index).
TEST_F (KnubLnFTest, PopupBackgroundUsesTheSchemesPanelWithCutCorners)
{
    lnf.setTransparencyCheck ([] { return true; }); // the desktop shows through the cut corners
    for (const auto index : { -1, 0, 2, 5 }) // -1: no scheme set, registry entry 0 paints
    {
        lnf.setScheme (index < 0 ? nullptr : &colourSchemeAt (index));
        const auto& expected = colourSchemeAt (std::max (0, index));

        auto canvas = blankCanvas (100, 60);
        {
            juce::Graphics g (canvas);
            lnf.drawPopupMenuBackground (g, 100, 60);
        }
        EXPECT_EQ (canvas.getPixelAt (50, 30), expected.panel) << expected.name;
        EXPECT_EQ (canvas.getPixelAt (98, 1).getAlpha(), 0) << "top-right cut of 10";
        EXPECT_EQ (canvas.getPixelAt (1, 58).getAlpha(), 0) << "bottom-left cut of 10";
        EXPECT_GT (canvas.getPixelAt (1, 30).getAlpha(), 0) << "the left edge itself is drawn";
    }
}

// For each transparency answer, preparePopupMenuWindow must make the window's opacity the opposite
// of that answer. The corners must then be either empty or filled with the panel colour, never
// left white.
TEST_F (KnubLnFTest, WithoutTransparencyTheCutCornersAreFilledWithThePanelAndTheMenuWindowIsOpaque)
{
    for (const auto showThrough : { false, true })
    {
        lnf.setTransparencyCheck ([showThrough] { return showThrough; });
        EXPECT_EQ (lnf.menuCornersShowThrough(), showThrough);

        juce::Component menuWindow;
        // The window starts in the wrong state, so a passing check shows that
        // preparePopupMenuWindow set the opacity itself.
        menuWindow.setOpaque (showThrough); // the opposite of what the look-and-feel asks for
        lnf.preparePopupMenuWindow (menuWindow);
        EXPECT_EQ (menuWindow.isOpaque(), ! showThrough);

        for (const auto index : { 0, 3 })
        {
            lnf.setScheme (&colourSchemeAt (index));
            const auto panel = colourSchemeAt (index).panel;

            // An opaque menu window is filled with white before its background is drawn.
            juce::Image canvas { juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType() };
            {
                juce::Graphics g (canvas);
                // Any white left in a corner after the background is drawn would fail the panel
                // comparison below.
                if (! showThrough)
                    g.fillAll (juce::Colours::white);
                lnf.drawPopupMenuBackground (g, 100, 60);
            }
            // (99,0) and (0,59) are the extreme corner pixels, and (98,1) and (1,58) lie one step
            // inward; all four fall inside the cut triangles.
            for (const auto corner : { juce::Point<int> { 99, 0 }, { 98, 1 }, { 0, 59 }, { 1, 58 } })
            {
                const auto colour = canvas.getPixelAt (corner.x, corner.y);
                if (showThrough)
                    EXPECT_EQ (colour.getAlpha(), 0) << corner.toString();
                else
                    EXPECT_EQ (colour, panel) << corner.toString() << " in scheme " << index;
            }
            EXPECT_EQ (canvas.getPixelAt (50, 30), panel);
        }
    }

    // With no check installed, the answer falls back to whether the desktop supports
    // semi-transparent windows.
    lnf.setTransparencyCheck (nullptr);
    EXPECT_EQ (lnf.menuCornersShowThrough(), juce::Desktop::canUseSemiTransparentWindows());
}

TEST_F (KnubLnFTest, MenuItemIsDrawnInCapitalsAndSizedByWhatIsDrawn)
{
    lnf.setScheme (&colourSchemeAt (0));
    // Draws an active, unhighlighted, unticked item without a submenu on a 400-wide canvas. An
    // item drawn at its fitted width can then be compared with one given spare room.
    auto render = [&] (const juce::String& text, int width)
    {
        auto canvas = blankCanvas (400, 26);
        juce::Graphics g (canvas);
        lnf.drawPopupMenuItem (g, { 0, 0, width, 26 }, false, true, false, false, false, text, {}, nullptr, nullptr);
        return canvas;
    };
    // Identical pixels for mixed case and capitals show that the text is upper-cased before
    // drawing.
    EXPECT_TRUE (samePixels (render ("Enable VFX", 200), render ("ENABLE VFX", 200)));

    int width = 0, height = 0;
    lnf.getIdealPopupMenuItemSize ("Enable VFX", false, 0, width, height);
    // The ideal width is the upper-cased text's width in the bold 11-unit UI font, rounded up,
    // plus 40. A standard height of 0 gives 26; a nonzero one, such as 22, is used as given.
    EXPECT_EQ (width, (int) std::ceil (getUiFont (11.0f, true).getStringWidthFloat ("ENABLE VFX")) + 40);
    EXPECT_EQ (height, 26); // no standard height given

    lnf.getIdealPopupMenuItemSize ("Enable VFX", false, 22, width, height);
    EXPECT_EQ (height, 22);

    // At its ideal width an item shows its whole text: the same ink as with room to spare. Mixed-case
    // texts with wide capitals were cut when the width came from the text as given.
    for (const juce::String text : { "Auto (match this machine)", "60 Hz (smooth)", "5 Hz (very choppy)", "Show tooltips" })
    {
        lnf.getIdealPopupMenuItemSize (text, false, 26, width, height);
        const auto fitted = render (text, width);
        const auto roomy = render (text, 400);
        // Ink is compared from x = 20 onward. If the fitted text were cut short or shortened, its
        // ink box would end earlier than the roomy one.
        const juce::Rectangle<int> textArea { 20, 0, width, 26 };
        EXPECT_EQ (inkBounds (fitted, textArea), inkBounds (roomy, textArea)) << text;
        EXPECT_LE (inkBounds (roomy, textArea).getRight(), width - 12) << text; // 12 kept free on the right
    }
}

// Both active and inactive rows are checked at the ideal size for "Animation Rate" with standard
// height 26.
TEST_F (KnubLnFTest, SubmenuRowsShowAnArrowInTheirRightMargin)
{
    lnf.setScheme (&colourSchemeAt (0));
    int width = 0, height = 0;
    lnf.getIdealPopupMenuItemSize ("Animation Rate", false, 26, width, height);

    for (const auto active : { true, false })
    {
        auto render = [&] (bool hasSubMenu)
        {
            auto canvas = blankCanvas (width, height);
            juce::Graphics g (canvas);
            lnf.drawPopupMenuItem (g, { 0, 0, width, height }, false, active, false, false, hasSubMenu, "Animation Rate",
                                   {}, nullptr, nullptr);
            return canvas;
        };

        // The arrow sits in the 15 units right of the text and nowhere else.
        const juce::Rectangle<int> margin { width - 15, 0, 15, height };
        const auto plain = render (false);
        const auto withArrow = render (true);
        // Threshold 0 is used so that even faint edge pixels of the plain row count as ink in the
        // margin.
        EXPECT_TRUE (inkBounds (plain, margin, 0).isEmpty()) << active;
        const auto arrow = inkBounds (withArrow, margin);
        ASSERT_FALSE (arrow.isEmpty()) << active;
        EXPECT_NEAR (arrow.getCentreY(), height / 2, 1) << active;
        EXPECT_LE (arrow.getRight(), width - 3) << active;
        // Identical pixels left of the margin show that the submenu flag changes nothing but the
        // arrow.
        EXPECT_TRUE (samePixels (plain.getClippedImage ({ 0, 0, width - 15, height }),
                                 withArrow.getClippedImage ({ 0, 0, width - 15, height })))
            << active;
    }
}

// Scheme 2 is used for all four states: separator, highlighted, ticked and plain. Each state is
// probed where only its own mark can appear.
TEST_F (KnubLnFTest, MenuItemStatesPickTheirSchemeColours)
{
    const auto& s = colourSchemeAt (2);
    lnf.setScheme (&s);
    auto render = [&] (bool separator, bool highlighted, bool ticked)
    {
        auto canvas = blankCanvas (120, 27); // inner box 1.5 .. 25.5: the separator covers row 13 exactly
        juce::Graphics g (canvas);
        lnf.drawPopupMenuItem (g, { 0, 0, 120, 27 }, separator, true, highlighted, ticked, false, "Item", {}, nullptr, nullptr);
        return canvas;
    };

    const auto separator = render (true, false, false);
    EXPECT_EQ (separator.getPixelAt (60, 13), s.panelAccent); // a 1-unit line across the middle
    EXPECT_EQ (separator.getPixelAt (60, 8).getAlpha(), 0);
    // 0.9 of 120 is 108, centred, so the line runs from x = 6 and column 5 stays empty.
    EXPECT_EQ (separator.getPixelAt (5, 13).getAlpha(), 0);   // 0.9 of the width, centred

    const auto highlighted = render (false, true, false);
    EXPECT_EQ (highlighted.getPixelAt (100, 5), s.panelAccent);

    const auto ticked = render (false, false, true);
    EXPECT_EQ (ticked.getPixelAt (15, 13), s.primary); // the filled diamond at 12 into the inner box
    // A ticked but unhighlighted row has no highlight fill, so the area that is panelAccent when
    // highlighted stays empty.
    EXPECT_EQ (ticked.getPixelAt (100, 5).getAlpha(), 0);
}

// A separator with no standard height is 50 by 8; with a standard height of 30 its height is half
// of that, 15. A section header is the bold 7-unit text width plus 40, by 14.
TEST_F (KnubLnFTest, SeparatorAndSectionHeaderSizes)
{
    int width = 0, height = 0;
    lnf.getIdealPopupMenuItemSize ({}, true, 0, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 8);
    lnf.getIdealPopupMenuItemSize ({}, true, 30, width, height);
    EXPECT_EQ (height, 15);

    lnf.getIdealPopupMenuSectionHeaderSize ("Effects", 0, width, height);
    EXPECT_EQ (width, (int) std::ceil (getUiFont (7.0f, true).getStringWidthFloat ("Effects")) + 40);
    EXPECT_EQ (height, 14);

    // The framework's header request (standard height -1) is answered so that its own enlargement
    // by a quarter in width and a half in height lands on the header size or just above it.
    int askedWidth = 0, askedHeight = 0;
    // A standard height of -1 marks the framework's header request. askedHeight must be 10, since
    // 10 + 10 / 2 = 15.
    lnf.getIdealPopupMenuItemSizeWithOptions ("Effects", false, -1, askedWidth, askedHeight, juce::PopupMenu::Options());
    EXPECT_GE (askedWidth + askedWidth / 4, width);
    EXPECT_LE (askedWidth + askedWidth / 4, width + 1);
    EXPECT_EQ (askedHeight + askedHeight / 2, 15);
}

// Tooltip size is the laid-out text rounded up plus 24 in width and 18 in height. Placement is 14
// right of and 8 below the mouse, flipping to the left and above near the parent's far edges.
TEST_F (KnubLnFTest, TooltipOpensAwayFromTheNearestParentEdgesAndStaysInside)
{
    const juce::Rectangle<int> parent { 100, 50, 800, 600 };
    const auto layout = KnubLnF::layoutTooltipText ("Short tip", juce::Colours::white);
    const auto w = (int) std::ceil (layout.getWidth()) + 24;
    const auto h = (int) std::ceil (layout.getHeight()) + 18;

    EXPECT_EQ (lnf.getTooltipBounds ("Short tip", { 200, 100 }, parent), juce::Rectangle<int> (214, 108, w, h));
    // The parent ends at x = 900 and y = 650, so (800, 500) is near both far edges and the tip
    // opens above and to the left by the same offsets.
    EXPECT_EQ (lnf.getTooltipBounds ("Short tip", { 800, 500 }, parent), juce::Rectangle<int> (800 - w - 14, 500 - h - 8, w, h));

    // Long text wraps at 340; a tip taller than a small parent is shrunk to it.
    const auto longText = juce::String::repeatedString ("word ", 200);
    const auto wrapped = lnf.getTooltipBounds (longText, { 200, 100 }, parent);
    EXPECT_LE (wrapped.getWidth(), 340 + 24);
    const juce::Rectangle<int> small { 0, 0, 300, 80 };
    // Two hundred repeats of "word " wrap into a tip taller than the 80-high parent, so the whole
    // parent rectangle is returned.
    EXPECT_EQ (lnf.getTooltipBounds (longText, { 10, 10 }, small), small);
}

// Scheme 3: the panel colour must appear away from the corner, the top-right pixel must be empty,
// and the text colour must be present.
TEST_F (KnubLnFTest, TooltipPaintsPanelAndText)
{
    const auto& s = colourSchemeAt (3);
    lnf.setScheme (&s);
    auto canvas = blankCanvas (200, 40);
    {
        juce::Graphics g (canvas);
        lnf.drawTooltip (g, "IIIIIIII", 200, 40);
    }
    EXPECT_EQ (canvas.getPixelAt (190, 30), s.panel);
    EXPECT_EQ (canvas.getPixelAt (198, 1).getAlpha(), 0); // top-right cut of 6

    bool textColourFound = false;
    for (int x = 12; x < 80 && ! textColourFound; ++x)
        textColourFound = canvas.getPixelAt (x, 20) == s.text;
    EXPECT_TRUE (textColourFound);
}

// The box side is min(height, 16), centred vertically. Height 30 gives side 16 and top (30 - 16) /
// 2 = 7; height 10 gives side 10 and top 0.
TEST_F (KnubLnFTest, ToggleBoxIsAtMostSixteenAndCentredVertically)
{
    lnf.setScheme (&colourSchemeAt (0));
    for (const auto& [height, side, top] : { std::tuple { 10, 10, 0 }, std::tuple { 30, 16, 7 } })
    {
        juce::ToggleButton button;
        button.setSize (100, height);
        button.setToggleState (true, juce::dontSendNotification);
        auto canvas = blankCanvas (100, height);
        {
            juce::Graphics g (canvas);
            lnf.drawToggleButton (g, button, false, false);
        }
        // The 1.2-thick outline is centred on the box edge, so it reaches 1 px past it.
        const auto ink = inkBounds (canvas, { 0, 0, side + 2, height });
        EXPECT_NEAR (ink.getY(), top, 1) << "height " << height;
        EXPECT_NEAR (ink.getBottom(), top + side, 1) << "height " << height;
        EXPECT_NEAR (ink.getRight(), side, 1) << "height " << height;
    }
}

// Counts exact primary-coloured pixels in the 8 by 8 square from (4,4). The on state must have
// more than 3 and the off state none.
TEST_F (KnubLnFTest, ToggleTickOnlyWhenOn)
{
    const auto& s = colourSchemeAt (0);
    lnf.setScheme (&s);
    juce::ToggleButton button;
    button.setSize (100, 16);
    auto render = [&]
    {
        auto canvas = blankCanvas (100, 16);
        juce::Graphics g (canvas);
        lnf.drawToggleButton (g, button, false, false);
        return canvas;
    };

    const auto off = render();
    // The same button is reused and its state changes without notification, so only the toggle
    // state differs between the two renders.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = render();

    int primaryOn = 0, primaryOff = 0;
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
        {
            primaryOn += on.getPixelAt (x, y) == s.primary ? 1 : 0;
            primaryOff += off.getPixelAt (x, y) == s.primary ? 1 : 0;
        }
    EXPECT_GT (primaryOn, 3);
    EXPECT_EQ (primaryOff, 0);
}

// The thumb starts at 20 and is 50 long, on a 12-wide track.
TEST_F (KnubLnFTest, ScrollThumbIsARectangleHorizontallyAndPointedVertically)
{
    const auto& s = colourSchemeAt (0);
    lnf.setScheme (&s);
    // drawScrollbar is given the orientation separately in each call, so this one bar serves both
    // renders.
    juce::ScrollBar bar (true);

    auto vertical = blankCanvas (12, 100);
    {
        juce::Graphics g (vertical);
        lnf.drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, 50, false, false);
    }
    EXPECT_EQ (vertical.getPixelAt (6, 5), s.bgAccent);               // track
    EXPECT_EQ (vertical.getPixelAt (1, 20), s.bgAccent);              // the top-left corner is cut: pointed end
    EXPECT_NE (vertical.getPixelAt (6, 21), s.bgAccent);              // the point itself is thumb
    EXPECT_NE (vertical.getPixelAt (1, 30), s.bgAccent);              // full width 6 below the start

    auto horizontal = blankCanvas (100, 12);
    {
        juce::Graphics g (horizontal);
        lnf.drawScrollbar (g, bar, 0, 0, 100, 12, false, 20, 50, false, false);
    }
    // At the thumb's start the colour stays within 3 of primary, and its square top-left corner is
    // filled.
    EXPECT_LE (colourDistance (horizontal.getPixelAt (20, 1), s.primary), 3); // square corner, starting colour
    EXPECT_EQ (horizontal.getPixelAt (19, 5), s.bgAccent);
    EXPECT_EQ (horizontal.getPixelAt (50, 0), s.bgAccent);            // 1 px of track above the thumb

    auto hovered = blankCanvas (100, 12);
    {
        juce::Graphics g (hovered);
        lnf.drawScrollbar (g, bar, 0, 0, 100, 12, false, 20, 50, true, false);
    }
    // The hovered flag is the only change from the plain horizontal render, so a brighter thumb
    // pixel shows hover lightens it.
    EXPECT_GT (hovered.getPixelAt (20, 5).getBrightness(), horizontal.getPixelAt (20, 5).getBrightness());
}

// The button font is 0.52 of the button height, capped at 15, then scaled by the title face's
// 1.06. Height 20 gives 10.4 × 1.06; height 40 gives 20.8, capped to 15 × 1.06.
TEST_F (KnubLnFTest, TextButtonFontIsTheTitleFontCappedAtFifteen)
{
    juce::TextButton button;
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 20).getHeight(), 20.0f * 0.52f * 1.06f);
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 40).getHeight(), 15.0f * 1.06f);
}
} // namespace
