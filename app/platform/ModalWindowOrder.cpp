// The X11 declarations of JUCE's windowing layer: this must come before any
// other include of juce_gui_basics in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/ModalWindowOrder.h"

#if JUCE_LINUX || JUCE_BSD
 #include <algorithm>
 #include <vector>

namespace
{
juce::X11Symbols::XRestackWindows xlibRestack = nullptr;

/** True if a window manager redirects the restack of a window among
    windows[0..count): one selects the redirect on the root window, and the
    window is one it frames (not an override-redirect one).
*/
bool leftToWindowManager (::Display* display, const ::Window windows[], int count)
{
    auto* symbols = juce::X11Symbols::getInstance();
    XWindowAttributes attributes {};

    if (symbols->xGetWindowAttributes (display, symbols->xRootWindow (display, symbols->xDefaultScreen (display)), &attributes) == 0
        || (attributes.all_event_masks & SubstructureRedirectMask) == 0)
        return false;

    for (int i = 0; i < count; ++i)
        if (symbols->xGetWindowAttributes (display, windows[i], &attributes) != 0 && ! attributes.override_redirect)
            return true;

    return false;
}

/** JUCE asks for windows[0] just behind windows[1] (its only use); Xlib
    stacks the array top first.
*/
void restackAsMeant (::Display* display, ::Window windows[], int count)
{
    if (count < 2 || leftToWindowManager (display, windows, count))
        return;

    std::vector<::Window> topFirst (windows, windows + count);
    std::reverse (topFirst.begin(), topFirst.end());
    xlibRestack (display, topFirst.data(), count);
}
} // namespace

void ModalWindowOrder::install()
{
    // Makes JUCE load its X11 functions first, so that it doesn't load them
    // over ours later.
    auto* windowSystem = juce::XWindowSystem::getInstance();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstance();

    if (symbols->xRestackWindows == &restackAsMeant)
        return;

    xlibRestack = symbols->xRestackWindows;
    symbols->xRestackWindows = &restackAsMeant;
}

void ModalWindowOrder::uninstall()
{
    auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();

    if (symbols != nullptr && xlibRestack != nullptr && symbols->xRestackWindows == &restackAsMeant)
        symbols->xRestackWindows = xlibRestack;

    xlibRestack = nullptr;
}
#else
void ModalWindowOrder::install()
{
    // Win32 and macOS order windows as JUCE asks.
}

void ModalWindowOrder::uninstall()
{
}
#endif
