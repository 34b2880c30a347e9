#include <gtest/gtest.h>

#include "platform/WindowEvents.h"
#include "support/EditorFixture.h"
#include "support/MessagePump.h"

#include <memory>

// Input the display has sent but the framework has not read: a synchronous request to the display
// reads it into the client library's queue, and there it waits until more input arrives. The
// editor's frame hands it on.

namespace
{
using qfn::test::pumpMessagesUntil;

/** A window that takes the keyboard focus itself when the display gives the window the focus and
    nothing in it had the focus before: so it has the focus only once the framework has heard of
    the window's focus-in. */
class FocusWindow : public juce::Component
{
public:
    explicit FocusWindow (int x)
    {
        setWantsKeyboardFocus (true);
        setBounds (x, 600, 40, 40);
        addToDesktop (0);
        setVisible (true);
    }

    /** The display gives this window the focus; the framework has not heard of it yet. */
    void takeDisplayFocus() { getPeer()->grabFocus(); }
};

class EditorWaitingInputTest : public qfn::test::EditorFixture
{
protected:
    /** Waits until the framework has heard of `window`'s focus-in. */
    static bool heard (FocusWindow& window)
    {
        return pumpMessagesUntil ([&window] {
            qfn::platform::deliverWaitingWindowEvents(); // the wait must not stall on it either
            return window.hasKeyboardFocus (false);
        });
    }
};

TEST_F (EditorWaitingInputTest, TheFrameDeliversAFocusEventWaitingInTheDisplayClientsQueue)
{
    auto& e = makeEditor();
    FocusWindow first (700), second (800);
    first.takeDisplayFocus();
    ASSERT_TRUE (heard (first));
    second.takeDisplayFocus();
    ASSERT_TRUE (heard (second));

    // The focus goes back; asking the display where the pointer is reads the focus-in into the
    // client's queue, and the connection has nothing more to read.
    first.takeDisplayFocus();
    juce::Desktop::getMousePosition();
    ASSERT_FALSE (first.hasKeyboardFocus (false)) << "no message ran: the framework cannot have heard of it";

    e.timerCallback(); // one frame of the editor's timer
    EXPECT_TRUE (first.hasKeyboardFocus (false));
}
} // namespace
