#pragma once

// What the programs that check a workaround for a fault of JUCE's X11 layer
// share. Each runs in one of two modes: "with" its workaround (the fault must
// not show) or "without" (it must show, so that the check says when JUCE has
// mended it and the workaround can go). Each ends with status 0 when the
// outcome is the one its mode expects, 1 when not, 2 for a usage error or no
// X display; juce_fault_check.sh runs both modes under an Xvfb and window
// manager of their own.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/MessageLoop.h"

#include <X11/extensions/XTest.h>

#include <iostream>
#include <optional>

namespace juce_fault_check
{
/** JUCE's own X connection and a second one to the same server, for the
    check to send and observe what a user's desktop would: null when there is
    no display (then it has printed why).
*/
struct Displays
{
    explicit Displays (const char* program)
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        juces = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        other = XOpenDisplay (nullptr);

        if (juces == nullptr || other == nullptr)
            std::cerr << program << ": no X display\n";
    }

    ~Displays()
    {
        if (other != nullptr)
            XCloseDisplay (other);
    }

    bool areOpen() const { return juces != nullptr && other != nullptr; }

    ::Display* juces = nullptr;
    ::Display* other = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Displays)
};

using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;

/** The longest a check waits for a window's state: far more than a loaded
    machine takes, and a wait ends as soon as the state is there.
*/
constexpr int patienceMs = 10000;

/** A mouse button's press or release on a window, sent as the X server would. */
inline void sendButton (::Display* display, ::Window window, int type, juce::Point<int> where)
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = XDefaultRootWindow (display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = where.x;
    event.xbutton.y = where.y;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    XSendEvent (display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
}

/** A key's press or release as the keyboard makes it (XTest): it goes to the
    window that holds the X server's focus, and changes the keyboard's state.
*/
inline void sendKey (::Display* display, KeySym key, bool press)
{
    XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), press ? True : False, CurrentTime);
    XSync (display, False);
}

/** True once a window is on the screen, where it can take the focus. */
inline bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/** Gives the X server's keyboard focus to a window, as a click on it would,
    once it is on the screen; false if it did not come there.
*/
inline bool focusWindow (::Display* display, ::Window window)
{
    if (! runMessageLoopUntil ([&] { return isViewable (display, window); }, patienceMs))
        return false;

    XSetInputFocus (display, window, RevertToPointerRoot, CurrentTime);
    XSync (display, False);
    return true;
}

/** A window of the program with the window manager's title bar. */
struct TitledWindow : juce::Component
{
    TitledWindow (const juce::String& name, juce::Rectangle<int> bounds)
        : juce::Component (name)
    {
        setOpaque (true);
        setBounds (bounds);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }

    ::Window handle() const { return (::Window) getPeer()->getNativeHandle(); }
};

/** The whole of a check's main: its usage, JUCE and both displays, then
    check (with true for "with", and the displays), which answers whether the
    fault stayed away, or nothing when it could not set the case up (having
    said why). Prints "PROGRAM MODE: " and the outcome's words, and gives the
    exit status the header describes.
*/
template <typename Check>
int runFaultCheck (int argc, char* argv[], const char* program, const char* faultAway, const char* faultShown, Check check)
{
    const juce::String mode (argc == 2 ? argv[1] : "");

    if (mode != "with" && mode != "without")
    {
        std::cerr << "usage: " << program << " with|without\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const Displays displays (program);

    if (! displays.areOpen())
        return 2;

    const std::optional<bool> stayedAway = check (mode == "with", displays);

    if (! stayedAway.has_value())
        return 1;

    std::cout << program << ' ' << mode << ": " << (*stayedAway ? faultAway : faultShown) << '\n';
    return *stayedAway == (mode == "with") ? 0 : 1;
}
} // namespace juce_fault_check
