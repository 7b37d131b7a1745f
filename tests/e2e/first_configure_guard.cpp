// first_configure_guard with|without: a window that is not resizable must
// keep its one size as it first shows.
//
// A document window built as the editor builds its main window: the window
// manager's title bar, made not resizable once shown (which makes its native
// window anew), a 128 x 128 icon, size hints that fix its size. Now and then,
// as such a window first shows under openbox, its native window reports a
// size it never had (128 x 128, whatever the icon's size; far more often with
// the size hints set than without), and JUCE takes it for the window's. The
// window is opened and closed again and again: with FirstConfigureGuard
// ("with") it must show at its size all of 40 times; without it ("without") it
// must show at another within 150 (one start in three to twenty did here),
// which shows the fault is still there. Exit status 0 when the outcome is the
// expected one, 1 when not, 2 for a usage error or no display.

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/FirstConfigureGuard.h"
#include "app/platform/FixedSizeHints.h"

#include <memory>

using namespace juce_fault_check;

namespace
{
constexpr int startsWith = 40;
constexpr int startsWithout = 150;

/** As JUCE's own handler in an application: the X server's complaints about
    a window already closed (a size hint, a configure on its way) are not the
    program's end.
*/
int ignoreXErrors (::Display*, XErrorEvent*)
{
    return 0;
}

struct Content final : juce::Component
{
    Content() { setSize (300, 200); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

struct Window final : juce::DocumentWindow
{
    explicit Window (bool guards)
        : juce::DocumentWindow ("window", juce::Colours::grey,
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
          guarded (guards)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new Content(), true);
        centreWithSize (getWidth(), getHeight());

        if (guarded)
            guard.holdSize (*this);

        setVisible (true);
        setResizable (false, false);

        if (auto* peer = getPeer())
        {
            juce::Image icon (juce::Image::ARGB, 128, 128, true);
            juce::Graphics (icon).fillAll (juce::Colours::orange);
            peer->setIcon (icon);
        }

        FixedSizeHints::apply (*this);
    }

    void resized() override
    {
        juce::DocumentWindow::resized();

        if (guarded && guard.restoreSize (*this))
            return;

        FixedSizeHints::apply (*this);
    }

    void moved() override
    {
        juce::DocumentWindow::moved();
        FixedSizeHints::apply (*this);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        juce::DocumentWindow::paintOverChildren (g);
        painted = true;
    }

    const bool guarded;
    FirstConfigureGuard guard;
    bool painted = false;
};

std::optional<bool> checkEveryStartKeepsTheSize (bool with, const Displays&)
{
    XSetErrorHandler (ignoreXErrors);
    const auto starts = with ? startsWith : startsWithout;

    for (int start = 1; start <= starts; ++start)
    {
        auto window = std::make_unique<Window> (with);

        if (! runMessageLoopUntil ([&window] { return window->painted; }, patienceMs))
        {
            std::cerr << "first_configure_guard: the window did not paint\n";
            return std::nullopt;
        }

        runMessageLoopFor (300);

        if (window->getWidth() != 300 || window->getHeight() != 200)
        {
            std::cout << "first_configure_guard: start " << start << " showed the window at " << window->getWidth()
                      << " x " << window->getHeight() << '\n';
            return false;
        }
    }

    std::cout << "first_configure_guard: " << starts << " starts showed the window at its size\n";
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    return runFaultCheck (argc, argv, "first_configure_guard", "every start kept the size",
                          "a start showed another size", checkEveryStartKeepsTheSize);
}
