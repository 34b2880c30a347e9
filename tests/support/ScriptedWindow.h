#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qfn::test
{
/** A desktop window whose window system is the test. It holds a component the way a host's or the
    standalone program's window holds the editor (the window is the top-level component and, like
    those, wants the keyboard focus itself), and its peer talks to no display: the test says when
    the window system gives the window the keyboard focus and when it takes it away, whether it
    grants the window's own requests for it (a click's raise, a program's request), and when the
    framework hears of each change. The framework's side of the peer is the real one: focus events
    reach ComponentPeer::handleFocusGain / handleFocusLoss, mouse and key events handleMouseEvent /
    handleKeyPress, as a window system delivers them.

    The framework hears of a focus change as the X11 layer tells it: when the event arrives it
    compares the window system's current answer with what it was last told, so a focus-in that
    arrives after the focus has gone again, or a focus-out after it came back, changes nothing.
    Message thread only. */
class ScriptedWindow : public juce::Component
{
public:
    /** How the window system answers the window's requests for the keyboard focus. */
    enum class Requests
    {
        granted, // the focus moves to the window at once; the framework hears of it when events are delivered
        ignored  // nothing happens, as when a request is older than the last focus change
    };

    /** Puts `content` in a new window on the desktop, the window's size, which starts with the
        keyboard focus (delivered). */
    explicit ScriptedWindow (juce::Component& content);
    ~ScriptedWindow() override;

    juce::ComponentPeer& peer() const;

    //==============================================================================
    // The window system's keyboard focus.

    void answerRequests (Requests) noexcept;

    /** The window system gives the window the focus, or another window takes it; the framework
        hears of it at the next deliverFocusEvents. */
    void giveFocus();
    void takeFocusAway() noexcept;

    /** The focus events still on their way arrive now. */
    void deliverFocusEvents();

    /** What the window system answers: whether the window has the focus. */
    bool hasFocus() const noexcept;

    //==============================================================================
    // Input: clicks as the window system delivers them (support/PeerInput.h, clickAsWindowSystem:
    // the press raises the window, which asks for the focus); keys here.

    /** Key presses reach only the window with the focus: each character of `text`, then a key. */
    void type (const juce::String& text);
    void key (int keyCode);

    /** The window follows its content's size, as a host's window follows its editor. */
    void childBoundsChanged (juce::Component*) override;

private:
    class Peer;

    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;
    Peer& scriptedPeer() const;

    juce::Component nativeStandIn; // a real window of one pixel: what the framework's few direct
                                   // calls to the display act on (the mouse cursor, the focus
                                   // that makes the process the foreground application)
    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (ScriptedWindow)
};
} // namespace qfn::test
