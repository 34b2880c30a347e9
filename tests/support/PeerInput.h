#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn::test
{
/** Input delivered through the window's peer, the path the window system uses: key presses go to
    whatever has the keyboard focus (or the modal component), clicks to whatever is under the
    pointer, with modal blocking and global mouse listeners in effect. The component must be
    showing in a desktop window, so these need a display (see Display.h). */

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
} // namespace qfn::test
