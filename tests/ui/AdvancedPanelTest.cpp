#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterLayout.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/FrameClockHost.h"
#include "support/GestureLog.h"
#include "support/ModuleHarness.h"
#include "support/PeerInput.h"
#include "support/RepaintProbe.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/AdvancedPanel.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::AdvancedPanel;

/** The panel's switches without "disp_on". */
void addSwitchesButDisperser (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    for (const auto* id : { "shift_on", "ts_on", "tight_on" })
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, id, true));
}

class AdvancedPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        panel.setSize (700, 325);
        host.setSize (700, 325);
    }

    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }
    float get (const juce::String& id) const { return harness.get (id); }

    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    AdvancedPanel panel { harness.getState() };
    qfn::test::FrameClockHost host { panel }; // the animations move on its frames only
};

/** The panel in a window of its own (its clock's host, which it fills), with mouse input through the
    window's peer: positions in the window are the panel's. */
class AdvancedPanelOnScreenTest : public AdvancedPanelTest
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        AdvancedPanelTest::SetUp();
        input = std::make_unique<qfn::test::PeerInput> (host);
        // The mouse source skips a move to where its pointer already is, which may be where the
        // last test left it: from outside the window, the first move in always arrives.
        input->move ({ -1.0f, -1.0f });
    }

    void TearDown() override { input.reset(); }

    void click (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        input->click (p, buttons);
    }

    std::unique_ptr<qfn::test::PeerInput> input;
};
} // namespace

TEST_F (AdvancedPanelTest, GeometryPlacesTilesSwitchesAndCurveForTheWidth)
{
    EXPECT_EQ (panel.getCurve().getBounds(), juce::Rectangle<int> (169, 6, 432, 150));
    EXPECT_EQ (AdvancedPanel::tileSwitchBounds (0, 700.0f), juce::Rectangle<float> (26.0f, 179.0f, 13.0f, 13.0f));
    EXPECT_EQ (AdvancedPanel::tileSwitchBounds (1, 700.0f).getX(), 251.0f);
    EXPECT_EQ (AdvancedPanel::tileSwitchBounds (2, 700.0f).getX(), 476.0f);
    EXPECT_EQ (AdvancedPanel::tightSwitchBounds (700.0f), juce::Rectangle<float> (609.0f, 6.0f, 13.0f, 13.0f));
    EXPECT_EQ (AdvancedPanel::tileBounds (2, 700.0f), juce::Rectangle<float> (475.0f, 178.0f, 200.0f, 125.0f));

    // Narrower than 600: a negative gap, overlapping tiles that start left of 0; the curve keeps 40.
    EXPECT_LT (AdvancedPanel::tileBounds (0, 500.0f).getX(), 0.0f);
    EXPECT_LT (AdvancedPanel::tileBounds (1, 500.0f).getX(), AdvancedPanel::tileBounds (0, 500.0f).getRight());
    panel.setSize (250, 325);
    EXPECT_EQ (panel.getCurve().getWidth(), 40);

    // Boxes hold their left and top edges only.
    panel.setSize (700, 325);
    EXPECT_EQ (panel.switchAt ({ 26.0f, 179.0f }), 0);
    EXPECT_EQ (panel.switchAt ({ 38.99f, 191.99f }), 0);
    EXPECT_EQ (panel.switchAt ({ 39.0f, 185.0f }), -1);
    EXPECT_EQ (panel.switchAt ({ 30.0f, 192.0f }), -1);
    EXPECT_EQ (panel.switchAt ({ 615.0f, 10.0f }), AdvancedPanel::tightIndex);
}

TEST_F (AdvancedPanelTest, FirstRefreshSnapsAndLaterChangesAnimateFromWhereTheSwitchWas)
{
    set ("shift_on", 0.0f);
    AdvancedPanel fresh (harness.getState());
    qfn::test::FrameClockHost freshHost (fresh);
    EXPECT_FALSE (fresh.isSwitchOn (1));
    EXPECT_EQ (fresh.switchAmount (AdvancedPanel::freqShiftTile), 0.0f);
    EXPECT_FLOAT_EQ (fresh.switchAmount (AdvancedPanel::disperserTile), 1.0f);
    freshHost.frameAfter (500);
    fresh.advanceFrame();
    EXPECT_EQ (fresh.switchAmount (AdvancedPanel::freqShiftTile), 0.0f); // at rest, not animating

    // A host change of "disp_on": the DISPERSER tile fades toward 42 % over 160 ms.
    auto& probe = qfn::test::RepaintProbe::attachTo (fresh);
    set ("disp_on", 0.0f);
    fresh.refresh();
    EXPECT_FALSE (fresh.isSwitchOn (0));
    EXPECT_GT (probe.count, 0);

    freshHost.frameAfter (80);
    fresh.advanceFrame();
    const auto halfway = fresh.switchAmount (AdvancedPanel::disperserTile);
    EXPECT_GT (halfway, 0.0f);
    EXPECT_LT (halfway, 1.0f);
    freshHost.frameAfter (80);
    fresh.advanceFrame();
    EXPECT_EQ (fresh.switchAmount (AdvancedPanel::disperserTile), 0.0f);

    // Once every animation has ended, an idle refresh asks for no repaint.
    fresh.refresh();
    probe.count = 0;
    fresh.refresh();
    EXPECT_EQ (probe.count, 0);
}

TEST_F (AdvancedPanelTest, SampleRateReachesTheCurveOnlyWhenPositiveAndNew)
{
    panel.setSampleRate (96000.0);
    auto& curve = panel.getCurve();
    EXPECT_EQ (curve.getModel().getSampleRate(), 96000.0);

    panel.setSampleRate (96000.0);
    panel.setSampleRate (0.0);
    panel.setSampleRate (-44100.0);
    EXPECT_EQ (curve.getModel().getSampleRate(), 96000.0);
}

TEST_F (AdvancedPanelTest, PaintsNothingWithoutASchemeAndDimsAnOffTileTo42Percent)
{
    EXPECT_EQ (qfn::test::countInk (qfn::test::renderComponent (panel)), 0);

    const auto& scheme = colourSchemeAt (0);
    const juce::Colour disperserAccent (0xFFFF4020);
    const qfn::test::SchemeLookAndFeel look (panel, &scheme);
    panel.setTileAccents ({ disperserAccent, juce::Colour (0xFF20FF40), juce::Colour (0xFF4020FF) });
    EXPECT_EQ (panel.getCurve().getScheme(), &scheme);

    // A point on the lower-left bracket of the DISPERSER tile (x0 = 25, y 303, 2 px wide).
    const juce::Point<int> onBracket (50, 303);
    auto image = qfn::test::renderComponent (panel);
    EXPECT_EQ (image.getPixelAt (350, 320), scheme.panel);
    EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (onBracket.x, onBracket.y), disperserAccent), 6);

    set ("disp_on", 0.0f);
    panel.refresh();
    host.frameAfter (500);
    image = qfn::test::renderComponent (panel);
    const auto expected = scheme.panel.interpolatedWith (disperserAccent, 0.42f);
    EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (onBracket.x, onBracket.y), expected), 9);
}

TEST_F (AdvancedPanelOnScreenTest, ClicksOnASwitchToggleItInAGestureAndClicksElsewhereDoNothing)
{
    qfn::test::GestureLog gestures (*harness.getState().getParameter ("tight_on"));
    click ({ 609.0f, 6.0f });
    EXPECT_EQ (get ("tight_on"), 0.0f);
    EXPECT_FALSE (panel.isSwitchOn (AdvancedPanel::tightIndex)); // refreshed right away
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    click ({ 260.0f, 185.0f }, juce::ModifierKeys::rightButtonModifier); // any button
    EXPECT_EQ (get ("shift_on"), 0.0f);

    // The right and bottom edges miss; elsewhere on a tile nothing happens, not even a refresh.
    set ("ts_on", 0.0f);
    click ({ 489.0f, 185.0f });
    click ({ 480.0f, 192.0f });
    click ({ 550.0f, 250.0f });
    EXPECT_EQ (get ("ts_on"), 0.0f);
    EXPECT_TRUE (panel.isSwitchOn (2));
    click ({ 30.0f, 185.0f });
    EXPECT_FALSE (panel.isSwitchOn (2)); // the click's refresh caught up with "ts_on"

    // A missing switch counts as on and its click only refreshes.
    qfn::test::ModuleHarness partial { addSwitchesButDisperser };
    AdvancedPanel withoutDisperser (partial.getState());
    withoutDisperser.setSize (700, 325);
    ASSERT_TRUE (partial.set ("ts_on", 0.0f));
    qfn::test::PeerInput otherWindow (withoutDisperser);
    otherWindow.click ({ 30.0f, 185.0f });
    EXPECT_TRUE (withoutDisperser.isSwitchOn (0));
    EXPECT_FALSE (withoutDisperser.isSwitchOn (2));
}

TEST_F (AdvancedPanelOnScreenTest, HoverMovesBetweenSwitchesRestartingAllFourTweens)
{
    const auto move = [this] (juce::Point<float> p) { input->move (p); };
    const auto settle = [this]
    {
        host.frameAfter (200); // longer than the 120 ms hover animation
        panel.advanceFrame();
    };
    move ({ 30.0f, 185.0f });
    settle();
    EXPECT_EQ (panel.getHoveredSwitch(), 0);
    EXPECT_FLOAT_EQ (panel.hoverAmount (0), 1.0f);

    move ({ 255.0f, 185.0f }); // straight onto the next switch: the old fades out, the new in
    settle();
    EXPECT_EQ (panel.getHoveredSwitch(), 1);
    EXPECT_EQ (panel.hoverAmount (0), 0.0f);
    EXPECT_FLOAT_EQ (panel.hoverAmount (1), 1.0f);
    EXPECT_EQ (panel.hoverAmount (AdvancedPanel::tightIndex), 0.0f);

    move ({ -1.0f, -1.0f }); // out of the window
    settle();
    EXPECT_EQ (panel.getHoveredSwitch(), -1);
    for (int i = 0; i <= AdvancedPanel::tightIndex; ++i)
        EXPECT_EQ (panel.hoverAmount (i), 0.0f) << i;
}
