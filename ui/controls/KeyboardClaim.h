#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** The hold of an open text field (a typed entry, the save dialog's name field) on the keys of its
    window, from the moment it opens until it closes.

    Why: the window system tells the framework about its keyboard focus in events that may come
    late. On X11 a click's press raises its window and asks for the focus, and the framework hands
    the focus to components by asking the window system whether the window has it now; but it
    restores the component it remembered from the window's last focus loss only when the focus-in
    event arrives, which may be after the click has opened a field and focused it. That restore
    takes the keys from the field without telling it. So the field's focus is not left to the
    order of those events:
    - The claim takes the focus for `holder` when it is made.
    - A key that reaches the window's top-level component unused while the focus is elsewhere in the
      window (where the restore or the window itself put it) moves the focus back to `holder` and is
      handed to it, so no key is lost whatever the timing.
    - Whenever the focus settles elsewhere in the same window, `holder` takes it back (the framework
      reports focus changes with a posted message).
    - When `holder` reports a focus loss (text fields report it later), takeBackAfterLoss() tells
      whether the focus really left: to no component (the window lost it), to another window or to
      a newer claim; a focus the window's restore took is taken back instead.
    Only the newest claim acts, and none while a modal component that is not inside its `scope` (a
    pop-up menu, say) blocks it. The editor's buttons take no keyboard focus (takesNoFocus), so the
    button clicked last is never what a restore brings back: it would take Return for a click.

    `scope` is what counts as inside the claim: the field itself, or a dialog around it. Both must
    outlive the claim. Message thread only. */
class KeyboardClaim : private juce::KeyListener, private juce::FocusChangeListener
{
public:
    /** `field` must be showing, inside `claimScope` or `claimScope` itself. */
    KeyboardClaim (juce::Component& field, juce::Component& claimScope);
    explicit KeyboardClaim (juce::Component& field) : KeyboardClaim (field, field) {}
    ~KeyboardClaim() override;

    /** Call when `holder` reports that it lost the keyboard focus. True when the loss was not
        the user's: the focus is back with `holder` (taken back now if needed), so the field should
        stay open. False when the focus went to no component, to another window, or to a newer
        claim: the field lost it for real. */
    bool takeBackAfterLoss();

    /** Whether the focus is on `scope` or inside it. */
    bool hasFocus() const;

    /** Makes `control` one that never holds the keyboard focus: a click on it leaves the focus
        where it is, and a window restoring its focus never brings it back to it. Every control of
        the editor but its text fields is one. */
    static void takesNoFocus (juce::Component& control);

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** Whether this claim may act now: the newest one, its holder showing and not blocked by a
        modal component outside its scope. */
    bool isActive() const;

    /** Whether `focused` lies in the holder's window but outside the claim. */
    bool isElsewhereInWindow (const juce::Component* focused) const;

    juce::Component::SafePointer<juce::Component> holder, scope, window;

    JUCE_DECLARE_NON_COPYABLE (KeyboardClaim)
};
} // namespace qfn
