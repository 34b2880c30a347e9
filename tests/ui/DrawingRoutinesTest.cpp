/*
 * Tests the free drawing routines and ShadowImageCache by painting into cleared software images
 * and reading back alpha, colour and ink positions. The helpers count inked pixels, find
 * alpha-weighted horizontal centres, and build square paths. Several tests compare images drawn
 * with one argument changed. Text tests build the colour scheme registry first, because
 * drawShearedTextPath and drawSlantedText take a scheme. Index 0 serves as a dark scheme and index
 * 5 as a light one.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "ui/controls/DrawingRoutines.h"
#include "ui/controls/KnubTypefaces.h"
#include "ui/controls/ShadowImageCache.h"

using qfn::ColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::ShadowImageCache;
using qfn::getTitleFont;
using qfn::drawGlowStroke;
using qfn::drawPathShadow;
using qfn::makeVerticalGradient;
using qfn::makeCutCornerPath;
using qfn::drawSlantedGlowText;
using qfn::drawSlantedText;
using qfn::drawShearedTextPath;
using qfn::test::samePixels;

juce::Image blankCanvas (int width = 120, int height = 120)
{
    // Cleared to transparent, so any non-zero alpha afterwards was drawn by the routine under
    // test.
    return { juce::Image::ARGB, width, height, true, juce::SoftwareImageType() };
}

int alphaAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha(); }

/** The number of pixels whose alpha exceeds `threshold`. */
int inkedPixels (const juce::Image& image, int threshold = 0)
{
    // Threshold 0 counts every pixel with any coverage at all, including faint anti-aliasing.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += alphaAt (image, x, y) > threshold ? 1 : 0;
    return count;
}

/** Mean x of the inked pixels in rows [y0, y1). */
double inkCentreX (const juce::Image& image, int y0, int y1)
{
    // Each pixel's x is weighted by its alpha. Rows with no ink give -1.0, which no real centre
    // can equal.
    double sum = 0.0, weight = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = alphaAt (image, x, y);
            sum += a * x;
            weight += a;
        }
    return weight > 0.0 ? sum / weight : -1.0;
}

juce::Path square (float x, float y, float side)
{
    juce::Path p;
    p.addRectangle (x, y, side, side);
    return p;
}

TEST (DrawingRoutines, CutCornerPathCutsEachCornerByItsOwnLength)
{
    // The four cut lengths are checked below as top-left 2, top-right 10, bottom-right 0 and
    // bottom-left 20. The cuts leave the outer edges in place, so the bounds stay the full
    // rectangle.
    const auto path = makeCutCornerPath ({ 10.0f, 20.0f, 100.0f, 50.0f }, 2.0f, 10.0f, 0.0f, 20.0f);
    EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (10.0f, 20.0f, 100.0f, 50.0f));

    // (12.5, 21) lies 2.5 + 1 = 3.5 from the top-left corner along the axes. That exceeds the cut
    // of 2, so the point is inside.
    EXPECT_TRUE (path.contains (12.5f, 21.0f));    // top-left cut 2 is small
    // (107, 21) lies 3 + 1 = 4 from the corner at (110, 20). That is under the cut of 10, so the
    // point is cut away.
    EXPECT_FALSE (path.contains (107.0f, 21.0f));  // inside the top-right cut of 10
    EXPECT_TRUE (path.contains (109.5f, 69.5f));   // bottom-right: square
    // (15, 65) lies 5 + 5 = 10 from (10, 70). That is under the cut of 20, so the point is cut
    // away.
    EXPECT_FALSE (path.contains (15.0f, 65.0f));   // inside the bottom-left cut of 20
    EXPECT_TRUE (path.contains (60.0f, 45.0f));
}

TEST (DrawingRoutines, VerticalGradientIgnoresTheColoursAlphaAndSaturatesAtTheBottom)
{
    const juce::Rectangle<float> box { 5.0f, 10.0f, 40.0f, 20.0f };
    const auto colour = juce::Colour (0x20336699); // its own alpha 0x20 plays no part

    const auto strong = makeVerticalGradient (box, colour, 1.0f);
    EXPECT_FALSE (strong.isRadial);
    // The gradient runs from the box's top (y 10) to its bottom (y 30) at the box's left x.
    EXPECT_EQ (strong.point1, juce::Point<float> (5.0f, 10.0f));
    EXPECT_EQ (strong.point2, juce::Point<float> (5.0f, 30.0f));
    EXPECT_EQ (strong.getColour (0).getAlpha(), 115); // 0.45 x 255 = 114.75
    EXPECT_EQ (strong.getColour (1).getAlpha(), 255); // 1.55 saturates
    EXPECT_EQ (strong.getColour (0).withAlpha ((juce::uint8) 0xFF), colour.withAlpha ((juce::uint8) 0xFF));

    const auto half = makeVerticalGradient (box, colour, 0.5f);
    EXPECT_EQ (half.getColour (0).getAlpha(), 57);  // 57.4
    EXPECT_EQ (half.getColour (1).getAlpha(), 198); // 197.6
}

TEST (DrawingRoutines, GlowStrokeRadiiFollowSizeAndTinyAlphaDrawsNothing)
{
    const auto path = square (50.0f, 50.0f, 20.0f);

    auto none = blankCanvas();
    {
        juce::Graphics g (none);
        // A glow alpha of 0.004 leaves no pixel with any ink, even at size 100.
        drawGlowStroke (g, path, juce::Colours::red, 100.0f, 0.004f);
    }
    EXPECT_EQ (inkedPixels (none), 0);

    // Size 3: both radii 1 (0.48 and 0.21 round to 0 and are raised to 1), so the glow hugs the path.
    auto small = blankCanvas();
    {
        juce::Graphics g (small);
        drawGlowStroke (g, path, juce::Colours::red, 3.0f, 1.0f);
    }
    // The path's left edge is x = 50. The glow reaches column 49 but not column 45.
    EXPECT_GT (alphaAt (small, 49, 60), 0);
    EXPECT_EQ (alphaAt (small, 45, 60), 0);
    EXPECT_GT (alphaAt (small, 60, 60), 200); // the glow covers the path's inside too
    EXPECT_GE (small.getPixelAt (60, 60).getRed(), 250); // red, to premultiplied rounding
    EXPECT_EQ (small.getPixelAt (60, 60).getGreen(), 0);

    // Size 100: radii 16 and 7 reach well beyond the path.
    auto large = blankCanvas();
    {
        juce::Graphics g (large);
        drawGlowStroke (g, path, juce::Colours::red, 100.0f, 1.0f);
    }
    // Column 42 is 8 pixels outside the path, within the larger glow. Column 5 is 45 pixels away
    // and stays clear.
    EXPECT_GT (alphaAt (large, 42, 60), 0);
    EXPECT_EQ (alphaAt (large, 5, 60), 0);
}

TEST (DrawingRoutines, BlurSpreadMatchesTheRadius)
{
    // A full-height white column: the row blur spreads it, the column blur leaves its middle alone.
    for (const auto radius : { 2, 5 })
    {
        // A single-channel 81 × 81 mask with one white column at x = 40. Row 40 is far from the
        // top and bottom, so only the sideways spread shows there.
        juce::Image mask (juce::Image::SingleChannel, 81, 81, true, juce::SoftwareImageType());
        for (int y = 0; y < 81; ++y)
            mask.setPixelAt (40, y, juce::Colours::white);
        qfn::blurSingleChannel (mask, radius);

        // The mass checks that the total ink is kept. The second moment divided by the mass is the
        // spread's variance, expected as 4r / 3: about 2.67 for radius 2 and 6.67 for radius 5,
        // each within 15 %.
        double mass = 0.0, secondMoment = 0.0;
        for (int x = 0; x < 81; ++x)
        {
            const auto a = (double) alphaAt (mask, x, 40);
            mass += a;
            secondMoment += a * (x - 40) * (x - 40);
        }
        EXPECT_NEAR (mass, 255.0, 255.0 * 0.05) << "radius " << radius; // rounding moves a few levels
        EXPECT_NEAR (secondMoment / mass, 4.0 * radius / 3.0, 0.15 * 4.0 * radius / 3.0) << "radius " << radius;
    }
}

TEST (DrawingRoutines, PathShadowIsABlurredFillDrawnBackAtFullSize)
{
    juce::Path disc;
    disc.addEllipse (40.0f, 40.0f, 40.0f, 40.0f);

    auto image = blankCanvas();
    {
        juce::Graphics g (image);
        drawPathShadow (g, disc, juce::Colours::blue, 8, 0.33f, juce::Graphics::lowResamplingQuality);
    }
    EXPECT_GT (alphaAt (image, 60, 60), 200);  // the middle of the disc stays nearly solid
    // The disc's rim is at y = 80. Row 83 lies 3 pixels past it and is partly covered. Row 110
    // lies 30 pixels past it and stays empty.
    EXPECT_GT (alphaAt (image, 60, 83), 0);    // the blur spreads beyond the rim
    EXPECT_LT (alphaAt (image, 60, 83), 200);
    EXPECT_EQ (alphaAt (image, 60, 110), 0);   // but not far
    EXPECT_EQ (alphaAt (image, 5, 5), 0);
    EXPECT_GE (image.getPixelAt (60, 60).getBlue(), 250); // blue, to premultiplied rounding
    EXPECT_EQ (image.getPixelAt (60, 60).getRed(), 0);

    // A reduced image of 2 px or less on a side draws nothing.
    auto tiny = blankCanvas();
    {
        juce::Graphics g (tiny);
        drawPathShadow (g, square (10.0f, 10.0f, 2.0f), juce::Colours::blue, 1, 0.2f, juce::Graphics::lowResamplingQuality);
    }
    EXPECT_EQ (inkedPixels (tiny), 0);
}

TEST (DrawingRoutines, ShadowCacheKeepsItsImageAcrossPositionsAndRebuildsForANewOffset)
{
    const auto path = square (10.3f, 20.0f, 29.5f); // whole-pixel bounds (10, 20, 30, 30)
    ShadowImageCache cache;
    auto canvas = blankCanvas (200, 200);
    // One Graphics context takes all three draws, so only the cache's fields and image change
    // between them.
    juce::Graphics g (canvas);

    cache.drawPathShadow (g, path, juce::Colours::black, { 2, 3 }, { 0.0f, 0.0f });
    // Each side gets a margin of 18, one more than the radius of 17. For x: 10 + 2 − 18 = −6. The
    // width is 30 + 2 × 18 = 66.
    EXPECT_EQ (cache.x, 10 + 2 - 18);
    EXPECT_EQ (cache.y, 20 + 3 - 18);
    EXPECT_EQ (cache.width, 30 + 36);
    EXPECT_EQ (cache.height, 30 + 36);
    EXPECT_EQ (cache.radius, 17);
    const auto firstImage = cache.image;

    cache.drawPathShadow (g, path, juce::Colours::black, { 2, 3 }, { 40.5f, 7.25f });
    // juce::Image equality compares the shared pixel data. Equal images therefore mean the cache
    // reused its image instead of making a new one.
    EXPECT_EQ (cache.image, firstImage); // same pixel data: blurred once

    // A new offset moves the image, so the cache must rebuild it.
    cache.drawPathShadow (g, path, juce::Colours::black, { 4, 3 }, { 0.0f, 0.0f });
    EXPECT_NE (cache.image, firstImage);
    EXPECT_EQ (cache.x, 10 + 4 - 18);
}

TEST (DrawingRoutines, ShadowCacheDrawsNearlyWholePositionsAtWholePixels)
{
    const auto path = square (40.0f, 40.0f, 30.0f);
    auto render = [&] (juce::Point<float> position)
    {
        // Each render uses a new cache and canvas, so the results depend only on the position.
        ShadowImageCache cache;
        auto canvas = blankCanvas (150, 150);
        juce::Graphics g (canvas);
        cache.drawPathShadow (g, path, juce::Colours::black, { 0, 0 }, position);
        return canvas;
    };

    const auto whole = render ({ 0.0f, 0.0f });
    // A position within 0.0004 of a whole pixel draws identical pixels, while a half-pixel shift
    // changes them.
    EXPECT_TRUE (samePixels (whole, render ({ 0.0004f, -0.0004f })));
    EXPECT_FALSE (samePixels (whole, render ({ 0.5f, 0.0f })));
    EXPECT_GT (alphaAt (whole, 55, 55), 100);
    EXPECT_GT (alphaAt (whole, 55, 30), 0); // the radius-17 blur spreads 10 px beyond the edge
}

TEST (DrawingRoutines, ShearedTextLeansRightForPositiveAnglesAndHasAShadowOnlyOnDarkSchemes)
{
    buildColourSchemes();
    const auto& dark = colourSchemeAt (0);
    const auto& light = colourSchemeAt (5);
    const juce::Rectangle<float> box { 10.0f, 10.0f, 100.0f, 100.0f };
    const auto font = getTitleFont (90.0f);

    auto render = [&] (const ColourScheme& scheme, float angle)
    {
        auto canvas = blankCanvas();
        juce::Graphics g (canvas);
        // The text is white, so on the light scheme any dark pixel could only come from a shadow.
        drawShearedTextPath (g, "I", box, font, scheme, juce::Colours::white, angle);
        return canvas;
    };

    const auto leaning = render (light, 20.0f);
    // The leaning letter's upper rows must sit more than 5 pixels right of its lower rows. The
    // upright letter's rows agree within 1 pixel.
    EXPECT_GT (inkCentreX (leaning, 25, 50), inkCentreX (leaning, 70, 95) + 5.0); // top right of bottom
    const auto upright = render (light, 0.0f);
    EXPECT_NEAR (inkCentreX (upright, 25, 50), inkCentreX (upright, 70, 95), 1.0);

    // The dark shadow shows as pixels that are not the text's white.
    auto darkPixels = [] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A pixel counts as dark when it is visibly inked (alpha above 20) and dim
                // (brightness under 0.5). The white text never meets both conditions.
                count += c.getAlpha() > 20 && c.getBrightness() < 0.5f ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT (darkPixels (render (dark, 0.0f)), 20);
    EXPECT_EQ (darkPixels (upright), 0);
}

TEST (DrawingRoutines, SlantedTextDrawsTheExtrudedCopyBehindTheFace)
{
    buildColourSchemes();
    const auto& light = colourSchemeAt (5); // no soft shadow: only the two text colours appear
    auto canvas = blankCanvas (200, 120);
    {
        juce::Graphics g (canvas);
        drawSlantedText (g, "II", { 10.0f, 10.0f, 180.0f, 100.0f }, getTitleFont (90.0f), light, juce::Colours::red,
                         juce::Colours::blue, 10.0f, 6, 0, 0.5f, 3, juce::Justification::centred);
    }

    int red = 0, blue = 0;
    double redX = 0.0, blueX = 0.0;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
        {
            const auto c = canvas.getPixelAt (x, y);
            // Only fully opaque, pure red or pure blue pixels count, so anti-aliased edges and
            // blends of the two colours are left out.
            if (c.getAlpha() == 255 && c.getRed() == 255 && c.getBlue() == 0) { ++red; redX += x; }
            if (c.getAlpha() == 255 && c.getBlue() == 255 && c.getRed() == 0) { ++blue; blueX += x; }
        }
    ASSERT_GT (red, 100);
    ASSERT_GT (blue, 20); // the copy peeks out 6 px to the right of each stroke
    // The blue copy's mean x lies to the right of the red face's, which puts the copy behind and
    // beside each stroke.
    EXPECT_GT (blueX / blue, redX / red);
}

TEST (DrawingRoutines, SlantedGlowTextDrawsOnlyAboveItsAlphaThreshold)
{
    const juce::Rectangle<float> box { 30.0f, 30.0f, 60.0f, 60.0f };
    auto render = [&] (float alpha)
    {
        auto canvas = blankCanvas();
        juce::Graphics g (canvas);
        drawSlantedGlowText (g, "I", box, getTitleFont (50.0f), juce::Colours::green, 10.0f, alpha, juce::Justification::centred);
        return canvas;
    };

    // At alpha 0.001 nothing is drawn. At 0.8 the glow covers more than 200 pixels.
    EXPECT_EQ (inkedPixels (render (0.001f)), 0);
    const auto glow = render (0.8f);
    EXPECT_GT (inkedPixels (glow), 200);
    EXPECT_LT (alphaAt (glow, 60, 60), 255); // only blurs: the letter itself is never filled solid
    // The corner is far from the 30..90 box, so the glow never reaches it.
    EXPECT_EQ (alphaAt (glow, 2, 2), 0);
}
} // namespace
