// fixed_size_hints with|without: a window that is not resizable must tell the
// window manager so, after it has been placed.
//
// A document window with the window manager's title bar, made not resizable,
// shown and then moved. JUCE 7.0.5 sets the size hints of such a window to a
// minimum and maximum of its size, but each time it places the window it
// replaces them with hints that carry only the place and size, and a window
// manager then lets the user resize the window. With FixedSizeHints applied
// whenever the window is moved or resized ("with"), the hints must give its
// size as both minimum and maximum; without it ("without") they must not,
// which shows the fault is still in JUCE. Exit status 0 when the outcome is
// the expected one, 1 when not, 2 for a usage error or no display.

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/FixedSizeHints.h"

using namespace juce_fault_check;

namespace
{
struct Window final : juce::DocumentWindow
{
    explicit Window (bool appliesHints)
        : juce::DocumentWindow ("window", juce::Colours::grey, juce::DocumentWindow::closeButton, true),
          applies (appliesHints)
    {
        setUsingNativeTitleBar (true);
        centreWithSize (300, 200);
        setVisible (true);
        setResizable (false, false);
        applyHints();
    }

    void resized() override
    {
        juce::DocumentWindow::resized();
        applyHints();
    }

    void moved() override
    {
        juce::DocumentWindow::moved();
        applyHints();
    }

    void applyHints()
    {
        if (applies)
            FixedSizeHints::apply (*this);
    }

    const bool applies;
};

/** True when the window's size hints fix it at width x height. */
bool hintsFixTheSize (::Display* display, ::Window window, int width, int height)
{
    XSizeHints hints {};
    long supplied = 0;

    if (XGetWMNormalHints (display, window, &hints, &supplied) == 0)
        return false;

    const auto describe = [&hints] (long flag, int across, int down) {
        return (hints.flags & flag) != 0 ? juce::String (across) + " x " + juce::String (down) : juce::String ("none");
    };

    std::cout << "fixed_size_hints: minimum " << describe (PMinSize, hints.min_width, hints.min_height) << ", maximum "
              << describe (PMaxSize, hints.max_width, hints.max_height) << '\n';

    return (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0
           && hints.min_width == width && hints.max_width == width && hints.min_height == height && hints.max_height == height;
}

std::optional<bool> checkHintsStayFixed (bool with, const Displays& displays)
{
    Window window (with);
    auto* peer = window.getPeer();

    if (peer == nullptr || ! runMessageLoopUntil ([&] { return window.isShowing(); }, patienceMs))
    {
        std::cerr << "fixed_size_hints: the window did not show\n";
        return std::nullopt;
    }

    runMessageLoopFor (500);
    window.setTopLeftPosition (window.getX() + 40, window.getY() + 30);
    runMessageLoopFor (500);

    const auto size = (peer->getBounds().toDouble() * peer->getPlatformScaleFactor()).toNearestInt();
    return hintsFixTheSize (displays.other, (::Window) peer->getNativeHandle(), size.getWidth(), size.getHeight());
}
} // namespace

int main (int argc, char* argv[])
{
    return runFaultCheck (argc, argv, "fixed_size_hints", "the hints fix the size", "the hints let the size change",
                          checkHintsStayFixed);
}
