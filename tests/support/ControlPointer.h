#pragma once

#include "support/MessagePump.h"
#include "support/PeerInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfn::test
{
/** The pointer and keyboard of one test window, for the tests of a single control in it: input goes
    through the window's peer (see PeerInput), modifier keys are held the way the window system
    reports them (ModifierKeys::currentModifiers) while each event is delivered, and the pointer
    remembers where it is, so a release happens there. The keys are let go with this object. */
class ControlPointer
{
public:
    explicit ControlPointer (juce::Component& windowToShow) : window (windowToShow), input (windowToShow) {}

    ~ControlPointer() { holdKeys ({}); }

    /** Positions below are in `component`'s coordinates. */
    void moveTo (juce::Component& component, juce::Point<float> p)
    {
        holdKeys ({});
        position = input.at (component, p);
        input.move (position);
    }

    /** Moves there, then presses the buttons of `mods` with its keys held. */
    void press (juce::Component& component, juce::Point<float> p,
                juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        moveTo (component, p);
        dragTo (component, p, mods);
    }

    /** With the buttons of `mods` held (still, or newly) and its keys. Without a change of position
        nothing reaches the component: a modifier change alone sends no mouse event. */
    void dragTo (juce::Component& component, juce::Point<float> p,
                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        holdKeys (mods);
        position = input.at (component, p);
        input.press (position, mods.withOnlyMouseButtons());
    }

    /** Lets the buttons go where the pointer is. */
    void release()
    {
        holdKeys ({});
        input.release (position);
    }

    /** Waits out the double-click time first, so that earlier clicks at the same spot do not count. */
    void doubleClick (juce::Component& component, juce::Point<float> p)
    {
        pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 50);
        holdKeys ({});
        position = input.at (component, p);
        input.doubleClick (position);
    }

    /** One key press; a text field answers Return and Escape from a posted message, so the loop
        runs until `done` holds. Returns its last answer. */
    bool pressKeyUntil (int keyCode, const std::function<bool()>& done)
    {
        pressKeyThroughPeer (window, juce::KeyPress (keyCode));
        return pumpMessagesUntil (done);
    }

    PeerInput& peerInput() { return input; }

private:
    static void holdKeys (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons(); }

    juce::Component& window;
    PeerInput input;
    juce::Point<float> position;
};
} // namespace qfn::test
