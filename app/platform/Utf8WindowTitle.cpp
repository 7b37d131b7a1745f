// JUCE's X11 declarations, for its display connection: properties set on
// another connection could reach the server before JUCE's own, still
// buffered, and be overwritten by them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/Utf8WindowTitle.h"

#if JUCE_LINUX || JUCE_BSD
 #include "app/platform/X11WindowOf.h"
#endif

void Utf8WindowTitle::apply (juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    const auto target = X11WindowOf::find (window);

    if (! target.has_value())
        return;

    auto* display = target->display;
    const auto id = target->id;
    const auto title = window.getName().toStdString();
    auto* x11 = juce::X11Symbols::getInstance();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto utf8String = juce::XWindowSystemUtilities::Atoms::getCreating (display, "UTF8_STRING");

    for (const auto* name : { "WM_NAME", "_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME" })
        x11->xChangeProperty (display, id, juce::XWindowSystemUtilities::Atoms::getCreating (display, name), utf8String, 8,
                              PropModeReplace, reinterpret_cast<const unsigned char*> (title.data()), (int) title.size());

    x11->xFlush (display);
#else
    juce::ignoreUnused (window);
#endif
}
