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

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/QueuedWindowEvents.h"

#include <memory>

using namespace juce_fault_check;

namespace
{
std::optional<bool> checkQueuedClick (bool with, const Displays& displays)
{
    auto* display = displays.juces;
    auto* sender = displays.other;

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

    if (with)
        keeper = std::make_unique<QueuedWindowEvents> (window);

    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    const auto centre = button.getBounds().getCentre();

    // The window shown and painted, and the pointer over the button, as for a
    // user's click; then nothing more comes from the server.
    XWarpPointer (sender, None, handle, 0, 0, 0, 0, centre.x, centre.y);
    XSync (sender, False);
    runMessageLoopFor (1000);

    sendButton (sender, handle, ButtonPress, centre);
    sendButton (sender, handle, ButtonRelease, centre);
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
        return std::nullopt;
    }

    return runMessageLoopUntil ([&clicks] { return clicks > 0; }, 2000);
}
} // namespace

int main (int argc, char* argv[])
{
    return runFaultCheck (argc, argv, "queued_x_events", "clicked", "no click", checkQueuedClick);
}
