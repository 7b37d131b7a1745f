#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace zorvane
{

//==============================================================================
/** Catches a few signals and hands each one to a function on a thread of its
    own, where anything may be done, in place of the signal's own handling.

    The handler only writes the signal's number into a pipe; the thread sleeps in
    a read of it, so it costs nothing until a signal comes and adds no wake-ups to
    an idle program. The previous handling of each signal comes back when the
    watcher goes; a signal whose function has not run by then is dropped. There is
    one watcher at a time.

    On Windows, a console's Ctrl+C comes as SIGINT, and Ctrl+Break, the console
    window's closing, log-off and shut-down as SIGTERM (SetConsoleCtrlHandler).
*/
class SignalWatcher final
{
public:
    /** Starts watching `signals`; `onSignal` gets each one's number, on the
        watcher's thread, one at a time.
    */
    SignalWatcher (std::vector<int> signals, std::function<void (int)> onSignal);
    ~SignalWatcher();

    bool isActive() const noexcept { return thread != nullptr; }

    /** True when the process was started with this signal ignored (nohup ignores
        SIGHUP, a shell without job control SIGINT and SIGQUIT for what it runs in
        the background): such a signal is left ignored.
    */
    static bool isIgnored (int signal);

    /** Gives a signal its default handling back and raises it, so that the process
        ends as it would have without a watcher (the shell sees "killed by SIGTERM",
        not an exit status the program chose).
    */
    static void endAsSignalled (int signal);

private:
    class Thread;

    std::vector<int> signals;
    std::unique_ptr<Thread> thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalWatcher)
};

} // namespace zorvane
