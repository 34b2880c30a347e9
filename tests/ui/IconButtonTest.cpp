/*
 * Renders IconButton tiles through a SchemeLookAndFeel that holds one colour scheme, then reads
 * back pixels to check the tile's shape, its hover brightening, the icon each kind draws and how a
 * button paints with no scheme. SetUp fills the scheme registry before each test, and the fixture
 * keeps the third scheme as s. The shuffle path is also checked without rendering, for how it
 * scales into a box.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/IconButton.h"

using qfn::ColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::HoverableButton;
using qfn::IconButton;
using qfn::test::colourDistance;
using qfn::test::renderComponent;
using qfn::test::samePixels;

// Fixes the tile at 22 by 22 so tests can name pixels directly: 21 is the last row and column, and
// column 11 is taken as the centre.
struct IconProbe : IconButton
{
    explicit IconProbe (Kind k) : IconButton (k, "Icon") { setSize (22, 22); }
    using HoverableButton::hoverTween;
};

/** Ink that differs from the tile: the icon's pixels. */
int iconPixels (const juce::Image& image, juce::Colour tile)
{
    // Counts only fully opaque pixels whose colour lies more than 60 from the tile colour, so the
    // tile itself and partly covered edge pixels, such as those along the cut corners, are left
    // out.
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255 && colourDistance (image.getPixelAt (x, y), tile) > 60)
                ++n;
    return n;
}

class IconButtonTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
    const ColourScheme& s = colourSchemeAt (2);
};

TEST_F (IconButtonTest, TileHasCutCornersAndBrightensWithHover)
{
    if (! qfn::test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    IconProbe button (IconButton::shuffle);
    const qfn::test::SchemeLookAndFeel look (button, &s);

    const auto rest = renderComponent (button);
    EXPECT_EQ (rest.getPixelAt (0, 0).getAlpha(), 0);   // top-left cut
    EXPECT_EQ (rest.getPixelAt (21, 21).getAlpha(), 0); // bottom-right cut
    // At rest the tile is panelAccent brightened by 0.1, and hovered it is brightened by 0.22; a
    // distance of at most 3 allows for rounding. Pixels (20, 1) and (1, 20) lie in the two corners
    // that are not cut.
    EXPECT_LE (colourDistance (rest.getPixelAt (20, 1), s.panelAccent.brighter (0.1f)), 3); // square top-right
    EXPECT_LE (colourDistance (rest.getPixelAt (1, 20), s.panelAccent.brighter (0.1f)), 3); // square bottom-left

    qfn::test::HoverPointer pointer (button);
    pointer.enter(); // with no frame clock above it the hover shows at once
    const auto hovered = renderComponent (button);
    EXPECT_LE (colourDistance (hovered.getPixelAt (20, 1), s.panelAccent.brighter (0.22f)), 3);
}

TEST_F (IconButtonTest, EachKindDrawsItsOwnIconInThePrimaryColour)
{
    std::vector<juce::Image> icons;
    for (const auto kind : { IconButton::shuffle, IconButton::previous, IconButton::next, IconButton::save })
    {
        IconProbe button (kind);
        const qfn::test::SchemeLookAndFeel look (button, &s);
        icons.push_back (renderComponent (button));
        EXPECT_GT (iconPixels (icons.back(), s.panelAccent.brighter (0.1f)), 6) << "kind " << (int) kind;
    }

    // Each pair is compared once: four kinds give six pairs, and no two may render the same.
    for (size_t i = 0; i < icons.size(); ++i)
        for (size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_FALSE (samePixels (icons[i], icons[j])) << i << " vs " << j;

    // The chevrons point away from each other: along the middle rows the ink is the tip, left of the
    // centre (x = 11) for previous and right of it for next.
    auto tipColumn = [this] (const juce::Image& image)
    {
        // Averages the x of the near-primary pixels in rows 10 and 11; ink at columns 6, 7 and 8
        // in both rows gives 7. It returns -1 when there is no such pixel, which the check that
        // previousTip is above 0 then fails.
        double sum = 0.0;
        int n = 0;
        for (int y = 10; y <= 11; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (colourDistance (image.getPixelAt (x, y), s.primary) < 60)
                    sum += x, ++n;
        return n > 0 ? sum / n : -1.0;
    };
    const auto previousTip = tipColumn (icons[1]), nextTip = tipColumn (icons[2]);
    EXPECT_GT (previousTip, 0.0);
    EXPECT_LT (previousTip, 10.0);
    EXPECT_GT (nextTip, 12.0);
}

TEST_F (IconButtonTest, ShuffleIconIsScaledToItsInsetBoxKeepingProportions)
{
    auto icon = IconButton::makeShufflePath();
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<float> (4.0f, 4.0f, 16.0f, 16.0f));

    // In a 40 x 20 button the box is (4.3, 4.3, 31.4, 11.4): the square icon becomes 11.4 wide, centred.
    const juce::Rectangle<float> box { 4.3f, 4.3f, 40.0f - 8.6f, 20.0f - 8.6f };
    // Proportions are kept, so the smaller scale wins: in the 31.4 by 11.4 box the height limits
    // the scale to 11.4 / 16, and the 16-wide square becomes 11.4 wide, centred across the box.
    icon.applyTransform (icon.getTransformToScaleToFit (box, true));
    EXPECT_NEAR (icon.getBounds().getWidth(), 11.4f, 1.0e-4f);
    EXPECT_NEAR (icon.getBounds().getCentreX(), box.getCentreX(), 1.0e-4f);
}

TEST_F (IconButtonTest, WithoutTheEditorsLookAndFeelItPaintsWithTheFirstScheme)
{
    // withNull gets no scheme look-and-feel, and it must still paint exactly like a button given
    // the first scheme.
    IconProbe withNull (IconButton::save), withFirst (IconButton::save);
    const qfn::test::SchemeLookAndFeel look (withFirst, &colourSchemeAt (0));
    EXPECT_TRUE (samePixels (renderComponent (withNull), renderComponent (withFirst)));
}
} // namespace
