#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterLayout.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/GestureLog.h"
#include "support/ManualClock.h"
#include "support/ModuleHarness.h"
#include "support/MouseEvents.h"
#include "support/RepaintProbe.h"
#include "ui/controls/AdvancedPanel.h"

namespace
{
class AdvancedPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildColourSchemes();
        panel.setSize (700, 325);
    }

    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }
    float get (const juce::String& id) const { return harness.get (id); }

    void click (juce::Point<float> p, juce::ModifierKeys mods = qfn::test::leftButton)
    {
        panel.mouseDown (qfn::test::mouseEventAt (panel, p, mods));
    }

    qfn::test::ManualClock clock; // the animations move by the test's time only
    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    AdvancedPanel panel { harness.getState() };
};
} // namespace

TEST_F (AdvancedPanelTest, GeometryPlacesTilesSwitchesAndCurveForTheWidth)
{
    EXPECT_EQ (panel.curve.getBounds(), juce::Rectangle<int> (169, 6, 432, 150));
    EXPECT_EQ (AdvancedPanel::tileSwitchBounds (0, 700.0f), juce::Rectangle<float> (26.0f, 179.0f, 13.0f, 13.0f));
    EXPECT_EQ (AdvancedPanel::tileSwitchBounds (1, 700.0f).getX(), 251.0f);
    EXPECT_EQ (AdvancedPanel::tileSwitchBounds (2, 700.0f).getX(), 476.0f);
    EXPECT_EQ (AdvancedPanel::tightSwitchBounds (700.0f), juce::Rectangle<float> (609.0f, 6.0f, 13.0f, 13.0f));
    EXPECT_EQ (AdvancedPanel::tileBounds (2, 700.0f), juce::Rectangle<float> (475.0f, 178.0f, 200.0f, 125.0f));

    // Narrower than 600: a negative gap, overlapping tiles that start left of 0; the curve keeps 40.
    EXPECT_LT (AdvancedPanel::tileBounds (0, 500.0f).getX(), 0.0f);
    EXPECT_LT (AdvancedPanel::tileBounds (1, 500.0f).getX(), AdvancedPanel::tileBounds (0, 500.0f).getRight());
    panel.setSize (250, 325);
    EXPECT_EQ (panel.curve.getWidth(), 40);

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
    EXPECT_FALSE (fresh.tileSwitchOn[1]);
    EXPECT_TRUE (fresh.tileTweens[1].isAtRest());
    EXPECT_EQ (fresh.tileTweens[1].getValue(), 0.0f);
    EXPECT_FLOAT_EQ (fresh.tileTweens[0].getValue(), 1.0f);

    // A host change of "disp_on": the DISPERSER tile fades toward 42 % over 160 ms.
    auto& probe = qfn::test::RepaintProbe::attachTo (fresh);
    set ("disp_on", 0.0f);
    fresh.refresh();
    EXPECT_FALSE (fresh.tileSwitchOn[0]);
    EXPECT_FALSE (fresh.tileTweens[0].forward);
    EXPECT_FALSE (fresh.tileTweens[0].isAtRest());
    EXPECT_GT (probe.count, 0);

    clock.advanceMs (80);
    const auto halfway = fresh.tileTweens[0].advance();
    EXPECT_FLOAT_EQ (fresh.tileTweens[0].progress, 0.5f);
    EXPECT_GT (halfway, 0.0f);
    EXPECT_LT (halfway, 1.0f);
    clock.advanceMs (80);
    EXPECT_EQ (fresh.tileTweens[0].advance(), 0.0f);

    // Once every animation has ended, an idle refresh asks for no repaint.
    for (auto& t : fresh.hoverTweens)
        ASSERT_TRUE (t.isAtRest());
    fresh.refresh();
    probe.count = 0;
    fresh.refresh();
    EXPECT_EQ (probe.count, 0);
}

TEST_F (AdvancedPanelTest, SampleRateReachesTheCurveOnlyWhenPositiveAndNew)
{
    panel.setSampleRate (96000.0);
    EXPECT_EQ (panel.curve.sampleRate, 96000.0);
    EXPECT_TRUE (panel.curve.curveDirty);

    panel.curve.curveDirty = false;
    panel.setSampleRate (96000.0);
    panel.setSampleRate (0.0);
    panel.setSampleRate (-44100.0);
    EXPECT_EQ (panel.curve.sampleRate, 96000.0);
    EXPECT_FALSE (panel.curve.curveDirty);
}

TEST_F (AdvancedPanelTest, PaintsNothingWithoutASchemeAndDimsAnOffTileTo42Percent)
{
    EXPECT_EQ (qfn::test::countInk (qfn::test::renderComponent (panel)), 0);

    const auto& scheme = colourSchemeAt (0);
    panel.scheme = &scheme;
    panel.curve.setScheme (&scheme);
    panel.tileColours = { juce::Colour (0xFFFF4020), juce::Colour (0xFF20FF40), juce::Colour (0xFF4020FF) };
    panel.tileColoursSet = true;

    // A point on the lower-left bracket of the DISPERSER tile (x0 = 25, y 303, 2 px wide).
    const juce::Point<int> onBracket (50, 303);
    auto image = qfn::test::renderComponent (panel);
    EXPECT_EQ (image.getPixelAt (350, 320), scheme.panel);
    EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (onBracket.x, onBracket.y), panel.tileColours[0]), 6);

    set ("disp_on", 0.0f);
    panel.refresh();
    qfn::test::ageTween (panel.tileTweens[0], 500);
    image = qfn::test::renderComponent (panel);
    const auto expected = scheme.panel.interpolatedWith (panel.tileColours[0], 0.42f);
    EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (onBracket.x, onBracket.y), expected), 9);
}

TEST_F (AdvancedPanelTest, ClicksOnASwitchToggleItInAGestureAndClicksElsewhereDoNothing)
{
    if (! qfn::test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    qfn::test::GestureLog gestures (*panel.tightParam);
    click ({ 609.0f, 6.0f });
    EXPECT_EQ (get ("tight_on"), 0.0f);
    EXPECT_FALSE (panel.tightOn); // refreshed right away
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    click ({ 260.0f, 185.0f }, qfn::test::rightButton); // any button
    EXPECT_EQ (get ("shift_on"), 0.0f);

    // The right and bottom edges miss; elsewhere on a tile nothing happens, not even a refresh.
    set ("ts_on", 0.0f);
    click ({ 489.0f, 185.0f });
    click ({ 480.0f, 192.0f });
    click ({ 550.0f, 250.0f });
    EXPECT_EQ (get ("ts_on"), 0.0f);
    EXPECT_TRUE (panel.tileSwitchOn[2]);

    // A missing switch counts as on and its click only refreshes.
    panel.tileSwitchParams[0] = nullptr;
    click ({ 30.0f, 185.0f });
    EXPECT_TRUE (panel.tileSwitchOn[0]);
    EXPECT_FALSE (panel.tileSwitchOn[2]); // the refresh caught up with "ts_on"
}

TEST_F (AdvancedPanelTest, HoverMovesBetweenSwitchesRestartingAllFourTweens)
{
    if (! qfn::test::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    auto move = [this] (juce::Point<float> p) { panel.mouseMove (qfn::test::mouseEventAt (panel, p, juce::ModifierKeys())); };
    move ({ 30.0f, 185.0f });
    EXPECT_EQ (panel.hoverIndex, 0);
    EXPECT_TRUE (panel.hoverTweens[0].forward);

    move ({ 255.0f, 185.0f }); // straight onto the next switch: the old fades out, the new in
    EXPECT_EQ (panel.hoverIndex, 1);
    EXPECT_FALSE (panel.hoverTweens[0].forward);
    EXPECT_TRUE (panel.hoverTweens[1].forward);
    EXPECT_FALSE (panel.hoverTweens[3].forward);

    panel.mouseExit (qfn::test::mouseEventAt (panel, juce::Point<float> (-1.0f, -1.0f), juce::ModifierKeys()));
    EXPECT_EQ (panel.hoverIndex, -1);
    for (const auto& t : panel.hoverTweens)
        EXPECT_FALSE (t.forward);
}
