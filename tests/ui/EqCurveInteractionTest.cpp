#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterLayout.h"
#include "support/Display.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "support/MouseEvents.h"
#include "support/FrameClockHost.h"
#include "support/PeerInput.h"
#include "support/ComponentProbe.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/EqCurve.h"

using Model = qfn::EqResponseModel;

#include <map>

using qfn::EqCurve;
using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

using qfn::test::leftButton;
using qfn::test::leftWithCtrl;
using qfn::test::rightButton;

namespace
{
// The panel's curve size: a 430 x 148 plot whose 0 dB line is at y 75, with 68 pixels per 18 dB.
constexpr int curveWidth = 432;
constexpr int curveHeight = 150;
constexpr float zeroDbY = 75.0f;
constexpr float pixelsPer18Db = 68.0f;

/** Counts change gestures per parameter ID: +1 on begin, -1 on end, and every begin. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
        {
            p->addListener (this);
            parameters.push_back (p);
        }
    }
    ~GestureCounter() override
    {
        for (auto* p : parameters)
            p->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[(size_t) index])->paramID;
        open[id] += starting ? 1 : -1;
        if (starting)
            begun.add (id);
    }
    bool allClosed() const
    {
        for (const auto& [id, count] : open)
            if (count != 0)
                return false;
        return true;
    }

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::map<juce::String, int> open;
    juce::StringArray begun;
};

/** The curve at (10, 10) in a window of its own, with mouse input through the window's peer. Positions
    are in the curve's coordinates; the keys of `mods` (ctrl) are held as the window system reports
    them, in ModifierKeys::currentModifiers, while the event is delivered. */
class EqCurveInteraction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();

        // A plain OUT stage: bells parked far from the edges at 0 dB, low-pass off.
        set ("out_eq1_freq", 100.0f);
        set ("out_eq2_freq", 10000.0f);
        set ("out_lp", 20000.0f);
        curve = std::make_unique<EqCurve> (tree);
        curve->setBounds (10, 10, curveWidth, curveHeight);
        window.setSize (curveWidth + 20, curveHeight + 60);
        window.addAndMakeVisible (*curve);
        input = std::make_unique<qfn::test::PeerInput> (window);
    }

    void TearDown() override
    {
        input.reset();
        curve.reset();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }
    float get (const juce::String& id) const { return harness.get (id); }

    juce::Point<float> handleAt (int handle) const { return curve->handlePosition (handle, curve->plotBounds()); }
    juce::Point<float> onScreen (juce::Point<float> p) const { return input->at (*curve, p); }
    juce::Point<float> onHandle (int handle) const { return onScreen (handleAt (handle)); }

    /** A press (or, with a button already down, a drag) at p. */
    void down (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        holdKeys (mods);
        input->press (onScreen (p), mods);
    }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { down (p, mods); }
    void up (juce::Point<float> p)
    {
        holdKeys ({});
        input->release (onScreen (p));
    }
    void click (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        down (p, mods);
        up (p);
    }
    void move (juce::Point<float> p)
    {
        holdKeys ({});
        input->move (onScreen (p));
    }
    void wheel (juce::Point<float> p, float deltaY, bool reversed = false)
    {
        holdKeys ({});
        input->wheel (onScreen (p), deltaY, reversed);
    }

    static void holdKeys (juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
    }

    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    juce::AudioProcessorValueTreeState& tree = harness.getState();
    qfn::test::FrameClockHost window; // the curve animates on its frames only
    std::unique_ptr<EqCurve> curve;
    std::unique_ptr<qfn::test::PeerInput> input;
};
} // namespace

TEST_F (EqCurveInteraction, HitTestTakesTheNearestHandleWithinFourteenPixelsAndTheLowerOnATie)
{
    set ("out_eq1_freq", 1000.0f);
    set ("out_eq2_freq", 1000.0f);
    const auto bell = handleAt (Model::bell1Handle);
    ASSERT_EQ (bell, handleAt (Model::bell2Handle));
    ASSERT_FLOAT_EQ (bell.y, zeroDbY);

    EXPECT_EQ (curve->hitTestHandle (bell), Model::bell1Handle);
    EXPECT_EQ (curve->hitTestHandle (bell + juce::Point<float> (0.0f, 13.9f)), Model::bell1Handle);
    EXPECT_EQ (curve->hitTestHandle (bell + juce::Point<float> (0.0f, 14.0f)), -1);

    // Edge handles ride on the curve; bells show their own gain, not the sum.
    set ("out_hp", 400.0f);
    set ("out_hp_slope", 0.0f);
    EXPECT_NEAR (handleAt (Model::highPassHandle).y, zeroDbY + 3.0f / 18.0f * pixelsPer18Db, 0.3f);
    set ("out_eq1_gain", 9.0f);
    EXPECT_FLOAT_EQ (handleAt (Model::bell1Handle).y, zeroDbY - 0.5f * pixelsPer18Db);
    set ("out_eq1_gain", 30.0f); // clamped to the plot's +-18 dB
    EXPECT_FLOAT_EQ (handleAt (Model::bell1Handle).y, zeroDbY - pixelsPer18Db);
}

TEST_F (EqCurveInteraction, DraggingTheHighPassPushesTheLowPassAndEveryEventStartsFromTheAnchor)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f);
    set ("out_lp", 5000.0f);
    const auto start = handleAt (Model::highPassHandle);
    down (start);
    ASSERT_EQ (curve->getDragHandle(), Model::highPassHandle);

    drag ({ start.x + 60.0f, start.y }); // to the right: the ratio of the two log-axis positions
    const auto expectedHp = 1000.0f * std::pow (10.0f, 3.0f * 60.0f / 430.0f);
    EXPECT_NEAR (get ("out_hp"), expectedHp, 0.1f);
    EXPECT_NEAR (get ("out_lp"), 2.0f * get ("out_hp"), 0.2f); // pushed to an octave above

    drag ({ 431.0f, start.y }); // the top of the range
    EXPECT_FLOAT_EQ (get ("out_hp"), 10000.0f);
    EXPECT_FLOAT_EQ (get ("out_lp"), 20000.0f);

    drag (start); // back where it began: the low-pass returns to its value at the anchor
    EXPECT_NEAR (get ("out_hp"), 1000.0f, 0.1f);
    EXPECT_FLOAT_EQ (get ("out_lp"), 5000.0f);
    up (start);
    EXPECT_EQ (curve->getDragHandle(), -1);
}

TEST_F (EqCurveInteraction, EdgeHeightSetsResonanceOrShelfAbsolutelyAndIsIgnoredAtTheOffPosition)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f); // 12 dB/oct
    const auto start = handleAt (Model::highPassHandle);
    down (start);
    drag ({ start.x, zeroDbY }); // the 0 dB line: Q 1 puts the corner at 0 dB
    EXPECT_FLOAT_EQ (get ("out_hp_res"), 1.0f);
    drag ({ start.x, zeroDbY - 6.0f / 18.0f * pixelsPer18Db }); // +6 dB: Q 10^(6/20)
    EXPECT_NEAR (get ("out_hp_res"), 1.995f, 0.006f);
    EXPECT_NEAR (get ("out_hp"), 1000.0f, 0.1f);
    up (start);

    set ("out_hp_slope", 2.0f); // Shelf: the corner reads half the shelf gain
    set ("out_hp_shelf", 0.0f);
    set ("out_eq2_freq", 1000.0f); // a +3 dB bell at the corner is part of what the others add
    set ("out_eq2_gain", 3.0f);
    const auto shelfStart = handleAt (Model::highPassHandle);
    down (shelfStart);
    drag ({ shelfStart.x, zeroDbY - 6.0f / 18.0f * pixelsPer18Db });
    EXPECT_NEAR (get ("out_hp_shelf"), 2.0f * (6.0f - 3.0f), 0.051f);
    up (shelfStart);

    // At 20 Hz the high-pass is off: only its frequency follows the mouse.
    set ("out_eq2_gain", 0.0f);
    set ("out_hp_slope", 0.0f);
    set ("out_hp", 40.0f);
    set ("out_hp_res", 0.71f);
    const auto low = handleAt (Model::highPassHandle);
    down (low);
    drag ({ 0.0f, 10.0f });
    EXPECT_FLOAT_EQ (get ("out_hp"), 20.0f);
    EXPECT_FLOAT_EQ (get ("out_hp_res"), 0.71f);
    up ({ 0.0f, 10.0f });
}

TEST_F (EqCurveInteraction, BellDragMovesFrequencyByRatioAndGainByHeight)
{
    set ("out_eq1_freq", 500.0f);
    set ("out_eq1_gain", 2.0f);
    const auto start = handleAt (Model::bell1Handle);
    down (start);
    drag (start + juce::Point<float> (43.0f, -17.0f)); // 43 px = a tenth of the 3 decades: x 10^0.3
    EXPECT_NEAR (get ("out_eq1_freq"), 500.0f * std::pow (10.0f, 0.3f), 0.1f);
    EXPECT_NEAR (get ("out_eq1_gain"), 2.0f + 17.0f / pixelsPer18Db * 18.0f, 0.051f);
    up (start);
}

TEST_F (EqCurveInteraction, CtrlDragStepsTheSlopeOrSetsTheQAndReanchorsWhenCtrlChanges)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f); // 12 dB/oct: position 1 of Shelf, 12, 24, 48
    const auto start = handleAt (Model::highPassHandle);
    down (start, leftWithCtrl);
    drag (start + juce::Point<float> (0.0f, -60.0f), leftWithCtrl);
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope48);
    drag (start + juce::Point<float> (0.0f, -150.0f), leftWithCtrl);
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope48);
    drag (start + juce::Point<float> (0.0f, 30.0f), leftWithCtrl);
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slopeShelf);
    EXPECT_NEAR (get ("out_hp"), 1000.0f, 0.1f); // a fine drag leaves the frequency alone
    up (start);

    // A bell: a plain drag, then ctrl pressed: the first event with it re-anchors, nothing jumps.
    set ("out_eq1_freq", 500.0f);
    auto* q = curve->getModel().bell (0).q;
    const auto bell = handleAt (Model::bell1Handle);
    down (bell);
    const auto moved = bell + juce::Point<float> (20.0f, 10.0f);
    drag (moved);
    const auto freq = get ("out_eq1_freq"), gain = get ("out_eq1_gain"), q0 = q->getValue();
    drag (moved + juce::Point<float> (0.0f, -1.0f), leftWithCtrl);
    EXPECT_EQ (get ("out_eq1_freq"), freq);
    EXPECT_EQ (get ("out_eq1_gain"), gain);
    EXPECT_NEAR (q->getValue(), q0, 1.0e-6f);
    drag (moved + juce::Point<float> (0.0f, -46.0f), leftWithCtrl); // 90 px span the whole Q range
    EXPECT_NEAR (q->getValue(), q0 + 0.5f, 0.002f);
    drag (moved + juce::Point<float> (5.0f, -45.0f)); // ctrl released: re-anchored, the Q stays
    EXPECT_NEAR (q->getValue(), q0 + 0.5f, 0.002f);
    up (moved);
}

TEST_F (EqCurveInteraction, GesturesOpenOnMouseDownForTheDraggedHandlesParametersAndCloseOnMouseUp)
{
    GestureCounter gestures (tree.processor);
    set ("out_hp", 1000.0f);
    const auto start = handleAt (Model::highPassHandle);
    down (start);
    EXPECT_EQ (gestures.begun, juce::StringArray ({ "out_hp", "out_lp", "out_hp_slope", "out_hp_res", "out_hp_shelf" }));
    drag (start + juce::Point<float> (10.0f, -10.0f));
    up (start);
    EXPECT_TRUE (gestures.allClosed());

    gestures.begun.clear();
    const auto bell = handleAt (Model::bell2Handle);
    down (bell);
    EXPECT_EQ (gestures.begun, juce::StringArray ({ "out_eq2_freq", "out_eq2_gain", "out_eq2_q" }));
    up (bell);
    EXPECT_TRUE (gestures.allClosed());
    EXPECT_EQ (curve->getHoverHandle(), Model::bell2Handle); // mouseUp recomputes the hover
}

TEST_F (EqCurveInteraction, WheelStepsTheSlopeEveryQuarterOfTravelAndScalesTheBellQ)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f);
    const auto edge = handleAt (Model::highPassHandle);
    wheel (edge, 0.1f);
    wheel (edge, 0.1f);
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope12);
    wheel (edge, 0.1f);
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope24);
    wheel (edge, 0.15f); // 0.05 left over from the step, and 0.15 more: not yet a step
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope24);
    wheel (edge, 0.1f); // past the quarter: 48 dB/oct
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope48);

    wheel (edge, -0.1f); // reversing discards the stored travel
    wheel (edge, -0.1f);
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope48);
    wheel (edge, -0.1f); // 0.3 down since the reversal: one step
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope24);
    wheel (edge, -0.5f); // two steps down: 24 -> 12 -> Shelf
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slopeShelf);
    wheel (edge, -1.0f); // already at the end
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slopeShelf);

    auto* q = curve->getModel().bell (0).q;
    const auto bell = handleAt (Model::bell1Handle);
    const auto q0 = q->getValue();
    wheel (bell, 0.2f);
    EXPECT_NEAR (q->getValue(), q0 + 0.12f, 0.002f);
    wheel (bell, 0.2f, true); // reversed direction
    EXPECT_NEAR (q->getValue(), q0, 0.002f);
    wheel (bell, 5.0f);
    EXPECT_EQ (q->getValue(), 1.0f);
}

TEST_F (EqCurveInteraction, DoubleClickResetsABellsGainOnlyAndAnEdgesFrequencyResonanceAndShelf)
{
    set ("out_eq1_gain", 6.0f);
    set ("out_eq1_q", 3.0f);
    const auto bell = handleAt (Model::bell1Handle);
    input->doubleClick (onScreen (bell));
    EXPECT_FLOAT_EQ (get ("out_eq1_gain"), 0.0f);
    EXPECT_FLOAT_EQ (get ("out_eq1_freq"), 100.0f);
    EXPECT_FLOAT_EQ (get ("out_eq1_q"), 3.0f);

    set ("out_hp", 700.0f);
    set ("out_hp_slope", 3.0f);
    set ("out_hp_res", 2.0f);
    set ("out_hp_shelf", 4.0f);
    input->doubleClick (onHandle (Model::highPassHandle));
    EXPECT_FLOAT_EQ (get ("out_hp"), 80.0f);
    EXPECT_FLOAT_EQ (get ("out_hp_res"), 0.71f);
    EXPECT_FLOAT_EQ (get ("out_hp_shelf"), 0.0f);
    EXPECT_EQ (Model::slopeIndexOf (curve->getModel().edge (false).slope), Model::slope48);
}

TEST_F (EqCurveInteraction, AnyButtonTogglesTheSwitchAndBadgesButARightClickOnEmptyPlotDoesNothing)
{
    click ({ 10.0f, 10.0f }, rightButton);
    EXPECT_EQ (get ("out_eq_on"), 0.0f);
    click ({ 10.0f, 10.0f }, leftButton);
    EXPECT_EQ (get ("out_eq_on"), 1.0f);

    click ({ curveWidth - 82.0f, 4.0f }, rightButton); // IN/OUT badge, top-left corner included
    EXPECT_FALSE (curve->getModel().isOutStage());
    click ({ curveWidth - 42.0f + 37.9f, 17.9f }, leftButton); // WET/DRY badge, just inside
    EXPECT_TRUE (curve->getModel().isDryStage());
    click ({ curveWidth - 82.0f, 4.0f }, leftButton); // no IN/OUT badge while DRY is shown
    EXPECT_TRUE (curve->getModel().isDryStage());
    EXPECT_FALSE (curve->getModel().isOutStage());
    click ({ curveWidth - 42.0f, 4.0f }, leftButton);
    EXPECT_FALSE (curve->getModel().isDryStage());
    EXPECT_EQ (curve->getModel().edge (false).frequency->paramID, "in_hp"); // back to the wet stage shown before

    const auto before = tree.copyState().toXmlString();
    click ({ 200.0f, 140.0f }, rightButton);
    click ({ 200.0f, 140.0f }, leftButton);
    EXPECT_EQ (curve->getFrequencyField(), nullptr);
    EXPECT_EQ (curve->getDragHandle(), -1);
    EXPECT_EQ (tree.copyState().toXmlString(), before);
}

TEST_F (EqCurveInteraction, TypedLowPassBelowAnOctaveAboveTheHighPassMovesTheHighPassDown)
{
    set ("out_hp", 1500.0f);
    set ("out_lp", 8000.0f);
    click (handleAt (Model::lowPassHandle), rightButton);
    ASSERT_NE (curve->getFrequencyField(), nullptr);
    auto& field = *curve->getFrequencyField();
    EXPECT_EQ (field.getText(), "8 kHz");
    const auto at = handleAt (Model::lowPassHandle);
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> ((int) std::lround (at.x) - 31, (int) std::lround (at.y) - 8, 62, 16)
                                      .constrainedWithin (curve->getLocalBounds()));

    GestureCounter gestures (tree.processor);
    qfn::test::pumpMessagesFor (500); // the entry takes the keyboard focus
    input->type ("2k");
    input->key (juce::KeyPress::returnKey);
    ASSERT_TRUE (qfn::test::pumpMessagesUntil ([this] { return get ("out_lp") == 2000.0f; }));
    EXPECT_FLOAT_EQ (get ("out_hp"), 1000.0f);
    EXPECT_EQ (gestures.begun, juce::StringArray ({ "out_hp", "out_lp" }));
    EXPECT_TRUE (gestures.allClosed());

    // Texts that do not parse keep the value; numbers are clamped into the range.
    curve->commitTypedFrequency (Model::bell1Handle, "abc");
    EXPECT_FLOAT_EQ (get ("out_eq1_freq"), 100.0f);
    curve->commitTypedFrequency (Model::bell1Handle, "90k");
    EXPECT_FLOAT_EQ (get ("out_eq1_freq"), 20000.0f);
    curve->commitTypedFrequency (7, "1k"); // no such handle
}

TEST_F (EqCurveInteraction, HoverPrefersTheSpotsAndTheTooltipNamesWhatIsUnderTheMouse)
{
    const qfn::test::SchemeLookAndFeel look (*curve, &colourSchemeAt (0)); // painting advances the Tweens
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f);
    EXPECT_EQ (curve->getTooltip(), "");
    move (handleAt (Model::highPassHandle));
    EXPECT_EQ (curve->getHoverHandle(), Model::highPassHandle);
    EXPECT_EQ (curve->getTooltip(), "Ctrl + click + drag to change slope. Scroll to change slope. Right click to set frequency");
    move (handleAt (Model::bell2Handle));
    EXPECT_EQ (curve->getTooltip(), "Ctrl + click + drag to change Q. Scroll to change Q. Right click to set frequency");

    move ({ 10.0f, 10.0f });
    EXPECT_EQ (curve->getHoverHandle(), -1);
    EXPECT_EQ (curve->getTooltip(), "Turns this EQ on or off");
    EXPECT_TRUE (curve->isAnimating()); // the switch's hover glow runs
    window.frameAfter (200);
    qfn::test::renderComponent (*curve);
    EXPECT_FALSE (curve->isAnimating());

    // A badge wins over a handle under it: a +18 dB bell at 20 kHz sits below the WET/DRY badge.
    set ("out_eq2_freq", 20000.0f);
    set ("out_eq2_gain", 18.0f);
    const auto bell = handleAt (Model::bell2Handle);
    ASSERT_TRUE (curve->wetDryBadgeBounds().contains (bell + juce::Point<float> (-4.0f, 0.0f)));
    move (bell + juce::Point<float> (-4.0f, 0.0f));
    EXPECT_EQ (curve->getHoverHandle(), -1);
    EXPECT_EQ (curve->getTooltip(), "WET - Editing the EQ on the processed signal. Click for DRY");
    move (curve->inOutBadgeBounds().getCentre());
    EXPECT_TRUE (curve->getTooltip().startsWith ("IN / OUT - Which stage"));

    move ({ -5.0f, -5.0f }); // out of the curve
    EXPECT_EQ (curve->getTooltip(), "");
    EXPECT_TRUE (curve->isAnimating()); // the glow fades

    curve->setStage (true, true);
    move (curve->wetDryBadgeBounds().getCentre());
    EXPECT_EQ (curve->getTooltip(),
               "DRY - Editing the EQ on the unprocessed signal. Only does anything while MIX is below 100 %. Click for WET");
    move (curve->powerSwitchBounds().getCentre());
    EXPECT_EQ (curve->getTooltip(), "Turns the DRY EQ on or off. Only does anything while MIX is below 100 %");
}

//==============================================================================
// Input through the window's peer, as the window system delivers it.

TEST_F (EqCurveInteraction, RightPressOnAHandleOpensAnEntryThatOutlivesItsOwnPress)
{
    input->click (onHandle (Model::bell1Handle), rightButton);
    qfn::test::pumpMessagesFor (500);

    auto* field = curve->getFrequencyField();
    ASSERT_NE (field, nullptr) << "the press that opened the entry closed it";
    EXPECT_TRUE (field->isShowing());
    EXPECT_EQ (field->getText(), "100 Hz");

    input->type ("2k");
    input->key (juce::KeyPress::returnKey);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return get ("out_eq1_freq") == 2000.0f; }));
    EXPECT_EQ (curve->getFrequencyField(), nullptr);
}

TEST_F (EqCurveInteraction, WheelDuringADragOpensNoSecondGestureAndChangesNothing)
{
    // A bell's wheel turns its Q, an edge's its slope: neither may move while a drag holds them.
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f); // 12 dB/oct
    set ("out_eq1_q", 1.0f);
    struct Case
    {
        int handle;
        const char* wheeled;
    };
    for (const auto& c : { Case { Model::bell1Handle, "out_eq1_q" }, Case { Model::highPassHandle, "out_hp_slope" } })
    {
        auto& parameter = *tree.getParameter (c.wheeled);
        qfn::test::GestureLog log (parameter);
        const auto grab = onHandle (c.handle);
        const auto held = grab + juce::Point<float> (6.0f, 0.0f);

        input->pressAndDrag (grab, held);
        ASSERT_EQ (curve->getDragHandle(), c.handle) << c.wheeled;
        const auto before = parameter.getValue();
        input->wheel (held, 0.5f);
        EXPECT_EQ (log.begins, 1) << c.wheeled;
        EXPECT_EQ (log.ends, 0) << c.wheeled;
        EXPECT_EQ (parameter.getValue(), before) << c.wheeled;

        input->release (held);
        EXPECT_EQ (log.begins, 1) << c.wheeled;
        EXPECT_EQ (log.ends, 1) << c.wheeled;

        input->wheel (onHandle (c.handle), 0.5f); // after the drag the wheel works again, in a gesture of its own
        EXPECT_EQ (log.begins, 2) << c.wheeled;
        EXPECT_EQ (log.ends, 2) << c.wheeled;
        EXPECT_NE (parameter.getValue(), before) << c.wheeled;
    }
}

TEST_F (EqCurveInteraction, ACurveDeletedMidDragEndsEveryGestureItBegan)
{
    set ("out_hp", 1000.0f);
    for (const auto handle : { (int) Model::highPassHandle, (int) Model::bell2Handle })
    {
        if (curve == nullptr)
        {
            curve = std::make_unique<EqCurve> (tree);
            curve->setBounds (10, 10, curveWidth, curveHeight);
            window.addAndMakeVisible (*curve);
        }

        GestureCounter gestures (tree.processor);
        const auto grab = onHandle (handle);
        input->pressAndDrag (grab, grab + juce::Point<float> (8.0f, -6.0f));
        ASSERT_EQ (curve->getDragHandle(), handle);
        ASSERT_FALSE (gestures.allClosed()) << handle;

        curve.reset(); // the editor closes with the button still held
        EXPECT_TRUE (gestures.allClosed()) << handle;
        EXPECT_EQ (gestures.begun.size(), handle == Model::bell2Handle ? 3 : 5) << handle;
        input->release (grab);
    }
}
