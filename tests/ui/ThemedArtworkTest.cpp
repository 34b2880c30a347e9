/*
 * Checks the themed knob artwork and logo mark built for each colour scheme, both as SVG text and
 * as drawn pixels or path paints. Knob colours must be mixes of a scheme's background towards its
 * text colour, with light schemes using three tenths of the dark amounts. The mark must take one
 * given colour, unless the scheme's `mark` field asks for its own colours. SetUp builds the scheme
 * registry, and the fixture refers to three of its schemes by index.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "ui/controls/ThemedArtwork.h"

#include <vector>

using qfn::ColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::isLightScheme;

namespace
{
using qfn::test::colourDistance;

// Hex keys, compared against upper-cased SVG text, none of which may survive theming in any of the
// six schemes.
const char* const knobKeys[] = { "#D9D9D9", "#131C13", "#343F37", "#1E271D", "#B7B6B6", "#2C2C2C" };

/** The paint of every path in document order: the fill, or the stroke colour of unfilled paths. */
void collectPaints (const juce::Component& node, std::vector<juce::Colour>& paints)
{
    // Only shapes carry a paint; groups and other drawables add nothing themselves and are reached
    // through the recursion below.
    if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&node))
        paints.push_back (shape->getFill().isInvisible() ? shape->getStrokeFill().colour : shape->getFill().colour);

    // Depth-first pre-order, so a group's own shape comes before its children and the list keeps
    // document order.
    for (auto* child : node.getChildren())
        collectPaints (*child, paints);
}

std::vector<juce::Colour> pathPaints (const juce::Drawable& drawable)
{
    std::vector<juce::Colour> paints;
    collectPaints (drawable, paints);
    return paints;
}

class ThemedArtworkTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
    const ColourScheme& relay = colourSchemeAt (0);
    const ColourScheme& marigold = colourSchemeAt (4);
    const ColourScheme& prism = colourSchemeAt (5);
};

// Amount 0 gives the background and 1 the text colour, so 0.31 lies 31 % of the way from one to
// the other.
juce::Colour mix (const ColourScheme& s, float amount) { return s.bg.interpolatedWith (s.text, amount); }

TEST_F (ThemedArtworkTest, KnobTextLosesEveryKeyColourAndTheArcStroke)
{
    for (int i = 0; i < 6; ++i)
    {
        // Upper-cased so the key and attribute checks below match whatever letter case the
        // generator writes.
        const auto text = qfn::makeThemedKnobSvg (colourSchemeAt (i)).toUpperCase();
        for (const auto* key : knobKeys)
            EXPECT_FALSE (text.contains (key)) << key << " left in scheme " << i;
        // The arc's stroke must be turned off in every scheme.
        EXPECT_TRUE (text.contains ("STROKE=\"NONE\"")) << i;
        EXPECT_TRUE (text.contains ("FILL-OPACITY=\"0.17\"")) << i;
    }
}

TEST_F (ThemedArtworkTest, KnobColoursMixBackgroundTowardsTextThreeTenthsAsFarOnLightSchemes)
{
    struct Case { const ColourScheme* scheme; float outer, ring, body; };
    // Light amounts are 0.3 times the dark ones: 0.85 × 0.3 = 0.255, 0.05 × 0.3 = 0.015 and 0.31 ×
    // 0.3 = 0.093.
    const Case cases[] = {
        { &relay, 0.85f, 0.05f, 0.31f },    // dark
        { &prism, 0.255f, 0.015f, 0.093f }, // light: 0.3 x the dark amounts
    };

    for (const auto& c : cases)
    {
        const auto text = qfn::makeThemedKnobSvg (*c.scheme);
        const auto fillOf = [] (juce::Colour colour) { return "fill=\"" + qfn::svgHexColour (colour) + "\""; };
        EXPECT_TRUE (text.contains (fillOf (mix (*c.scheme, c.outer)))) << c.scheme->name;
        EXPECT_TRUE (text.contains (fillOf (mix (*c.scheme, c.ring)))) << c.scheme->name;
        EXPECT_TRUE (text.contains (fillOf (mix (*c.scheme, c.body)) + " fill-opacity=\"0.17\"")) << c.scheme->name;
        // Both gradients flat: each of the four stops carries the body colour.
        const auto stop = "stop-color=\"" + qfn::svgHexColour (mix (*c.scheme, c.body)) + "\"";
        int stops = 0;
        // Searching again from one past each hit counts every occurrence, including ones that lie
        // right next to each other.
        for (auto i = text.indexOf (stop); i >= 0; i = text.indexOf (i + 1, stop))
            ++stops;
        EXPECT_EQ (stops, 4) << c.scheme->name;
    }
}

TEST_F (ThemedArtworkTest, RenderedKnobShowsRingBodyAndCapInSchemeColours)
{
    for (const auto* scheme : { &relay, &prism })
    {
        const auto drawable = makeThemedKnobDrawable (*scheme);
        ASSERT_NE (drawable, nullptr);

        // Magenta fills the canvas first, so any pixel the drawable leaves uncovered would land
        // far outside the tolerance of 3.
        juce::Image canvas (juce::Image::ARGB, 428, 443, true, juce::SoftwareImageType());
        {
            juce::Graphics g (canvas);
            g.fillAll (juce::Colours::magenta);
            drawable->draw (g, 1.0f);
        }
        const auto light = isLightScheme (*scheme);
        // Light schemes move only three tenths as far from the background, the same factor as in
        // the SVG text test.
        const auto k = light ? 0.3f : 1.0f;
        // Centre 213.5: radius 100 is the ring where the removed arc lay, 80 the body, 0 the cap.
        EXPECT_LE (colourDistance (canvas.getPixelAt (213, 113), mix (*scheme, 0.05f * k)), 3) << scheme->name;
        EXPECT_LE (colourDistance (canvas.getPixelAt (213, 133), mix (*scheme, 0.31f * k)), 3) << scheme->name;
        EXPECT_LE (colourDistance (canvas.getPixelAt (213, 213), mix (*scheme, 0.31f * k)), 3) << scheme->name;
        // The offset (−63.5, 76.5) from the centre is about 99.4 long, so this pixel sits on the
        // ring radius at the arc's end and must show ring colour.
        EXPECT_LE (colourDistance (canvas.getPixelAt (150, 290), mix (*scheme, 0.05f * k)), 3) << "arc end, " << scheme->name;
    }
}

TEST_F (ThemedArtworkTest, MarkIsOneColourForEverySchemeButMarigold)
{
    const auto colour = juce::Colour (0xFF123456);
    for (int i = 0; i < 6; ++i)
    {
        // The scheme at index 4 keeps its own colours by default and is covered by the next test.
        if (i == 4)
            continue;
        const auto mark = buildThemedLogo (colourSchemeAt (i), colour);
        ASSERT_NE (mark, nullptr);
        const auto paints = pathPaints (*mark);
        // The mark has 13 paths, and each of them must take the given colour.
        ASSERT_EQ (paints.size(), 13u);
        for (const auto& paint : paints)
            EXPECT_EQ (paint, colour) << colourSchemeAt (i).name;
    }
}

TEST_F (ThemedArtworkTest, AMarkInItsOwnColoursKeepsTwoAccentsAndAGreyOnFiveElements)
{
    const auto colour = juce::Colour (0xFF123456);
    const auto grey = juce::Colour (0xFFB0B0AB);

    // MARIGOLD's mark keeps its own colours, and so does any scheme that chooses them, whatever
    // it is called; the choice, not the name, decides.
    auto relayInOwnColours = colourSchemeAt (0);
    relayInOwnColours.mark = qfn::MarkPaint::ownColours;
    auto marigoldInOneColour = marigold;
    marigoldInOneColour.mark = qfn::MarkPaint::oneColour;

    for (const auto* scheme : std::initializer_list<const ColourScheme*> { &marigold, &relayInOwnColours, &marigoldInOneColour })
    {
        const auto own = scheme->mark == qfn::MarkPaint::ownColours;
        // In own colours the first two paths take the scheme's secondary colour and the third its
        // primary; otherwise all take the given colour.
        const auto first = own ? scheme->secondary : colour, second = own ? scheme->primary : colour;
        const auto curve = own ? grey : colour;
        const std::vector<juce::Colour> expected {
            first, first, second,                 // paths 1 to 3
            curve, colour, colour, colour, colour, // path 4 and its four leaves
            curve, colour, colour, colour, colour, // path 9 and its four leaves
        };

        const auto mark = buildThemedLogo (*scheme, colour);
        ASSERT_NE (mark, nullptr);
        const auto paints = pathPaints (*mark);
        ASSERT_EQ (paints.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (paints[i].getARGB(), expected[i].getARGB()) << "path " << i + 1 << " of " << scheme->name << ", own " << own;
    }
}

TEST_F (ThemedArtworkTest, HexFormIsUpperCaseRgbWithoutAlpha)
{
    // Alpha 0x80 is dropped, and lower-case hex digits come out in upper case.
    EXPECT_EQ (qfn::svgHexColour (juce::Colour (0x80ab0cde)), "#AB0CDE");
    // Each channel is written as two digits, so a green of 0x02 is written as "02".
    EXPECT_EQ (qfn::svgHexColour (juce::Colour (0xFF000200)), "#000200");
}
} // namespace
