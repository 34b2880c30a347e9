/*
 * Checks LevelMeter's level tracking and painting, and MeterReadout's text. pushLevel(peak, dt)
 * turns a linear peak into decibels clamped at -60: it rises at once and falls with a 60 ms time
 * constant. The scale has 34 segments over 66 dB from -60, with the top three hot. Repaints happen
 * only when the lit count or scheme changes. Paint tests supply schemes through SchemeLookAndFeel
 * and probe pixels by the 20-wide geometry. The readout polls its meter on update, writes one
 * decimal or "-inf", and repaints only when its text changes.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/RepaintProbe.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/MeterReadout.h"

#include <cmath>
#include <limits>

using qfn::AccentRole;
using qfn::ColourScheme;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::LevelMeter;
using qfn::MeterReadout;
using qfn::test::colourDistance;

// Calls paint directly, so the image holds only what the component's own paint draws.
juce::Image render (juce::Component& component)
{
    juce::Image canvas (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    component.paint (g);
    return canvas;
}

class LevelMeterTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
    const ColourScheme& dark = colourSchemeAt (0);
    const ColourScheme& light = colourSchemeAt (5);
};

TEST_F (LevelMeterTest, PeakMapsToDecibelsAndLitSegments)
{
    struct Case { float peak; float db; int lit; };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // A peak of 0.001 is exactly -60 dB. Anything at or below that, including 0, negatives and
    // NaN, reads as the floor with nothing lit.
    const Case cases[] = {
        { 1.0f, 0.0f, 31 },         // 60/66 x 34 = 30.9: segments 0..30, none hot
        { 2.0f, 6.0206f, 34 },      // every segment, the top three hot
        { 0.001f, -60.0f, 0 },
        { 0.0001f, -60.0f, 0 },     // below the floor
        { 0.0f, -60.0f, 0 },
        { -0.5f, -60.0f, 0 },
        { nan, -60.0f, 0 },         // a broken feed reads as silence
    };

    for (const auto& c : cases)
    {
        LevelMeter meter;
        meter.pushLevel (c.peak, 0.016f);
        EXPECT_NEAR (meter.getLevelDb(), c.db, 1.0e-3) << "peak " << c.peak;
        EXPECT_EQ (meter.getLitCount(), c.lit) << "peak " << c.peak;
    }

    LevelMeter meter;
    // Infinity must give a finite level that lights all 34 segments.
    meter.pushLevel (std::numeric_limits<float>::infinity(), 0.016f);
    EXPECT_TRUE (std::isfinite (meter.getLevelDb()));
    EXPECT_EQ (meter.getLitCount(), 34);
    meter.pushLevel (0.0f, 0.016f); // and it falls again like any loud level
    EXPECT_TRUE (std::isfinite (meter.getLevelDb()));
}

TEST_F (LevelMeterTest, SegmentScaleHasThreeHotSegmentsAtTheTop)
{
    // Segment i begins at -60 + 66 i / 34 dB. For i = 30 that is 58.235 - 60 = -1.7647, so segment
    // 31 is the first above 0 dB and 31 to 33 are the hot ones.
    EXPECT_NEAR (LevelMeter::segmentDb (30), -1.7647f, 1.0e-4f);
    EXPECT_NEAR (LevelMeter::segmentDb (31), 0.1765f, 1.0e-4f);
    EXPECT_NEAR (LevelMeter::segmentDb (33), 4.0588f, 1.0e-4f);
    EXPECT_EQ (LevelMeter::litSegmentsFor (-60.0f + 66.0f * 0.5f / 34.0f), 1); // half a segment rounds up
    EXPECT_EQ (LevelMeter::litSegmentsFor (100.0f), 34);
}

TEST_F (LevelMeterTest, LevelRisesAtOnceAndFallsWithSixtyMillisecondTimeConstant)
{
    LevelMeter meter;
    meter.pushLevel (1.0f, 0.016f);
    meter.pushLevel (0.0f, 0.016f);
    // One 16 ms frame covers 1 - exp(-0.016 / 0.06) ≈ 0.234 of the fall from 0 to -60 dB, giving
    // about -14.0 dB.
    const double afterOneFrame = -60.0 * (1.0 - std::exp (-0.016 / 0.06));
    EXPECT_NEAR (meter.getLevelDb(), afterOneFrame, 1.0e-4);

    meter.pushLevel (1.0f, 0.016f); // rising is instant
    EXPECT_FLOAT_EQ (meter.getLevelDb(), 0.0f);

    meter.pushLevel (0.0f, 10.0f); // a long pause falls as far as 0.25 s does: 98.4 % of the way
    EXPECT_NEAR (meter.getLevelDb(), -60.0 * (1.0 - std::exp (-0.25 / 0.06)), 1.0e-4);

    meter.pushLevel (1.0f, 0.016f);
    // A zero, negative or NaN time step must leave the level at 0 dB.
    for (const auto dt : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        meter.pushLevel (0.0f, dt); // no time passed: no fall
        EXPECT_FLOAT_EQ (meter.getLevelDb(), 0.0f) << dt;
    }

    meter.pushLevel (0.5f, 0.016f); // falling towards -6 dB stops there
    for (int i = 0; i < 100; ++i)
        meter.pushLevel (0.5f, 0.016f);
    EXPECT_NEAR (meter.getLevelDb(), -6.0206f, 1.0e-3);
}

// The probe counts repaint requests. Changes of level that keep the same lit count must not add
// any.
TEST_F (LevelMeterTest, RepaintsOnlyWhenTheLitCountOrTheSchemeChanges)
{
    LevelMeter meter;
    meter.setSize (20, 200);
    auto& probe = qfn::test::RepaintProbe::attachTo (meter);

    meter.reset(); // litCount -1 -> 0
    EXPECT_EQ (probe.count, 1);
    meter.reset(); // nothing lit already
    EXPECT_EQ (probe.count, 1);

    meter.pushLevel (0.5f, 0.016f); // -6.02 dB: 31.6 -> 28 segments
    EXPECT_EQ (probe.count, 2);
    meter.pushLevel (0.51f, 0.016f); // -5.85 dB: still 28
    EXPECT_EQ (probe.count, 2);
    meter.pushLevel (1.0f, 0.016f);
    EXPECT_EQ (probe.count, 3);
    meter.reset();
    EXPECT_EQ (probe.count, 4);

    // Switching the look-and-feel's scheme must cause at least one repaint even though the lit
    // count is unchanged.
    qfn::test::SchemeLookAndFeel look (meter, &dark);
    probe.count = 0;
    look.set (&light);
    EXPECT_GE (probe.count, 1);
    meter.setCachedComponentImage (nullptr);
}

// A 20 x 380 meter: pitch 11, cells 9.9 high and 14 wide from x = 3; segment i's centre lies at
// y = 371.5 - 11 i, the centre of pixel row 371 - 11 i.
constexpr int probeX = 10;
// Segment 0's centre is row 371 and segment 33's is row 371 - 363 = 8.
int centreRow (int segment) { return 371 - 11 * segment; }

TEST_F (LevelMeterTest, LightSchemeFillsLitCellsFlatAndHotCellsInTheSchemesHotAccent)
{
    LevelMeter meter;
    meter.setSize (20, 380);
    auto cyanHot = light;
    // A copy of the light scheme with only the meterHot accent replaced shows that hot cells take
    // their colour from that role.
    cyanHot.accents[(size_t) AccentRole::meterHot] = juce::Colour (0xFF00C0FF);
    qfn::test::SchemeLookAndFeel look (meter, &cyanHot);
    meter.pushLevel (2.0f, 0.016f);
    auto image = render (meter);

    EXPECT_EQ (image.getPixelAt (probeX, centreRow (0)), light.primary);
    EXPECT_EQ (image.getPixelAt (probeX, centreRow (30)), light.primary);
    EXPECT_EQ (image.getPixelAt (probeX, centreRow (31)), juce::Colour (0xFF00C0FF));
    EXPECT_EQ (image.getPixelAt (probeX, centreRow (33)), juce::Colour (0xFF00C0FF));
    EXPECT_EQ (image.getPixelAt (1, centreRow (0)).getAlpha(), 0); // no glow on light schemes

    // The registry's scheme: PRISM's hot segments in its fixed accent.
    look.set (&light);
    image = render (meter);
    EXPECT_EQ (image.getPixelAt (probeX, centreRow (31)), juce::Colour (0xFFE8365B));
    EXPECT_EQ (image.getPixelAt (probeX, centreRow (30)), light.primary);

    // A one-second fall and a reset leave every cell unlit. The light scheme draws unlit cells in
    // its dim colour at 0.28 alpha.
    meter.pushLevel (0.0f, 1.0f);
    meter.reset();
    image = render (meter);
    const auto unlit = image.getPixelAt (probeX, centreRow (0));
    EXPECT_EQ (unlit.getAlpha(), 71); // 255 x 0.28
    EXPECT_LE (colourDistance (unlit, light.dim), 6); // unpremultiplied from alpha 71
}

// At 0 dB segments 0 to 30 are lit, so segment 5 has a halo in column 1 and unlit segment 32 has
// none.
TEST_F (LevelMeterTest, DarkSchemeLitCellsAreGlowingTubes)
{
    LevelMeter meter;
    meter.setSize (20, 380);
    const qfn::test::SchemeLookAndFeel look (meter, &dark);
    meter.pushLevel (1.0f, 0.016f);
    const auto image = render (meter);

    // Near the cell's top edge the tube darkens towards 0.6 of the HSB brightness.
    const auto nearEdge = image.getPixelAt (probeX, centreRow (5) - 4);
    EXPECT_LT (nearEdge.getBrightness(), image.getPixelAt (probeX, centreRow (5)).getBrightness() - 0.1f);

    // The halos reach into the 3-unit margin beside lit cells only.
    EXPECT_GT (image.getPixelAt (1, centreRow (5)).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1, centreRow (32)).getAlpha(), 0);
}

TEST_F (LevelMeterTest, DarkTubeRunsFromDarkenedEdgesToAWhitenedCentre)
{
    // A tall meter (pitch 101, cells 90.9 high) so the framework's gradient table resolves the
    // stops: segment i's centre is at y = 3386.5 - 101 i, its top edge at 3341.05 - 101 i.
    LevelMeter meter;
    meter.setSize (20, 3440);
    const qfn::test::SchemeLookAndFeel look (meter, &dark);
    meter.pushLevel (1.0f, 0.016f);
    const auto image = render (meter);

    const auto c = dark.primary;
    const auto lift = [] (int v) { return v + (255 - v) * 11 / 31; }; // 255 - (255 - v) 20/31, truncated
    const juce::Colour bright ((juce::uint8) lift (c.getRed()), (juce::uint8) lift (c.getGreen()), (juce::uint8) lift (c.getBlue()));
    EXPECT_LE (colourDistance (image.getPixelAt (probeX, 3386 - 101 * 3), bright), 4);
    // The tube's top-edge row must sit within 8 of primary at 0.6 brightness; the centre row is
    // checked against the whitened colour.
    EXPECT_LE (colourDistance (image.getPixelAt (probeX, 3341 - 101 * 3), c.withMultipliedBrightness (0.6f)), 8);
}

// With no scheme the full-scale meter paints nothing, sampled on every seventh row. Once a dark
// scheme is applied, a 5-wide meter leaves no room for cells but still shows faint halos.
TEST_F (LevelMeterTest, NullSchemeDrawsNothingAndANarrowMeterShowsOnlyTheHalos)
{
    LevelMeter meter;
    meter.setSize (20, 380);
    meter.pushLevel (2.0f, 0.016f);
    const auto blank = render (meter);
    for (int y = 0; y < 380; y += 7)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (blank.getPixelAt (x, y).getAlpha(), 0);

    meter.setSize (5, 380); // W = 0
    const qfn::test::SchemeLookAndFeel look (meter, &dark);
    const auto narrow = render (meter);
    EXPECT_GT (narrow.getPixelAt (2, centreRow (5)).getAlpha(), 0);
    EXPECT_LT (narrow.getPixelAt (2, centreRow (5)).getAlpha(), 60); // halo alphas 36 and 18 only
}

// One decimal, with -59.95 as the first value shown as "-inf". -59.94 still prints as "-59.9".
TEST_F (LevelMeterTest, ReadoutFormatsOneDecimalAndSilenceAsMinusInfinity)
{
    struct Case { float db; const char* text; };
    const Case cases[] = {
        { -12.34f, "-12.3" }, { 0.0f, "0.0" }, { 4.06f, "4.1" }, { 6.02f, "6.0" },
        { -59.94f, "-59.9" }, { -59.95f, "-inf" }, { -60.0f, "-inf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MeterReadout::formatLevel (c.db), c.text) << c.db;
}

TEST_F (LevelMeterTest, ReadoutFollowsItsMeterAndRepaintsOnlyOnNewText)
{
    MeterReadout readout;
    readout.setSize (40, 14);
    auto& probe = qfn::test::RepaintProbe::attachTo (readout);

    // With no meter attached, update shows "--". That counts as the first text change and one
    // repaint.
    readout.update();
    EXPECT_EQ (readout.getText(), "--"); // no meter yet
    EXPECT_EQ (probe.count, 1);

    LevelMeter meter;
    readout.setMeter (&meter);
    readout.update();
    EXPECT_EQ (readout.getText(), "-inf");
    EXPECT_EQ (probe.count, 2);

    meter.pushLevel (0.5f, 0.016f);
    readout.update();
    EXPECT_EQ (readout.getText(), "-6.0");
    readout.update();
    // 0.5001 still formats to "-6.0", so neither this update nor the one before it adds a repaint.
    meter.pushLevel (0.5001f, 0.016f); // same text to one decimal
    readout.update();
    EXPECT_EQ (probe.count, 3);
}

// The readout draws nothing without a scheme. Once the dark scheme is applied, the "--" text
// appears, and its most opaque pixel on row 7 has alpha 224.
TEST_F (LevelMeterTest, ReadoutPaintsTextOnlyWithAScheme)
{
    MeterReadout readout;
    readout.setSize (40, 14);
    auto hasInk = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    };

    EXPECT_FALSE (hasInk (render (readout)));
    const qfn::test::SchemeLookAndFeel look (readout, &dark);
    const auto image = render (readout);
    EXPECT_TRUE (hasInk (image)); // "--" from the missing meter, painted afresh
    int best = 0;
    for (int x = 0; x < 40; ++x)
        best = std::max (best, (int) image.getPixelAt (x, 7).getAlpha());
    EXPECT_EQ (best, 224);
}
} // namespace
