/*
 * Tests the brand badge's click routing, tooltip, opacity, wordmark layout and mark recolouring.
 * Click and hover tests drive a real window peer through PeerInput and are skipped when no display
 * is available. The other tests paint the badge directly onto an image. A left click runs onClick
 * and a right click calls openMakerWebsite, which TestBadge overrides to count launches. In both
 * cases the button must be released inside the badge. The mark's colours and the fonts come from
 * the colour scheme registry and from KnubTypefaces, which the fixture builds or holds before any
 * badge is painted.
 */
#include <gtest/gtest.h>

#include "support/Display.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/controls/BrandBadge.h"
#include "ui/controls/KnubTypefaces.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::BrandBadge;
using qfn::KnubTypefaces;
using qfn::makeTypefaceFont;

/** Counts web-site launches instead of opening a browser. */
struct TestBadge : BrandBadge
{
    int launches = 0;
    // Counts each launch in place of opening a browser, so right-clicks can be checked.
    void openMakerWebsite() override { ++launches; }
};

/** The highest alpha painted inside `area`. */
int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    // Scans the half-open area. An empty area returns 0, which the gap check in the layout test
    // relies on.
    int best = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
    return best;
}

juce::Image render (BrandBadge& badge)
{
    // The image is cleared and painted by calling paint directly. Only the badge's own drawing
    // appears, at the badge's current size.
    juce::Image canvas (juce::Image::ARGB, badge.getWidth(), badge.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    badge.paint (g);
    return canvas;
}

class BrandBadgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        badge.setSize (120, 24);
        // Runs for left clicks released inside the badge. The counter lets each case check how
        // many fired.
        badge.onClick = [this] { ++clicks; };
    }

    std::shared_ptr<KnubTypefaces> faces = KnubTypefaces::get(); // held, as the editor's look-and-feel does
    TestBadge badge;
    int clicks = 0;
};

/** The badge as a window of its own (positions in the window are the badge's), with mouse input
    through the window's peer. */
class BrandBadgeInputTest : public BrandBadgeTest
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (xvfb-run)";
        // The base SetUp sizes the badge before PeerInput puts it in a window. Reversing these two
        // steps would give the window the wrong size.
        BrandBadgeTest::SetUp();
        input = std::make_unique<qfn::test::PeerInput> (badge);
    }

    // Drops the peer window before the fixture's badge is destroyed.
    void TearDown() override { input.reset(); }

    /** Presses inside the badge and lets the button go at `releaseAt`, inside or outside it. */
    void clickReleasingAt (juce::Point<float> releaseAt, juce::ModifierKeys button)
    {
        // The press is always at (10, 10), well inside the 120 by 24 badge. Only the release point
        // and the button vary.
        input->pressAndDrag ({ 10.0f, 10.0f }, releaseAt, 1, button);
        input->release (releaseAt);
    }

    std::unique_ptr<qfn::test::PeerInput> input;
};

TEST_F (BrandBadgeInputTest, ClicksRunTheCallbackOrOpenTheSiteOnlyWhenReleasedInside)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    struct Case { juce::Point<float> at; juce::ModifierKeys mods; int clicks, launches; };
    // The badge's bounds are half-open. (0, 0) is inside, while x = 120 and y = 24 fall just
    // outside, so releasing there fires neither action.
    const Case cases[] = {
        { { 10.0f, 10.0f }, left, 1, 0 },
        { { 10.0f, 10.0f }, right, 0, 1 },
        { { 0.0f, 0.0f }, left, 1, 0 },      // the top-left corner is inside
        { { 120.0f, 10.0f }, left, 0, 0 },   // x == width is outside
        { { 10.0f, 24.0f }, right, 0, 0 },
        { { -1.0f, 10.0f }, right, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // Both counters are reset on each pass, so every case is checked on its own.
        clicks = 0;
        badge.launches = 0;
        clickReleasingAt (c.at, c.mods);
        EXPECT_EQ (clicks, c.clicks) << c.at.toString();
        EXPECT_EQ (badge.launches, c.launches) << c.at.toString();
    }

    // With onClick cleared, the left click runs nothing. The right click still launches, so the
    // launch count ends at 1.
    badge.onClick = nullptr;
    input->click ({ 10.0f, 10.0f }, left); // nothing to run: nothing happens
    input->click ({ 10.0f, 10.0f }, right);
    EXPECT_EQ (badge.launches, 1);
}

TEST_F (BrandBadgeTest, TooltipFollowsBypassStateAndNamesTheSite)
{
    const juce::String site (BrandBadge::makerWebsite);
    EXPECT_TRUE (site.startsWith ("https://"));

    const auto idle = "BYPASS - click to bypass the whole plugin. Right-click opens " + site;
    const auto active = "BYPASSED - the plugin is passing audio through untouched. Click to switch it back on. Right-click opens " + site;

    // With no isBypassed callback the badge reads as not bypassed. A callback returning false
    // gives the same text.
    EXPECT_EQ (badge.getTooltip(), idle); // no callback counts as not bypassed
    bool bypassed = false;
    badge.isBypassed = [&] { return bypassed; };
    EXPECT_EQ (badge.getTooltip(), idle);
    bypassed = true;
    EXPECT_EQ (badge.getTooltip(), active);
}

TEST_F (BrandBadgeInputTest, HoverOrBypassRaisesMarkAndNameToFullOpacity)
{
    const juce::Rectangle<int> markArea { 0, 0, 24, 24 };
    const juce::Rectangle<int> nameArea { 30, 0, 90, 24 };
    // 0.72 × 255 = 183.6, which rounds to 184.
    constexpr int restingAlpha = 184; // 0.72 x 255

    auto image = render (badge);
    EXPECT_NEAR (maxAlpha (image, markArea), restingAlpha, 1); // the drawable's layer opacity truncates
    EXPECT_EQ (maxAlpha (image, nameArea), restingAlpha);

    input->move ({ 5.0f, 5.0f });
    EXPECT_TRUE (badge.isHovered());
    image = render (badge);
    EXPECT_EQ (maxAlpha (image, markArea), 255);
    EXPECT_EQ (maxAlpha (image, nameArea), 255);

    input->move ({ 5.0f, 40.0f }); // below the badge: the pointer has left
    EXPECT_FALSE (badge.isHovered());
    // The pointer is already outside, so only the bypass state can raise the opacity to 255 here.
    badge.isBypassed = [] { return true; };
    image = render (badge);
    EXPECT_EQ (maxAlpha (image, markArea), 255);
    EXPECT_EQ (maxAlpha (image, nameArea), 255);
}

TEST_F (BrandBadgeTest, WordmarkLayoutMatchesWhereTheNameIsDrawn)
{
    const auto layout = badge.wordmarkLayout();
    // 0.6 × 24 = 14.4, the same height the badge uses for its name on a 24-high badge.
    const auto font = makeTypefaceFont (faces->brand, 0.6f * 24.0f, "Impact", juce::Font::bold);
    // 24 + 0.22 × 24 = 29.28: the mark's 24-wide square, then a gap of 5.28.
    EXPECT_FLOAT_EQ (layout.x, 24.0f + 0.22f * 24.0f);
    EXPECT_FLOAT_EQ (layout.top, 0.0f);
    EXPECT_FLOAT_EQ (layout.width, std::min (font.getStringWidthFloat ("Quill Fern"), 120.0f - layout.x));
    // Centres the glyphs' ascent and descent about the middle row, y = 12.
    EXPECT_FLOAT_EQ (layout.baseline, 12.0f + (font.getAscent() - font.getDescent()) / 2.0f);

    // The painted name starts at x and ends within x + width (anti-aliasing allows a pixel).
    const auto image = render (badge);
    // With x = 29.28, firstX is 29. The columns from 24 to 28 form the gap that must stay
    // unpainted.
    const auto firstX = (int) layout.x;
    const auto lastX = (int) std::ceil (layout.x + layout.width);
    EXPECT_EQ (maxAlpha (image, { 24, 0, firstX - 24, 24 }), 0);
    EXPECT_GT (maxAlpha (image, { firstX, 0, lastX - firstX, 24 }), 0);
    // Skipped when the name reaches the badge's right edge, because no columns are left to check.
    if (lastX + 1 < 120)
    {
        EXPECT_EQ (maxAlpha (image, { lastX + 1, 0, 120 - lastX - 1, 24 }), 0);
    }
}

TEST_F (BrandBadgeTest, BadgeNarrowerThanTallShowsOnlyTheMark)
{
    // Height 30 is greater than width 20, so the mark's square takes the whole width.
    badge.setSize (20, 30);
    const auto layout = badge.wordmarkLayout();
    // The name starts at the right edge with zero width, so it has no room.
    EXPECT_FLOAT_EQ (layout.x, 20.0f);
    EXPECT_FLOAT_EQ (layout.width, 0.0f);

    // The mark fills the square (0.5, 0.5, 19, 29) centred, so its drawing stays within x < 20.
    const auto image = render (badge);
    EXPECT_GT (maxAlpha (image, { 0, 0, 20, 30 }), 0);
}

TEST_F (BrandBadgeTest, RefreshMarkRecoloursForTheSchemeAndFallsBackToEntryZero)
{
    const auto firstPaint = [] (const juce::Drawable* d)
    {
        // Searches depth-first for the first DrawableShape. It returns the shape's fill, or its
        // stroke colour when the fill is invisible. A transparent result lets the search go on to
        // the next child.
        std::function<juce::Colour (const juce::Component&)> find = [&] (const juce::Component& c) -> juce::Colour
        {
            if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&c))
                return shape->getFill().isInvisible() ? shape->getStrokeFill().colour : shape->getFill().colour;
            for (auto* child : c.getChildren())
                if (auto colour = find (*child); ! colour.isTransparent())
                    return colour;
            return juce::Colours::transparentBlack;
        };
        return find (*d);
    };

    ASSERT_NE (badge.getMark(), nullptr);
    // With no scheme attached, the mark takes registry entry 0's text colour.
    EXPECT_EQ (firstPaint (badge.getMark()), colourSchemeAt (0).text);

    qfn::test::SchemeLookAndFeel look (badge, &colourSchemeAt (4)); // MARIGOLD: path 1 keeps the secondary accent
    EXPECT_EQ (firstPaint (badge.getMark()), colourSchemeAt (4).secondary);

    look.set (&colourSchemeAt (2));
    EXPECT_EQ (firstPaint (badge.getMark()), colourSchemeAt (2).text);

    // Detaching the scheme falls back to entry 0 again, not to the last scheme used.
    look.set (nullptr);
    EXPECT_EQ (firstPaint (badge.getMark()), colourSchemeAt (0).text);
}
} // namespace
