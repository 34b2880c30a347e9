/*
 * Tests EqCurve as a painted component, bound to a harness holding the processor's parameters. The
 * fixture fills the colour-scheme registry before each test and detects a redraw by comparing the
 * response stroke's text form between paints. The first test checks that refresh, setStage and
 * setSampleRate redraw only when the shown stage's values or a valid rate change. The second
 * checks that the on switch snaps at construction, then animates until a frame clock and a paint
 * let it settle.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterLayout.h"
#include "support/ComponentProbe.h"
#include "support/FrameClockHost.h"
#include "support/ModuleHarness.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/EqCurve.h"

using qfn::EqCurve;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
class EqCurveState : public ::testing::Test
{
protected:
    // colourSchemeAt is read by the tests, so the registry must be built first.
    void SetUp() override { buildColourSchemes(); }

    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }

    /** Paints the curve and tells whether its response path changed since the last call. */
    bool responseRedrawn (EqCurve& curve)
    {
        qfn::test::renderComponent (curve);
        const auto& stroke = curve.getPainter().getResponseStroke();
        // lastStroke starts empty, so the first paint of a curve always reports a change.
        const auto changed = stroke.toString() != lastStroke;
        lastStroke = stroke.toString();
        return changed;
    }

    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    juce::AudioProcessorValueTreeState& tree = harness.getState();
    juce::String lastStroke;
};
} // namespace

TEST_F (EqCurveState, RefreshRedrawsTheResponseOnlyWhenTheShownStageMoved)
{
    EqCurve curve (tree);
    curve.setSize (432, 150);
    const qfn::test::SchemeLookAndFeel look (curve, &colourSchemeAt (0));
    ASSERT_TRUE (responseRedrawn (curve));

    curve.refresh();
    EXPECT_FALSE (responseRedrawn (curve));

    set ("out_eq1_gain", 3.0f);
    EXPECT_FALSE (responseRedrawn (curve)); // not polled yet
    curve.refresh();
    EXPECT_TRUE (responseRedrawn (curve));

    set ("in_eq1_gain", 5.0f); // another stage: not watched
    curve.refresh();
    EXPECT_FALSE (responseRedrawn (curve));

    set ("out_eq1_gain", 6.0f);
    curve.setStage (false, false); // a new stage redraws from its own values
    EXPECT_TRUE (responseRedrawn (curve));
    EXPECT_FALSE (curve.getModel().isOutStage());

    // A zero rate leaves the model's rate as it was, so nothing is redrawn.
    curve.setSampleRate (0.0); // ignored
    EXPECT_FALSE (responseRedrawn (curve));
    // A high, strongly boosted bell makes the curve depend on the sample rate.
    set ("in_eq1_freq", 18000.0f);
    set ("in_eq1_gain", 12.0f);
    curve.refresh();
    // Consumes the redraw from this refresh, so the check below sees only the rate change.
    responseRedrawn (curve);
    curve.setSampleRate (96000.0);
    EXPECT_EQ (curve.getModel().getSampleRate(), 96000.0);
    EXPECT_TRUE (responseRedrawn (curve));
}

TEST_F (EqCurveState, TheFirstRefreshSnapsTheSwitchAndLaterChangesAnimate)
{
    // Both directions are tried: starting off and switching on, and the reverse.
    for (const auto on : { false, true })
    {
        set ("out_eq_on", on ? 1.0f : 0.0f);
        EqCurve curve (tree); // its constructor refreshes once
        qfn::test::FrameClockHost host (curve);
        EXPECT_FALSE (curve.isAnimating()) << on;
        EXPECT_EQ (curve.isStageOn(), on);

        set ("out_eq_on", on ? 0.0f : 1.0f);
        curve.refresh();
        EXPECT_TRUE (curve.isAnimating()) << on; // runs over 160 ms from where it was
        // 200 ms is past the 160 ms run, so the next paint can finish the tweens.
        host.frameAfter (200);
        curve.setSize (100, 60);
        const qfn::test::SchemeLookAndFeel look (curve, &colourSchemeAt (0));
        qfn::test::renderComponent (curve); // painting advances the Tweens
        EXPECT_FALSE (curve.isAnimating()) << on;
    }
}
