/*
 * Tests the display by opening and closing a separate X connection, and reads DISPLAY; where
 * windows are not X11's the test always passes.
 */
#include "app/platform/DisplayCheck.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
#endif

bool DisplayCheck::canOpenDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XCloseDisplay (display);
#endif
    return true;
}

juce::String DisplayCheck::displayName()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
}
