/*
 * Tests how a KeyboardClaim keeps a text field as the window's keyboard target. A claim takes the
 * focus when made. Keys that reach the window while the window itself holds the focus go to the
 * newest claimed field, and the focus moves there too. takeBackAfterLoss recovers the focus only
 * when the window took it. The fixture owns the claims oldest first and destroys them before the
 * window; the tests move focus through ScriptedWindow calls.
 */
#include <gtest/gtest.h>

#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/PeerInput.h"
#include "support/ScriptedWindow.h"
#include "ui/controls/KeyboardClaim.h"

#include <memory>

namespace
{
using qfn::KeyboardClaim;
using qfn::test::ScriptedWindow;

/** Two text fields and a button in a window whose focus events the test delivers. */
class KeyboardClaimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips rather than fails where there is no display, since every test needs a real window
        // peer.
        if (! qfn::test::hasDisplay())
            GTEST_SKIP() << "needs a display (xvfb-run)";

        content.setSize (300, 100);
        first.setBounds (0, 0, 100, 30);
        second.setBounds (100, 0, 100, 30);
        button.setBounds (200, 0, 100, 30);
        for (auto* child : std::initializer_list<juce::Component*> { &first, &second, &button })
            content.addAndMakeVisible (child);
        window = std::make_unique<ScriptedWindow> (content);
    }

    void TearDown() override
    {
        // Claims are destroyed before the window they act in.
        claims.clear();
        window.reset();
    }

    KeyboardClaim& claim (juce::TextEditor& field)
    {
        // The newest claim is always the vector's back, so popping it stands for the newest field
        // closing.
        claims.push_back (std::make_unique<KeyboardClaim> (field));
        return *claims.back();
    }

    /** What a window's focus restore does when it finds nothing of its own to bring back. */
    void focusTheWindowItself() { window->grabKeyboardFocus(); }

    juce::Component content;
    juce::TextEditor first, second;
    juce::TextButton button { "button" };
    std::unique_ptr<ScriptedWindow> window;
    std::vector<std::unique_ptr<KeyboardClaim>> claims;
};

TEST_F (KeyboardClaimTest, KeysReachingTheWindowElsewhereGoToTheFieldAndTakeTheFocusThere)
{
    auto& held = claim (first);
    EXPECT_TRUE (first.hasKeyboardFocus (false)) << "the claim takes the focus when it is made";

    focusTheWindowItself();
    // This confirms the window really took the focus away, so the typing below tests the redirect
    // rather than ordinary focus.
    ASSERT_FALSE (held.hasFocus());
    window->type ("ab");
    EXPECT_EQ (first.getText(), "ab");
    EXPECT_TRUE (first.hasKeyboardFocus (false));

    // A key the field does not use comes back unused, once.
    focusTheWindowItself();
    // A text editor does not use F1, so the press comes back unhandled, but the focus still moves
    // to the field.
    EXPECT_FALSE (window->peer().handleKeyPress (juce::KeyPress (juce::KeyPress::F1Key)));
    EXPECT_TRUE (first.hasKeyboardFocus (false));
}

TEST_F (KeyboardClaimTest, OnlyTheNewestClaimActs)
{
    claim (first);
    claim (second);
    focusTheWindowItself();
    window->type ("x");
    EXPECT_EQ (second.getText(), "x");
    EXPECT_EQ (first.getText(), "");

    // With the newer claim gone, the claim on the first field acts again.
    claims.pop_back(); // the second field closes
    focusTheWindowItself();
    window->type ("y");
    EXPECT_EQ (first.getText(), "y");
}

TEST_F (KeyboardClaimTest, FocusSettlingElsewhereInTheWindowComesBackSoon)
{
    claim (first);
    focusTheWindowItself();
    // Nothing is typed here: the claim brings the focus back by itself once messages are pumped.
    EXPECT_TRUE (qfn::test::pumpMessagesUntil ([this] { return first.hasKeyboardFocus (false); }));
}

TEST_F (KeyboardClaimTest, TakesBackOnlyAFocusTheWindowItselfTook)
{
    auto& held = claim (first);

    focusTheWindowItself();
    EXPECT_TRUE (held.takeBackAfterLoss()) << "taken by the window itself";
    EXPECT_TRUE (first.hasKeyboardFocus (false));
    EXPECT_TRUE (held.takeBackAfterLoss()) << "already back";

    // The whole window loses the focus, not just the field, so the claim must not take it back.
    window->takeFocusAway();
    window->deliverFocusEvents();
    EXPECT_FALSE (held.takeBackAfterLoss()) << "the window lost the focus";

    window->giveFocus();
    window->deliverFocusEvents(); // the window brings the field back
    EXPECT_TRUE (held.takeBackAfterLoss());

    // The newer claim takes the focus, so the older one reports false.
    claim (second);
    EXPECT_FALSE (held.takeBackAfterLoss()) << "a newer field has it";
}

TEST_F (KeyboardClaimTest, ControlsThatTakeNoFocusLeaveItWhereItIs)
{
    KeyboardClaim::takesNoFocus (button);
    first.grabKeyboardFocus();
    qfn::test::clickAsWindowSystem (button);
    EXPECT_TRUE (first.hasKeyboardFocus (false));
}

TEST_F (KeyboardClaimTest, StandsAsideWhileAModalComponentOutsideItBlocksIt)
{
    claim (first);
    juce::Component modal; // a pop-up of sorts: it takes keys, but no focus
    content.addAndMakeVisible (modal);
    modal.setBounds (0, 50, 100, 30);
    // The false argument means the modal takes no focus, so the focus stays with the window.
    modal.enterModalState (false);
    focusTheWindowItself();

    window->type ("m");
    // Pumping gives any posted take-back a chance to run before checking that none happened.
    qfn::test::pumpMessagesFor (10);
    EXPECT_EQ (first.getText(), "");
    EXPECT_FALSE (first.hasKeyboardFocus (false));
    modal.exitModalState (0);
    qfn::test::pumpMessagesFor (10);
}
} // namespace
