#include "support/ScriptedWindow.h"

#include "support/PeerInput.h"

namespace qfn::test
{
/** The peer: the framework's side is the base class; the window system's side is three values the
    test sets through the window. */
class ScriptedWindow::Peer final : public juce::ComponentPeer
{
public:
    Peer (juce::Component& window, int flags, juce::Component& nativeWindow)
        : juce::ComponentPeer (window, flags), standIn (nativeWindow)
    {
    }

    Requests answer = Requests::granted;
    bool systemFocus = false;    // the window system's answer to isFocused()
    bool frameworkFocus = false; // what the framework was last told

    /** The X11 layer's handling of a focus-in or focus-out: only a change from what the framework
        was last told, checked against the window system's answer now, reaches it. */
    void deliver()
    {
        if (systemFocus && ! frameworkFocus)
        {
            frameworkFocus = true;
            handleFocusGain();
        }
        else if (! systemFocus && frameworkFocus)
        {
            frameworkFocus = false;
            handleFocusLoss();
        }
    }

    bool isFocused() const override { return systemFocus; }

    void grabFocus() override
    {
        if (answer == Requests::granted)
            focusBySystem();
    }

    /** The window system gives the window the focus. The process then counts as the application in
        the foreground, as it does while one of its windows has the focus (the framework's pop-up
        menus close themselves at once otherwise): the stand-in takes the display's own focus. */
    void focusBySystem()
    {
        systemFocus = true;
        if (auto* native = standIn.getPeer())
            native->grabFocus();
    }

    void toFront (bool makeActive) override
    {
        if (makeActive)
            grabFocus();
        handleBroughtToFront();
    }

    // A window with no display behind it but the stand-in's (the framework sets mouse cursors on it).
    void* getNativeHandle() const override { return standIn.getWindowHandle(); }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> localPosition, bool) const override { return bounds.withZeroOrigin().contains (localPosition); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toBehind (juce::ComponentPeer*) override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Component& standIn;
    juce::Rectangle<int> bounds;
};

ScriptedWindow::ScriptedWindow (juce::Component& windowContent) : content (windowContent)
{
    // A real window of one pixel in the display's corner, away from where menus open.
    nativeStandIn.setBounds (0, 0, 1, 1);
    nativeStandIn.addToDesktop (0);
    nativeStandIn.setVisible (true);
    setWantsKeyboardFocus (true); // as a top-level window does: it takes the focus when no child does
    addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);
    setSize (content.getWidth(), content.getHeight());
    addToDesktop (0);
    setVisible (true);

    giveFocus();
    deliverFocusEvents();
}

ScriptedWindow::~ScriptedWindow()
{
    if (content.getParentComponent() == this)
        removeChildComponent (&content);
    removeFromDesktop();
}

juce::ComponentPeer* ScriptedWindow::createNewPeer (int styleFlags, void*)
{
    return new Peer (*this, styleFlags, nativeStandIn);
}

ScriptedWindow::Peer& ScriptedWindow::scriptedPeer() const
{
    return *dynamic_cast<Peer*> (getPeer());
}

juce::ComponentPeer& ScriptedWindow::peer() const { return scriptedPeer(); }

void ScriptedWindow::answerRequests (Requests answer) noexcept { scriptedPeer().answer = answer; }
void ScriptedWindow::giveFocus() { scriptedPeer().focusBySystem(); }
void ScriptedWindow::takeFocusAway() noexcept { scriptedPeer().systemFocus = false; }
void ScriptedWindow::deliverFocusEvents() { scriptedPeer().deliver(); }
bool ScriptedWindow::hasFocus() const noexcept { return scriptedPeer().systemFocus; }

void ScriptedWindow::type (const juce::String& text)
{
    if (hasFocus())
        typeThroughPeer (*this, text);
}

void ScriptedWindow::key (int keyCode)
{
    if (hasFocus())
        pressKeyThroughPeer (*this, juce::KeyPress (keyCode));
}

void ScriptedWindow::childBoundsChanged (juce::Component* child)
{
    if (child == &content)
        setSize (content.getWidth(), content.getHeight());
}
} // namespace qfn::test
