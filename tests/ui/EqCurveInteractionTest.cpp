#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterLayout.h"
#include "support/Display.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "ui/controls/EqCurve.h"

#include <map>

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
        curve->setSize (curveWidth, curveHeight);
    }

    void set (const juce::String& id, float plain) { ASSERT_TRUE (harness.set (id, plain)) << id; }
    float get (const juce::String& id) const { return harness.get (id); }

    juce::Point<float> handleAt (int handle) const { return curve->handlePosition (handle, curve->plotBounds()); }

    void down (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { curve->mouseDown (event (p, mods)); }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = leftButton) { curve->mouseDrag (event (p, mods)); }
    void up (juce::Point<float> p) { curve->mouseUp (event (p, juce::ModifierKeys())); }
    void move (juce::Point<float> p) { curve->mouseMove (event (p, juce::ModifierKeys())); }
    void wheel (juce::Point<float> p, float deltaY, bool reversed = false)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = reversed;
        curve->mouseWheelMove (event (p, juce::ModifierKeys()), details);
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods)
    {
        return qfn::test::mouseEventAt (*curve, p, mods);
    }

    qfn::test::ModuleHarness harness { qfn::test::addProcessorParameters };
    juce::AudioProcessorValueTreeState& tree = harness.getState();
    std::unique_ptr<EqCurve> curve;
};
} // namespace

TEST_F (EqCurveInteraction, HitTestTakesTheNearestHandleWithinFourteenPixelsAndTheLowerOnATie)
{
    set ("out_eq1_freq", 1000.0f);
    set ("out_eq2_freq", 1000.0f);
    const auto bell = handleAt (EqCurve::bell1Handle);
    ASSERT_EQ (bell, handleAt (EqCurve::bell2Handle));
    ASSERT_FLOAT_EQ (bell.y, zeroDbY);

    EXPECT_EQ (curve->hitTestHandle (bell), EqCurve::bell1Handle);
    EXPECT_EQ (curve->hitTestHandle (bell + juce::Point<float> (0.0f, 13.9f)), EqCurve::bell1Handle);
    EXPECT_EQ (curve->hitTestHandle (bell + juce::Point<float> (0.0f, 14.0f)), -1);

    // Edge handles ride on the curve; bells show their own gain, not the sum.
    set ("out_hp", 400.0f);
    set ("out_hp_slope", 0.0f);
    EXPECT_NEAR (handleAt (EqCurve::highPassHandle).y, zeroDbY + 3.0f / 18.0f * pixelsPer18Db, 0.3f);
    set ("out_eq1_gain", 9.0f);
    EXPECT_FLOAT_EQ (handleAt (EqCurve::bell1Handle).y, zeroDbY - 0.5f * pixelsPer18Db);
    set ("out_eq1_gain", 30.0f); // clamped to the plot's +-18 dB
    EXPECT_FLOAT_EQ (handleAt (EqCurve::bell1Handle).y, zeroDbY - pixelsPer18Db);
}

TEST_F (EqCurveInteraction, DraggingTheHighPassPushesTheLowPassAndEveryEventStartsFromTheAnchor)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f);
    set ("out_lp", 5000.0f);
    const auto start = handleAt (EqCurve::highPassHandle);
    down (start);
    ASSERT_EQ (curve->dragHandle, EqCurve::highPassHandle);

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
    EXPECT_EQ (curve->dragHandle, -1);
}

TEST_F (EqCurveInteraction, EdgeHeightSetsResonanceOrShelfAbsolutelyAndIsIgnoredAtTheOffPosition)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f); // 12 dB/oct
    const auto start = handleAt (EqCurve::highPassHandle);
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
    const auto shelfStart = handleAt (EqCurve::highPassHandle);
    down (shelfStart);
    drag ({ shelfStart.x, zeroDbY - 6.0f / 18.0f * pixelsPer18Db });
    EXPECT_NEAR (get ("out_hp_shelf"), 2.0f * (6.0f - 3.0f), 0.051f);
    up (shelfStart);

    // At 20 Hz the high-pass is off: only its frequency follows the mouse.
    set ("out_eq2_gain", 0.0f);
    set ("out_hp_slope", 0.0f);
    set ("out_hp", 40.0f);
    set ("out_hp_res", 0.71f);
    const auto low = handleAt (EqCurve::highPassHandle);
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
    const auto start = handleAt (EqCurve::bell1Handle);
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
    const auto start = handleAt (EqCurve::highPassHandle);
    down (start, leftWithCtrl);
    drag (start + juce::Point<float> (0.0f, -60.0f), leftWithCtrl);
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slope48);
    drag (start + juce::Point<float> (0.0f, -150.0f), leftWithCtrl);
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slope48);
    drag (start + juce::Point<float> (0.0f, 30.0f), leftWithCtrl);
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slopeShelf);
    EXPECT_NEAR (get ("out_hp"), 1000.0f, 0.1f); // a fine drag leaves the frequency alone
    up (start);

    // A bell: a plain drag, then ctrl pressed where the mouse is: nothing jumps.
    set ("out_eq1_freq", 500.0f);
    auto* q = curve->bells[0].q;
    const auto bell = handleAt (EqCurve::bell1Handle);
    down (bell);
    const auto moved = bell + juce::Point<float> (20.0f, 10.0f);
    drag (moved);
    const auto freq = get ("out_eq1_freq"), gain = get ("out_eq1_gain"), q0 = q->getValue();
    drag (moved, leftWithCtrl);
    EXPECT_EQ (get ("out_eq1_freq"), freq);
    EXPECT_EQ (get ("out_eq1_gain"), gain);
    EXPECT_NEAR (q->getValue(), q0, 1.0e-6f);
    drag (moved + juce::Point<float> (0.0f, -45.0f), leftWithCtrl); // 90 px span the whole Q range
    EXPECT_NEAR (q->getValue(), q0 + 0.5f, 0.002f);
    drag (moved + juce::Point<float> (5.0f, -45.0f)); // ctrl released: re-anchored, the Q stays
    EXPECT_NEAR (q->getValue(), q0 + 0.5f, 0.002f);
    up (moved);
}

TEST_F (EqCurveInteraction, GesturesOpenOnMouseDownForTheDraggedHandlesParametersAndCloseOnMouseUp)
{
    GestureCounter gestures (tree.processor);
    set ("out_hp", 1000.0f);
    const auto start = handleAt (EqCurve::highPassHandle);
    down (start);
    EXPECT_EQ (gestures.begun, juce::StringArray ({ "out_hp", "out_lp", "out_hp_slope", "out_hp_res", "out_hp_shelf" }));
    drag (start + juce::Point<float> (10.0f, -10.0f));
    up (start);
    EXPECT_TRUE (gestures.allClosed());

    gestures.begun.clear();
    const auto bell = handleAt (EqCurve::bell2Handle);
    down (bell);
    EXPECT_EQ (gestures.begun, juce::StringArray ({ "out_eq2_freq", "out_eq2_gain", "out_eq2_q" }));
    up (bell);
    EXPECT_TRUE (gestures.allClosed());
    EXPECT_EQ (curve->hoverHandle, EqCurve::bell2Handle); // mouseUp recomputes the hover
}

TEST_F (EqCurveInteraction, WheelStepsTheSlopeEveryQuarterOfTravelAndScalesTheBellQ)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f);
    const auto edge = handleAt (EqCurve::highPassHandle);
    wheel (edge, 0.1f);
    wheel (edge, 0.1f);
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slope12);
    wheel (edge, 0.1f);
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slope24);
    EXPECT_NEAR (curve->wheelAccumulator, 0.05f, 1.0e-5f);

    wheel (edge, -0.1f); // reversing discards the stored travel
    EXPECT_NEAR (curve->wheelAccumulator, -0.1f, 1.0e-6f);
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slope24);
    wheel (edge, -0.5f); // two steps down: 24 -> 12 -> Shelf
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slopeShelf);
    wheel (edge, -1.0f); // already at the end
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slopeShelf);

    auto* q = curve->bells[0].q;
    const auto bell = handleAt (EqCurve::bell1Handle);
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
    const auto bell = handleAt (EqCurve::bell1Handle);
    curve->mouseDoubleClick (event (bell, leftButton));
    EXPECT_FLOAT_EQ (get ("out_eq1_gain"), 0.0f);
    EXPECT_FLOAT_EQ (get ("out_eq1_freq"), 100.0f);
    EXPECT_FLOAT_EQ (get ("out_eq1_q"), 3.0f);

    set ("out_hp", 700.0f);
    set ("out_hp_slope", 3.0f);
    set ("out_hp_res", 2.0f);
    set ("out_hp_shelf", 4.0f);
    curve->mouseDoubleClick (event (handleAt (EqCurve::highPassHandle), leftButton));
    EXPECT_FLOAT_EQ (get ("out_hp"), 80.0f);
    EXPECT_FLOAT_EQ (get ("out_hp_res"), 0.71f);
    EXPECT_FLOAT_EQ (get ("out_hp_shelf"), 0.0f);
    EXPECT_EQ (slopeIndexOf (curve->hpSlope), EqCurve::slope48);
}

TEST_F (EqCurveInteraction, AnyButtonTogglesTheSwitchAndBadgesButARightClickOnEmptyPlotDoesNothing)
{
    down ({ 10.0f, 10.0f }, rightButton);
    EXPECT_EQ (get ("out_eq_on"), 0.0f);
    down ({ 10.0f, 10.0f }, leftButton);
    EXPECT_EQ (get ("out_eq_on"), 1.0f);

    down ({ curveWidth - 82.0f, 4.0f }, rightButton); // IN/OUT badge, top-left corner included
    EXPECT_FALSE (curve->stageIsOut);
    down ({ curveWidth - 42.0f + 37.9f, 17.9f }, leftButton); // WET/DRY badge, just inside
    EXPECT_TRUE (curve->stageIsDry);
    down ({ curveWidth - 82.0f, 4.0f }, leftButton); // no IN/OUT badge while DRY is shown
    EXPECT_TRUE (curve->stageIsDry);
    EXPECT_FALSE (curve->stageIsOut);
    down ({ curveWidth - 42.0f, 4.0f }, leftButton);
    EXPECT_FALSE (curve->stageIsDry);
    EXPECT_EQ (curve->hpFreq->paramID, "in_hp"); // back to the wet stage shown before

    const auto before = tree.copyState().toXmlString();
    down ({ 200.0f, 140.0f }, rightButton);
    down ({ 200.0f, 140.0f }, leftButton);
    EXPECT_EQ (curve->freqEditor.getField(), nullptr);
    EXPECT_EQ (curve->dragHandle, -1);
    EXPECT_EQ (tree.copyState().toXmlString(), before);
}

TEST_F (EqCurveInteraction, TypedLowPassBelowAnOctaveAboveTheHighPassMovesTheHighPassDown)
{
    set ("out_hp", 1500.0f);
    set ("out_lp", 8000.0f);
    down (handleAt (EqCurve::lowPassHandle), rightButton);
    ASSERT_NE (curve->freqEditor.getField(), nullptr);
    auto& field = *curve->freqEditor.getField();
    EXPECT_EQ (field.getText(), "8 kHz");
    const auto at = handleAt (EqCurve::lowPassHandle);
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> ((int) std::lround (at.x) - 31, (int) std::lround (at.y) - 8, 62, 16)
                                      .constrainedWithin (curve->getLocalBounds()));

    GestureCounter gestures (tree.processor);
    field.setText ("2k", false);
    field.onReturnKey();
    ASSERT_TRUE (qfn::test::pumpMessagesUntil ([this] { return get ("out_lp") == 2000.0f; }));
    EXPECT_FLOAT_EQ (get ("out_hp"), 1000.0f);
    EXPECT_EQ (gestures.begun, juce::StringArray ({ "out_hp", "out_lp" }));
    EXPECT_TRUE (gestures.allClosed());

    // Texts that do not parse keep the value; numbers are clamped into the range.
    curve->commitTypedFrequency (EqCurve::bell1Handle, "abc");
    EXPECT_FLOAT_EQ (get ("out_eq1_freq"), 100.0f);
    curve->commitTypedFrequency (EqCurve::bell1Handle, "90k");
    EXPECT_FLOAT_EQ (get ("out_eq1_freq"), 20000.0f);
    curve->commitTypedFrequency (7, "1k"); // no such handle
}

TEST_F (EqCurveInteraction, HoverPrefersTheSpotsAndTheReadoutNamesTheHandle)
{
    set ("out_hp", 1000.0f);
    set ("out_hp_slope", 0.0f);
    move (handleAt (EqCurve::highPassHandle));
    EXPECT_EQ (curve->hoverHandle, EqCurve::highPassHandle);
    EXPECT_EQ (curve->readoutText (EqCurve::highPassHandle), "1 kHz - 12 dB/oct  Q 0.71");

    move ({ 10.0f, 10.0f });
    EXPECT_TRUE (curve->switchHovered);
    EXPECT_EQ (curve->hoverHandle, -1);
    EXPECT_TRUE (curve->switchHoverTween.forward);
    EXPECT_EQ (curve->getTooltip(), "Turns this EQ on or off");

    curve->mouseExit (event ({ -5.0f, -5.0f }, juce::ModifierKeys()));
    EXPECT_FALSE (curve->switchHovered);
    EXPECT_FALSE (curve->switchHoverTween.forward);
    EXPECT_EQ (curve->getTooltip(), "");

    set ("out_lp", 5000.0f);
    set ("out_lp_slope", 2.0f);
    set ("out_lp_shelf", -4.5f);
    EXPECT_EQ (curve->readoutText (EqCurve::lowPassHandle), "5 kHz - Shelf  -4.5 dB");
    set ("out_eq1_freq", 320.0f);
    set ("out_eq1_gain", 3.0f);
    EXPECT_EQ (curve->readoutText (EqCurve::bell1Handle), "320 Hz  +3.0 dB  Q 0.90");
    EXPECT_EQ (curve->readoutText (-1), "");
}

//==============================================================================
// Input through the window's peer, as the window system delivers it.

namespace
{
/** The curve at (10, 10) in a window of its own. */
class EqCurveOnScreen : public EqCurveInteraction
{
protected:
    void SetUp() override
    {
        EqCurveInteraction::SetUp();
        if (IsSkipped())
            return;
        window.setSize (curveWidth + 20, curveHeight + 60);
        window.addAndMakeVisible (*curve);
        curve->setTopLeftPosition (10, 10);
        input = std::make_unique<qfn::test::PeerInput> (window);
    }

    void TearDown() override
    {
        input.reset();
        curve.reset();
    }

    juce::Point<float> onHandle (int handle) { return input->at (*curve, handleAt (handle)); }

    juce::Component window;
    std::unique_ptr<qfn::test::PeerInput> input;
};
} // namespace

TEST_F (EqCurveOnScreen, RightPressOnAHandleOpensAnEntryThatOutlivesItsOwnPress)
{
    input->click (onHandle (EqCurve::bell1Handle), rightButton);
    qfn::test::pumpMessagesFor (500);

    auto* field = curve->freqEditor.getField();
    ASSERT_NE (field, nullptr) << "the press that opened the entry closed it";
    EXPECT_TRUE (field->isShowing());
    EXPECT_EQ (field->getText(), "100 Hz");

    input->type ("2k");
    input->key (juce::KeyPress::returnKey);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return get ("out_eq1_freq") == 2000.0f; }));
    EXPECT_EQ (curve->freqEditor.getField(), nullptr);
}

TEST_F (EqCurveOnScreen, WheelDuringADragOpensNoSecondGestureAndChangesNothing)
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
    for (const auto& c : { Case { EqCurve::bell1Handle, "out_eq1_q" }, Case { EqCurve::highPassHandle, "out_hp_slope" } })
    {
        auto& parameter = *tree.getParameter (c.wheeled);
        qfn::test::GestureLog log (parameter);
        const auto grab = onHandle (c.handle);
        const auto held = grab + juce::Point<float> (6.0f, 0.0f);

        input->pressAndDrag (grab, held);
        ASSERT_EQ (curve->dragHandle, c.handle) << c.wheeled;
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

TEST_F (EqCurveOnScreen, ACurveDeletedMidDragEndsEveryGestureItBegan)
{
    set ("out_hp", 1000.0f);
    for (const auto handle : { (int) EqCurve::highPassHandle, (int) EqCurve::bell2Handle })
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
        ASSERT_EQ (curve->dragHandle, handle);
        ASSERT_FALSE (gestures.allClosed()) << handle;

        curve.reset(); // the editor closes with the button still held
        EXPECT_TRUE (gestures.allClosed()) << handle;
        EXPECT_EQ (gestures.begun.size(), handle == EqCurve::bell2Handle ? 3 : 5) << handle;
        input->release (grab);
    }
}
