#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Watches every mouse-down in the application and, when one lands outside the target field's
    screen area, posts `onCommit` to the message thread (it never runs it inside the mouse handler).
    Registered as a global mouse listener from construction to destruction. Whoever owns a committer
    deletes it before or together with its target. */
class OutsideClickCommitter : public juce::MouseListener
{
public:
    OutsideClickCommitter (juce::Component& target, std::function<void()> onCommit);
    ~OutsideClickCommitter() override;

    void mouseDown (const juce::MouseEvent&) override;

    juce::Component* target;            // not owned; clicks inside its screen area are ignored
    std::function<void()> onCommit;     // posted on an outside click; empty: nothing happens

private:
    juce::Component::SafePointer<juce::Component> targetAlive; // guards `target` against early deletion

    JUCE_DECLARE_NON_COPYABLE (OutsideClickCommitter)
};
