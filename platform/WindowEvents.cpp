// Delivering window-system events that wait unread in the display client's queue.

// This file alone sees the framework's X11 layer; it is compiled apart from the shared headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace qfn::platform
{
void deliverWaitingWindowEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    const auto& x11 = *juce::X11Symbols::getInstance();
    int waiting = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        waiting = x11.xEventsQueued (display, QueuedAlready); // no request: only what has been read
    }

    // The framework's own reader, as if the connection had become readable: it takes every queued
    // event in turn.
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
   #endif
}
} // namespace qfn::platform
