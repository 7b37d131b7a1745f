// focus_forwarding with|without: a key typed into a window that has just
// become active must reach the window's content.
//
// A document window with the window manager's title bar, its content a
// component with keys of its own (the editor's view and its R and F1, the
// firmware wizard and its M and T). The window shows and is activated with
// nothing inside it focused; then R is typed. JUCE gives the focus of a window
// that becomes active so to the window itself, which hands its content no
// keys. With FocusForwarding in the window's focusGained() ("with") the
// content must get R; without it ("without") the window must, which shows the
// fault is still in JUCE. Exit status 0 when the outcome is the expected one,
// 1 when not, 2 for a usage error or no display.

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/FocusForwarding.h"

using namespace juce_fault_check;

namespace
{
/** Counts the keys it is given, and takes them. */
struct KeyCounter final : juce::Component
{
    KeyCounter()
    {
        setWantsKeyboardFocus (true);
        setSize (300, 200);
    }

    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }

    int keys = 0;
};

struct Window final : juce::DocumentWindow
{
    Window (bool forwardsFocus, KeyCounter& content)
        : juce::DocumentWindow ("window", juce::Colours::grey, juce::DocumentWindow::closeButton, true),
          forwards (forwardsFocus)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        setTopLeftPosition (100, 100);
        setVisible (true);
    }

    void focusGained (FocusChangeType cause) override
    {
        juce::DocumentWindow::focusGained (cause);

        if (forwards)
            if (auto* content = getContentComponent())
                FocusForwarding::toContent (*content);
    }

    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }

    const bool forwards;
    int keys = 0;
};

std::optional<bool> checkContentGetsTheKey (bool with, const Displays& displays)
{
    auto* keyboard = displays.other;

    KeyCounter content;
    Window window (with, content);
    const auto handle = (::Window) window.getPeer()->getNativeHandle();

    // Activated as the window manager or a click on its frame activates it.
    if (! focusWindow (keyboard, handle)
        || ! runMessageLoopUntil ([&] { return window.getPeer()->isFocused() && window.hasKeyboardFocus (true); }, patienceMs))
    {
        std::cerr << "focus_forwarding: the window did not get the focus\n";
        return std::nullopt;
    }

    sendKey (keyboard, XK_r, true);
    sendKey (keyboard, XK_r, false);

    if (! runMessageLoopUntil ([&] { return content.keys + window.keys > 0; }, patienceMs))
    {
        std::cerr << "focus_forwarding: nothing got the key\n";
        return std::nullopt;
    }

    return content.keys > 0;
}
} // namespace

int main (int argc, char* argv[])
{
    return runFaultCheck (argc, argv, "focus_forwarding", "the content got the key", "the window kept the key",
                          checkContentGetsTheKey);
}
