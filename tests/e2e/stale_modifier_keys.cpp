// stale_modifier_keys with|without: a key typed after a modifier key was let
// go in another window must come without that modifier.
//
// A window of the program has the keyboard focus and Ctrl goes down in it; the
// focus moves to a window of another program (as Ctrl+S opens a file chooser,
// or the window manager takes Alt+F4), where Ctrl comes up; the focus comes
// back and S is typed. JUCE 7.0.5's X11 layer learns of a modifier key only
// from its own press and release, so it still holds Ctrl down and hands the
// window Ctrl+S. With StaleModifierKeys ("with") the window must get a plain
// S; without it ("without") Ctrl+S, which shows the fault is still in JUCE.
// Exit status 0 when the outcome is the expected one, 1 when not, 2 for a
// usage error or no display.

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/StaleModifierKeys.h"

#include <memory>

using namespace juce_fault_check;

namespace
{
/** Takes the keyboard focus and keeps the first key it is given. */
struct KeyTaker final : juce::Component
{
    KeyTaker() { setWantsKeyboardFocus (true); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (! first.has_value())
            first = key;

        return true;
    }

    std::optional<juce::KeyPress> first;
};

/** A plain window of another X client, framed by the window manager. */
struct ForeignWindow
{
    explicit ForeignWindow (::Display* d)
        : display (d),
          handle (XCreateSimpleWindow (d, XDefaultRootWindow (d), 450, 100, 150, 100, 0, 0, 0))
    {
        XMapWindow (display, handle);
        XSync (display, False);
    }

    ~ForeignWindow()
    {
        XDestroyWindow (display, handle);
        XSync (display, False);
    }

    ::Display* display;
    ::Window handle;

    JUCE_DECLARE_NON_COPYABLE (ForeignWindow)
};

std::optional<bool> checkKeyComesWithoutStaleCtrl (bool with, const Displays& displays)
{
    auto* keyboard = displays.other;

    std::unique_ptr<StaleModifierKeys> fix;

    if (with)
        fix = std::make_unique<StaleModifierKeys>();

    TitledWindow window ("window", { 100, 100, 300, 200 });
    KeyTaker taker;
    window.addAndMakeVisible (taker);
    taker.setBounds (window.getLocalBounds());

    const ForeignWindow elsewhere (keyboard);
    auto* peer = window.getPeer();
    const auto isFocused = [&] { return peer->isFocused() && taker.hasKeyboardFocus (false); };

    // The program's window gets the focus, and in it the component (as a click
    // on it gives it).
    const auto focusTaker = [&] {
        if (! focusWindow (keyboard, window.handle()) || ! runMessageLoopUntil ([&] { return peer->isFocused(); }, patienceMs))
            return false;

        return runMessageLoopUntil (
            [&] {
                if (! taker.hasKeyboardFocus (false))
                    taker.grabKeyboardFocus();

                return isFocused();
            },
            patienceMs);
    };

    // Ctrl goes down in the program's window...
    if (! focusTaker())
    {
        std::cerr << "stale_modifier_keys: the window did not get the focus\n";
        return std::nullopt;
    }

    sendKey (keyboard, XK_Control_L, true);

    if (! runMessageLoopUntil ([&] { return juce::ModifierKeys::currentModifiers.isCtrlDown(); }, patienceMs))
    {
        std::cerr << "stale_modifier_keys: the window did not see Ctrl go down\n";
        return std::nullopt;
    }

    // ...and comes up in the other program's.
    if (! focusWindow (keyboard, elsewhere.handle) || ! runMessageLoopUntil ([&] { return ! peer->isFocused(); }, patienceMs))
    {
        std::cerr << "stale_modifier_keys: the focus did not leave the window\n";
        return std::nullopt;
    }

    sendKey (keyboard, XK_Control_L, false);

    // Back in the program's window, S.
    if (! focusTaker())
    {
        std::cerr << "stale_modifier_keys: the focus did not come back to the window\n";
        return std::nullopt;
    }

    sendKey (keyboard, XK_s, true);
    sendKey (keyboard, XK_s, false);

    if (! runMessageLoopUntil ([&] { return taker.first.has_value(); }, patienceMs))
    {
        std::cerr << "stale_modifier_keys: the window was given no key\n";
        return std::nullopt;
    }

    std::cout << "stale_modifier_keys: the window was given " << taker.first->getTextDescription() << '\n';
    return ! taker.first->getModifiers().isCtrlDown();
}
} // namespace

int main (int argc, char* argv[])
{
    return runFaultCheck (argc, argv, "stale_modifier_keys", "S came alone", "S came with Ctrl",
                          checkKeyComesWithoutStaleCtrl);
}
