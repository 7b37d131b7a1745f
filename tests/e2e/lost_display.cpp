// lost_display with|without: a program that must not be cut off (a firmware
// upload runs) must go on when its connection to the X server breaks.
//
// A program with a window, whose X connection is cut (as when the server
// ends or an X forwarding goes down). Xlib then ends the process there and
// then, with status 1, once JUCE's own handler has returned. With LostDisplay
// installed and holding ("with"), the program must be told and go on; without
// it ("without") it must end, which shows the fault is still in JUCE and
// Xlib. The program runs in a child process, whose end the check watches.
// Exit status 0 when the outcome is the expected one, 1 when not, 2 for a
// usage error or no display.

// First: it asks juce_gui_basics for its X11 declarations.
#include "tests/e2e/JuceFaultCheck.h"

#include "app/platform/LostDisplay.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>

using namespace juce_fault_check;

namespace
{
constexpr int survived = 0;
constexpr int couldNotStart = 2;

/** The program: a window, the connection cut under it. Ends with survived
    when it is still there a while after the cut (and, with the fix, was told
    of it), couldNotStart when it could not set the case up; Xlib ends it with
    status 1 otherwise.
*/
int runProgram (bool with)
{
    // As an upload does: a write to the broken connection must not end the
    // program by SIGPIPE, before Xlib has seen the break.
    std::signal (SIGPIPE, SIG_IGN);

    const juce::ScopedJuceInitialiser_GUI gui;
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
    {
        std::cerr << "lost_display: no X display\n";
        return couldNotStart;
    }

    TitledWindow window ("window", { 100, 100, 300, 200 });
    bool told = false;
    std::unique_ptr<LostDisplay> fix;

    if (with)
    {
        fix = std::make_unique<LostDisplay> ([] { return true; }, [&told] { told = true; });

        if (! fix->isActive())
        {
            std::cerr << "lost_display: this libX11 lets no program go on without its display\n";
            return couldNotStart;
        }
    }

    runMessageLoopFor (500);
    ::shutdown (juce::X11Symbols::getInstance()->xConnectionNumber (display), SHUT_RDWR);
    runMessageLoopUntil ([&told] { return told; }, patienceMs);
    runMessageLoopFor (500);

    if (with && ! told)
    {
        std::cerr << "lost_display: the program went on, but was not told the display had gone\n";
        return couldNotStart;
    }

    // Nothing of the windows can be taken down any more.
    std::cout << std::flush;
    std::_Exit (survived);
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String mode (argc == 2 ? argv[1] : "");

    if (mode != "with" && mode != "without")
    {
        std::cerr << "usage: lost_display with|without\n";
        return 2;
    }

    const auto with = mode == "with";
    const auto child = ::fork();

    if (child < 0)
        return 2;

    if (child == 0)
        std::_Exit (runProgram (with));

    int status = 0;

    if (::waitpid (child, &status, 0) != child)
        return 2;

    if (WIFEXITED (status) && WEXITSTATUS (status) == couldNotStart)
        return 1;

    const auto wentOn = WIFEXITED (status) && WEXITSTATUS (status) == survived;

    std::cout << "lost_display " << mode << ": "
              << (wentOn               ? juce::String ("the program went on")
                  : WIFEXITED (status) ? "the program ended with status " + juce::String (WEXITSTATUS (status))
                                       : "the program ended by signal " + juce::String (WTERMSIG (status)))
              << '\n';
    return wentOn == with ? 0 : 1;
}
