/*
 * Tests SyncBadge's drawing, with its colours always coming from a colour scheme set through
 * SchemeLookAndFeel. When the scheme is swapped, the next render follows it. strongestInk picks
 * out the glyph colour by searching the text area for the pixel furthest from the tile. The tests
 * cover drawing with no scheme, text colour when on and off, and tile brightening for the
 * highlighted and down states.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/SyncBadge.h"

using qfn::AccentRole;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::findColourScheme;

namespace
{
using qfn::SyncBadge;
using qfn::test::colourDistance;
using qfn::test::renderComponent;
using qfn::test::samePixels;

class SyncBadgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        // The probe coordinates below assume this 46 x 15 size.
        badge.setSize (46, 15);
    }

    /** The pixel of the text area furthest from the tile colour: the core of a glyph stroke. */
    juce::Colour strongestInk (const juce::Image& image) const
    {
        // The tile's colour is sampled at (45, 7), right of the text, and serves as the reference
        // the text is measured against.
        const auto tile = image.getPixelAt (45, 7); // right of the text, inside the square right edge
        juce::Colour best = tile;
        // Scans columns 8 to 37 and rows 3 to 11. When two pixels are equally far from the tile,
        // the first one found is kept.
        for (int y = 3; y < 12; ++y)
            for (int x = 8; x < 38; ++x)
                if (colourDistance (image.getPixelAt (x, y), tile) > colourDistance (best, tile))
                    best = image.getPixelAt (x, y);
        return best;
    }

    SyncBadge badge;
};

TEST_F (SyncBadgeTest, DrawsNothingWithoutAScheme)
{
    // With no scheme nothing is drawn at all; attaching scheme 0 makes ink appear.
    EXPECT_EQ (qfn::test::countInk (renderComponent (badge)), 0);
    const qfn::test::SchemeLookAndFeel look (badge, &colourSchemeAt (0));
    EXPECT_GT (qfn::test::countInk (renderComponent (badge)), 0);
}

/** Registry entry 0 with its FREQ SHIFT accent replaced: only the accent tells the two apart. */
qfn::ColourScheme withFreqShiftAccent (juce::Colour accent)
{
    auto scheme = colourSchemeAt (0);
    // The accent is stored by AccentRole index, so only the freqShiftTile entry changes.
    scheme.accents[(size_t) AccentRole::freqShiftTile] = accent;
    return scheme;
}

TEST_F (SyncBadgeTest, OnTextTakesTheSchemesBrightenedAccentAndOffTextIsHalfDim)
{
    const auto blue = withFreqShiftAccent (juce::Colour (0xFF2040C0));
    const auto red = withFreqShiftAccent (juce::Colour (0xFFC02020));
    qfn::test::SchemeLookAndFeel look (badge, &blue);

    badge.setToggleState (true, juce::dontSendNotification);
    // On text is the accent brightened by 0.5; the tolerance of 40 allows for glyph antialiasing.
    EXPECT_LE (colourDistance (strongestInk (renderComponent (badge)), juce::Colour (0xFF2040C0).brighter (0.5f)), 40);

    // A change of scheme reaches the badge through its look-and-feel.
    look.set (&red);
    EXPECT_LE (colourDistance (strongestInk (renderComponent (badge)), juce::Colour (0xFFC02020).brighter (0.5f)), 40);
    const auto& heat = colourSchemeAt (findColourScheme ("HEAT"));
    look.set (&heat);
    // HEAT is looked up by name, and its accent is compared with the literal colour the badge
    // should use.
    EXPECT_LE (colourDistance (strongestInk (renderComponent (badge)), juce::Colour (0xFFE85B2E).brighter (0.5f)), 40);

    badge.setToggleState (false, juce::dontSendNotification);
    look.set (&blue);
    const auto offImage = renderComponent (badge);
    const auto tile = offImage.getPixelAt (45, 7);
    // Off text is drawn in dim at half alpha, so the expected colour is halfway between the tile
    // and dim.
    const auto halfDim = tile.interpolatedWith (blue.dim, 0.5f); // dim at half alpha over the tile
    EXPECT_LE (colourDistance (strongestInk (offImage), halfDim), 40);

    look.set (&red); // off text ignores the accent
    // Identical pixels with the blue and red accents show that off text does not use the accent.
    EXPECT_TRUE (samePixels (offImage, renderComponent (badge)));
}

TEST_F (SyncBadgeTest, TileLiftsWhenHighlightedAndMoreWhenDown)
{
    const auto& s = colourSchemeAt (0);
    const qfn::test::SchemeLookAndFeel look (badge, &s);
    juce::Image canvas (juce::Image::ARGB, 46, 15, true, juce::SoftwareImageType());

    struct Case
    {
        bool highlighted, down;
        float brighten;
    };
    // The tile is brightened by 0.1 at rest, 0.22 when highlighted and 0.28 when pressed.
    for (const auto c : { Case { false, false, 0.1f }, Case { true, false, 0.22f }, Case { true, true, 0.28f } })
    {
        // The same canvas is reused, so it is cleared before each paint.
        canvas.clear (canvas.getBounds());
        juce::Graphics g (canvas);
        badge.paintButton (g, c.highlighted, c.down);
        // (44, 1) lies in the tile's square top-right corner, clear of the text.
        EXPECT_LE (colourDistance (canvas.getPixelAt (44, 1), s.panelAccent.brighter (c.brighten)), 3) << c.brighten;
    }
}
} // namespace
