// paused_vblanks with|without: an idle window, the pointer elsewhere, must not
// keep the program waking a hundred times a second.
//
// A JUCE window that counts its paints, shown and painted; the pointer goes to
// a corner of the screen outside it. With VBlankPause ("with") the window's
// blank timer must be stopped once it has been idle, a repaint() asked for
// then must still be painted, as must an Expose, and over 3 s of the real message loop all the
// program's threads together must wake fewer than 40 times a second. Without
// it ("without") JUCE's timer keeps waking them several hundred times a second
// (100 blanks, each a wake of JUCE's timer thread and of the message thread):
// the fault it is there for, still in JUCE. Exit status 0 when the outcome is
// the expected one, 1 when not, 2 for a usage error or no display.

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/VBlankPause.h"

#include <fstream>
#include <memory>
#include <sstream>

using namespace juce_fault_check;

namespace
{
constexpr double mostWakeUpsPerSecond = 40.0;
constexpr int measuredMilliseconds = 3000;

/** The context switches of all the process's threads so far. */
long long contextSwitches()
{
    long long total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        std::ifstream status (entry.getFile().getChildFile ("status").getFullPathName().toStdString());
        std::string line;

        while (std::getline (status, line))
        {
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            {
                std::istringstream value (line.substr (line.find (':') + 1));
                long long n = 0;
                value >> n;
                total += n;
            }
        }
    }

    return total;
}

struct CountedPaints final : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::lightgrey);
        ++paints;
    }

    int paints = 0;
};

/** Ends the message loop after a while, having counted the wake-ups since it
    was made.
*/
struct MeasuredIdle final : private juce::Timer
{
    MeasuredIdle() : before (contextSwitches()), started (juce::Time::getMillisecondCounterHiRes())
    {
        startTimer (measuredMilliseconds);
    }

    void timerCallback() override
    {
        stopTimer();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        perSecond = (double) (contextSwitches() - before) / seconds;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    const long long before;
    const double started;
    double perSecond = 0.0;
};

std::optional<bool> checkIdleWakeUps (bool with, const Displays& displays)
{
    auto* sender = displays.other;

    CountedPaints window;
    window.setBounds (100, 100, 200, 100);
    window.addToDesktop (0);
    window.setVisible (true);

    std::unique_ptr<VBlankPause> pause;

    if (with)
        pause = std::make_unique<VBlankPause>();

    // Painted, and the pointer in a corner outside the window, as when the
    // user works in another program.
    XWarpPointer (sender, None, XDefaultRootWindow (sender), 0, 0, 0, 0, 630, 470);
    XSync (sender, False);

    if (! runMessageLoopUntil ([&window] { return window.paints > 0; }, 5000))
    {
        std::cerr << "paused_vblanks: the window did not paint\n";
        return std::nullopt;
    }

    runMessageLoopFor (VBlankPause::idleMilliseconds + 1000);

    if (with)
    {
        if (! VBlankPause::isPaused (window))
        {
            std::cerr << "paused_vblanks: the idle window's blanks were not stopped\n";
            return false;
        }

        // A repaint asked for while the blanks stand must still come.
        const auto paintsBefore = window.paints;
        window.repaint();

        if (! runMessageLoopUntil ([&] { return window.paints > paintsBefore; }, 2000))
        {
            std::cerr << "paused_vblanks: a repaint asked for while the blanks stood was not painted\n";
            return false;
        }

        runMessageLoopFor (VBlankPause::idleMilliseconds + 1000);

        // So must the window's Expose (a window over it went away), which
        // JUCE passes to the window without a repaint() of its component.
        const auto paintsBeforeExpose = window.paints;
        XClearArea (sender, (::Window) window.getPeer()->getNativeHandle(), 0, 0, 10, 10, True);
        XSync (sender, False);

        if (! runMessageLoopUntil ([&] { return window.paints > paintsBeforeExpose; }, 2000))
        {
            std::cerr << "paused_vblanks: an Expose while the blanks stood was not painted\n";
            return false;
        }

        runMessageLoopFor (VBlankPause::idleMilliseconds + 1000);
    }

    // The real message loop, which sleeps until something comes.
    MeasuredIdle idle;
    juce::MessageManager::getInstance()->runDispatchLoop();

    std::cout << "paused_vblanks: " << juce::String (idle.perSecond, 1) << " wake-ups per second while idle\n";
    return idle.perSecond < mostWakeUpsPerSecond;
}
} // namespace

int main (int argc, char* argv[])
{
    return runFaultCheck (argc, argv, "paused_vblanks", "idle without waking", "woken by the blanks", checkIdleWakeUps);
}
