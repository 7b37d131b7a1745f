// JUCE's X11 declarations, for its display connection: hints sent on another
// connection could reach the server before JUCE's own, still buffered, and be
// overwritten by them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/FixedSizeHints.h"

#if JUCE_LINUX || JUCE_BSD
 #include "app/platform/X11WindowOf.h"
#endif

void FixedSizeHints::apply (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    const auto target = X11WindowOf::find (window);

    if (! target.has_value())
        return;

    auto* display = target->display;
    const auto id = target->id;
    auto* peer = window.getPeer();
    const auto scale = peer->getPlatformScaleFactor();
    const auto bounds = (peer->getBounds().toDouble() * scale).toNearestInt();

    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (auto* hints = XAllocSizeHints())
    {
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = bounds.getX();
        hints->y = bounds.getY();
        hints->width = hints->min_width = hints->max_width = bounds.getWidth();
        hints->height = hints->min_height = hints->max_height = bounds.getHeight();
        XSetWMNormalHints (display, id, hints);
        XFree (hints);
    }

    XFlush (display);
#else
    juce::ignoreUnused (window);
#endif
}
