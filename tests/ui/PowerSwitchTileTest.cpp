#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "ui/controls/PowerSwitchTile.h"

#include <limits>

using qfn::ColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::test::samePixels;
using qfn::test::colourDistance;

// A 48 x 24 tile (unit 1) with a 12-unit margin for its shadows and glows.
const juce::Rectangle<float> tileBounds { 12.0f, 12.0f, 48.0f, 24.0f };

juce::Image render (const ColourScheme& scheme, float on, float hover, juce::Colour accent)
{
    juce::Image canvas (juce::Image::ARGB, 72, 48, true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    g.fillAll (scheme.bg);
    drawPowerSwitchTile (g, tileBounds, scheme, on, hover, accent);
    return canvas;
}

/** The face-gradient centre: (F.x + F.w / 2, F.y + 0.38 F.h) with F the tile inset by 2.2 units. */
juce::Point<int> faceCentre (float on)
{
    const auto faceTop = tileBounds.getY() + 0.9f * on + 2.2f;
    return { (int) (tileBounds.getCentreX()), (int) (faceTop + 0.38f * (24.0f - 4.4f)) };
}

class PowerSwitchTileTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
    const ColourScheme& dark = colourSchemeAt (0);
    const ColourScheme& light = colourSchemeAt (5);
};

TEST_F (PowerSwitchTileTest, OnFaceGlowsInTheLightColourAndOffFaceStaysNearBackground)
{
    const auto accent = juce::Colour (0xFFFF3020);
    const auto tint = dark.text.withMultipliedSaturation (0.25f);

    const auto offCentre = render (dark, 0.0f, 0.0f, accent).getPixelAt (faceCentre (0.0f).x, faceCentre (0.0f).y);
    EXPECT_LE (colourDistance (offCentre, dark.bg.interpolatedWith (tint, 0.2f)), 12);

    const auto onCentre = render (dark, 1.0f, 0.0f, accent).getPixelAt (faceCentre (1.0f).x, faceCentre (1.0f).y);
    EXPECT_LE (colourDistance (onCentre, accent.interpolatedWith (dark.text, 0.45f)), 12);
}

TEST_F (PowerSwitchTileTest, TransparentAccentSelectsThePrimaryColour)
{
    EXPECT_TRUE (samePixels (render (dark, 1.0f, 0.0f, juce::Colours::transparentBlack), render (dark, 1.0f, 0.0f, dark.primary)));
    EXPECT_FALSE (samePixels (render (dark, 1.0f, 0.0f, juce::Colours::transparentBlack), render (dark, 1.0f, 0.0f, juce::Colours::red)));
}

TEST_F (PowerSwitchTileTest, OffTileCastsADropShadowAndNoGlow)
{
    const auto off = render (dark, 0.0f, 0.0f, {});
    // Below the tile: the shadow, offset 2 down, darkens a pale background; RELAY's is nearly black,
    // so probe on PRISM's light background where a shadow shows.
    const auto offLight = render (light, 0.0f, 0.0f, {});
    EXPECT_LT (offLight.getPixelAt (36, 37).getBrightness(), light.bg.getBrightness() - 0.01f);
    // Left of the tile: no accent halo without hover.
    EXPECT_LE (colourDistance (off.getPixelAt (9, 24), dark.bg), 2);
}

TEST_F (PowerSwitchTileTest, HoverOnAnOffTileBringsAFaintHaloWithoutMovingIt)
{
    const auto accent = juce::Colour (0xFFFF3020);
    const auto rest = render (dark, 0.0f, 0.0f, accent);
    const auto hover = render (dark, 0.0f, 1.0f, accent);

    // The halo left of the tile takes on the accent's red (faintly: 0.3 of the glow).
    int extraRed = 0;
    for (int y = 12; y < 36; ++y)
        for (int x = 0; x < 12; ++x)
            extraRed += hover.getPixelAt (x, y).getRed() - rest.getPixelAt (x, y).getRed();
    EXPECT_GT (extraRed, 40);
    // The tile stays put: its top edge row is where it was.
    EXPECT_NEAR (rest.getPixelAt (36, 12).getBrightness(), hover.getPixelAt (36, 12).getBrightness(), 0.1f);
}

TEST_F (PowerSwitchTileTest, AmountsOutsideTheirRangeOrNotFiniteAreClamped)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (samePixels (render (dark, 7.0f, -3.0f, {}), render (dark, 1.0f, 0.0f, {})));
    EXPECT_TRUE (samePixels (render (dark, nan, nan, {}), render (dark, 0.0f, 0.0f, {})));
}
} // namespace
