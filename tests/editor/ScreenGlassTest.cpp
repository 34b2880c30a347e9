#include <gtest/gtest.h>

#include "support/SchemeLookAndFeel.h"

#include "presets/ColourSchemeRegistry.h"
#include "ui/editor/ScreenGlass.h"

#include <limits>

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::findColourScheme;

namespace
{
using qfn::GlassPane;
using qfn::ScreenGlass;

const std::vector<GlassPane> editorPanes { { 6.0f, 6.0f, 158.0f, 150.0f, 3.0f }, { 169.0f, 6.0f, 432.0f, 150.0f, 3.0f } };

/** Paints the glass over mid grey, on a canvas `physicalScale` times its logical size. */
juce::Image paintAt (ScreenGlass& glass, float physicalScale = 1.0f)
{
    juce::Image canvas (juce::Image::ARGB, (int) std::ceil ((float) glass.getWidth() * physicalScale),
                        (int) std::ceil ((float) glass.getHeight() * physicalScale), true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    g.fillAll (juce::Colour (0xFF808080));
    g.addTransform (juce::AffineTransform::scale (physicalScale));
    glass.paint (g);
    return canvas;
}

int brightness (const juce::Image& image, int x, int y)
{
    const auto c = image.getPixelAt (x, y);
    return c.getRed() + c.getGreen() + c.getBlue();
}

class ScreenGlassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        glass.setSize (620, 200);
        glass.setPanes (editorPanes);
    }

    ScreenGlass glass;
    qfn::test::SchemeLookAndFeel look { glass }; // registry entry 0
};

TEST_F (ScreenGlassTest, ImageScaleIsQuantisedToHalvesBetweenOneAndTwo)
{
    struct Case { float physical, scale; };
    const Case cases[] = {
        { 1.3f, 1.5f }, { 0.8f, 1.0f }, { 3.0f, 2.0f }, { 1.0f, 1.0f }, { 1.7f, 1.5f }, { 1.8f, 2.0f },
        { 0.0f, 1.0f }, { std::numeric_limits<float>::quiet_NaN(), 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ScreenGlass::imageScaleFor (c.physical), c.scale) << c.physical;
}

TEST_F (ScreenGlassTest, ImageIsBuiltAtTheDisplayResolution)
{
    paintAt (glass, 1.3f);
    EXPECT_FLOAT_EQ (glass.getImageScale(), 1.5f);
    EXPECT_EQ (glass.getSheenImage().getWidth(), 930);
    EXPECT_EQ (glass.getSheenImage().getHeight(), 300);

    const auto image = glass.getSheenImage();
    paintAt (glass, 1.4f); // also 1.5 image pixels per unit: the same image
    EXPECT_EQ (glass.getSheenImage(), image);

    paintAt (glass, 2.5f);
    EXPECT_EQ (glass.getSheenImage().getWidth(), 1240);
}

TEST_F (ScreenGlassTest, OnlyEffectiveChangesDropTheImage)
{
    paintAt (glass);
    const auto image = glass.getSheenImage();
    ASSERT_TRUE (image.isValid());

    look.set (&colourSchemeAt (0)); // the same scheme again
    auto samePanes = editorPanes;
    samePanes[1].radius = 3.0f + 1.0e-7f; // radii compare approximately
    glass.setPanes (samePanes);
    paintAt (glass);
    EXPECT_EQ (glass.getSheenImage(), image);

    look.set (&colourSchemeAt (1));
    EXPECT_FALSE (glass.getSheenImage().isValid());
    paintAt (glass);
    EXPECT_TRUE (glass.getSheenImage().isValid());

    auto movedPanes = editorPanes;
    movedPanes[0].x += 0.001f; // positions compare exactly
    const auto before = glass.getSheenImage();
    glass.setPanes (movedPanes);
    EXPECT_FALSE (glass.getSheenImage().isValid());
    paintAt (glass);
    EXPECT_NE (glass.getSheenImage(), before);

    glass.setPanes ({ editorPanes[0] }); // fewer panes
    EXPECT_FALSE (glass.getSheenImage().isValid());
}

TEST_F (ScreenGlassTest, ASchemeWithoutGlassNullSchemeOrZeroSizeDrawNothing)
{
    const auto untouched = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); y += 5)
            for (int x = 0; x < image.getWidth(); x += 5)
                if (image.getPixelAt (x, y) != juce::Colour (0xFF808080))
                    return false;
        return true;
    };

    // PRISM, the light scheme, has no glass; a dark scheme then brings the sheen back.
    look.set (&colourSchemeAt (findColourScheme ("PRISM")));
    EXPECT_TRUE (untouched (paintAt (glass)));
    EXPECT_FALSE (glass.getSheenImage().isValid());
    auto darkWithoutGlass = colourSchemeAt (0);
    darkWithoutGlass.glass = qfn::GlassLook::none; // the scheme's choice, not its lightness, decides
    look.set (&darkWithoutGlass);
    EXPECT_TRUE (untouched (paintAt (glass)));
    look.set (&colourSchemeAt (findColourScheme ("HEAT")));
    EXPECT_FALSE (untouched (paintAt (glass)));

    look.detach();
    EXPECT_TRUE (untouched (paintAt (glass)));

    ScreenGlass empty;
    const qfn::test::SchemeLookAndFeel emptyLook (empty, &colourSchemeAt (0));
    juce::Image canvas (juce::Image::ARGB, 4, 4, true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    empty.paint (g); // no size: nothing to build
    EXPECT_FALSE (empty.getSheenImage().isValid());
}

TEST_F (ScreenGlassTest, SheenDarkensTheEdgesAndLightsThePaneOutlines)
{
    const auto image = paintAt (glass);
    const auto grey = 3 * 0x80;

    // Edge fades: the top strongest (alpha 107), then left (75), right (59), bottom (48); the middle
    // only carries the faint reflection.
    EXPECT_LT (brightness (image, 300, 0), brightness (image, 0, 100));
    EXPECT_LT (brightness (image, 0, 100), brightness (image, 619, 100));
    EXPECT_LT (brightness (image, 619, 100), brightness (image, 300, 199));
    EXPECT_LT (brightness (image, 300, 199), grey);
    EXPECT_GE (brightness (image, 300, 100), grey);

    // The bottom edge of the first pane (y = 156) where the outline gradient peaks (t = 0.28 near
    // x = 141): brighter than the glass just inside the pane.
    EXPECT_GT (brightness (image, 141, 155), brightness (image, 141, 150) + 20);

    glass.setPanes ({});
    const auto bare = paintAt (glass);
    EXPECT_LE (std::abs (brightness (bare, 141, 155) - brightness (bare, 141, 150)), 3);
}
} // namespace
