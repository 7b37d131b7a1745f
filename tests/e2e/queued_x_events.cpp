// queued_x_events with|without: a click whose events Xlib read ahead, while
// the program waited for an answer from the X server, must still click.
//
// A JUCE window with one button. A second connection to the same X server
// sends the window a button's press and release; once the server has passed
// them on, the window's own connection asks the server something and waits
// for the answer (as a tooltip window asks for the pointer's place), which
// reads both events into Xlib's queue and leaves the socket empty. Then the
// message loop runs on its own. With QueuedWindowEvents on the window
// ("with") the button must click within 2 s; without it ("without"), nothing
// else arriving on the socket, the click must not come: the fault it is there
// for, still in JUCE. Exit status 0 when the outcome is the expected one, 1
// when not, 2 for a usage error or no display.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/ui/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
void sendButtonEvent (::Display* display, ::Window window, int type, juce::Point<int> where)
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

/** Runs the message loop until the condition holds or the time is up. */
template <typename Condition>
bool runUntil (Condition condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return condition();
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String mode (argc == 2 ? argv[1] : "");

    if (mode != "with" && mode != "without")
    {
        std::cerr << "usage: queued_x_events with|without\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    auto* sender = XOpenDisplay (nullptr);

    if (display == nullptr || sender == nullptr)
    {
        std::cerr << "queued_x_events: no X display\n";
        return 2;
    }

    int clicks = 0;
    juce::TextButton button ("Select");
    button.onClick = [&clicks] { ++clicks; };

    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    window.addAndMakeVisible (button);
    button.setBounds (50, 35, 100, 30);
    window.addToDesktop (0);
    window.setVisible (true);

    std::unique_ptr<QueuedWindowEvents> keeper;

    if (mode == "with")
        keeper = std::make_unique<QueuedWindowEvents> (window);

    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    const auto centre = button.getBounds().getCentre();

    // The window shown and painted, and the pointer over the button, as for a
    // user's click; then nothing more comes from the server.
    XWarpPointer (sender, None, handle, 0, 0, 0, 0, centre.x, centre.y);
    XSync (sender, False);
    runUntil ([] { return false; }, 1000);

    sendButtonEvent (sender, handle, ButtonPress, centre);
    sendButtonEvent (sender, handle, ButtonRelease, centre);
    XSync (sender, False);

    int waiting = 0;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* symbols = juce::X11Symbols::getInstance();
        symbols->xSync (display, False);
        waiting = symbols->xEventsQueued (display, QueuedAlready);
    }

    if (waiting < 2)
    {
        std::cerr << "queued_x_events: the click was not left in Xlib's queue (" << waiting << " events there)\n";
        return 1;
    }

    const auto clicked = runUntil ([&clicks] { return clicks > 0; }, 2000);
    XCloseDisplay (sender);

    std::cout << "queued_x_events " << mode << ": " << (clicked ? "clicked" : "no click") << '\n';
    return clicked == (mode == "with") ? 0 : 1;
}
