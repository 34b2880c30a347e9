/*
 * Exercises InlineValueEditor, which opens a text field over an anchor inside an owner component,
 * and OutsideClickCommitter, which turns mouse-downs outside a target into a commit. Commits never
 * run where they are triggered. They are posted to the message queue, so each test pumps messages
 * for pumpMs before it checks what arrived. A commit reaches the callback only when the text
 * differs from the text the field opened with and the owner still exists; Escape closes the field
 * without one.
 */
#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "ui/controls/InlineValueEditor.h"
#include "ui/controls/OutsideClickCommitter.h"

namespace
{
constexpr int pumpMs = 50; // long enough for posted calls to run

// Builds a single-click mouse-down at position, in the component's own coordinates, with that
// component as both event and originating component. Tests hand it straight to the committer's
// mouseDown rather than sending real input.
juce::MouseEvent mouseDownAt (juce::Component& component, juce::Point<int> position)
{
    const auto p = position.toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
}

/** A control that embeds the editor the way the EQ display and the erosion pad do. */
struct Owner : juce::Component
{
    Owner() { setSize (100, 40); }
    InlineValueEditor entry;
    // Each string that reaches the commit callback, in order, so tests check both what was
    // committed and how often.
    juce::StringArray commits;

    void openWith (const juce::String& text, juce::Rectangle<int> anchor = { 10, 10, 50, 20 })
    {
        entry.open (*this, anchor, text, &colourSchemeAt (0), [this] (const juce::String& t) { commits.add (t); });
    }
};

class InlineValueEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every field registers a global mouse listener, which polls the display.
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        buildColourSchemes();
    }
};

TEST_F (InlineValueEditorTest, AnchorIsMovedInsideTheOwnerAndShrunkToIt)
{
    Owner owner;
    // The anchor (80, 30, 40, 20) overhangs the 100 by 40 owner, so it keeps its size and is moved
    // back inside: x = 100 - 40 = 60 and y = 40 - 20 = 20. An anchor larger than the owner is cut
    // down to the owner's own bounds at (0, 0).
    owner.openWith ("1k", { 80, 30, 40, 20 });
    ASSERT_NE (owner.entry.editor, nullptr);
    EXPECT_EQ (owner.entry.editor->getBounds(), juce::Rectangle<int> (60, 20, 40, 20));

    owner.openWith ("1k", { -10, -5, 300, 100 });
    EXPECT_EQ (owner.entry.editor->getBounds(), juce::Rectangle<int> (0, 0, 100, 40));
}

TEST_F (InlineValueEditorTest, FieldShowsTheTextSelectedAndAcceptsOnlyFrequencyCharacters)
{
    Owner owner;
    const auto& s = colourSchemeAt (0);
    owner.openWith ("440 Hz");
    auto& field = *owner.entry.editor;

    EXPECT_EQ (field.getParentComponent(), &owner);
    EXPECT_EQ (field.getText(), "440 Hz");
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_FLOAT_EQ (field.getFont().getHeight(), 16.0f); // 20 high - 4
    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), s.bg);
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), s.primary);
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), s.primary.withAlpha ((juce::uint8) 0x4C));
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), s.primary.withAlpha ((juce::uint8) 0xBF));

    field.setText ({}, false);
    // Of this input the a, the b, the minus sign and the exclamation mark are dropped, while the
    // digits, the comma, the space and the letters of kHz stay.
    field.insertTextAtCaret ("ab-1,5 kHz!");
    EXPECT_EQ (field.getText(), "1,5 kHz");

    owner.openWith ("1", { 0, 0, 50, 8 }); // a short field keeps a readable font
    // By the height minus 4 rule an 8-high anchor would give 4, yet the font comes out at 9.
    EXPECT_FLOAT_EQ (owner.entry.editor->getFont().getHeight(), 9.0f);
}

TEST_F (InlineValueEditorTest, ReturnCommitsOnceLaterAndASecondCloseDoesNothing)
{
    Owner owner;
    owner.openWith ("2k");
    auto* field = owner.entry.editor.get();
    field->setText ("3k", false);

    // Return both closes the field and posts the commit, so only one "3k" can arrive after
    // pumping.
    field->onReturnKey();
    EXPECT_EQ (owner.entry.editor, nullptr); // closed at once, so it can be opened again
    EXPECT_TRUE (owner.commits.isEmpty());   // the callback runs from the message queue
    owner.entry.close (&owner, true);        // focus loss or outside click after it: no field, nothing

    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_EQ (owner.commits, juce::StringArray ("3k"));
}

TEST_F (InlineValueEditorTest, AFieldCommittedAsItOpenedCallsNothing)
{
    Owner owner;
    owner.openWith ("1.23 kHz");
    // Returning the opening text unchanged closes the field but posts nothing.
    owner.entry.editor->onReturnKey();
    EXPECT_EQ (owner.entry.editor, nullptr);
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_TRUE (owner.commits.isEmpty());

    owner.openWith ("1.23 kHz"); // an edit back to the opening text is no edit either
    owner.entry.editor->setText ("2k", false);
    owner.entry.editor->setText ("1.23 kHz", false);
    // Focus loss ends the field as Return does; after the round trip through 2k the text matches
    // the opening text again, so nothing is committed.
    owner.entry.editor->onFocusLost();
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_TRUE (owner.commits.isEmpty());
}

TEST_F (InlineValueEditorTest, EscapeClosesWithoutCommit)
{
    Owner owner;
    owner.openWith ("2k");
    owner.entry.editor->onEscapeKey();
    EXPECT_EQ (owner.entry.editor, nullptr);
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_TRUE (owner.commits.isEmpty());
}

TEST_F (InlineValueEditorTest, OpeningASecondEntryDiscardsTheFirstOnesText)
{
    Owner owner;
    owner.openWith ("first");
    owner.entry.editor->setText ("1k", false);
    // Opening again while a field is open throws away the first field's edited 1k without
    // committing it.
    owner.openWith ("second");
    owner.entry.editor->setText ("2k", false);
    owner.entry.editor->onReturnKey();
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_EQ (owner.commits, juce::StringArray ("2k"));
    EXPECT_EQ (owner.getNumChildComponents(), 0); // both fields are gone
}

TEST_F (InlineValueEditorTest, NoCommitReachesAnOwnerThatIsGone)
{
    bool called = false;
    {
        Owner owner;
        // The callback captures only a flag, so the flag staying false shows that the posted
        // commit is dropped once the owner is destroyed.
        owner.entry.open (owner, { 0, 0, 50, 20 }, "5k", &colourSchemeAt (0), [&] (const juce::String&) { called = true; });
        owner.entry.editor->setText ("6k", false);
        owner.entry.editor->onReturnKey(); // commit posted, then the owner goes
    }
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_FALSE (called);

    {
        Owner owner; // destroyed with its field open: no commit either
        owner.entry.open (owner, { 0, 0, 50, 20 }, "5k", &colourSchemeAt (0), [&] (const juce::String&) { called = true; });
    }
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_FALSE (called);
}

TEST_F (InlineValueEditorTest, ClickOutsideTheFieldCommitsButInsideDoesNot)
{
    juce::Component window;
    window.setSize (300, 200);
    Owner owner;
    window.addAndMakeVisible (owner);
    owner.setTopLeftPosition (50, 50);
    // The owner sits at (50, 50) in the window, so a window-relative click at (5, 5) lands outside
    // the field, while a field-relative (5, 5) lands inside it.
    owner.openWith ("7k", { 10, 10, 50, 20 });
    auto* field = owner.entry.editor.get();
    // Opening the field also creates the committer that watches for outside clicks.
    ASSERT_NE (owner.entry.committer, nullptr);
    field->setText ("8k", false);

    owner.entry.committer->mouseDown (mouseDownAt (*field, { 5, 5 }));
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_TRUE (owner.commits.isEmpty());

    owner.entry.committer->mouseDown (mouseDownAt (window, { 5, 5 }));
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_EQ (owner.commits, juce::StringArray ("8k"));
}

// Reuses the display check and scheme setup of the editor tests.
class OutsideClickCommitterTest : public InlineValueEditorTest {};

TEST_F (OutsideClickCommitterTest, PostsTheCommitForClicksOutsideTheTargetOnly)
{
    juce::Component window, target, elsewhere;
    window.setSize (300, 200);
    window.addAndMakeVisible (target);
    window.addAndMakeVisible (elsewhere);
    target.setBounds (100, 50, 80, 20);
    elsewhere.setBounds (0, 150, 300, 50);

    int commits = 0;
    OutsideClickCommitter committer (target, [&] { ++commits; });

    struct Click { juce::Component* on; juce::Point<int> at; int expectedCommits; const char* what; };
    // Each click is given relative to the component it lands on. The target covers x 100 to 179
    // and y 50 to 69 in the window, so (180, 60) is one pixel past its right edge and (120, 70) is
    // one past its bottom. Expected counts add up across the table.
    const Click clicks[] = {
        { &target, { 0, 0 }, 0, "the target's top-left pixel is inside" },
        { &target, { 79, 19 }, 0, "its last pixel is inside" },
        { &window, { 180, 60 }, 1, "the right edge is outside" },
        { &window, { 120, 70 }, 2, "the bottom edge is outside" },
        { &elsewhere, { 10, 10 }, 3, "another component" },
    };

    for (const auto& click : clicks)
    {
        const auto before = commits;
        committer.mouseDown (mouseDownAt (*click.on, click.at));
        EXPECT_EQ (commits, before) << click.what << ": never inside the mouse handler";
        qfn::test::pumpMessagesFor (pumpMs);
        EXPECT_EQ (commits, click.expectedCommits) << click.what;
    }

    committer.onCommit = nullptr; // an empty callback: the committer does nothing
    committer.mouseDown (mouseDownAt (elsewhere, { 10, 10 }));
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_EQ (commits, 3);
}
} // namespace
