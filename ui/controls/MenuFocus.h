#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qfn
{
/** The keyboard focus around the editor's pop-up menus. A menu is a window of its own: the click
    that picks an item gives that window the window system's keyboard focus, and when the menu
    closes the focus is left with no window at all. The editor's window then gets it back only with
    the next click into it, and on getting it back the framework refocuses whatever component the
    window had focused when it lost the focus (usually the button that opened the menu). That
    arrives after the click has been handled, so a typed entry or a dialog that the click opened
    loses its keys to that button. Handing the focus back as soon as the menu closes lets that
    restore happen at once, before the next click. Message thread only. */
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
