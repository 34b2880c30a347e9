#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/FrequencyText.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/ComponentProbe.h"
#include "support/Display.h"
#include "support/FrameClockHost.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "support/SchemeLookAndFeel.h"
#include "ui/controls/ErosionPad.h"

#include <cmath>

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::createParameterLayout;

namespace
{
using qfn::ErosionPad;
using qfn::formatFrequency;
using qfn::test::GestureLog;
using qfn::test::leftButton;
using qfn::test::leftWithCtrl;
using qfn::test::rightButton;
namespace ids = qfn::ids;

/** The pad on the processor's real user-facing layout, 208 x 150: a pad area of 200 x 142 at (4, 4),
    so the frequency axis runs from x = 9 to x = 199. */
class ErosionPadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();
        pad.setSize (208, 150);
    }

    void TearDown() override { holdKeys ({}); }

    juce::Point<float> handle() const { return pad.getHandlePosition (pad.getPadArea()); }

    /** Holds the keys of `mods` (ctrl) as the window system reports them while it delivers an event. */
    static void holdKeys (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons(); }

    qfn::test::ModuleHarness harness { [] (auto& layout) { layout = createParameterLayout(); } };
    ErosionPad pad { harness.getState() };
    qfn::test::SchemeLookAndFeel padLook { pad }; // registry entry 0
};

/** The pad at (20, 20) in a window of its own, 300 x 200, with input through the window's peer.
    Positions are in the pad's coordinates. */
class ErosionPadOnScreenTest : public ErosionPadTest
{
protected:
    void SetUp() override
    {
        ErosionPadTest::SetUp();
        if (IsSkipped())
            return;
        window.setSize (300, 200);
        window.addAndMakeVisible (pad);
        pad.setTopLeftPosition (20, 20);
        input = std::make_unique<qfn::test::PeerInput> (window);
    }

    void TearDown() override
    {
        input.reset();
        ErosionPadTest::TearDown();
    }

    juce::Point<float> onScreen (juce::Point<float> p) { return input->at (pad, p); }
    juce::Point<float> onHandle() { return onScreen (handle()); }

    /** Moves to p and presses the buttons of `mods` there, with its keys held. */
    void press (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        holdKeys (mods);
        input->move (onScreen (p));
        input->press (onScreen (p), mods);
    }

    /** One step of a drag: the mouse at p, the buttons and keys of `mods` held. */
    void drag (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        holdKeys (mods);
        input->press (onScreen (p), mods);
    }

    void release (juce::Point<float> p)
    {
        holdKeys ({});
        input->release (onScreen (p));
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        press (p, mods);
        release (p);
    }

    void move (juce::Point<float> p)
    {
        holdKeys ({});
        input->move (onScreen (p));
    }

    void wheel (float deltaY, bool reversed) { input->wheel (onScreen ({ 100.0f, 70.0f }), deltaY, reversed); }

    /** Longer than the double-click timeout, so the next click at the same spot counts on its own. */
    static void pauseBetweenClicks() { qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50); }

    juce::Component window;
    std::unique_ptr<qfn::test::PeerInput> input;
};

TEST_F (ErosionPadTest, HandleSitsOnTheLogFrequencyAxisAndTheFuzzHeight)
{
    const auto area = pad.getPadArea();
    EXPECT_EQ (area, juce::Rectangle<float> (4.0f, 4.0f, 200.0f, 142.0f));

    struct Case { float hz, x; };
    for (const auto c : { Case { 200.0f, 9.0f }, Case { 18000.0f, 199.0f }, Case { 4000.0f, 135.49f } }) // 4 kHz: t = 0.666
    {
        harness.set (ids::fuzzToneFreq, c.hz);
        EXPECT_NEAR (handle().x, c.x, 0.005f) << c.hz << " Hz";
        EXPECT_NEAR (ErosionPad::frequencyAtX (handle().x, area), c.hz, c.hz * 1e-4f); // the inverse
    }
    EXPECT_NEAR (ErosionPad::frequencyAtX (-50.0f, area), 200.0f, 0.01f);   // clamped to the axis
    EXPECT_NEAR (ErosionPad::frequencyAtX (500.0f, area), 18000.0f, 1.0f);

    harness.set (ids::buzz, 0.0f);
    EXPECT_FLOAT_EQ (handle().y, 146.0f); // the bottom edge
    harness.set (ids::buzz, 127.0f);
    EXPECT_FLOAT_EQ (handle().y, 9.0f);   // five pixels below the top edge
}

TEST_F (ErosionPadOnScreenTest, DragMovesFrequencyByAFixedRatioPer10PixelsAndFuzzByHeight)
{
    const auto ratioPer10Px = std::pow (10.0, (std::log10 (18000.0) - std::log10 (200.0)) * 10.0 / 190.0);

    for (const auto startHz : { 500.0f, 4000.0f })
    {
        harness.set (ids::fuzzToneFreq, startHz);
        harness.set (ids::buzz, 0.0f);
        const auto grab = handle() + juce::Point<float> (3.0f, -2.0f); // not exactly on the handle
        const auto to = grab + juce::Point<float> (10.0f, -68.5f);     // up by half of Ph - 5
        press (grab);
        drag (to);
        EXPECT_NEAR (harness.get (ids::fuzzToneFreq) / startHz, ratioPer10Px, 1e-4) << startHz << " Hz";
        EXPECT_NEAR (harness.get (ids::buzz), 63.5f, 0.51f); // half of 0..127, on its whole-number grid
        release (to);
    }

    harness.set (ids::fuzzToneFreq, 17000.0f);
    press (handle());
    drag (handle() + juce::Point<float> (-5.0f, 0.0f));
    drag ({ 500.0f, 20.0f }); // far right, out of the window: the axis ends at 18 kHz
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneFreq), 18000.0f);
    release ({ 500.0f, 20.0f });
}

TEST_F (ErosionPadOnScreenTest, DragHoldsThreeGesturesOpenFromDownToUp)
{
    GestureLog buzz (*harness.getState().getParameter (ids::buzz));
    GestureLog frequency (*harness.getState().getParameter (ids::fuzzToneFreq));
    GestureLog width (*harness.getState().getParameter (ids::fuzzToneWidth));

    press ({ 100.0f, 100.0f });
    EXPECT_TRUE (pad.isDragging());
    drag ({ 110.0f, 90.0f });
    drag ({ 120.0f, 80.0f }, leftWithCtrl);
    for (const auto* log : { &buzz, &frequency, &width })
    {
        EXPECT_EQ (log->begins, 1);
        EXPECT_EQ (log->ends, 0);
    }

    release ({ 120.0f, 80.0f });
    for (const auto* log : { &buzz, &frequency, &width })
        EXPECT_EQ (log->ends, 1);
    EXPECT_FALSE (pad.isDragging());
    EXPECT_FALSE (pad.isWidthMode());
}

TEST_F (ErosionPadOnScreenTest, CtrlMidDragSwitchesToWidthFromTheCurrentValuesWithoutAJump)
{
    harness.set (ids::fuzzToneFreq, 1000.0f);
    harness.set (ids::fuzzToneWidth, 1.0f);
    harness.set (ids::buzz, 40.0f);
    const auto start = handle();

    press (start);
    drag (start + juce::Point<float> (20.0f, -10.0f));
    const auto frequencyBefore = harness.get (ids::fuzzToneFreq);
    const auto buzzBefore = harness.get (ids::buzz);
    EXPECT_GT (frequencyBefore, 1000.0f);

    // The pad reads ctrl from its drag events, so a change of the key counts from the next move
    // (one pixel sideways here, which the width ignores).
    drag (start + juce::Point<float> (21.0f, -10.0f), leftWithCtrl); // ctrl pressed here
    EXPECT_TRUE (pad.isWidthMode());
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneWidth), 1.0f);
    drag (start + juce::Point<float> (60.0f, -3.0f), leftWithCtrl); // 7 px down
    EXPECT_NEAR (harness.get (ids::fuzzToneWidth), 1.0f + 0.1f * 2.9f, 1e-3f);  // a tenth of 0.1..3
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneFreq), frequencyBefore);         // x no longer counts
    EXPECT_FLOAT_EQ (harness.get (ids::buzz), buzzBefore);

    drag (start + juce::Point<float> (61.0f, -3.0f)); // ctrl released: no jump
    EXPECT_FALSE (pad.isWidthMode());
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneFreq), frequencyBefore);
    EXPECT_FLOAT_EQ (harness.get (ids::buzz), buzzBefore);
    release (start + juce::Point<float> (61.0f, -3.0f));

    harness.set (ids::fuzzToneWidth, 0.1f); // ctrl from the start: 70 px down cover the range, up narrows
    press ({ 100.0f, 20.0f }, leftWithCtrl);
    drag ({ 100.0f, 90.0f }, leftWithCtrl);
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneWidth), 3.0f);
    drag ({ 100.0f, 55.0f }, leftWithCtrl);
    EXPECT_NEAR (harness.get (ids::fuzzToneWidth), 1.55f, 1e-3f);
    release ({ 100.0f, 55.0f });
}

TEST_F (ErosionPadOnScreenTest, DoubleClickOnTheHandleResetsFrequencyAndWidthButLeavesTheFuzz)
{
    harness.set (ids::fuzzToneFreq, 700.0f);
    harness.set (ids::fuzzToneWidth, 2.2f);
    harness.set (ids::buzz, 90.0f);
    GestureLog frequency (*harness.getState().getParameter (ids::fuzzToneFreq));
    GestureLog buzz (*harness.getState().getParameter (ids::buzz));

    input->doubleClick (onScreen (handle() + juce::Point<float> (12.1f, 0.0f))); // too far
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneFreq), 700.0f);

    pauseBetweenClicks();
    input->doubleClick (onScreen (handle() + juce::Point<float> (11.9f, 0.0f)));
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneFreq), 4000.0f);
    EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneWidth), 1.0f);
    EXPECT_FLOAT_EQ (harness.get (ids::buzz), 90.0f);

    // Every press opens and closes the drag's gestures without a change; the reset adds one
    // gesture of its own to the frequency and none to the fuzz.
    EXPECT_EQ (frequency.changes, 1);
    EXPECT_EQ (frequency.changesOutsideGestures, 0);
    EXPECT_EQ (frequency.begins, buzz.begins + 1);
    EXPECT_EQ (frequency.ends, frequency.begins);
    EXPECT_EQ (buzz.changes, 0);
}

TEST_F (ErosionPadOnScreenTest, WheelUpNarrowsTheWidthInOneGesture)
{
    auto* widthParameter = harness.getState().getParameter (ids::fuzzToneWidth);
    GestureLog log (*widthParameter);
    widthParameter->setValueNotifyingHost (0.5f);

    wheel (0.1f, false);
    EXPECT_NEAR (widthParameter->getValue(), 0.44f, 1e-3f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    wheel (0.1f, true); // a reversed wheel turns the other way
    EXPECT_NEAR (widthParameter->getValue(), 0.5f, 1e-3f);
    wheel (1.0e-7f, false); // too small to count: no gesture
    EXPECT_EQ (log.begins, 2);
    wheel (-5.0f, false);
    EXPECT_FLOAT_EQ (widthParameter->getValue(), 1.0f);
}

TEST_F (ErosionPadOnScreenTest, SwitchSquareTogglesTheToneWithAnyButton)
{
    GestureLog log (*harness.getState().getParameter (ids::fuzzToneOn));
    EXPECT_FALSE (pad.isToneOn());

    click ({ 4.0f, 4.0f });
    EXPECT_TRUE (pad.isToneOn());
    click ({ 18.9f, 18.9f }, rightButton);
    EXPECT_FALSE (pad.isToneOn());
    EXPECT_EQ (log.begins, 2);
    EXPECT_EQ (log.ends, 2);
    EXPECT_FALSE (pad.isDragging()); // a switch click is no drag

    move ({ 10.0f, 10.0f });
    EXPECT_TRUE (pad.isSwitchHovered());
    move ({ 19.0f, 10.0f }); // the right edge is outside
    EXPECT_FALSE (pad.isSwitchHovered());
}

TEST_F (ErosionPadOnScreenTest, TypedFrequencyEntryOpensOnTheHandleAndCommitsClampedInOneGesture)
{
    harness.set (ids::fuzzToneFreq, 4000.0f);
    click (handle() + juce::Point<float> (0.0f, 13.0f), rightButton);
    EXPECT_EQ (pad.getFrequencyEditor().getField(), nullptr); // not on the handle

    // "abc": letters the field refuses leave it empty, which keeps the value.
    struct Case { const char* typed; float expected; };
    for (const auto c : { Case { "2.5k", 2500.0f }, Case { "abc", 2500.0f }, Case { "50", 200.0f }, Case { "99 kHz", 18000.0f } })
    {
        pauseBetweenClicks(); // the handle may not have moved: no double click on it
        click (handle(), rightButton);
        auto* field = pad.getFrequencyEditor().getField();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), formatFrequency (harness.get (ids::fuzzToneFreq)));
        ASSERT_TRUE (qfn::test::pumpMessagesUntil ([field] { return field->hasKeyboardFocus (false); }));
        GestureLog log (*harness.getState().getParameter (ids::fuzzToneFreq));
        input->type (c.typed);
        input->key (juce::KeyPress::returnKey);
        qfn::test::pumpMessagesFor (50);
        qfn::test::pumpMessagesUntil ([&] { return harness.get (ids::fuzzToneFreq) == c.expected && log.ends > 0; });
        EXPECT_FLOAT_EQ (harness.get (ids::fuzzToneFreq), c.expected) << c.typed;
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
    }

    harness.set (ids::fuzzToneFreq, 200.0f); // the handle in the bottom-left corner: (-22, 138) is moved inside
    harness.set (ids::buzz, 0.0f);
    click (handle(), rightButton);
    ASSERT_NE (pad.getFrequencyEditor().getField(), nullptr);
    EXPECT_EQ (pad.getFrequencyEditor().getField()->getBounds(), juce::Rectangle<int> (0, 134, 62, 16));
}

TEST_F (ErosionPadTest, CurveHasBoundedPointCountAndFlattensWhenFadedOrOff)
{
    const juce::Rectangle<float> narrow { 4.0f, 4.0f, 20.0f, 100.0f };
    const juce::Rectangle<float> wide { 4.0f, 4.0f, 1000.0f, 100.0f };
    EXPECT_EQ (ErosionPad::makeCurvePoints (narrow, 1000.0f, 1.0f, true, 50.0f).size(), 57u);
    EXPECT_EQ (ErosionPad::makeCurvePoints (wide, 1000.0f, 1.0f, true, 50.0f).size(), 401u);

    const auto area = pad.getPadArea(); // 200 x 142: n = 400
    const auto points = ErosionPad::makeCurvePoints (area, 4000.0f, 1.0f, true, 40.0f);
    ASSERT_EQ (points.size(), 401u);
    EXPECT_FLOAT_EQ (points.front().x, 4.0f);
    EXPECT_FLOAT_EQ (points.back().x, 204.0f);
    const auto peak = std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
    EXPECT_NEAR (peak->x, 135.5f, 0.5f);   // at the tone frequency
    EXPECT_NEAR (peak->y, 40.0f, 0.05f);   // as high as the handle
    EXPECT_GT (points.front().y, 140.0f);  // far from it the curve falls toward the bottom (146)

    for (const auto& p : ErosionPad::makeCurvePoints (area, 4000.0f, 3.0f, true, 40.0f)) // faded out
        ASSERT_FLOAT_EQ (p.y, 40.0f);
    for (const auto& p : ErosionPad::makeCurvePoints (area, 4000.0f, 1.0f, false, 40.0f)) // tone off
        ASSERT_FLOAT_EQ (p.y, 40.0f);

    harness.set (ids::fuzzToneWidth, 3.0f);
    EXPECT_EQ (pad.getReadoutText(), "4 kHz   FLAT");
    harness.set (ids::fuzzToneWidth, 1.25f);
    EXPECT_EQ (pad.getReadoutText(), "4 kHz   W 1.25");
}

TEST_F (ErosionPadTest, RefreshSnapsTheSwitchAnimationFirstAndAnimatesLaterChanges)
{
    qfn::test::FrameClockHost host (pad); // later changes animate on its frames
    harness.set (ids::fuzzToneOn, 1.0f);
    pad.refresh();
    EXPECT_TRUE (pad.getSwitchTween().forward);
    EXPECT_FLOAT_EQ (pad.getSwitchTween().progress, 1.0f); // snapped

    harness.set (ids::fuzzToneOn, 0.0f);
    pad.refresh();
    EXPECT_FALSE (pad.getSwitchTween().forward);
    EXPECT_FLOAT_EQ (pad.getSwitchTween().progress, 1.0f); // runs back from here as the pad paints

    host.frameAfter (80); // half of the 160 ms run
    qfn::test::renderComponent (pad);
    EXPECT_FLOAT_EQ (pad.getSwitchTween().progress, 0.5f);
}

TEST_F (ErosionPadTest, HandleDimsWithTheToneSwitchedOffAndNothingIsDrawnWithoutAScheme)
{
    // A fresh pad's first refresh snaps its switch animation, so each one paints at rest.
    auto paintFresh = [this] (juce::Point<float> probeFromHandle, bool withScheme) {
        ErosionPad fresh (harness.getState());
        fresh.setSize (208, 150);
        qfn::test::SchemeLookAndFeel look (fresh, &colourSchemeAt (0));
        if (! withScheme)
            look.detach();
        fresh.refresh();
        juce::Image image (juce::Image::ARGB, 208, 150, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        fresh.paintEntireComponent (g, false);
        const auto at = fresh.getHandlePosition (fresh.getPadArea()) + probeFromHandle;
        return image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
    };
    const juce::Point<float> ring { 4.5f, 0.0f }; // between the centre dot (2.5 px) and the rim (6.2 px)
    harness.set (ids::buzz, 64.0f);

    harness.set (ids::fuzzToneOn, 1.0f);
    const auto lit = paintFresh (ring, true);
    harness.set (ids::fuzzToneOn, 0.0f);
    const auto dim = paintFresh (ring, true);
    EXPECT_GT (lit.getGreen(), dim.getGreen() + 60); // 0.75 of the accent against 0.35 of that

    EXPECT_EQ (paintFresh (ring, false), juce::Colour());
    EXPECT_EQ (paintFresh ({ -60.0f, 30.0f }, false), juce::Colour());
}

TEST_F (ErosionPadTest, MissingParametersAreSkipped)
{
    qfn::test::ModuleHarness empty ([] (auto&) {});
    ErosionPad bare (empty.getState());
    bare.setSize (208, 150);
    const qfn::test::SchemeLookAndFeel look (bare, &colourSchemeAt (0));

    EXPECT_FLOAT_EQ (bare.getFrequency(), 4000.0f);
    EXPECT_FLOAT_EQ (bare.getToneWidth(), 1.0f);
    EXPECT_FLOAT_EQ (bare.getBuzzNormalised(), 0.0f);
    EXPECT_FALSE (bare.isToneOn());

    qfn::test::PeerInput input (bare);
    const auto h = input.at (bare, bare.getHandlePosition (bare.getPadArea()));
    input.click (input.at (bare, { 8.0f, 8.0f }));     // switch
    input.click (h, rightButton);                       // typed entry
    EXPECT_EQ (bare.getFrequencyEditor().getField(), nullptr);
    holdKeys (leftWithCtrl);
    input.pressAndDrag (h, h + juce::Point<float> (20.0f, -20.0f), 1, leftWithCtrl);
    holdKeys ({});
    input.release (h);
    input.doubleClick (h);
    input.wheel (h, 1.0f);
    bare.refresh();

    juce::Image image (juce::Image::ARGB, 208, 150, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    bare.paintEntireComponent (g, false);
}

TEST_F (ErosionPadOnScreenTest, RightPressOnTheHandleOpensAnEntryThatOutlivesItsOwnPress)
{
    harness.set (ids::fuzzToneFreq, 4000.0f);
    input->click (onHandle(), qfn::test::rightButton);
    qfn::test::pumpMessagesFor (500);

    auto* field = pad.getFrequencyEditor().getField();
    ASSERT_NE (field, nullptr) << "the press that opened the entry closed it";
    EXPECT_TRUE (field->isShowing());

    input->type ("2.5k");
    input->key (juce::KeyPress::returnKey);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (ids::fuzzToneFreq) == 2500.0f; }));
    EXPECT_EQ (pad.getFrequencyEditor().getField(), nullptr);
}

TEST_F (ErosionPadOnScreenTest, WheelDuringADragOpensNoSecondGestureAndChangesNothing)
{
    auto* widthParameter = harness.getState().getParameter (ids::fuzzToneWidth);
    GestureLog width (*widthParameter);
    const auto grab = onHandle();

    input->pressAndDrag (grab, grab + juce::Point<float> (6.0f, 0.0f));
    ASSERT_TRUE (pad.isDragging());
    const auto widthBefore = widthParameter->getValue();
    input->wheel (grab + juce::Point<float> (6.0f, 0.0f), 0.5f);
    EXPECT_EQ (width.begins, 1);
    EXPECT_EQ (width.ends, 0);
    EXPECT_EQ (widthParameter->getValue(), widthBefore);

    input->release (grab + juce::Point<float> (6.0f, 0.0f));
    EXPECT_EQ (width.begins, 1);
    EXPECT_EQ (width.ends, 1);

    input->wheel (grab, 0.5f); // after the drag the wheel works again, in a gesture of its own
    EXPECT_EQ (width.begins, 2);
    EXPECT_EQ (width.ends, 2);
}

TEST_F (ErosionPadOnScreenTest, APadDeletedMidDragEndsItsGestures)
{
    GestureLog buzz (*harness.getState().getParameter (ids::buzz));
    GestureLog frequency (*harness.getState().getParameter (ids::fuzzToneFreq));
    GestureLog width (*harness.getState().getParameter (ids::fuzzToneWidth));

    {
        ErosionPad doomed (harness.getState());
        doomed.setBounds (20, 20, 208, 150);
        window.removeChildComponent (&pad);
        window.addAndMakeVisible (doomed);
        const auto grab = input->at (doomed, doomed.getHandlePosition (doomed.getPadArea()));
        input->pressAndDrag (grab, grab + juce::Point<float> (10.0f, -10.0f));
        ASSERT_TRUE (doomed.isDragging());
        for (const auto* log : { &buzz, &frequency, &width })
            ASSERT_EQ (log->begins, 1);
    } // the editor closes with the button still held

    for (const auto* log : { &buzz, &frequency, &width })
    {
        EXPECT_EQ (log->begins, 1);
        EXPECT_EQ (log->ends, 1);
    }
}
} // namespace
