#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/FrameClockHost.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/AdvancedToggle.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::isLightScheme;

namespace
{
using qfn::AdvancedToggle;
using qfn::test::countInk;
using qfn::test::renderComponent;

struct ToggleProbe : AdvancedToggle
{
    ToggleProbe() { setSize (116, 18); }
    using AdvancedToggle::openTween;
};

/** The Tweens run on a frame clock the test owns (FrameClockHost): time passes only where the test
    runs a frame. */
class AdvancedToggleTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
};

TEST_F (AdvancedToggleTest, SetOpenWithTheCurrentValueDoesNothing)
{
    ToggleProbe toggle;
    qfn::test::FrameClockHost host (toggle);
    toggle.setOpen (false);
    EXPECT_FALSE (toggle.isAnimating());
    EXPECT_FALSE (toggle.openTween.forward);

    toggle.setOpen (true);
    EXPECT_TRUE (toggle.isOpen());
    EXPECT_TRUE (toggle.openTween.forward);
    EXPECT_TRUE (toggle.isAnimating());

    host.frameAfter (100); // half of 200 ms: cubicOut is past 0.8 by then
    const qfn::test::SchemeLookAndFeel look (toggle, &colourSchemeAt (0));
    renderComponent (toggle);
    EXPECT_FLOAT_EQ (toggle.openTween.progress, 0.5f);
    EXPECT_GT (toggle.openTween.getValue(), 0.8f);
}

TEST_F (AdvancedToggleTest, DrawsNothingWithoutAScheme)
{
    ToggleProbe toggle;
    EXPECT_EQ (countInk (renderComponent (toggle)), 0);
    const qfn::test::SchemeLookAndFeel look (toggle, &colourSchemeAt (0));
    EXPECT_GT (countInk (renderComponent (toggle)), 0);
}

TEST_F (AdvancedToggleTest, TriangleTurnsAboutAFixedCentroid)
{
    const auto cx = 58.0f, cy = 9.0f;
    struct Case
    {
        float t, top, bottom;
    };
    // j = (1 - 2t) 3.6: the base lies 2j/3 above the centre and the tip 4j/3 below it.
    for (const auto c : { Case { 0.0f, cy - 2.4f, cy + 4.8f }, Case { 1.0f, cy - 4.8f, cy + 2.4f }, Case { 0.25f, cy - 1.2f, cy + 2.4f } })
    {
        const auto bounds = AdvancedToggle::makeChevron (cx, cy, c.t).getBounds();
        EXPECT_NEAR (bounds.getY(), c.top, 1.0e-5f) << "t " << c.t;
        EXPECT_NEAR (bounds.getBottom(), c.bottom, 1.0e-5f) << "t " << c.t;
        EXPECT_FLOAT_EQ (bounds.getWidth(), 11.0f);
    }
}

TEST_F (AdvancedToggleTest, OnlyLightSchemesOutlineTheKey)
{
    // The outline is the only ink on the outer 1.5-unit rim's left edge besides the outer fill;
    // on a light scheme it pulls the edge pixel towards dim.
    for (const auto index : { 0, 5 })
    {
        const auto& s = colourSchemeAt (index);
        ToggleProbe toggle;
        const qfn::test::SchemeLookAndFeel look (toggle, &s);
        const auto edge = renderComponent (toggle).getPixelAt (0, 9);
        const auto outerFill = s.bg.interpolatedWith (s.text, isLightScheme (s) ? 0.033f : 0.11f);
        if (isLightScheme (s))
            EXPECT_GT (qfn::test::colourDistance (edge, outerFill), 10) << s.name;
        else
            EXPECT_LE (qfn::test::colourDistance (edge, outerFill), 3) << s.name;
    }
}
} // namespace
