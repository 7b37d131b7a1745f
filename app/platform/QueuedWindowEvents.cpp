// The X11 declarations of JUCE's windowing layer, for its connection: this
// must come before any other include of juce_gui_basics in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/QueuedWindowEvents.h"

// JUCE's own way in to the callback it runs when a watched socket has data.
#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

QueuedWindowEvents::QueuedWindowEvents (juce::Component& window)
    : blanks (&window, [] { dispatchWaitingEvents(); })
{
}

#if JUCE_LINUX || JUCE_BSD
bool QueuedWindowEvents::dispatchWaitingEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    // Xlib's own count of the events it holds, read as its QLength() reads it:
    // without a lock or a call. Nearly every blank finds nothing waiting, and
    // costs no more than this; the count is checked again under the lock.
    if (display == nullptr || QLength (display) == 0)
        return false;

    auto* symbols = juce::X11Symbols::getInstance();
    int connection = -1;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        // Only what Xlib holds already: this neither reads nor flushes.
        if (symbols->xEventsQueued (display, QueuedAlready) == 0)
            return false;

        connection = symbols->xConnectionNumber (display);
    }

    // The same callback as for data on the socket: it takes every event Xlib
    // has, in order, and hands each to its window.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}
#else
bool QueuedWindowEvents::dispatchWaitingEvents()
{
    // Windows' and macOS' message queues have no such second queue.
    return false;
}
#endif
