/*
 * On X11 and BSD, pins a window in place and size by setting its window-manager normal hints from
 * the peer's scaled bounds, with minimum and maximum both equal to that size; elsewhere apply does
 * nothing.
 */
#include "app/shell/FixedSizeHints.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

void FixedSizeHints::apply (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();

    // Before the native window exists there is nothing to hint, so a later call has to set the
    // hints.
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

    // A connection of its own: the window's id is the same on every connection,
    // and JUCE's is locked by JUCE.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const auto id = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto scale = peer->getPlatformScaleFactor();
    // Bounds are scaled by the platform factor, so a width of 1000 at scale 1.5 becomes 1500.
    const auto bounds = (peer->getBounds().toDouble() * scale).toNearestInt();

    if (auto* hints = XAllocSizeHints())
    {
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = bounds.getX();
        hints->y = bounds.getY();
        // Equal minimum and maximum stop the window manager from offering a resize.
        hints->width = hints->min_width = hints->max_width = bounds.getWidth();
        hints->height = hints->min_height = hints->max_height = bounds.getHeight();
        XSetWMNormalHints (display, id, hints);
        XFree (hints);
    }

    XCloseDisplay (display);
#else
    juce::ignoreUnused (window);
#endif
}
