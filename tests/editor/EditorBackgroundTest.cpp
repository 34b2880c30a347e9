#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "ui/editor/EditorBackground.h"

#include <cmath>

using qfn::colourSchemeAt;
using qfn::EditorBackground;

namespace
{
constexpr int darkSchemeIndex = 0;
constexpr int lightSchemeIndex = 5; // the light built-in scheme
constexpr double longAfterResize = 1000.0; // seconds on the background's clock, long after any resize

class EditorBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override { qfn::buildColourSchemes(); }

    /** The background painted at `scale` device pixels per design unit into a fresh image, as the
        editor paints it at that scale, `seconds` on its clock. */
    juce::Image paintAt (float scale, const qfn::ColourScheme& scheme, double seconds)
    {
        juce::Image image (juce::Image::ARGB, (int) std::ceil (EditorBackground::width * scale),
                           (int) std::ceil (EditorBackground::height * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        background.paint (g, scheme, seconds);
        return image;
    }

    EditorBackground background;
};
} // namespace

TEST_F (EditorBackgroundTest, ThePictureIsCachedPerDeviceSizeAndSchemeButNotJustAfterAResize)
{
    const auto& relay = colourSchemeAt (darkSchemeIndex);
    paintAt (1.0f, relay, longAfterResize);
    ASSERT_TRUE (background.getPicture().isValid());
    EXPECT_EQ (background.getPicture().getBounds(), juce::Rectangle<int> (0, 0, 700, 358));
    EXPECT_EQ (background.getPictureScheme(), &relay);
    const auto cache = background.getPicture();
    EXPECT_EQ (background.getGrain().getBounds(), juce::Rectangle<int> (0, 0, 2100, 1074)); // three samples per device pixel

    paintAt (1.0f, relay, longAfterResize + 1.0);
    EXPECT_EQ (background.getPicture(), cache); // the same image, not rebuilt

    // Right after a resize it is drawn directly: no picture is built or changed.
    const auto resize = longAfterResize + 10.0;
    background.noteResize (resize);
    paintAt (1.25f, relay, resize);
    EXPECT_EQ (background.getPicture(), cache);

    // Just under a quarter of a second later it still is; just after, a paint rebuilds it at the
    // new device size.
    paintAt (1.25f, relay, resize + EditorBackground::directAfterResizeSeconds - 0.001);
    EXPECT_EQ (background.getPicture(), cache);
    paintAt (1.25f, relay, resize + EditorBackground::directAfterResizeSeconds + 0.001);
    EXPECT_NE (background.getPicture(), cache);
    EXPECT_EQ (background.getPicture().getBounds(), juce::Rectangle<int> (0, 0, 875, 448)); // ceil (358 x 1.25)
}

TEST_F (EditorBackgroundTest, DirectAndCachedPaintsLookTheSame)
{
    const auto& relay = colourSchemeAt (darkSchemeIndex);
    background.noteResize (longAfterResize);
    const auto direct = paintAt (1.5f, relay, longAfterResize);
    EXPECT_FALSE (background.getPicture().isValid());

    const auto cached = paintAt (1.5f, relay, longAfterResize + 1.0);
    ASSERT_TRUE (background.getPicture().isValid());

    auto worst = 0;
    for (int y = 0; y < cached.getHeight(); y += 3)
        for (int x = 0; x < cached.getWidth(); x += 3)
            worst = std::max (worst, qfn::test::colourDistance (direct.getPixelAt (x, y), cached.getPixelAt (x, y)));
    EXPECT_LE (worst, 6);
}

TEST_F (EditorBackgroundTest, ASchemeChangeRebuildsThePictureButTheGrainOnlyForANewGrainColour)
{
    const auto& relay = colourSchemeAt (darkSchemeIndex);
    paintAt (1.0f, relay, longAfterResize);
    const auto relayCache = background.getPicture();
    const auto relayGrain = background.getGrain();

    // Another scheme with the same text colour: same grain, new picture.
    auto sameText = relay;
    sameText.bg = juce::Colour (0xFF202020);
    paintAt (1.0f, sameText, longAfterResize);
    EXPECT_NE (background.getPicture(), relayCache);
    EXPECT_EQ (background.getGrain(), relayGrain);

    // Dark to light: black grain instead of the text colour.
    paintAt (1.0f, colourSchemeAt (lightSchemeIndex), longAfterResize);
    EXPECT_NE (background.getGrain(), relayGrain);
    EXPECT_EQ (background.getGrainColour(), juce::Colours::black.withAlpha ((juce::uint8) 46));

    // Painted directly after a resize, the grain is reused as long as its size is unchanged.
    const auto lightGrain = background.getGrain();
    background.noteResize (longAfterResize);
    paintAt (1.0f, colourSchemeAt (lightSchemeIndex), longAfterResize);
    EXPECT_EQ (background.getGrain(), lightGrain);
}
