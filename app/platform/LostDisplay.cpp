// The X headers and JUCE's own X11 classes, which this file alone needs.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/LostDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>

 #include <cstdlib>
 #include <utility>
#endif

#if JUCE_LINUX || JUCE_BSD

namespace
{
using ExitHandler = void (*) (::Display*, void*);
using SetExitHandler = void (*) (::Display*, ExitHandler, void*);

std::function<bool()> mustHoldNow;
std::function<void()> onLost;
std::function<void()> onLostToEnd;
XIOErrorHandler previousIoHandler = nullptr;
bool lostWhileHeld = false;

/** XSetIOErrorExitHandler, where libX11 has it (1.7 and later). */
SetExitHandler findSetExitHandler()
{
    // JUCE loads libX11 itself; this finds the copy already loaded.
    if (auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        auto* symbol = ::dlsym (library, "XSetIOErrorExitHandler");
        ::dlclose (library);
        return reinterpret_cast<SetExitHandler> (symbol);
    }

    return nullptr;
}

/** Xlib calls this first when the connection breaks, then the exit handler. */
int ioErrorHandler (::Display* display)
{
    if (lostWhileHeld)
        return 0;

    if (mustHoldNow == nullptr || ! mustHoldNow())
    {
        // Called once: it ends the process.
        if (auto end = std::exchange (onLostToEnd, nullptr))
            end();

        return previousIoHandler != nullptr ? previousIoHandler (display) : 0;
    }

    lostWhileHeld = true;

    // The dead connection reads as ready for ever; watched on, it would keep the
    // message loop spinning through Xlib's error handling.
    juce::LinuxEventLoop::unregisterFdCallback (juce::X11Symbols::getInstance()->xConnectionNumber (display));

    if (onLost != nullptr)
        onLost();

    return 0;
}

void exitHandler (::Display*, void*)
{
    // Returning lets the program go on: Xlib then treats the display as gone and
    // returns from every call on it at once.
    if (lostWhileHeld)
        return;

    std::exit (1);
}
} // namespace

LostDisplay::LostDisplay (std::function<bool()> mustHold, std::function<void()> onLostWhileHeld,
                          std::function<void()> onLostWhenFree)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto setExitHandler = findSetExitHandler();

    if (display == nullptr || setExitHandler == nullptr)
        return;

    mustHoldNow = std::move (mustHold);
    onLost = std::move (onLostWhileHeld);
    onLostToEnd = std::move (onLostWhenFree);
    lostWhileHeld = false;

    previousIoHandler = juce::X11Symbols::getInstance()->xSetIOErrorHandler (ioErrorHandler);
    setExitHandler (display, exitHandler, nullptr);
    active = true;
}

LostDisplay::~LostDisplay()
{
    if (! active)
        return;

    // The exit handler stays: it ends the program as Xlib's own would, unless a
    // held upload has already lost its display.
    juce::X11Symbols::getInstance()->xSetIOErrorHandler (previousIoHandler);
    previousIoHandler = nullptr;
    mustHoldNow = nullptr;
    onLost = nullptr;
    onLostToEnd = nullptr;
}

#else

LostDisplay::LostDisplay (std::function<bool()>, std::function<void()>, std::function<void()>)
{
}

LostDisplay::~LostDisplay() = default;

#endif
