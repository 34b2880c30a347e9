#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** The keyboard focus after one of the editor's pop-up menus. A menu is a window of its own: the
    click that picks an item gives that window the window system's keyboard focus, and when the menu
    closes the focus is left with no window at all (without a window manager, until the next click
    into a window). Asking for it back for the editor's window as soon as the pick arrives lets keys
    typed next reach the editor. Nothing depends on when, or whether, the window system grants the
    request: a typed entry or the save dialog opened afterwards holds the keys itself
    (KeyboardClaim). Message thread only. */
class MenuFocus
{
public:
    /** Call when a menu opened from `opener` has closed with a pick (its window is gone by the
        time the menu's result arrives): asks the window system to give the keyboard focus back to
        `opener`'s window. Nothing when that window still has it (a pick made with the keyboard) or
        `opener` is not on screen. */
    static void returnAfterPick (juce::Component& opener);
};
} // namespace qfn
