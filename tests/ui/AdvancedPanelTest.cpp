#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterLayout.h"
#include "processor/ShiftControl.h"
#include "support/ChildById.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/FrameClockHost.h"
#include "support/GestureLog.h"
#include "support/ModuleHarness.h"
#include "support/PeerInput.h"
#include "support/RepaintProbe.h"
#include "support/SchemeLookAndFeel.h"
#include "support/ScopedDecimalComma.h"
#include "ui/controls/AdvancedPanel.h"
#include "ui/controls/AdvancedPanelKnobs.h"

#include <algorithm>
#include <vector>

using qfn::AccentRole;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::findColourScheme;
using qfn::hzToShiftKnob;
using qfn::shiftKnobToDivisionIndex;
using qfn::syncDivisionAt;

namespace
{
using qfn::AdvancedPanel;
using qfn::ErosionPad;
using qfn::GlassPane;
using qfn::KnubKnob;
using qfn::ScreenGlass;
using qfn::SyncBadge;
using qfn::test::childOf;
namespace ids = qfn::ids;

/** The panel's switches without "disp_on". */
void addSwitchesButDisperser (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    for (const auto* id : { ids::shiftOn, ids::tsOn, ids::tightOn })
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

    /** The panel's knob bound to `parameterId`. */
    KnubKnob& knob (const char* parameterId) const { return childOf<KnubKnob> (panel, parameterId); }

    /** The component IDs of the knobs that switch `powerSwitch` powers, from the panel's table. */
    static std::vector<const char*> knobsPoweredBy (int powerSwitch)
    {
        std::vector<const char*> powered;
        for (const auto& row : qfn::panel::panelKnobs)
            if (row.powerSwitch == powerSwitch)
                powered.push_back (row.knob.parameterId);
        return powered;
    }

    /** One frame of the editor's clock with the panel open and the analyser stopped. */
    void step() { panel.stepFrame (0.016f, 48000.0, true, false); }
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
    set (ids::shiftOn, 0.0f);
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
    set (ids::dispOn, 0.0f);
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

TEST_F (AdvancedPanelTest, DrawsNothingOfItsOwnWithoutASchemeAndDimsAnOffTileTo42Percent)
{
    // No fill and no tile frame (the knobs inside draw themselves, in the first scheme).
    const juce::Point<int> onBracket (50, 303); // the lower-left bracket of DISPERSER (x0 = 25, 2 px wide)
    auto bare = qfn::test::renderComponent (panel);
    EXPECT_EQ (bare.getPixelAt (350, 320).getAlpha(), 0);
    EXPECT_EQ (bare.getPixelAt (onBracket.x, onBracket.y).getAlpha(), 0);

    auto scheme = colourSchemeAt (0);
    scheme.glass = qfn::GlassLook::none; // the panel's own drawing, no glass over it
    const juce::Colour disperserAccent (0xFFFF4020);
    scheme.accents[(size_t) AccentRole::disperserTile] = disperserAccent;
    const qfn::test::SchemeLookAndFeel look (panel, &scheme);
    EXPECT_EQ (panel.getCurve().getScheme(), &scheme);

    auto image = qfn::test::renderComponent (panel);
    EXPECT_EQ (image.getPixelAt (350, 320), scheme.panel);
    EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (onBracket.x, onBracket.y), disperserAccent), 6);

    set (ids::dispOn, 0.0f);
    panel.refresh();
    host.frameAfter (500);
    image = qfn::test::renderComponent (panel);
    const auto expected = scheme.panel.interpolatedWith (disperserAccent, 0.42f);
    EXPECT_LE (qfn::test::colourDistance (image.getPixelAt (onBracket.x, onBracket.y), expected), 9);
}

TEST_F (AdvancedPanelTest, EachTileTakesItsOwnAccentFromTheSchemeWhenTheSchemeChanges)
{
    // Points on each tile's lower-left bracket (tile x0 = 25, 250, 475; y 303, 2 px wide).
    const juce::Point<int> onBracket[] { { 50, 303 }, { 275, 303 }, { 500, 303 } };
    const auto tileColours = [&] (const juce::Image& image)
    {
        std::array<juce::Colour, AdvancedPanel::numTiles> colours;
        for (int tile = 0; tile < AdvancedPanel::numTiles; ++tile)
            colours[(size_t) tile] = image.getPixelAt (onBracket[tile].x, onBracket[tile].y);
        return colours;
    };

    auto own = colourSchemeAt (0);
    own.glass = qfn::GlassLook::none; // the tiles' own drawing, no glass over them
    own.accents = { juce::Colour (0xFFFF4020), juce::Colour (0xFF20FF40), juce::Colour (0xFF4020FF), juce::Colour (0xFFFFFFFF) };
    qfn::test::SchemeLookAndFeel look (panel, &own);
    auto colours = tileColours (qfn::test::renderComponent (panel));
    for (int tile = 0; tile < AdvancedPanel::numTiles; ++tile)
        EXPECT_LE (qfn::test::colourDistance (colours[(size_t) tile], own.accents[(size_t) tile]), 6) << tile;

    // MARIGOLD has fixed colours for all three tiles.
    auto marigold = colourSchemeAt (findColourScheme ("MARIGOLD"));
    marigold.glass = qfn::GlassLook::none;
    look.set (&marigold);
    colours = tileColours (qfn::test::renderComponent (panel));
    const juce::Colour marigoldTiles[] { juce::Colour (0xFF5BAE3A), juce::Colour (0xFFE5B91A), juce::Colour (0xFFFBF9F0) };
    for (int tile = 0; tile < AdvancedPanel::numTiles; ++tile)
    {
        EXPECT_LE (qfn::test::colourDistance (colours[(size_t) tile], marigoldTiles[tile]), 6) << tile;
        EXPECT_EQ (panel.getTileAccent (tile), marigoldTiles[tile]) << tile;
    }
}

TEST_F (AdvancedPanelOnScreenTest, ClicksOnASwitchToggleItInAGestureAndClicksElsewhereDoNothing)
{
    qfn::test::GestureLog gestures (*harness.getState().getParameter (ids::tightOn));
    click ({ 609.0f, 6.0f });
    EXPECT_EQ (get (ids::tightOn), 0.0f);
    EXPECT_FALSE (panel.isSwitchOn (AdvancedPanel::tightIndex)); // refreshed right away
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    click ({ 260.0f, 185.0f }, juce::ModifierKeys::rightButtonModifier); // any button
    EXPECT_EQ (get (ids::shiftOn), 0.0f);

    // The right and bottom edges miss; elsewhere on a tile nothing happens, not even a refresh.
    set (ids::tsOn, 0.0f);
    click ({ 489.0f, 185.0f });
    click ({ 480.0f, 192.0f });
    click ({ 550.0f, 250.0f });
    EXPECT_EQ (get (ids::tsOn), 0.0f);
    EXPECT_TRUE (panel.isSwitchOn (2));
    click ({ 30.0f, 185.0f });
    EXPECT_FALSE (panel.isSwitchOn (2)); // the click's refresh caught up with "ts_on"

    // A missing switch counts as on and its click only refreshes.
    qfn::test::ModuleHarness partial { addSwitchesButDisperser };
    AdvancedPanel withoutDisperser (partial.getState());
    withoutDisperser.setSize (700, 325);
    ASSERT_TRUE (partial.set (ids::tsOn, 0.0f));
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

//==============================================================================
// What the panel holds

TEST_F (AdvancedPanelTest, EachControlSitsInThePanelsOwnCoordinatesWithTheGlassInFront)
{
    // Every row of the panel's table is a knob bound to its parameter, as the row says.
    for (const auto& row : qfn::panel::panelKnobs)
    {
        const auto& definition = row.knob;
        SCOPED_TRACE (definition.parameterId);
        auto& k = knob (definition.parameterId);
        ASSERT_NE (k.getParameter(), nullptr);
        EXPECT_EQ (k.getParameter()->getParameterID(), definition.parameterId);
        EXPECT_TRUE (k.isAttached());
        EXPECT_EQ (k.getLabel(), definition.label);
        EXPECT_EQ (k.getUnit(), definition.unit);
        EXPECT_EQ (k.getTooltip(), juce::String (definition.label) + " - " + definition.tooltip);
        EXPECT_TRUE (k.isVisible());
        EXPECT_FLOAT_EQ (k.getGeometry().radius, 28.5f);
        EXPECT_FLOAT_EQ (k.getGeometry().labelY, 66.48325f);
        EXPECT_FLOAT_EQ (k.getGeometry().labelHeight, 15.0f);
        EXPECT_FLOAT_EQ (k.getGeometry().labelFontHeight, 16.5f);
    }

    // Knobs: 85 x 82 around their centres, (x0 + 50, 231) and (x0 + 150, 231) in tile x0; TIGHT
    // centred in the curve's band at x 651.
    struct Placed
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };
    const Placed table[] = {
        { ids::disp, { 33, 200, 85, 82 } },
        { ids::dispFreq, { 133, 200, 85, 82 } },
        { ids::shift, { 258, 200, 85, 82 } },
        { ids::shiftFreq, { 358, 200, 85, 82 } },
        { ids::tsAmount, { 483, 200, 85, 82 } },
        { ids::tsSpeed, { 583, 200, 85, 82 } },
        { ids::tight, { 609, 40, 85, 82 } },
        { "erosionPad", { 6, 6, 158, 150 } },
        { "syncBadge", { 327, 296, 46, 15 } },
        { "glass", { 0, 0, 700, 325 } },
    };
    // Where a control lies in the panel's coordinates, whatever it lies on inside the panel.
    const auto boundsInPanel = [this] (const juce::Component& child) {
        return panel.getLocalArea (child.getParentComponent(), child.getBounds());
    };
    for (const auto& row : table)
    {
        auto* child = qfn::test::findDescendantWithId (panel, row.id);
        ASSERT_NE (child, nullptr) << row.id;
        EXPECT_EQ (boundsInPanel (*child), row.bounds) << row.id;
        EXPECT_TRUE (child->getTransform().isIdentity()) << row.id; // the panel's own transform scales them
        EXPECT_TRUE (child->isVisible()) << row.id;
    }

    // The glass lies in front of everything else and outlines the pad and the curve.
    const auto& glass = childOf<ScreenGlass> (panel, "glass");
    const auto* layer = glass.getParentComponent();
    EXPECT_EQ (layer->getIndexOfChildComponent (&glass), layer->getNumChildComponents() - 1);
    EXPECT_EQ (panel.getIndexOfChildComponent (layer), panel.getNumChildComponents() - 1);
    EXPECT_FALSE (glass.isOpaque());
    bool clicksOnSelf = true, clicksOnChildren = true;
    glass.getInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);
    EXPECT_FALSE (clicksOnSelf);
    ASSERT_EQ (glass.getPanes().size(), 2u);
    EXPECT_EQ (glass.getPanes()[0], (GlassPane { 6.0f, 6.0f, 158.0f, 150.0f, 3.0f }));
    EXPECT_EQ (glass.getPanes()[1], (GlassPane { 169.0f, 6.0f, 432.0f, 150.0f, 3.0f }));

    // Placed below a main view, as in the editor, every control keeps its place in the panel.
    panel.setTopLeftPosition (0, 358);
    for (const auto& row : table)
        EXPECT_EQ (boundsInPanel (*qfn::test::findDescendantWithId (panel, row.id)), row.bounds) << row.id;
    panel.setTopLeftPosition (0, 0);

    // The pad's tooltip describes its axes as the pad uses them; SYNC says what it locks.
    EXPECT_TRUE (childOf<ErosionPad> (panel, "erosionPad").getTooltip().contains ("Left/right is frequency, up/down is the FUZZ amount"));
    EXPECT_EQ (childOf<SyncBadge> (panel, "syncBadge").getTooltip(), "SYNC - Locks the wobble to your project tempo");
}

TEST_F (AdvancedPanelTest, KnobsDrawAndDragAsTheirModulesNeed)
{
    EXPECT_EQ (knob (ids::disp).getBehaviour().endMarks, 1);
    EXPECT_TRUE (knob (ids::dispFreq).getBehaviour().useParameterRange);
    EXPECT_TRUE (knob (ids::shiftFreq).getBehaviour().useParameterRange);

    const auto& shift = knob (ids::shift).getBehaviour();
    EXPECT_TRUE (shift.bipolar);
    EXPECT_EQ (shift.endMarks, 2);
    EXPECT_EQ (shift.detentValue, qfn::shiftKnobCentre);
    EXPECT_EQ (shift.detentRadius, qfn::shiftOffRadius()); // a drag sticks exactly where OFF ends
    EXPECT_DOUBLE_EQ (shift.dragCurve, 2.5);

    const auto& amount = knob (ids::tsAmount).getBehaviour();
    EXPECT_TRUE (amount.bipolar);
    EXPECT_EQ (amount.endMarks, 1);
    EXPECT_DOUBLE_EQ (amount.detentRadius, 2.5);

    const auto& speed = knob (ids::tsSpeed);
    EXPECT_TRUE (speed.getBehaviour().useParameterRange);
    EXPECT_EQ (speed.textFromValue (42.26), "42.3 %");
    EXPECT_EQ (speed.textFromValue (99.94), "99.9 %");
    EXPECT_EQ (speed.textFromValue (250.4), "250 %");
    EXPECT_EQ (speed.textFromValue (123.45), "123 %"); // the host shows "123.45 %": no room on the knob
    EXPECT_EQ (speed.textFromValue (100.5), "101 %");
    {
        const qfn::test::ScopedDecimalComma decimalComma; // as a host may set it
        EXPECT_EQ (speed.textFromValue (42.26), "42.3 %");
    }

    for (const auto* plain : { ids::tight, ids::disp })
        EXPECT_EQ (knob (plain).getBehaviour().dragCurve, 1.0) << plain;
}

TEST_F (AdvancedPanelTest, ShiftTextShowsHertzOrDivisionsAndParsesEitherBack)
{
    auto& shift = knob (ids::shift);
    const auto smallestStep = hzToShiftKnob (0.5f) - 64.0f;

    set (ids::shiftSync, 0.0f);
    struct FreeCase
    {
        const char* typed;
        double expected;
    };
    for (const auto& c : { FreeCase { "0.5k", 95.5 }, FreeCase { "0.5 kHz", 95.5 }, FreeCase { "500hz", 95.5 },
                           FreeCase { "-500 Hz", 32.5 }, FreeCase { "2k", 127.0 }, FreeCase { "off", 64.0 },
                           FreeCase { "  OFF ", 64.0 }, FreeCase { "", 64.0 }, FreeCase { "0", 64.0 },
                           FreeCase { "0.1", 64.0 + smallestStep }, FreeCase { "-0.1", 64.0 - smallestStep } })
        EXPECT_NEAR (shift.valueFromText (c.typed), c.expected, 1.0e-4) << "'" << c.typed << "'";

    EXPECT_EQ (shift.textFromValue (64.0), "OFF");
    EXPECT_EQ (shift.textFromValue (95.5), "+500 Hz");
    EXPECT_EQ (shift.textFromValue (32.5), "-500 Hz");
    EXPECT_EQ (shift.textFromValue (127.0), "+1 kHz");

    set (ids::shiftSync, 1.0f);
    const auto eighthTriplet = 11.5 / 19.0 * 63.0; // row 11, "1/8T", in the middle of its span
    struct SyncCase
    {
        const char* typed;
        double expected;
    };
    for (const auto& c : { SyncCase { "-1/8 t", 64.0 - eighthTriplet }, SyncCase { "1/8T", 64.0 + eighthTriplet },
                           SyncCase { "+4 bar", 64.0 + 0.5 / 19.0 * 63.0 }, SyncCase { "1/7", 64.0 }, SyncCase { "off", 64.0 } })
        EXPECT_NEAR (shift.valueFromText (c.typed), c.expected, 1.0e-4) << "'" << c.typed << "'";

    EXPECT_EQ (shift.textFromValue (64.0 - eighthTriplet), "-1/8T");
    EXPECT_EQ (shift.textFromValue (127.0), "+1/64");
    EXPECT_EQ (shift.textFromValue (64.0), "OFF");
}

//==============================================================================
// Through the window

TEST_F (AdvancedPanelOnScreenTest, ASwitchFadesItsOwnControlsTo42PercentOverItsAnimationAndBack)
{
    struct Case
    {
        const char* switchId;
        juce::Point<float> switchPoint;
        std::vector<const char*> faded; // component IDs
    };
    auto freqShiftControls = knobsPoweredBy (AdvancedPanel::freqShiftTile);
    freqShiftControls.push_back ("syncBadge");
    const Case cases[] = {
        { ids::dispOn, { 30.0f, 185.0f }, knobsPoweredBy (AdvancedPanel::disperserTile) },
        { ids::shiftOn, { 255.0f, 185.0f }, freqShiftControls },
        { ids::tsOn, { 480.0f, 185.0f }, knobsPoweredBy (AdvancedPanel::transientTile) },
        { ids::tightOn, { 612.0f, 10.0f }, knobsPoweredBy (AdvancedPanel::tightIndex) },
    };
    std::vector<const char*> everyControl { "syncBadge" };
    for (const auto& row : qfn::panel::panelKnobs)
        everyControl.push_back (row.knob.parameterId);
    const auto alphaOf = [this] (const char* id) { return childOf<juce::Component> (panel, id).getAlpha(); };
    constexpr float byteStep = 0.5f / 255.0f; // alpha is kept as a byte

    step();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.switchId);
        click (c.switchPoint);
        ASSERT_EQ (get (c.switchId), 0.0f);

        host.frameAfter (80); // half of the 160 ms switch animation
        step();
        for (const auto* id : c.faded)
        {
            EXPECT_GT (alphaOf (id), 0.42f + byteStep) << id;
            EXPECT_LT (alphaOf (id), 1.0f - byteStep) << id;
        }

        host.frameAfter (80);
        step();
        for (const auto* id : everyControl)
        {
            const auto faded = std::find_if (c.faded.begin(), c.faded.end(), [id] (const char* f) { return juce::String (f) == id; })
                               != c.faded.end();
            EXPECT_NEAR (alphaOf (id), faded ? 0.42f : 1.0f, byteStep) << id;
        }

        click (c.switchPoint); // back on: the same animation up
        host.frameAfter (160);
        step();
        for (const auto* id : c.faded)
            EXPECT_EQ (alphaOf (id), 1.0f) << id;
    }
}

TEST_F (AdvancedPanelOnScreenTest, SyncClickSwitchesTheShiftTextBetweenHertzAndDivisions)
{
    auto& badge = childOf<SyncBadge> (panel, "syncBadge");
    auto& shift = knob (ids::shift);
    set (ids::shiftSync, 0.0f);
    EXPECT_FALSE (badge.getToggleState());
    shift.setValue (30.0, juce::sendNotificationSync); // about -540 Hz
    const auto hertz = shift.getValueText();
    EXPECT_TRUE (hertz.startsWith ("-") && hertz.endsWith ("Hz")) << hertz;

    auto& repaints = qfn::test::RepaintProbe::attachTo (shift);
    click (input->centreOf (badge));
    EXPECT_EQ (get (ids::shiftSync), 1.0f);
    EXPECT_TRUE (badge.getToggleState());
    EXPECT_EQ (shift.getValueText(), "-" + juce::String (syncDivisionAt (shiftKnobToDivisionIndex (30.0f)).label));
    EXPECT_GT (repaints.count, 0); // the knob shows the new text

    repaints.count = 0;
    click (input->centreOf (badge));
    EXPECT_EQ (get (ids::shiftSync), 0.0f);
    EXPECT_EQ (shift.getValueText(), hertz);
    EXPECT_GT (repaints.count, 0);

    // The badge follows the parameter set from elsewhere.
    set (ids::shiftSync, 1.0f);
    EXPECT_TRUE (badge.getToggleState());
}

TEST_F (AdvancedPanelOnScreenTest, DoubleClickOnAKnobGlidesToTheValueThePresetProviderGives)
{
    // The provider answers with the value at 30 % of each parameter's range.
    auto& state = harness.getState();
    std::vector<juce::String> askedFor;
    const auto atThirtyPercent = [&state, &askedFor] (const juce::String& id, double) {
        askedFor.push_back (id);
        return (double) state.getParameter (id)->convertFrom0to1 (0.3f);
    };
    AdvancedPanel withPresets (state, atThirtyPercent);
    withPresets.setSize (700, 325);
    qfn::test::FrameClockHost clockHost (withPresets); // a glide needs a clock to run on
    qfn::test::PeerInput window (clockHost);

    for (const auto& row : qfn::panel::panelKnobs)
    {
        const auto* id = row.knob.parameterId;
        auto& k = childOf<KnubKnob> (withPresets, id);
        window.doubleClick (window.at (k, { 42.0f, 20.0f })); // on the knob, above its label band
        ASSERT_FALSE (askedFor.empty()) << id;
        EXPECT_EQ (askedFor.back(), id);
        EXPECT_TRUE (k.isGliding()) << id;
        EXPECT_NEAR (k.getGlideTarget(), state.getParameter (id)->convertFrom0to1 (0.3f), 1.0e-4) << id;
    }
}
