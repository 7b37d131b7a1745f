// modal_window_order with|without: a click on a window that a modal dialog
// blocks must leave the dialog in front of it.
//
// Two windows with the window manager's title bars, the second one modal over
// the first (the firmware wizard and one of its pickers). The first window
// gets a click, which JUCE answers by bringing its modal windows to the
// front: the top one raised, then each one below it put "behind" the one
// above. JUCE 7.0.5's X11 layer gets the order of that restack the wrong way
// round, and a window manager such as openbox takes any such request as
// "lower it to the bottom": the dialog went behind every other window, where
// it still held the program modal. With ModalWindowOrder installed ("with")
// the dialog must stay in front of the first window; without it ("without")
// it must not, which shows the fault is still in JUCE. Exit status 0 when the
// outcome is the expected one, 1 when not, 2 for a usage error or no display.

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/ModalWindowOrder.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

using namespace juce_fault_check;

namespace
{
/** The window manager's clients, bottom first. */
std::vector<::Window> stackingOrder (::Display* display)
{
    const auto property = XInternAtom (display, "_NET_CLIENT_LIST_STACKING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<::Window> order;

    if (XGetWindowProperty (display, XDefaultRootWindow (display), property, 0, 1024, False, XA_WINDOW,
                            &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        const auto* windows = reinterpret_cast<const unsigned long*> (data);
        order.assign (windows, windows + count);
    }

    if (data != nullptr)
        XFree (data);

    return order;
}

/** True if window a is shown in front of window b. */
bool inFront (::Display* display, ::Window a, ::Window b)
{
    const auto order = stackingOrder (display);
    const auto where = [&order] (::Window w) { return std::find (order.begin(), order.end(), w) - order.begin(); };
    return where (a) < (long) order.size() && where (b) < (long) order.size() && where (a) > where (b);
}

struct TitledWindow final : juce::Component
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

std::optional<bool> checkDialogStaysInFront (bool with, const Displays& displays)
{
    auto* observer = displays.other;

    if (with)
        ModalWindowOrder::install();

    TitledWindow wizard ("wizard", { 100, 100, 400, 300 });
    wizard.enterModalState (true);
    runMessageLoopFor (500);

    TitledWindow picker ("picker", { 200, 180, 200, 100 });
    picker.enterModalState (true);
    runMessageLoopFor (1000);

    if (! inFront (observer, picker.handle(), wizard.handle()))
    {
        std::cerr << "modal_window_order: the dialog did not come up in front of the window it blocks\n";
        return std::nullopt;
    }

    // A click on the blocked window, where the dialog doesn't cover it.
    sendButton (observer, wizard.handle(), ButtonPress, { 20, 20 });
    sendButton (observer, wizard.handle(), ButtonRelease, { 20, 20 });
    XSync (observer, False);
    runMessageLoopFor (1000);

    const auto stillInFront = inFront (observer, picker.handle(), wizard.handle());
    picker.exitModalState (0);
    wizard.exitModalState (0);
    return stillInFront;
}
} // namespace

int main (int argc, char* argv[])
{
    return runFaultCheck (argc, argv, "modal_window_order", "the dialog is in front", "the dialog is behind",
                          checkDialogStaysInFront);
}
