#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/GestureLog.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PeerInput.h"

namespace
{
using qfn::test::mouseEventAt;

class EditorMacroKnobTest : public qfn::test::EditorFixture
{
protected:
    /** Paints the editor once, which stores the macro knob's and value text's hit rectangles. */
    void paintOnce()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor->paint (g);
    }

    /** A physical editor position for a logical one at the current scale. */
    juce::Point<float> physical (float x, float y) const { return { x * editor->editorScale, y * editor->editorScale }; }

    juce::MouseEvent at (juce::Point<float> p, juce::ModifierKeys mods = qfn::test::leftButton, int clicks = 1)
    {
        return mouseEventAt (*editor, p, mods, clicks);
    }

    /** The macro value text's centre, physical. */
    juce::Point<float> valueTextCentre() const
    {
        return editor->macroValueArea.toFloat().getCentre() * editor->editorScale;
    }

    /** Sends the slider's pending asynchronous change on to the parameter. */
    static void settle() { qfn::test::pumpMessagesFor (30); }
};

//==============================================================================
TEST_F (EditorMacroKnobTest, NothingIsHitBeforeTheFirstPaint)
{
    auto& e = makeEditor();
    EXPECT_TRUE (e.macroKnobArea.isEmpty());
    e.mouseDown (at (physical (349.5f, 192.0f)));
    EXPECT_FALSE (e.draggingMacro);

    paintOnce();
    EXPECT_EQ (e.macroKnobArea, juce::Rectangle<int> (291, 134, 116, 116));
    EXPECT_FALSE (e.macroValueArea.isEmpty());
}

TEST_F (EditorMacroKnobTest, VerticalDragCovers127In200PhysicalPixelsAtAnyScale)
{
    for (const auto scale : { 1.0f, 2.5f })
    {
        auto& e = makeEditor();
        paintOnce(); // the hit rectangles are logical: the same at every scale
        e.setEditorScale (scale);
        setMacro (27.0f);

        const auto start = physical (349.5f, 192.0f);
        e.mouseDown (at (start));
        ASSERT_TRUE (e.draggingMacro) << scale;
        EXPECT_TRUE (e.macroPressTween.forward);

        // 100 px up: 27 + 63.5 = 90.5, which the parameter's whole steps make 91.
        e.mouseDrag (at (start.translated (0.0f, -100.0f)));
        EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 91.0) << scale;
        settle();
        EXPECT_FLOAT_EQ (plain ("knub"), 91.0f) << scale;

        // Down again past the start: back to 27 - 12.7 = 14.3 -> 14.
        e.mouseDrag (at (start.translated (0.0f, 20.0f)));
        EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 14.0) << scale;

        // Beyond either end it clamps.
        e.mouseDrag (at (start.translated (0.0f, -400.0f)));
        EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 127.0);
        e.mouseDrag (at (start.translated (0.0f, 400.0f)));
        EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 0.0);

        e.mouseUp (at (start));
        EXPECT_FALSE (e.draggingMacro);
        EXPECT_FALSE (e.macroPressTween.forward);
        e.mouseDrag (at (start.translated (0.0f, -100.0f))); // no drag after the release
        EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 0.0);
        settle();
    }
}

TEST_F (EditorMacroKnobTest, PressesOutsideTheKnobStartNothingAndTheRightButtonOpensTheEntry)
{
    auto& e = makeEditor();
    paintOnce();

    // The value text lies below the knob rectangle: a left press there is not a drag.
    const auto value = valueTextCentre();
    ASSERT_FALSE (e.macroKnobArea.contains (e.macroValueArea.getCentre()));
    e.mouseDown (at (value));
    EXPECT_FALSE (e.draggingMacro);
    EXPECT_EQ (e.macroEntry, nullptr);

    e.mouseDown (at (value, qfn::test::rightButton));
    ASSERT_NE (e.macroEntry, nullptr);

    // While the entry is open, presses and double-clicks on the editor do nothing.
    e.mouseDown (at (physical (349.5f, 192.0f)));
    EXPECT_FALSE (e.draggingMacro);
    e.closeMacroValueEntry();

    // A right press on the knob opens it too.
    e.mouseDown (at (physical (349.5f, 192.0f), qfn::test::rightButton));
    EXPECT_NE (e.macroEntry, nullptr);
    EXPECT_FALSE (e.draggingMacro);
    e.closeMacroValueEntry();
    settle();
}

TEST_F (EditorMacroKnobTest, DoubleClickResetsToThePresetValueElseTheDefault)
{
    auto& e = makeEditor();
    paintOnce();
    auto& manager = *processor->presetManager;
    ASSERT_GE (manager.currentIndex, 0);

    // The loaded preset stores "knub" 80.
    for (auto child : manager.entries[(size_t) manager.currentIndex].tree)
        if (child.getProperty ("id").toString() == "knub")
            child.setProperty ("value", 80.0f, nullptr);

    setMacro (5.0f);
    e.mouseDoubleClick (at (physical (349.5f, 192.0f)));
    EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 80.0);
    settle();
    EXPECT_FLOAT_EQ (plain ("knub"), 80.0f);

    // No preset selected: the parameter's default.
    manager.currentIndex = -1;
    e.mouseDoubleClick (at (physical (349.5f, 192.0f)));
    settle();
    auto* knub = processor->parameters.getParameter ("knub");
    EXPECT_FLOAT_EQ (plain ("knub"), knub->convertFrom0to1 (knub->getDefaultValue()));

    // Elsewhere nothing happens; on the value text the entry opens.
    setMacro (5.0f);
    e.mouseDoubleClick (at (physical (100.0f, 100.0f)));
    EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 5.0);
    e.mouseDoubleClick (at (valueTextCentre()));
    EXPECT_NE (e.macroEntry, nullptr);
    EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 5.0);
    e.closeMacroValueEntry();
    settle();
}

TEST_F (EditorMacroKnobTest, HoverSetsTheCursorAndTurnsTheHoverTween)
{
    auto& e = makeEditor();
    paintOnce();

    e.mouseMove (at (physical (349.5f, 192.0f), juce::ModifierKeys()));
    EXPECT_TRUE (e.macroHovered);
    EXPECT_TRUE (e.macroHoverTween.forward);
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    // The rectangle's right and bottom edges are outside (logical 407 is the first unit past it).
    e.mouseMove (at (physical (407.0f, 192.0f), juce::ModifierKeys()));
    EXPECT_FALSE (e.macroHovered);
    EXPECT_FALSE (e.macroHoverTween.forward);
    EXPECT_EQ (e.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    e.mouseMove (at (physical (406.9f, 249.9f), juce::ModifierKeys()));
    EXPECT_TRUE (e.macroHovered);
    e.mouseExit (at (physical (0.0f, 0.0f), juce::ModifierKeys()));
    EXPECT_FALSE (e.macroHovered);
    EXPECT_FALSE (e.macroHoverTween.forward);
}

TEST_F (EditorMacroKnobTest, TheTooltipIsGivenOnlyOverTheKnob)
{
    auto& e = makeEditor();
    paintOnce();

    auto& desktop = juce::Desktop::getInstance();
    const auto restore = desktop.getMousePosition();
    const auto onScreen = [&e] (float x, float y) { return e.localPointToGlobal (juce::Point<float> (x, y)).roundToInt(); };

    desktop.setMousePosition (onScreen (349.5f, 192.0f));
    if (desktop.getMousePosition() != onScreen (349.5f, 192.0f))
        GTEST_SKIP() << "the display does not move its pointer";
    EXPECT_EQ (e.getTooltip(), "KNUB - Knubben your sound");

    desktop.setMousePosition (onScreen (100.0f, 300.0f));
    EXPECT_EQ (e.getTooltip(), "");
    desktop.setMousePosition (restore);
}

TEST_F (EditorMacroKnobTest, TypedEntryShowsThePercentAndAcceptsThreeDigits)
{
    auto& e = makeEditor();
    setMacro (64.0f);
    paintOnce();
    e.openMacroValueEntry();
    ASSERT_NE (e.macroEntry, nullptr);
    auto& field = *e.macroEntry;

    // 64 x 100 / 127 = 50.39 shows as 50; the field covers the value text at the editor's scale.
    EXPECT_EQ (field.getText(), "50");
    EXPECT_EQ (field.getBounds(), e.macroValueArea);
    EXPECT_EQ (field.getHighlightedRegion().getLength(), 2);

    // Typed over the selection: letters are refused, a fourth digit too.
    field.insertTextAtCaret ("1a5x0");
    EXPECT_EQ (field.getText(), "150");
    field.insertTextAtCaret ("7");
    EXPECT_EQ (field.getText(), "150");

    // 150 % is limited to 100 %: 127. The field reports its keys from a posted message.
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (e.macroEntry, nullptr);
    EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 127.0);
    EXPECT_FLOAT_EQ (plain ("knub"), 127.0f);
}

TEST_F (EditorMacroKnobTest, TypedEntryCommitsOnReturnFocusLossAndOutsideClickButNotOnEscape)
{
    auto& e = makeEditor();
    paintOnce();

    struct Case
    {
        const char* text;
        const char* how;
        double expected;
    };
    for (const auto& c : { Case { "", "return", 0.0 }, Case { "25", "escape", 40.0 }, Case { "25", "outside", 32.0 },
                           Case { "75", "focus", 95.0 } })
    {
        setMacro (40.0f);
        e.openMacroValueEntry();
        ASSERT_NE (e.macroEntry, nullptr);
        auto& field = *e.macroEntry;
        field.setText (c.text, false);

        const juce::String how (c.how);
        if (how == "return")
        {
            field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        }
        else if (how == "escape")
        {
            field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        else if (how == "outside")
        {
            // The committer posts the commit; nothing happens inside the mouse handler.
            e.macroEntryCommitter->mouseDown (at (physical (20.0f, 100.0f)));
            EXPECT_NE (e.macroEntry, nullptr);
        }
        else
        {
            field.onFocusLost();
        }

        settle();
        EXPECT_EQ (e.macroEntry, nullptr) << how;
        EXPECT_EQ (e.macroEntryCommitter, nullptr) << how;
        // 25 % -> 31.75 and 75 % -> 95.25 land on the parameter's whole steps.
        EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), c.expected) << how;
        EXPECT_FLOAT_EQ (plain ("knub"), (float) c.expected) << how;
    }
}

TEST_F (EditorMacroKnobTest, AClosedEntryIgnoresItsLateCallbacksAndTheEditorMayGoFirst)
{
    auto& e = makeEditor();
    paintOnce();
    setMacro (40.0f);

    e.openMacroValueEntry();
    auto* field = e.macroEntry.get();
    field->setText ("90", false);
    const auto lateCommit = field->onFocusLost;
    e.closeMacroValueEntry();
    EXPECT_EQ (e.macroEntry, nullptr);
    EXPECT_EQ (field->getParentComponent(), nullptr);

    lateCommit(); // the field, waiting for its deletion, reports a focus loss
    EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 40.0);
    settle();

    // An outside click posts a commit; the editor is deleted before it runs.
    e.openMacroValueEntry();
    e.macroEntryCommitter->mouseDown (at (physical (20.0f, 100.0f)));
    editor.reset();
    settle();
    EXPECT_FLOAT_EQ (plain ("knub"), 40.0f);
}

TEST_F (EditorMacroKnobTest, ReturnOnTheShownPercentLeavesKnubWhereItWas)
{
    // 45 shows as 35 %, and 35 % written back would be 44.45, which KNUB's whole steps make 44.
    auto& e = makeEditor();
    qfn::test::PeerInput input (e);
    setMacro (45.0f);
    paintOnce();
    auto& knub = *processor->parameters.getParameter ("knub");

    {
        const qfn::test::GestureLog log (knub);
        input.doubleClick (valueTextCentre());
        ASSERT_NE (e.macroEntry, nullptr);
        EXPECT_EQ (e.macroEntry->getText(), "35");
        input.key (juce::KeyPress::returnKey);
        settle();
        EXPECT_EQ (e.macroEntry, nullptr);
        EXPECT_DOUBLE_EQ (e.macroSlider.getValue(), 45.0);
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
        qfn::test::pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50); // a new double-click, not more clicks
        const qfn::test::GestureLog log (knub);
        input.doubleClick (valueTextCentre());
        ASSERT_NE (e.macroEntry, nullptr) << c.typed;
        input.type (c.typed);
        input.key (juce::KeyPress::returnKey);
        settle();
        EXPECT_EQ (e.macroEntry, nullptr) << c.typed;
        EXPECT_FLOAT_EQ (plain ("knub"), c.expected) << c.typed;
        EXPECT_EQ (log.begins, c.gestures) << c.typed;
        EXPECT_EQ (log.ends, c.gestures) << c.typed;
    }
}
} // namespace
