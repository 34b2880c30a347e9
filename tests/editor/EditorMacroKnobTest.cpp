#include <gtest/gtest.h>

#include "presets/PresetManager.h"
#include "support/ComponentProbe.h"
#include "support/EditorFixture.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"

namespace
{
/** The editor as a window of its own, its macro display driven through the window's peer. */
class EditorMacroKnobTest : public qfn::test::EditorFixture
{
protected:
    /** A fresh editor on the desktop, painted once (which stores the knob's hit rectangles). */
    GainAudioProcessorEditor& showEditor()
    {
        auto& e = EditorFixture::showEditor();
        paintOnce();
        return e;
    }

    /** Paints the macro display, which stores its hit rectangles. */
    void paintOnce() { qfn::test::renderComponent (macroDisplay()); }

    /** A physical editor position for a logical one at the current scale. */
    juce::Point<float> physical (float x, float y) const
    {
        return { x * editor->getEditorScale(), y * editor->getEditorScale() };
    }

    juce::Point<float> knobCentre() const { return physical (349.5f, 192.0f); }

    /** The macro value text's centre, physical. */
    juce::Point<float> valueTextCentre() const
    {
        auto& display = macroDisplay();
        return editor->getLocalPoint (&display, display.getValueTextArea().toFloat().getCentre());
    }

    /** Background with no child over it. */
    juce::Point<float> emptyBackground() const { return physical (20.0f, 100.0f); }

    /** Sends the slider's pending asynchronous change on to the parameter and lets posted calls run. */
    static void settle() { qfn::test::pumpMessagesFor (30); }

    /** Waits out the double-click time, so the next click starts a new count. */
    static void pauseBetweenClicks() { qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50); }
};

//==============================================================================
TEST_F (EditorMacroKnobTest, NothingIsHitBeforeTheFirstPaint)
{
    makeEditor();
    auto& d = macroDisplay();
    EXPECT_TRUE (d.getKnobArea().isEmpty());
    EXPECT_TRUE (d.getValueTextArea().isEmpty());

    paintOnce();
    EXPECT_EQ (d.getKnobArea().translated (d.getX(), d.getY()), juce::Rectangle<int> (291, 134, 116, 116));
    EXPECT_FALSE (d.getValueTextArea().isEmpty());
}

TEST_F (EditorMacroKnobTest, VerticalDragCovers127In200PhysicalPixelsAtAnyScale)
{
    for (const auto scale : { 1.0f, 2.5f })
    {
        auto& e = showEditor(); // the hit rectangles are logical: the same at every scale
        auto& d = macroDisplay();
        e.setEditorScale (scale);
        settle();
        setMacro (27.0f);

        const auto start = knobCentre();
        input->move (start);
        input->press (start);
        ASSERT_TRUE (d.isDragging()) << scale;
        EXPECT_TRUE (d.isPressTurningOn());

        // No message loop runs while the button is held: the virtual display's own pointer events
        // (an enter or leave as the window grows under its pointer) would reach the peer with no
        // button down and end the drag, which no real mouse can do.
        // 100 px up: 27 + 63.5 = 90.5, which the parameter's whole steps make 91.
        input->press (start.translated (0.0f, -100.0f));
        EXPECT_DOUBLE_EQ (d.getMacroValue(), 91.0) << scale;

        // Down again past the start: back to 27 - 12.7 = 14.3 -> 14.
        input->press (start.translated (0.0f, 20.0f));
        EXPECT_DOUBLE_EQ (d.getMacroValue(), 14.0) << scale;

        // Beyond either end it clamps.
        input->press (start.translated (0.0f, -400.0f));
        EXPECT_DOUBLE_EQ (d.getMacroValue(), 127.0);
        input->press (start.translated (0.0f, 400.0f));
        EXPECT_DOUBLE_EQ (d.getMacroValue(), 0.0);

        // And back up 100 px from the start, where the button is let go.
        input->press (start.translated (0.0f, -100.0f));
        input->release (start.translated (0.0f, -100.0f));
        EXPECT_FALSE (d.isDragging());
        EXPECT_FALSE (d.isPressTurningOn());
        input->move (start); // no drag after the release
        EXPECT_DOUBLE_EQ (d.getMacroValue(), 91.0);

        // The parameter follows the knob.
        EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return plain ("knub") == 91.0f; })) << scale;
        settle();
    }
}

TEST_F (EditorMacroKnobTest, PressesOutsideTheKnobStartNothingAndTheRightButtonOpensTheEntry)
{
    showEditor();
    auto& d = macroDisplay();

    // The value text lies below the knob rectangle: a left press there is not a drag.
    const auto value = valueTextCentre();
    ASSERT_FALSE (d.getKnobArea().contains (d.getValueTextArea().getCentre()));
    input->move (value);
    input->press (value);
    EXPECT_FALSE (d.isDragging());
    EXPECT_FALSE (d.getValueEntry().isOpen());
    input->release (value);

    pauseBetweenClicks();
    input->click (value, qfn::test::rightButton);
    ASSERT_TRUE (d.getValueEntry().isOpen());

    // While the entry is open, a press on the knob starts no drag; it closes the entry.
    input->move (knobCentre());
    input->press (knobCentre());
    EXPECT_FALSE (d.isDragging());
    input->release (knobCentre());
    settle();
    EXPECT_FALSE (d.getValueEntry().isOpen());

    // A right press on the knob opens it too.
    pauseBetweenClicks();
    input->click (knobCentre(), qfn::test::rightButton);
    EXPECT_TRUE (d.getValueEntry().isOpen());
    EXPECT_FALSE (d.isDragging());
    input->key (juce::KeyPress::escapeKey);
    settle();
}

TEST_F (EditorMacroKnobTest, DoubleClickResetsToThePresetValueElseTheDefault)
{
    showEditor();
    auto& d = macroDisplay();
    auto& manager = *processor->presetManager;

    // The loaded preset stores "knub" 80.
    setPlain ("knub", 80.0f);
    ASSERT_TRUE (manager.savePreset ("Knub At Eighty"));
    ASSERT_EQ (manager.currentPresetName(), "Knub At Eighty");

    setMacro (5.0f);
    input->doubleClick (knobCentre());
    EXPECT_DOUBLE_EQ (d.getMacroValue(), 80.0);
    settle();
    EXPECT_FLOAT_EQ (plain ("knub"), 80.0f);

    // No preset selected (its file was deleted since): the parameter's default.
    ASSERT_TRUE (qfn::PresetManager::presetsDirectory().getChildFile ("Knub At Eighty.xml").deleteFile());
    manager.rescanPresets();
    ASSERT_EQ (manager.getCurrentIndex(), -1);
    pauseBetweenClicks();
    input->doubleClick (knobCentre());
    settle();
    auto* knub = processor->parameters.getParameter ("knub");
    EXPECT_FLOAT_EQ (plain ("knub"), knub->convertFrom0to1 (knub->getDefaultValue()));

    // Elsewhere nothing happens; on the value text the entry opens.
    setMacro (5.0f);
    pauseBetweenClicks();
    input->doubleClick (emptyBackground());
    EXPECT_DOUBLE_EQ (d.getMacroValue(), 5.0);
    pauseBetweenClicks();
    input->doubleClick (valueTextCentre());
    EXPECT_TRUE (d.getValueEntry().isOpen());
    EXPECT_DOUBLE_EQ (d.getMacroValue(), 5.0);
    input->key (juce::KeyPress::escapeKey);
    settle();
}

TEST_F (EditorMacroKnobTest, HoverSetsTheCursorAndTurnsTheHoverTween)
{
    showEditor();
    auto& d = macroDisplay();

    input->move (knobCentre());
    EXPECT_TRUE (d.isHovered());
    EXPECT_TRUE (d.isHoverTurningOn());
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    // The rectangle's right and bottom edges are outside (logical 407 is the first unit past it).
    input->move (physical (407.0f, 192.0f));
    EXPECT_FALSE (d.isHovered());
    EXPECT_FALSE (d.isHoverTurningOn());
    EXPECT_EQ (d.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    input->move (physical (406.9f, 249.9f));
    EXPECT_TRUE (d.isHovered());
    input->move ({ -20.0f, -20.0f }); // off the window
    EXPECT_FALSE (d.isHovered());
    EXPECT_FALSE (d.isHoverTurningOn());
}

TEST_F (EditorMacroKnobTest, TheHighlightFollowsHoverAndPressAndTurnsBackFromWhereItStands)
{
    showEditor(); // the highlight animations run on the editor's frames
    auto& d = macroDisplay();
    const auto advanceBy = [&] (double ms) {
        tick (ms / 1000.0);
        return d.getHighlight();
    };
    ASSERT_EQ (advanceBy (0.0), 0.0f);

    // Half of the 90 ms hover run: part of the way up to the hover level, 0.55. (The pointer
    // comes from outside the knob: a window that appears under a resting pointer sees no move.)
    input->move (emptyBackground());
    input->move (knobCentre());
    const auto halfHover = advanceBy (45.0);
    EXPECT_GT (halfHover, 0.0f);
    EXPECT_LT (halfHover, 0.55f);

    // Leaving turns it back from the progress it had (the way back has its own easing): neither
    // snapped to rest nor started from the top of the run.
    input->move (emptyBackground());
    EXPECT_FALSE (d.isHoverTurningOn());
    const auto turned = advanceBy (0.0);
    EXPECT_GT (turned, 0.0f);
    EXPECT_LT (turned, 0.55f);
    EXPECT_LT (advanceBy (10.0), turned);

    input->move (knobCentre());
    EXPECT_FLOAT_EQ (advanceBy (1000.0), 0.55f);

    // A press adds 0.45 on top; letting go takes it back to the hover level.
    input->press (knobCentre());
    EXPECT_FLOAT_EQ (advanceBy (1000.0), 1.0f);
    input->release (knobCentre());
    EXPECT_FLOAT_EQ (advanceBy (1000.0), 0.55f);
}

TEST_F (EditorMacroKnobTest, TheTooltipIsGivenOnlyOverTheKnob)
{
    auto& e = makeEditor();
    auto& d = macroDisplay();
    paintOnce();

    auto& desktop = juce::Desktop::getInstance();
    const auto restore = desktop.getMousePosition();
    const auto onScreen = [&e] (float x, float y) { return e.localPointToGlobal (juce::Point<float> (x, y)).roundToInt(); };

    desktop.setMousePosition (onScreen (349.5f, 192.0f));
    if (desktop.getMousePosition() != onScreen (349.5f, 192.0f))
        GTEST_SKIP() << "the display does not move its pointer";
    EXPECT_EQ (d.getTooltip(), "KNUB - Knubben your sound");

    desktop.setMousePosition (onScreen (100.0f, 300.0f));
    EXPECT_EQ (d.getTooltip(), "");
    desktop.setMousePosition (restore);
}

TEST_F (EditorMacroKnobTest, TypedEntryShowsThePercentAndAcceptsThreeDigits)
{
    showEditor();
    auto& d = macroDisplay();
    setMacro (64.0f);
    input->click (valueTextCentre(), qfn::test::rightButton);
    ASSERT_TRUE (d.getValueEntry().isOpen());
    auto& field = *d.getValueEntry().getField();

    // 64 x 100 / 127 = 50.39 shows as 50; the field covers the value text at the editor's scale.
    EXPECT_EQ (field.getText(), "50");
    EXPECT_EQ (field.getBounds(), d.getValueTextArea());
    EXPECT_EQ (field.getHighlightedRegion().getLength(), 2);

    // Typed over the selection: letters are refused, a fourth digit too.
    input->type ("1a5x0");
    EXPECT_EQ (field.getText(), "150");
    input->type ("7");
    EXPECT_EQ (field.getText(), "150");

    // 150 % is limited to 100 %: 127.
    input->key (juce::KeyPress::returnKey);
    settle();
    EXPECT_FALSE (d.getValueEntry().isOpen());
    EXPECT_DOUBLE_EQ (d.getMacroValue(), 127.0);
    EXPECT_FLOAT_EQ (plain ("knub"), 127.0f);
}

TEST_F (EditorMacroKnobTest, TypedEntryCommitsOnReturnFocusLossAndOutsideClickButNotOnEscape)
{
    auto& e = showEditor();
    auto& d = macroDisplay();

    struct Case
    {
        const char* typed; // after the shown text is cleared
        const char* how;
        double expected;
    };
    for (const auto& c : { Case { "", "return", 0.0 }, Case { "25", "escape", 40.0 }, Case { "25", "outside", 32.0 },
                           Case { "75", "focus", 95.0 } })
    {
        setMacro (40.0f);
        pauseBetweenClicks();
        input->click (valueTextCentre(), qfn::test::rightButton);
        ASSERT_TRUE (d.getValueEntry().isOpen());
        input->key (juce::KeyPress::backspaceKey);
        input->type (c.typed);

        const juce::String how (c.how);
        if (how == "return")
        {
            input->key (juce::KeyPress::returnKey);
        }
        else if (how == "escape")
        {
            input->key (juce::KeyPress::escapeKey);
        }
        else if (how == "outside")
        {
            // The committer posts the commit; nothing happens inside the mouse handler.
            input->click (emptyBackground());
            EXPECT_TRUE (d.getValueEntry().isOpen());
        }
        else
        {
            input->peer().handleFocusLoss(); // the window loses the keyboard focus
        }

        settle();
        EXPECT_FALSE (d.getValueEntry().isOpen()) << how;
        EXPECT_EQ (d.getValueEntry().getOutsideClickCommitter(), nullptr) << how;
        // 25 % -> 31.75 and 75 % -> 95.25 land on the parameter's whole steps.
        EXPECT_DOUBLE_EQ (d.getMacroValue(), c.expected) << how;
        EXPECT_FLOAT_EQ (plain ("knub"), (float) c.expected) << how;
        e.grabKeyboardFocus();
    }
}

TEST_F (EditorMacroKnobTest, AnEntryClosedOrOutlivedByItsCommitChangesNothing)
{
    showEditor();
    auto& d = macroDisplay();
    setMacro (40.0f);

    input->click (valueTextCentre(), qfn::test::rightButton);
    const juce::Component::SafePointer<juce::TextEditor> field (d.getValueEntry().getField());
    ASSERT_NE (field, nullptr);
    input->type ("90");
    input->key (juce::KeyPress::escapeKey);
    settle();
    EXPECT_FALSE (d.getValueEntry().isOpen());
    EXPECT_EQ (field, nullptr); // deleted after its own callback, without a commit
    EXPECT_DOUBLE_EQ (d.getMacroValue(), 40.0);

    // An outside click posts a commit; the editor is deleted before it runs.
    pauseBetweenClicks();
    input->click (valueTextCentre(), qfn::test::rightButton);
    input->type ("90");
    input->click (emptyBackground());
    input.reset();
    editor.reset();
    settle();
    EXPECT_FLOAT_EQ (plain ("knub"), 40.0f);
}

TEST_F (EditorMacroKnobTest, ReturnOnTheShownPercentLeavesKnubWhereItWas)
{
    // 45 shows as 35 %, and 35 % written back would be 44.45, which KNUB's whole steps make 44.
    showEditor();
    auto& d = macroDisplay();
    setMacro (45.0f);
    auto& knub = *processor->parameters.getParameter ("knub");

    {
        const qfn::test::GestureLog log (knub);
        input->doubleClick (valueTextCentre());
        ASSERT_TRUE (d.getValueEntry().isOpen());
        EXPECT_EQ (d.getValueEntry().getField()->getText(), "35");
        input->key (juce::KeyPress::returnKey);
        settle();
        EXPECT_FALSE (d.getValueEntry().isOpen());
        EXPECT_DOUBLE_EQ (d.getMacroValue(), 45.0);
        EXPECT_FLOAT_EQ (plain ("knub"), 45.0f);
        EXPECT_EQ (log.begins, 0);
        EXPECT_EQ (log.changes, 0);
    }

    // Typing the shown text again is no edit either; another number is, in one gesture.
    struct Case
    {
        const char* typed;
        float expected;
        int gestures;
    };
    for (const auto& c : { Case { "35", 45.0f, 0 }, Case { "36", 46.0f, 1 } })
    {
        pauseBetweenClicks(); // a new double-click, not more clicks
        const qfn::test::GestureLog log (knub);
        input->doubleClick (valueTextCentre());
        ASSERT_TRUE (d.getValueEntry().isOpen()) << c.typed;
        input->type (c.typed);
        input->key (juce::KeyPress::returnKey);
        settle();
        EXPECT_FALSE (d.getValueEntry().isOpen()) << c.typed;
        EXPECT_FLOAT_EQ (plain ("knub"), c.expected) << c.typed;
        EXPECT_EQ (log.begins, c.gestures) << c.typed;
        EXPECT_EQ (log.ends, c.gestures) << c.typed;
    }
}
} // namespace
