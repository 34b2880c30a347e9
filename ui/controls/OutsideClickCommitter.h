#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qfn
{
/** Watches every mouse-down in the application and, when one lands outside the target field's
    screen area, posts `onCommit` to the message thread (it never runs it inside the mouse handler).
    Registered as a global mouse listener from construction to destruction. Whoever owns a committer
    deletes it before or together with its target.

    Fields are usually opened from inside a mouse-down handler (a right press on a knob), and the
    framework goes on to hand that same press to the global listeners, this one included. So the
    committer ignores every press that is not later than the newest press the mouse sources had
    seen when it was made: the press that opened the field never closes it. */
class OutsideClickCommitter : public juce::MouseListener
{
public:
    OutsideClickCommitter (juce::Component& target, std::function<void()> onCommit);
    ~OutsideClickCommitter() override;

    void mouseDown (const juce::MouseEvent&) override;

    juce::Component* target;            // not owned; clicks inside its screen area are ignored
    std::function<void()> onCommit;     // posted on an outside click; empty: nothing happens

    /** Presses at or before this time were already under way when the committer was made. */
    juce::Time getCreationTime() const noexcept { return creationTime; }

private:
    /** The time of the newest mouse-down any mouse source has registered. Event times come from
        the window system's clock, which need not agree with the wall clock, so presses are only
        ever compared with presses. */
    static juce::Time newestMouseDownTime();

    juce::Component::SafePointer<juce::Component> targetAlive; // guards `target` against early deletion
    juce::Time creationTime;

    JUCE_DECLARE_NON_COPYABLE (OutsideClickCommitter)
};
} // namespace qfn
