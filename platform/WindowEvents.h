#pragma once

namespace qfn::platform
{
/** Hands the framework the window system's events that have arrived but wait unread.

    On X11 the framework reads the display's events when its connection becomes readable. But
    every synchronous request to the display (the framework makes many: where the pointer is,
    whether a window has the focus, a window's attributes) reads whatever events have arrived so
    far into the client library's own queue, and the connection is then no longer readable: those
    events wait until more input comes, which can be seconds later. A click, a key or a focus
    change stalls with them, and keys typed meanwhile go to whichever window the display gives
    them. Calling this often from the message thread bounds that wait. Where there is no such
    queue, or no display, it does nothing. */
void deliverWaitingWindowEvents();
} // namespace qfn::platform
