#include <gtest/gtest.h>

#include "presets/ColourSchemeRegistry.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "ui/controls/OutsideClickCommitter.h"
#include "ui/controls/TypedValueEntry.h"

using qfn::buildColourSchemes;
using qfn::colourSchemeAt;

namespace
{
using qfn::OutsideClickCommitter;
using qfn::TypedValueEntry;

constexpr int pumpMs = 50; // long enough for posted calls to run

/** A control that opens a typed frequency over itself the way the EQ display and the erosion pad do. */
struct Owner : juce::Component
{
    Owner() { setSize (100, 40); }

    void openWith (const juce::String& text, juce::Rectangle<int> anchor = { 10, 10, 50, 20 })
    {
        const auto bounds = TypedValueEntry::fittedInside (anchor, getLocalBounds());
        entry.open (*this, bounds, text, TypedValueEntry::frequencyBox (colourSchemeAt (0), bounds.getHeight()),
                    [this] (const juce::String& t) {
                        commits.add (t);
                        if (auto after = afterCommit) // a copy: the call may delete this owner
                            after();
                    });
    }

    TypedValueEntry entry;
    juce::StringArray commits;
    std::function<void()> afterCommit;
};

class TypedValueEntryTest : public ::testing::Test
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

TEST_F (TypedValueEntryTest, AnchorsAreMovedInsideTheAreaAndShrunkToIt)
{
    struct Case { juce::Rectangle<int> anchor, expected; };
    const Case cases[] = {
        { { 10, 10, 50, 20 }, { 10, 10, 50, 20 } },  // inside already
        { { 80, 30, 40, 20 }, { 60, 20, 40, 20 } },  // past the bottom-right corner
        { { -10, -5, 40, 20 }, { 0, 0, 40, 20 } },   // past the top-left corner
        { { -10, -5, 300, 100 }, { 0, 0, 100, 40 } }, // larger than the area
    };
    for (const auto& c : cases)
        EXPECT_EQ (TypedValueEntry::fittedInside (c.anchor, { 0, 0, 100, 40 }), c.expected) << c.anchor.toString();

    EXPECT_EQ (TypedValueEntry::fittedInside ({ 0, 0, 10, 10 }, { 20, 30, 100, 40 }), juce::Rectangle<int> (20, 30, 10, 10));
}

TEST_F (TypedValueEntryTest, FrequencyFieldShowsTheTextSelectedAndAcceptsOnlyFrequencyCharacters)
{
    Owner owner;
    const auto& s = colourSchemeAt (0);
    owner.openWith ("440 Hz");
    ASSERT_TRUE (owner.entry.isOpen());
    auto& field = *owner.entry.getField();

    EXPECT_EQ (field.getParentComponent(), &owner);
    EXPECT_EQ (field.getText(), "440 Hz");
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_FLOAT_EQ (field.getFont().getHeight(), 16.0f); // 20 high - 4
    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), s.bg);
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), s.primary);
    EXPECT_EQ (field.findColour (juce::TextEditor::highlightColourId), s.primary.withAlpha ((juce::uint8) 0x4C));
    EXPECT_EQ (field.findColour (juce::TextEditor::focusedOutlineColourId), s.primary.withAlpha ((juce::uint8) 0xBF));

    field.setText ({}, false);
    field.insertTextAtCaret ("ab-1,5 kHz!");
    EXPECT_EQ (field.getText(), "1,5 kHz");

    owner.openWith ("1", { 0, 0, 50, 8 }); // a short field keeps a readable font
    EXPECT_FLOAT_EQ (owner.entry.getField()->getFont().getHeight(), 9.0f);
}

/** Owners on screen, so keys and clicks arrive through the window's peer. Each test's PeerInput
    is declared after the window it shows, so the window leaves the desktop before it is deleted. */
class TypedValueEntryOnScreenTest : public TypedValueEntryTest {};

TEST_F (TypedValueEntryOnScreenTest, ReturnCommitsOnceAndTheFieldIsDeletedOnlyAfterItsCallback)
{
    Owner owner;
    qfn::test::PeerInput input (owner);
    owner.openWith ("2k");
    const juce::Component::SafePointer<juce::TextEditor> field (owner.entry.getField());
    ASSERT_TRUE (field->hasKeyboardFocus (false));

    // The commit comes from inside the field's Return callback: by then the field is closed and
    // off its owner, so the owner may open it again, but the field itself still exists.
    bool fieldAliveAndDetached = false;
    owner.afterCommit = [&] {
        fieldAliveAndDetached = field != nullptr && field->getParentComponent() == nullptr && ! owner.entry.isOpen();
    };

    input.type ("3k");
    input.key (juce::KeyPress::returnKey); // the field reports the key from a posted message
    qfn::test::pumpMessagesFor (pumpMs);

    EXPECT_EQ (owner.commits, juce::StringArray ("3k"));
    EXPECT_TRUE (fieldAliveAndDetached);
    EXPECT_EQ (field, nullptr); // deleted by a later message
    EXPECT_EQ (owner.getNumChildComponents(), 0);

    owner.entry.commit(); // a focus loss or outside click after it: no field, nothing
    EXPECT_EQ (owner.commits, juce::StringArray ("3k"));
}

TEST_F (TypedValueEntryOnScreenTest, TextLeftAsItOpenedAndEscapeCommitNothing)
{
    Owner owner;
    qfn::test::PeerInput input (owner);

    struct Case { const char* typed; int key; const char* what; };
    const Case cases[] = {
        { "", juce::KeyPress::returnKey, "untouched" },
        { "2k", juce::KeyPress::escapeKey, "escape" },
    };
    for (const auto& c : cases)
    {
        owner.openWith ("1.23 kHz");
        input.type (c.typed);
        input.key (c.key);
        qfn::test::pumpMessagesFor (pumpMs);
        EXPECT_FALSE (owner.entry.isOpen()) << c.what;
    }

    owner.openWith ("1.23 kHz"); // an edit back to the opening text is no edit either
    input.type ("2k");
    input.key (juce::KeyPress::backspaceKey);
    input.key (juce::KeyPress::backspaceKey);
    input.type ("1.23 kHz");
    ASSERT_EQ (owner.entry.getField()->getText(), "1.23 kHz");
    input.key (juce::KeyPress::returnKey);

    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_FALSE (owner.entry.isOpen());
    EXPECT_TRUE (owner.commits.isEmpty());
    EXPECT_EQ (owner.getNumChildComponents(), 0);
}

TEST_F (TypedValueEntryOnScreenTest, ACommitMayReopenTheEntryOrDeleteItsOwner)
{
    juce::Component window;
    window.setSize (300, 200);
    qfn::test::PeerInput input (window);

    auto owner = std::make_unique<Owner>();
    window.addAndMakeVisible (*owner);
    owner->afterCommit = [&owner] { owner->openWith ("again"); };
    owner->openWith ("1k");
    input.type ("2k");
    input.key (juce::KeyPress::returnKey);
    qfn::test::pumpMessagesFor (pumpMs);
    ASSERT_TRUE (owner->entry.isOpen());
    EXPECT_EQ (owner->entry.getField()->getText(), "again");
    EXPECT_EQ (owner->entry.getOpeningText(), "again");
    EXPECT_EQ (owner->getNumChildComponents(), 1); // the first field is gone

    owner->afterCommit = [&owner] { owner.reset(); };
    input.type ("5k");
    input.key (juce::KeyPress::returnKey);
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_EQ (owner, nullptr);
    EXPECT_EQ (window.getNumChildComponents(), 0);
}

TEST_F (TypedValueEntryOnScreenTest, NoCommitReachesAnOwnerThatIsGone)
{
    juce::Component window;
    window.setSize (300, 200);
    qfn::test::PeerInput input (window);

    bool called = false;
    auto owner = std::make_unique<Owner>();
    window.addAndMakeVisible (*owner);
    owner->entry.open (*owner, { 0, 0, 50, 20 }, "5k", TypedValueEntry::frequencyBox (colourSchemeAt (0), 20),
                       [&] (const juce::String&) { called = true; });
    input.type ("6k");
    ASSERT_EQ (owner->entry.getField()->getText(), "6k");

    owner.reset(); // the window stays: the field goes with its owner, open, changed and focused
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_FALSE (called);
}

TEST_F (TypedValueEntryOnScreenTest, ClickOutsideTheFieldCommitsButInsideDoesNot)
{
    juce::Component window;
    window.setSize (300, 200);
    Owner owner;
    window.addAndMakeVisible (owner);
    owner.setTopLeftPosition (50, 50);
    qfn::test::PeerInput input (window);

    owner.openWith ("7k", { 10, 10, 50, 20 });
    auto* field = owner.entry.getField();
    input.type ("8k");

    input.click (input.at (*field, { 5.0f, 5.0f }));
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_TRUE (owner.commits.isEmpty());
    EXPECT_TRUE (owner.entry.isOpen());

    input.click ({ 5.0f, 5.0f });
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_EQ (owner.commits, juce::StringArray ("8k"));
    EXPECT_FALSE (owner.entry.isOpen());
}

class OutsideClickCommitterTest : public TypedValueEntryTest {};

TEST_F (OutsideClickCommitterTest, PostsTheCommitForClicksOutsideTheTargetOnly)
{
    juce::Component window, target, elsewhere;
    window.setSize (300, 200);
    window.addAndMakeVisible (target);
    window.addAndMakeVisible (elsewhere);
    target.setBounds (100, 50, 80, 20);
    elsewhere.setBounds (0, 150, 300, 50);

    qfn::test::PeerInput input (window);
    int commits = 0;
    OutsideClickCommitter committer (target, [&] { ++commits; });
    const auto clickOn = [&input] (juce::Component& component, juce::Point<int> at)
    {
        input.click (input.at (component, at.toFloat()));
    };

    struct Click { juce::Component* on; juce::Point<int> at; int expectedCommits; const char* what; };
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
        clickOn (*click.on, click.at);
        EXPECT_EQ (commits, before) << click.what << ": never inside the mouse handler";
        qfn::test::pumpMessagesFor (pumpMs);
        EXPECT_EQ (commits, click.expectedCommits) << click.what;
    }

    committer.onCommit = nullptr; // an empty callback: the committer does nothing
    clickOn (elsewhere, { 10, 10 });
    qfn::test::pumpMessagesFor (pumpMs);
    EXPECT_EQ (commits, 3);
}
} // namespace
