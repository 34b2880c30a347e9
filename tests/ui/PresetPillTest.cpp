/*
 * Tests PresetPill, with the colour schemes rebuilt before each test. They cover the text it shows
 * against its component name, its upper-case drawing checked by comparing rendered pixels, an open
 * state that starts a Tween only on a real change with time driven by a FrameClockHost, and the
 * chevron geometry from the static makeChevron.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/FrameClockHost.h"
#include "ui/controls/PresetPill.h"

using qfn::buildColourSchemes;

namespace
{
using qfn::PresetPill;
using qfn::test::renderComponent;
using qfn::test::samePixels;

// Sizes the pill at 140 x 22 and exposes the protected openTween, so tests can read its direction
// and lastUpdateMs.
struct PillProbe : PresetPill
{
    PillProbe() { setSize (140, 22); }
    using PresetPill::openTween;
};

class PresetPillTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
};

TEST_F (PresetPillTest, SetNameChangesTheTextShownButNotTheComponentName)
{
    PillProbe pill;
    EXPECT_EQ (pill.getShownText(), "INIT");

    pill.setName ("Crispy Lungs*");
    EXPECT_EQ (pill.getShownText(), "Crispy Lungs*");
    EXPECT_EQ (pill.getName(), "Preset");
}

TEST_F (PresetPillTest, TextIsAlwaysShownUpperCase)
{
    PillProbe lower, upper;
    lower.setName ("kick");
    upper.setName ("KICK");
    // Equal pixels for "kick" and "KICK" show the text is upper-cased before drawing; the "KICKS"
    // check proves the renders do depend on the text.
    EXPECT_TRUE (samePixels (renderComponent (lower), renderComponent (upper)));

    upper.setName ("KICKS");
    EXPECT_FALSE (samePixels (renderComponent (lower), renderComponent (upper)));
}

TEST_F (PresetPillTest, SetOpenAnimatesOnlyOnAChange)
{
    PillProbe pill;
    qfn::test::FrameClockHost host (pill);
    pill.setOpen (false); // same value: no animation
    EXPECT_FALSE (pill.isAnimating());

    pill.setOpen (true);
    EXPECT_TRUE (pill.isOpen());
    EXPECT_TRUE (pill.openTween.forward);
    EXPECT_TRUE (pill.isAnimating());

    // The long frame and a paint carry the Tween to its end; isAnimating only turns false after
    // one more frame.
    host.frameAfter (300);
    renderComponent (pill);
    host.frameAfter (16);
    EXPECT_FALSE (pill.isAnimating());

    // Time passes before the repeated setOpen, so an unchanged lastUpdateMs means the Tween was
    // not touched.
    const auto before = pill.openTween.lastUpdateMs;
    host.frameAfter (16);
    pill.setOpen (true); // same value again: the Tween is not restarted
    EXPECT_EQ (pill.openTween.lastUpdateMs, before);
    EXPECT_FALSE (pill.isAnimating());
}

TEST_F (PresetPillTest, ChevronPointsDownClosedUpOpenAndLiesFlatHalfway)
{
    const auto w = 140.0f, h = 22.0f;
    const auto closed = PresetPill::makeChevron (w, h, 0.0f).getBounds();
    // With w 140 and h 22 the closed chevron spans x 126 to 134 and y 9 to 14.
    EXPECT_EQ (closed, juce::Rectangle<float> (w - 14.0f, h / 2 - 2.0f, 8.0f, 5.0f)); // tip 3 below the centre line

    const auto open = PresetPill::makeChevron (w, h, 1.0f).getBounds();
    EXPECT_EQ (open, juce::Rectangle<float> (w - 14.0f, h / 2 - 3.0f, 8.0f, 5.0f));  // tip 3 above

    // At 0.5 the points are collinear, so the bounds have no height.
    EXPECT_FLOAT_EQ (PresetPill::makeChevron (w, h, 0.5f).getBounds().getHeight(), 0.0f);
}
} // namespace
