#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>


namespace qfn::test
{
/** Puts a component on the desktop as a window of its own and sends it mouse and key input through
    its peer, the path the window system takes: the mouse source tracks the buttons, the component
    under the mouse gets the event, and the desktop's global mouse listeners see it afterwards.
    Positions are given in the coordinates of any component inside the window. Every event carries
    the current time, strictly increasing, as the window system stamps its events. Needs a display
    (see Display.h). The window leaves the desktop with this object; its buttons are released
    first. */
class PeerInput
{
public:
    explicit PeerInput (juce::Component& windowToShow) : window (windowToShow)
    {
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        pumpMessagesFor (20); // lets the window be mapped, so it can take the keyboard focus
    }

    ~PeerInput()
    {
        if (buttonsDown && window.getPeer() != nullptr)
            send (lastPosition, {});
        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    juce::ComponentPeer& peer() const { return *window.getPeer(); }

    /** `p` in `component`'s coordinates as a position within the peer. */
    juce::Point<float> at (juce::Component& component, juce::Point<float> p) const
    {
        return window.getLocalPoint (&component, p);
    }

    /** The centre of `component`, a component inside the window, as a position within the peer. */
    juce::Point<float> centreOf (juce::Component& component) const
    {
        return at (component, component.getLocalBounds().getCentre().toFloat());
    }

    void move (juce::Point<float> positionInPeer) { send (positionInPeer, {}); }

    void press (juce::Point<float> positionInPeer, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        send (positionInPeer, buttons);
    }

    void release (juce::Point<float> positionInPeer) { send (positionInPeer, {}); }

    void click (juce::Point<float> positionInPeer, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        move (positionInPeer);
        press (positionInPeer, buttons);
        release (positionInPeer);
    }

    void doubleClick (juce::Point<float> positionInPeer)
    {
        click (positionInPeer);
        click (positionInPeer);
    }

    /** Presses at `from`, moves to `to` in `steps` equal steps with the button held (not released). */
    void pressAndDrag (juce::Point<float> from, juce::Point<float> to, int steps = 4,
                       juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        move (from);
        press (from, buttons);
        for (int i = 1; i <= steps; ++i)
            send (from + (to - from) * ((float) i / (float) steps), buttons);
    }

    void wheel (juce::Point<float> positionInPeer, float deltaY, bool reversed = false)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = false;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, nextTime(), details);
    }

    /** Types each character as a key press to the focused component. */
    void type (const juce::String& text)
    {
        for (auto character : text)
            peer().handleKeyPress (juce::KeyPress ((int) character, juce::ModifierKeys(), character));
    }

    void key (int keyCode) { peer().handleKeyPress (juce::KeyPress (keyCode)); }

private:
    void send (juce::Point<float> positionInPeer, juce::ModifierKeys buttons)
    {
        lastPosition = positionInPeer;
        buttonsDown = buttons.isAnyMouseButtonDown();
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 nextTime());
    }

    /** The current time, later than the last event's: waits for the next millisecond when needed,
        so no event is stamped ahead of the clock. */
    juce::int64 nextTime()
    {
        auto now = juce::Time::currentTimeMillis();
        while (now <= lastTime)
        {
            juce::Thread::sleep (1);
            now = juce::Time::currentTimeMillis();
        }
        lastTime = now;
        return now;
    }

    juce::Component& window;
    juce::Point<float> lastPosition;
    bool buttonsDown = false;
    juce::int64 lastTime = 0;
};

/** A component as a window of its own, with the pointer brought onto its centre and taken off it
    again through the peer. The pointer starts outside. */
class HoverPointer
{
public:
    explicit HoverPointer (juce::Component& windowToShow) : component (windowToShow), input (windowToShow) { leave(); }

    void enter() { input.move (input.centreOf (component)); }

    void leave() { input.move ({ -20.0f, -20.0f }); }

private:
    juce::Component& component;
    PeerInput input;
};

/* Free-standing forms for a component that is already showing in a desktop window. */

/** One key press; true when some component used it. */
inline bool pressKeyThroughPeer (juce::Component& inWindow, const juce::KeyPress& key)
{
    auto* peer = inWindow.getPeer();
    return peer != nullptr && peer->handleKeyPress (key);
}

/** Each character of `text` as its own key press, without modifiers. */
inline void typeThroughPeer (juce::Component& inWindow, const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        pressKeyThroughPeer (inWindow, juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }
}

/** A left press and release at the centre of `target`. */
inline void clickThroughPeer (juce::Component& target)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return;

    const auto position = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
    const auto send = [&] (juce::ModifierKeys mods, juce::int64 time)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    };

    const auto now = juce::Time::currentTimeMillis();
    send ({}, now); // moves the pointer there first, as a real mouse would
    send (juce::ModifierKeys::leftButtonModifier, now + 1);
    send ({}, now + 2);
}

/** A click at `positionInTarget` on `target`, in whichever window shows it (a pop-up menu's
    included), as the X11 window system delivers one: the press first raises that window and gives
    it the keyboard focus, and the mouse button counts as held from the press to the release (a menu
    takes a pick only from a button it saw held). The other helpers leave the window focus alone. */
inline void clickAsWindowSystem (juce::Component& target, juce::Point<float> positionInTarget,
                                 juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        return;

    const auto position = peer->getComponent().getLocalPoint (&target, positionInTarget);
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time++);
    };

    auto& held = juce::ModifierKeys::currentModifiers;
    send ({}); // the pointer gets there first
    peer->toFront (true);
    held = held.withFlags (button.getRawFlags());
    send (button);
    held = held.withoutMouseButtons();
    send ({});
}

/** The same at the centre of `target`. */
inline void clickAsWindowSystem (juce::Component& target, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    clickAsWindowSystem (target, target.getLocalBounds().getCentre().toFloat(), button);
}
} // namespace qfn::test
