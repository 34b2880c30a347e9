#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/FrameClockHost.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/SoftClipBadge.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::SoftClipBadge;
using qfn::test::renderComponent;

struct BadgeProbe : SoftClipBadge
{
    BadgeProbe() { setSize (24, 24); }
    using SoftClipBadge::stateTween;
};

/** The Tweens run on a frame clock the test owns (FrameClockHost): time passes only where the test
    runs a frame. */
class SoftClipBadgeTest : public ::testing::Test
{
protected:
    void SetUp() override { buildColourSchemes(); }
};

TEST_F (SoftClipBadgeTest, StateThatIsOnBeforeTheFirstPaintShowsWithoutAnimating)
{
    BadgeProbe badge;
    qfn::test::FrameClockHost host (badge);
    badge.setToggleState (true, juce::sendNotificationSync); // the attachment does this while the editor is built
    EXPECT_TRUE (badge.isAnimating());

    renderComponent (badge);
    EXPECT_FLOAT_EQ (badge.stateTween.progress, 1.0f);
    EXPECT_FALSE (badge.isExtraAnimationRunning());
    host.frameAfter (16);
    EXPECT_FALSE (badge.isAnimating());
}

TEST_F (SoftClipBadgeTest, LaterChangeAnimatesOver160Milliseconds)
{
    BadgeProbe badge;
    qfn::test::FrameClockHost host (badge);
    const auto off = renderComponent (badge); // first paint: snapped to off

    badge.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (badge.stateTween.forward);
    EXPECT_TRUE (badge.isAnimating());

    host.frameAfter (80);
    renderComponent (badge);
    EXPECT_FLOAT_EQ (badge.stateTween.progress, 0.5f);
    host.frameAfter (0);
    EXPECT_TRUE (badge.isAnimating());

    host.frameAfter (100);
    const auto on = renderComponent (badge);
    EXPECT_FLOAT_EQ (badge.stateTween.progress, 1.0f);
    host.frameAfter (16);
    EXPECT_FALSE (badge.isAnimating());
    EXPECT_FALSE (qfn::test::samePixels (off, on));
}

TEST_F (SoftClipBadgeTest, ClickTogglesTheState)
{
    if (! qfn::test::hasDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    BadgeProbe badge;
    qfn::test::PeerInput input (badge); // the badge as a window of its own
    input.click ({ 12.0f, 12.0f });
    EXPECT_TRUE (badge.getToggleState());
    EXPECT_TRUE (badge.stateTween.forward);

    input.click ({ 12.0f, 12.0f }); // a second click, even a quick one, toggles it back
    EXPECT_FALSE (badge.getToggleState());
    EXPECT_FALSE (badge.stateTween.forward);
}

TEST_F (SoftClipBadgeTest, GlowMarginGrowsWithHeightAboveTwelve)
{
    struct Case
    {
        int height, margin;
    };
    for (const auto c : { Case { 24, 12 }, Case { 30, 12 }, Case { 46, 18 }, Case { 100, 39 } }) // round (9 h / 23), at least 12
    {
        SoftClipBadge badge;
        badge.setSize (c.height, c.height);
        EXPECT_EQ (badge.glowMargin(), c.margin) << "height " << c.height;
    }
}

TEST_F (SoftClipBadgeTest, TileGlowReachesOutsideTheBadge)
{
    // Painted unclipped into a larger canvas: when on, the glow lights pixels left of the badge.
    BadgeProbe badge;
    const qfn::test::SchemeLookAndFeel look (badge, &colourSchemeAt (0));
    badge.setToggleState (true, juce::dontSendNotification);

    juce::Image canvas (juce::Image::ARGB, 60, 48, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        g.setOrigin (18, 12);
        badge.paintEntireComponent (g, true);
    }
    EXPECT_GT (canvas.getPixelAt (15, 24).getAlpha(), 0);
}
} // namespace
