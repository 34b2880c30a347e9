#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "support/ControlPointer.h"
#include "support/Display.h"
#include "support/GestureLog.h"
#include "support/FrameClockHost.h"
#include "support/MessagePump.h"
#include "support/ModuleHarness.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"
#include "support/RepaintProbe.h"
#include "ui/controls/KnubKnob.h"

#include <cmath>

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;
using qfn::createParameterLayout;

namespace
{
using qfn::KnubKnob;
using qfn::test::leftButton;
using qfn::test::leftWithShift;

constexpr float anchorY = 40.0f; // drags start here, inside the knob body of an 85 x 82 knob

/** A knob bound to one parameter of the processor's real user-facing layout, laid out as the
    editor's panel knobs are (85 x 82, radius 17, label band at 63). */
class KnubKnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();
    }

    std::unique_ptr<KnubKnob> makeKnob (const juce::String& id, const juce::String& unit)
    {
        auto knob = std::make_unique<KnubKnob> (id.toUpperCase(), unit, "description");
        knob->attachToParameter (harness.getState(), id);
        knob->setSize (85, 82);
        auto geometry = knob->getGeometry();
        geometry.radius = 17.0f;
        geometry.labelY = 63.0f;
        geometry.labelHeight = 15.0f;
        knob->setGeometry (geometry);
        return knob;
    }

    /** A knob without a parameter whose slider has the given range, for text and parsing cases. */
    static std::unique_ptr<KnubKnob> makeFreeKnob (const juce::String& unit, double minimum, double maximum)
    {
        auto knob = std::make_unique<KnubKnob> ("FREE", unit);
        knob->setSize (85, 82);
        knob->setRange (minimum, maximum, 0.0);
        return knob;
    }

    void TearDown() override { pointer.reset(); }

    /** Puts `knob` at the top left of the test window, the window on the desktop. The pointer is
        parked outside the knob first: a knob appearing under it would be hovered. Input below goes
        through the window's peer. */
    void show (KnubKnob& knob)
    {
        if (knob.getParentComponent() == &window)
            return;
        if (pointer == nullptr)
        {
            window.setSize (300, 200);
            pointer = std::make_unique<qfn::test::ControlPointer> (window);
        }
        moveAway();
        window.addAndMakeVisible (knob);
        knob.setTopLeftPosition (0, 0);
    }

    void moveAway() { pointer->moveTo (window, elsewhereInWindow); }

    /** A press at the anchor height; dragTo then moves to anchorY - up (up is positive) with the
        button held. Successive presses alternate between two spots 12 px apart, so quick ones are
        never taken as a double click. */
    void press (KnubKnob& knob, juce::ModifierKeys mods = leftButton)
    {
        show (knob);
        pressX = pressX == anchorX ? anchorX + 12.0f : anchorX;
        pointer->press (knob, { pressX, anchorY }, mods);
    }

    /** `sideways` moves the pointer off the press's column, so a drag can reach the knob without
        any vertical travel. */
    void dragTo (KnubKnob& knob, float up, juce::ModifierKeys mods = leftButton, float sideways = 0.0f)
    {
        pointer->dragTo (knob, { pressX + sideways, anchorY - up }, mods);
    }

    void release() { pointer->release(); }

    void doubleClick (KnubKnob& knob, juce::Point<float> p)
    {
        show (knob);
        pointer->doubleClick (knob, p);
    }

    void pressKeyToClose (KnubKnob& knob, int keyCode)
    {
        EXPECT_TRUE (pointer->pressKeyUntil (keyCode, [&] { return knob.getTextEntry() == nullptr; }));
    }

    qfn::test::PeerInput& input() { return pointer->peerInput(); }

    double dragFrom (KnubKnob& knob, double start, float up, juce::ModifierKeys mods = leftButton)
    {
        knob.setValue (start, juce::sendNotificationSync);
        press (knob, mods);
        dragTo (knob, up, mods, 1.0f); // with a pixel sideways, so that no travel up is a move too
        release();
        return knob.getValue();
    }

    /** Opens the entry, puts `text` in it and presses Return. */
    void typeAndReturn (KnubKnob& knob, const juce::String& text)
    {
        show (knob);
        knob.showTextEntry();
        ASSERT_NE (knob.getTextEntry(), nullptr);
        ASSERT_TRUE (knob.getTextEntry()->hasKeyboardFocus (false));
        knob.getTextEntry()->setText (text, false);
        pressKeyToClose (knob, juce::KeyPress::returnKey);
    }

    static constexpr float anchorX = 36.0f;
    const juce::Point<float> elsewhereInWindow { 250.0f, 150.0f };

    qfn::test::ModuleHarness harness { [] (auto& layout) { layout = createParameterLayout(); } };
    qfn::test::FrameClockHost window; // the knobs animate on its frames only
    std::unique_ptr<qfn::test::ControlPointer> pointer;
    float pressX = anchorX;
};

//==============================================================================
struct TextCase
{
    const char* unit;
    double minimum, maximum, value;
    const char* expected;
};

TEST_F (KnubKnobTest, ValueTextFollowsTheUnit)
{
    const TextCase cases[] = {
        { "dB", -24.0, 24.0, -3.5, "-3.50 dB" },
        { "dB", -24.0, 24.0, 0.04, "0 dB" },      // within 0.05 of an integer: no decimals
        { "dB", -24.0, 24.0, -0.04, "0 dB" },
        { "dB", -24.0, 24.0, 2.96, "3 dB" },
        { "", 0.0, 10.0, 2.5, "2.50" },           // no unit, no trailing blank
        { "Hz", 20.0, 20000.0, 999.4, "999 Hz" },
        { "Hz", 20.0, 20000.0, 1000.0, "1 kHz" },
        { "Hz", 20.0, 20000.0, 1250.0, "1.25 kHz" },
        { "%", 0.0, 100.0, 50.0, "50%" },
        { "%", 0.0, 200.0, 50.0, "25%" },         // percent of the maximum
        { "%", 0.0, 127.0, 63.5, "50%" },
        { "%", -10.0, 0.0, -5.0, "-5 %" },        // no positive maximum: the plain rule with a unit
    };

    for (const auto& c : cases)
    {
        auto knob = makeFreeKnob (c.unit, c.minimum, c.maximum);
        knob->setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob->getValueText(), c.expected) << c.unit << " " << c.value;
    }

    auto custom = makeFreeKnob ("dB", 0.0, 10.0);
    custom->textFromValue = [] (double v) { return "x" + juce::String (v, 1); };
    custom->setValue (2.0, juce::dontSendNotification);
    EXPECT_EQ (custom->getValueText(), "x2.0"); // a custom text wins over every unit rule
}

TEST_F (KnubKnobTest, TooltipIsLabelAndDescription)
{
    KnubKnob knob ("FUZZ", "%", "Adds noise");
    EXPECT_EQ (knob.getTooltip(), "FUZZ - Adds noise");
    knob.setDescription ({});
    EXPECT_EQ (knob.getTooltip(), "FUZZ");
    EXPECT_EQ (knob.getName(), "FUZZ");
}

TEST_F (KnubKnobTest, DrawnPositionUsesTheParameterRangeOnlyWhenAsked)
{
    auto knob = makeKnob (qfn::ids::dispFreq, "Hz"); // 70..18500 Hz, 4 kHz at the centre
    knob->setValue (4000.0, juce::sendNotificationSync);

    EXPECT_NEAR (knob->getNormalisedValue(), (4000.0 - 70.0) / (18500.0 - 70.0), 1e-6); // linear in the slider's range
    auto behaviour = knob->getBehaviour();
    behaviour.useParameterRange = true;
    knob->setBehaviour (behaviour);
    EXPECT_NEAR (knob->getNormalisedValue(), 0.5, 1e-3);

    auto unbound = makeFreeKnob ("", 0.0, 10.0); // unbound: linear in the slider's range even when asked
    auto unboundBehaviour = unbound->getBehaviour();
    unboundBehaviour.useParameterRange = true;
    unbound->setBehaviour (unboundBehaviour);
    unbound->setValue (2.5, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (unbound->getNormalisedValue(), 0.25);
}

//==============================================================================
TEST_F (KnubKnobTest, CoarseDragCoversTheRangeIn200PixelsAndReachesTheParameterLater)
{
    auto knob = makeKnob (qfn::ids::mix, "%"); // 0..100
    EXPECT_DOUBLE_EQ (dragFrom (*knob, 0.0, 100.0f), 50.0);
    EXPECT_DOUBLE_EQ (dragFrom (*knob, 0.0, 200.0f), 100.0);
    EXPECT_DOUBLE_EQ (dragFrom (*knob, 30.0, -500.0f), 0.0); // clamped at the bottom

    // The slider notifies asynchronously, so the parameter follows on a later message-loop turn.
    knob->setValue (20.0, juce::dontSendNotification);
    press (*knob);
    dragTo (*knob, 50.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 45.0);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::mix) == 45.0f; }));
}

TEST_F (KnubKnobTest, EveryChangeReachesTheHostAsACompleteGesture)
{
    auto knob = makeKnob (qfn::ids::mix, "%");
    knob->setValue (20.0, juce::sendNotificationSync);
    qfn::test::GestureLog log (*knob->getParameter());

    press (*knob);
    for (float up : { 10.0f, 20.0f, 40.0f })
        dragTo (*knob, up);
    release();
    ASSERT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::mix) == 40.0f; }));

    EXPECT_GE (log.begins, 1);
    EXPECT_EQ (log.begins, log.ends);
    EXPECT_EQ (log.changesOutsideGestures, 0);
}

struct FineCase
{
    const char* id;
    const char* unit;
    double start;
    float up;
    double expected;
    const char* what;
};

TEST_F (KnubKnobTest, FineDragMovesOneUnitStepPer8Pixels)
{
    const FineCase cases[] = {
        { qfn::ids::inGain, "dB", 1.0, 16.0f, 1.2, "0.1 dB per 8 px" },
        { qfn::ids::inGain, "dB", 1.0, -24.0f, 0.7, "downwards too" },
        { qfn::ids::inGain, "dB", 23.9, 80.0f, 24.0, "clamped to the range end" },
        { qfn::ids::mix, "%", 40.0, 8.0f, 41.0, "1 % of a 0..100 range per 8 px" },
        { qfn::ids::mix, "%", 40.0, 11.0f, 41.0, "11 px rounds to one step" },
        { qfn::ids::mix, "%", 40.0, 12.0f, 42.0, "12 px rounds (halves away from zero) to two" },
        { qfn::ids::dispFreq, "Hz", 1500.0, 16.0f, 1520.0, "10 Hz steps from 1 kHz up" },
        { qfn::ids::dispFreq, "Hz", 500.0, 16.0f, 502.0, "1 Hz steps below" },
        { qfn::ids::tight, "", 50.0, 24.0f, 53.0, "another unit: the slider interval (1)" },
    };

    for (const auto& c : cases)
    {
        auto knob = makeKnob (c.id, c.unit);
        EXPECT_NEAR (dragFrom (*knob, c.start, c.up, leftWithShift), c.expected, 1e-4) << c.what;
    }
}

TEST_F (KnubKnobTest, FineDragWithoutAnIntervalStartsFromTheStepGrid)
{
    qfn::test::ModuleHarness free ([] (auto& layout) {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "trim", 1 }, "Trim",
                                                                  juce::NormalisableRange<float> (-12.0f, 12.0f), 0.0f));
    });
    KnubKnob knob ("TRIM", "dB");
    knob.attachToParameter (free.getState(), "trim");
    knob.setSize (85, 82);
    ASSERT_EQ (knob.getInterval(), 0.0);

    EXPECT_NEAR (dragFrom (knob, 1.234, 8.0f, leftWithShift), 1.3, 1e-6); // 1.234 -> 1.2, then one 0.1 step
    EXPECT_NEAR (dragFrom (knob, 1.234, 0.0f, leftWithShift), 1.2, 1e-6);
}

TEST_F (KnubKnobTest, FineDragWithACustomTextTakesTheFirstStepTheTextShows)
{
    auto knob = makeKnob (qfn::ids::shift, ""); // 0..127, interval 0.01
    knob->textFromValue = [] (double v) { return juce::String ((int) std::floor (v)); }; // whole units, cut

    // From 64.6 a step of 0.5 changes the text once ("64" to "65") but not twice (65.6 still reads
    // "65"), so the ladder goes on to 1. The start is not rounded to the step.
    EXPECT_NEAR (dragFrom (*knob, 64.6, 16.0f, leftWithShift), 66.6, 1e-4);

    knob->textFromValue = [] (double) { return juce::String ("OFF"); }; // nothing ever changes: step 10
    EXPECT_NEAR (dragFrom (*knob, 64.0, 8.0f, leftWithShift), 74.0, 1e-4);
}

TEST_F (KnubKnobTest, ShiftChangeMidDragReanchorsWithoutAJump)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB"); // -24..24
    knob->setValue (0.0, juce::sendNotificationSync);
    press (*knob);
    dragTo (*knob, 50.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 12.0);

    dragTo (*knob, 50.0f, leftWithShift, 1.0f); // shift pressed, the pointer moved sideways only: no change
    EXPECT_TRUE (knob->isFineMode());
    EXPECT_DOUBLE_EQ (knob->getValue(), 12.0);
    dragTo (*knob, 58.0f, leftWithShift);
    EXPECT_NEAR (knob->getValue(), 12.1, 1e-5); // parameter values are floats

    dragTo (*knob, 58.0f, leftButton, 1.0f); // shift released: coarse again from here
    EXPECT_FALSE (knob->isFineMode());
    EXPECT_NEAR (knob->getValue(), 12.1, 1e-5);
    dragTo (*knob, 68.0f);
    EXPECT_NEAR (knob->getValue(), 14.5, 1e-5); // 10 px = 2.4 dB, snapped to the 0.1 grid
    release();
}

TEST_F (KnubKnobTest, DetentCatchesEveryCoarseValueWithinItsRadius)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB"); // 0.24 dB per pixel
    auto behaviour = knob->getBehaviour();
    behaviour.detentValue = 0.0;
    behaviour.detentRadius = 0.5;
    knob->setBehaviour (behaviour);

    for (float up : { -2.0f, -1.0f, 1.0f, 2.0f })
        EXPECT_DOUBLE_EQ (dragFrom (*knob, 0.0, up), 0.0) << up << " px";

    EXPECT_NEAR (dragFrom (*knob, 0.0, 3.0f), 0.7, 1e-6);  // 0.72 lies outside
    EXPECT_NEAR (dragFrom (*knob, 0.0, 1.0f, leftWithShift), 0.0, 1e-6); // fine drags ignore it
    EXPECT_NEAR (dragFrom (*knob, 0.0, 8.0f, leftWithShift), 0.1, 1e-6);
}

TEST_F (KnubKnobTest, DragCurveIsFlatNearThePivotAndContinuousAtTheAnchor)
{
    auto knob = makeKnob (qfn::ids::shift, ""); // 0..127, pivot at the detent 64
    auto behaviour = knob->getBehaviour();
    behaviour.dragCurve = 2.5;
    behaviour.detentValue = 64.0;
    behaviour.detentRadius = 0.03150177001953125;
    knob->setBehaviour (behaviour);

    const auto nearPivot = std::abs (dragFrom (*knob, 64.0, 20.0f) - 64.0);
    const auto nearEnd = std::abs (dragFrom (*knob, 127.0, -20.0f) - 127.0);
    EXPECT_LT (nearPivot, 0.2 * nearEnd);

    for (double start : { 10.0, 50.0, 70.0, 120.0 }) // grabbing without moving changes nothing
        EXPECT_NEAR (dragFrom (*knob, start, 0.0f), start, 0.011) << start;

    EXPECT_DOUBLE_EQ (KnubKnob::applyDragCurve (0.75, 0.5, 2.0), 0.625); // t = 0.5: 0.5 + 0.25 x 0.5
    EXPECT_DOUBLE_EQ (KnubKnob::applyDragCurve (0.25, 0.5, 2.0), 0.375); // odd about the pivot
    EXPECT_DOUBLE_EQ (KnubKnob::applyDragCurve (KnubKnob::applyDragCurve (0.9, 0.3, 2.5), 0.3, 1.0 / 2.5), 0.9);
    EXPECT_DOUBLE_EQ (KnubKnob::applyDragCurve (0.7, 1.0, 2.5), 1.0 - std::pow (0.3, 2.5)); // pivot at the top
    EXPECT_DOUBLE_EQ (KnubKnob::applyDragCurve (1.0, 1.0, 2.5), 1.0); // at it the upper span is 0: unchanged
}

TEST_F (KnubKnobTest, UnboundKnobIgnoresDragsAndTheDefaultGlide)
{
    auto knob = makeFreeKnob ("dB", -10.0, 10.0);
    knob->setValue (3.0, juce::dontSendNotification);
    press (*knob);
    dragTo (*knob, 80.0f);
    release();
    doubleClick (*knob, { 40.0f, 20.0f });
    EXPECT_DOUBLE_EQ (knob->getValue(), 3.0);
    EXPECT_FALSE (knob->isGliding());

    KnubKnob missing ("X", "");
    missing.attachToParameter (harness.getState(), "no_such_id");
    EXPECT_EQ (missing.getParameter(), nullptr);
    EXPECT_FALSE (missing.isAttached());
}

//==============================================================================
struct EntryCase
{
    const char* unit;
    double minimum, maximum;
    const char* typed;
    double expected;
};

TEST_F (KnubKnobTest, TypedEntryParsesUnitsAndClampsToTheRange)
{
    const EntryCase cases[] = {
        { "%", 0.0, 100.0, "25", 25.0 },
        { "%", 0.0, 200.0, "25", 50.0 },     // percent of the maximum
        { "%", 0.0, 200.0, "25%", 50.0 },
        { "%", 0.0, 100.0, "150", 100.0 },   // clamped, never rejected
        { "Hz", 20.0, 20000.0, "2k", 2000.0 },
        { "Hz", 20.0, 20000.0, "2 kHz", 2000.0 },
        { "Hz", 20.0, 20000.0, "2khz", 2000.0 },
        { "Hz", 20.0, 20000.0, "440hz", 440.0 },
        { "Hz", 20.0, 20000.0, "1.5K", 1500.0 },
        { "Hz", 20.0, 20000.0, "2,5k", 2500.0 }, // a comma as the decimal mark, as in the EQ entry
        { "dB", -24.0, 24.0, "-3", -3.0 },
        { "dB", -24.0, 24.0, " -3 dB ", -3.0 },
        { "dB", -24.0, 24.0, "+1.5 dB", 1.5 },
        { "dB", -24.0, 24.0, "abc", 0.0 },   // no number reads 0
        { "dB", 5.0, 24.0, "", 5.0 },        // 0, clamped up to the range start
    };

    for (const auto& c : cases)
    {
        auto knob = makeFreeKnob (c.unit, c.minimum, c.maximum);
        knob->setValue (c.maximum, juce::dontSendNotification);
        typeAndReturn (*knob, c.typed);
        EXPECT_DOUBLE_EQ (knob->getValue(), c.expected) << c.unit << " '" << c.typed << "'";
        EXPECT_EQ (knob->getTextEntry(), nullptr);
    }

    auto custom = makeFreeKnob ("%", 0.0, 200.0);
    custom->valueFromText = [] (const juce::String& t) { return t.getDoubleValue() * 3.0; };
    typeAndReturn (*custom, "25");
    EXPECT_DOUBLE_EQ (custom->getValue(), 75.0); // the custom parser replaces every rule

    custom->valueFromText = nullptr;
    custom->textFromValue = [] (double v) { return juce::String (v); };
    typeAndReturn (*custom, "25");
    EXPECT_DOUBLE_EQ (custom->getValue(), 25.0); // with a custom text, "%" is not rescaled
}

TEST_F (KnubKnobTest, EntryOpensWithTheValueTextAndCommitsTheUnchangedTextToTheSameValue)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB");
    knob->setValue (1.5, juce::sendNotificationSync);
    show (*knob);
    knob->showTextEntry();
    auto* field = knob->getTextEntry();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "1.50 dB");
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 7));
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (0, 58, 85, 20)); // 1.35 band heights from 63 - 5.25
    EXPECT_EQ (field->findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);

    ASSERT_TRUE (field->hasKeyboardFocus (false));
    input().type ("a=1;"); // only number, unit and OFF letters get in
    EXPECT_EQ (field->getText(), "1");
    field->setText ("1.50 dB", false);

    knob->showTextEntry(); // a second request keeps the open entry
    EXPECT_EQ (knob->getTextEntry(), field);

    pressKeyToClose (*knob, juce::KeyPress::returnKey);
    EXPECT_DOUBLE_EQ (knob->getValue(), 1.5);
    EXPECT_EQ (knob->getTextEntry(), nullptr);

    auto geometry = knob->getGeometry();
    geometry.labelHeight = 0.0f; // no band: a field centred on the knob, on the scheme's background
    knob->setGeometry (geometry);
    knob->showTextEntry();
    EXPECT_EQ (knob->getTextEntry()->getBounds(), juce::Rectangle<int> (29, 13, 27, 12));
    EXPECT_EQ (knob->getTextEntry()->findColour (juce::TextEditor::backgroundColourId), colourSchemeAt (0).bg);
}

TEST_F (KnubKnobTest, EscapeCancelsAndOnlyAnOpenEntryCommitsOnAnOutsideClick)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB");
    show (*knob);
    knob->setValue (2.0, juce::sendNotificationSync);

    knob->showTextEntry();
    knob->getTextEntry()->setText ("-9", false);
    pressKeyToClose (*knob, juce::KeyPress::escapeKey);
    EXPECT_EQ (knob->getTextEntry(), nullptr);
    EXPECT_EQ (knob->getOutsideClickCommitter(), nullptr);
    knob->parseTypedValue(); // a commit arriving late finds no entry
    qfn::test::pumpMessagesFor (50);
    EXPECT_DOUBLE_EQ (knob->getValue(), 2.0);

    knob->showTextEntry();
    knob->getTextEntry()->setText ("-9", false);
    auto* committer = knob->getOutsideClickCommitter();
    ASSERT_NE (committer, nullptr);
    input().click (input().at (window, elsewhereInWindow)); // a click elsewhere in the window
    EXPECT_NE (knob->getTextEntry(), nullptr);           // committed later, not in the handler
    qfn::test::pumpMessagesUntil ([&] { return knob->getTextEntry() == nullptr; });
    EXPECT_EQ (knob->getTextEntry(), nullptr);
    EXPECT_DOUBLE_EQ (knob->getValue(), -9.0);
}

TEST_F (KnubKnobTest, MouseDownsAreIgnoredWhileAnEntryIsOpen)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB");
    show (*knob);
    pointer->press (*knob, { 40.0f, 40.0f }, qfn::test::rightButton);
    pointer->release();
    auto* field = knob->getTextEntry();
    ASSERT_NE (field, nullptr);

    // These presses are outside the field, so they also post its commit; the knob must ignore
    // them before that arrives. The second right press is 12 px off the first: no double click.
    pointer->press (*knob, { 52.0f, 40.0f }, qfn::test::rightButton);
    EXPECT_EQ (knob->getTextEntry(), field);
    pointer->release();
    pointer->press (*knob, { 40.0f, 40.0f }, leftButton);
    EXPECT_EQ (knob->getTextEntry(), field);
    EXPECT_FALSE (knob->isDragging());
    pointer->release();
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return knob->getTextEntry() == nullptr; })); // the posted commit
}

//==============================================================================
TEST_F (KnubKnobTest, DoubleClickOnTheLabelOpensTheEntryAndElsewhereGlidesToTheDefault)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB"); // default 0 dB
    knob->setValue (12.0, juce::sendNotificationSync);

    doubleClick (*knob, { 40.0f, 64.0f }); // in the band 63..78
    EXPECT_NE (knob->getTextEntry(), nullptr);
    EXPECT_FALSE (knob->isGliding());
    knob->closeTextEntry();

    doubleClick (*knob, { 40.0f, 78.0f }); // band's bottom edge excluded
    EXPECT_EQ (knob->getTextEntry(), nullptr);
    EXPECT_TRUE (knob->isGliding());
    EXPECT_DOUBLE_EQ (knob->getGlideTarget(), 0.0);
    EXPECT_DOUBLE_EQ (knob->getValue(), 12.0); // nothing moves before the next frame
    EXPECT_TRUE (knob->isAnimating());

    // Half-way through the 180 ms, the cubic ease-out has covered 1 - 0.5^3 = 7/8 of the way; at the
    // end the value lands exactly on the target and the knob leaves the clock.
    window.frameAfter (90);
    EXPECT_NEAR (knob->getValue(), 12.0 / 8.0, 1.0e-9);
    EXPECT_TRUE (knob->isGliding());

    window.frameAfter (60);
    EXPECT_GT (knob->getValue(), 0.0);
    EXPECT_TRUE (knob->isGliding());

    window.frameAfter (30);
    EXPECT_FALSE (knob->isGliding());
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.0);
    EXPECT_FALSE (knob->isAnimating());
}

TEST_F (KnubKnobTest, DefaultProviderDecidesTheGlideTargetWithinTheRange)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB");
    juce::String askedFor;
    double offeredDefault = -1.0;
    knob->defaultValueProvider = [&] (const juce::String& id, double fallback) {
        askedFor = id;
        offeredDefault = fallback;
        return -6.0;
    };

    doubleClick (*knob, { 40.0f, 20.0f });
    EXPECT_EQ (askedFor, qfn::ids::inGain);
    EXPECT_DOUBLE_EQ (offeredDefault, 0.0);
    EXPECT_DOUBLE_EQ (knob->getGlideTarget(), -6.0);

    knob->defaultValueProvider = [] (const juce::String&, double) { return 100.0; };
    doubleClick (*knob, { 40.0f, 20.0f });
    EXPECT_DOUBLE_EQ (knob->getGlideTarget(), 24.0); // clamped to the range

    window.frameAfter (180);
    ASSERT_FALSE (knob->isGliding());
    EXPECT_DOUBLE_EQ (knob->getValue(), 24.0);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::inGain) == 24.0f; }));
}

TEST_F (KnubKnobTest, TakesFramesOnlyWhileAnAnimationMoves)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB");
    show (*knob);
    EXPECT_FALSE (knob->isAnimating());

    pointer->moveTo (*knob, { 40.0f, 40.0f });
    EXPECT_TRUE (knob->isHovered());
    EXPECT_TRUE (knob->isAnimating());
    window.frameAfter (45); // half of the 90 ms hover
    EXPECT_TRUE (knob->isAnimating());
    window.frameAfter (45);
    EXPECT_FALSE (knob->isAnimating());

    press (*knob);
    EXPECT_TRUE (knob->isAnimating());
    window.frameAfter (30); // the 60 ms press half way
    release();
    moveAway();
    EXPECT_FALSE (knob->isHovered());
    window.frameAfter (45);
    EXPECT_TRUE (knob->isAnimating()); // the hover is still fading
    window.frameAfter (45);
    EXPECT_FALSE (knob->isAnimating());
}

TEST_F (KnubKnobTest, WithoutAFrameClockAboveItHoverSnapsAndADoubleClickSetsTheDefaultAtOnce)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB"); // default 0 dB
    knob->setValue (12.0, juce::sendNotificationSync);
    juce::Component plainWindow; // no clock up the chain
    plainWindow.setSize (300, 200);
    plainWindow.addAndMakeVisible (*knob);

    {
        qfn::test::ControlPointer plainPointer (plainWindow);
        plainPointer.moveTo (*knob, { 40.0f, 20.0f });
        EXPECT_TRUE (knob->isHovered());
        EXPECT_FALSE (knob->isAnimating());

        plainPointer.doubleClick (*knob, { 40.0f, 20.0f });
        EXPECT_FALSE (knob->isGliding());
        EXPECT_FALSE (knob->isAnimating());
        EXPECT_DOUBLE_EQ (knob->getValue(), 0.0);
    }
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::inGain) == 0.0f; }));
    plainWindow.removeAllChildren();
}

//==============================================================================
/** The colour at angle `radians` (clockwise from 12 o'clock) on the track circle of radius R. */
juce::Colour arcPixel (const juce::Image& image, const KnubKnob& knob, float radians)
{
    const auto cx = (float) knob.getWidth() / 2.0f;
    const auto cy = 1.0345f * knob.getGeometry().radius + 1.5f;
    return image.getPixelAt (juce::roundToInt (cx + knob.getGeometry().radius * std::sin (radians)),
                             juce::roundToInt (cy - knob.getGeometry().radius * std::cos (radians)));
}

TEST_F (KnubKnobTest, NewGeometryOrBehaviourIsKeptAndRepaints)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB");
    auto& probe = qfn::test::RepaintProbe::attachTo (*knob);

    auto geometry = knob->getGeometry();
    geometry.radius = 40.0f;
    geometry.labelFontHeight = 11.0f;
    knob->setGeometry (geometry);
    EXPECT_FLOAT_EQ (knob->getGeometry().radius, 40.0f);
    EXPECT_FLOAT_EQ (knob->getGeometry().labelFontHeight, 11.0f);
    EXPECT_FLOAT_EQ (knob->getGeometry().labelY, 63.0f); // the rest as it was
    EXPECT_EQ (probe.count, 1);

    auto behaviour = knob->getBehaviour();
    behaviour.endMarks = 2;
    behaviour.dragCurve = 2.5;
    knob->setBehaviour (behaviour);
    EXPECT_EQ (knob->getBehaviour().endMarks, 2);
    EXPECT_DOUBLE_EQ (knob->getBehaviour().dragCurve, 2.5);
    EXPECT_FALSE (knob->getBehaviour().bipolar);
    EXPECT_EQ (probe.count, 2);
    knob->setCachedComponentImage (nullptr);
}

TEST_F (KnubKnobTest, ValueArcRunsFromItsOriginToTheValueAngle)
{
    auto knob = makeKnob (qfn::ids::inGain, "dB");
    knob->setSize (140, 126);
    auto geometry = knob->getGeometry();
    geometry.radius = 40.0f;
    knob->setGeometry (geometry);
    const auto pi = juce::MathConstants<float>::pi;

    auto render = [&] {
        juce::Image image (juce::Image::ARGB, knob->getWidth(), knob->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        knob->paintEntireComponent (g, false);
        return image;
    };
    auto lit = [&] (juce::Colour c) { return c.getGreen() > 150; }; // primary and secondary are both bright green-ish

    knob->setValue (12.0, juce::sendNotificationSync); // three quarters: angle 3 pi / 8
    auto image = render();
    EXPECT_TRUE (lit (arcPixel (image, *knob, -0.6f * pi)));  // unipolar: from 7:30 ...
    EXPECT_TRUE (lit (arcPixel (image, *knob, 0.3f * pi)));   // ... up to the value
    EXPECT_FALSE (lit (arcPixel (image, *knob, 0.5f * pi)));  // the track beyond it

    auto behaviour = knob->getBehaviour();
    behaviour.bipolar = true;
    knob->setBehaviour (behaviour);
    image = render();
    EXPECT_FALSE (lit (arcPixel (image, *knob, -0.6f * pi))); // bipolar: from 12 o'clock
    EXPECT_TRUE (lit (arcPixel (image, *knob, 0.2f * pi)));
}

//==============================================================================
// Input through the window's peer, as the window system delivers it.

/** A MIX knob in the test window, with room around it for clicks elsewhere. */
class KnubKnobOnScreenTest : public KnubKnobTest
{
protected:
    void SetUp() override
    {
        KnubKnobTest::SetUp();
        if (IsSkipped())
            return;
        knob = makeKnob (qfn::ids::mix, "%");
        show (*knob);
    }

    void TearDown() override
    {
        KnubKnobTest::TearDown();
        knob.reset();
    }

    juce::Point<float> onKnob() { return input().at (*knob, { 40.0f, anchorY }); }
    juce::Point<float> elsewhere() { return input().at (window, elsewhereInWindow); }

    std::unique_ptr<KnubKnob> knob;
};

TEST_F (KnubKnobOnScreenTest, RightPressOpensAnEntryThatOutlivesItsOwnPressAndCommitsTheTypedValue)
{
    harness.set (qfn::ids::mix, 70.0f);
    input().click (onKnob(), qfn::test::rightButton);
    qfn::test::pumpMessagesFor (500);

    auto* field = knob->getTextEntry();
    ASSERT_NE (field, nullptr) << "the press that opened the entry closed it";
    EXPECT_TRUE (field->isShowing());
    EXPECT_EQ (field->getText(), "70%");
    EXPECT_FLOAT_EQ (harness.get (qfn::ids::mix), 70.0f);

    input().type ("25");
    input().key (juce::KeyPress::returnKey);
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::mix) == 25.0f; }));
    EXPECT_EQ (knob->getTextEntry(), nullptr);
}

TEST_F (KnubKnobOnScreenTest, APressInsideTheEntryKeepsItAndALaterPressElsewhereCommits)
{
    input().click (onKnob(), qfn::test::rightButton);
    qfn::test::pumpMessagesUntil ([&] { return knob->getTextEntry() != nullptr; });
    auto* field = knob->getTextEntry();
    ASSERT_NE (field, nullptr);

    input().type ("60");
    input().click (input().at (*field, { 2.0f, 2.0f }));
    qfn::test::pumpMessagesFor (100);
    ASSERT_EQ (knob->getTextEntry(), field);

    input().click (elsewhere());
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([&] { return harness.get (qfn::ids::mix) == 60.0f; }));
    EXPECT_EQ (knob->getTextEntry(), nullptr);
}
} // namespace
