#include "zorvane_core/SignalWatcher.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>

 #include <algorithm>
 #include <csignal>
 #include <mutex>
#else
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

#include <cstdlib>
#include <map>
#include <utility>

namespace zorvane
{

#if ! JUCE_WINDOWS

namespace
{
    // The handler may only do what is safe in a signal handler: it writes the
    // signal's number, one byte, into a pipe (without ever blocking) whose other end
    // the watcher's thread reads.
    int signalPipe[2] = { -1, -1 };
    std::map<int, struct sigaction> previousActions;

    void signalHandler (int signal)
    {
        const auto savedErrno = errno;
        const auto byte = (unsigned char) signal;
        [[maybe_unused]] const auto written = ::write (signalPipe[1], &byte, 1);
        errno = savedErrno;
    }

    void closePipe()
    {
        for (auto& end : signalPipe)
        {
            if (end >= 0)
                ::close (end);

            end = -1;
        }
    }
} // namespace

/** Sleeps in a read of the pipe and hands each byte on. Deleting it closes the
    pipe's write end, which ends the read and the thread: the signals must no
    longer reach the handler by then.
*/
class SignalWatcher::Thread final : private juce::Thread
{
public:
    Thread (int readEndToUse, std::function<void (int)> callback)
        : juce::Thread ("Signal watcher"), readEnd (readEndToUse), onSignal (std::move (callback))
    {
    }

    ~Thread() override
    {
        // The read returns 0 once the write end is closed, and run() ends.
        if (signalPipe[1] >= 0)
            ::close (std::exchange (signalPipe[1], -1));

        stopThread (-1);
    }

    bool start() { return startThread(); }

private:
    void run() override
    {
        unsigned char bytes[16];

        for (;;)
        {
            const auto numRead = ::read (readEnd, bytes, sizeof (bytes));

            if (numRead < 0 && errno == EINTR)
                continue;

            if (numRead <= 0)
                return;

            for (ssize_t i = 0; i < numRead; ++i)
                onSignal ((int) bytes[i]);
        }
    }

    const int readEnd;
    const std::function<void (int)> onSignal;
};

SignalWatcher::SignalWatcher (std::vector<int> signalsToWatch, std::function<void (int)> onSignal)
    : signals (std::move (signalsToWatch))
{
    jassert (signalPipe[0] < 0); // one at a time

    if (signalPipe[0] >= 0 || ::pipe2 (signalPipe, O_CLOEXEC) != 0)
        return;

    // The handler's end never blocks; the thread's end does, which is its wait.
    if (::fcntl (signalPipe[1], F_SETFL, O_NONBLOCK) != 0)
    {
        closePipe();
        return;
    }

    auto newThread = std::make_unique<Thread> (signalPipe[0], std::move (onSignal));

    if (! newThread->start())
    {
        newThread = nullptr;
        closePipe();
        return;
    }

    struct sigaction action
    {};
    action.sa_handler = signalHandler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (auto signal : signals)
    {
        struct sigaction previous
        {};

        if (::sigaction (signal, &action, &previous) == 0)
            previousActions[signal] = previous;
    }

    thread = std::move (newThread);
}

SignalWatcher::~SignalWatcher()
{
    if (thread == nullptr)
        return;

    for (const auto& [signal, previous] : previousActions)
        ::sigaction (signal, &previous, nullptr);

    previousActions.clear();
    thread = nullptr;
    closePipe();
}

bool SignalWatcher::isIgnored (int signal)
{
    struct sigaction current
    {};
    return ::sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void SignalWatcher::endAsSignalled (int signal)
{
    struct sigaction action
    {};
    action.sa_handler = SIG_DFL;
    sigemptyset (&action.sa_mask);
    ::sigaction (signal, &action, nullptr);

    // Raised on this thread; should it be blocked here, the process still gets it.
    sigset_t set;
    sigemptyset (&set);
    sigaddset (&set, signal);
    ::pthread_sigmask (SIG_UNBLOCK, &set, nullptr);
    ::raise (signal);

    // A signal whose default is to be ignored leaves us here.
    std::_Exit (128 + signal);
}

#else

namespace
{
    // Windows has no signals for what a console asks: it calls a console's
    // control handlers on a thread of their own, for Ctrl+C and Ctrl+Break, the
    // console window's closing, log-off and shut-down. They are handed on as the
    // POSIX signals they stand for.
    std::mutex handlerLock;
    std::function<void (int)> handlerCallback;
    std::vector<int> handlerSignals;

    int signalFor (DWORD event)
    {
        switch (event)
        {
            case CTRL_C_EVENT:
                return SIGINT;
            case CTRL_BREAK_EVENT:
            case CTRL_CLOSE_EVENT:
            case CTRL_LOGOFF_EVENT:
            case CTRL_SHUTDOWN_EVENT:
                return SIGTERM;
            default:
                return 0;
        }
    }

    BOOL WINAPI consoleControlHandler (DWORD event)
    {
        const auto signal = signalFor (event);

        {
            const std::lock_guard<std::mutex> lock (handlerLock);

            if (signal == 0 || ! handlerCallback
                || std::find (handlerSignals.begin(), handlerSignals.end(), signal) == handlerSignals.end())
                return FALSE;

            handlerCallback (signal);
        }

        // After a console's closing, log-off or shut-down the system ends the
        // process as soon as the handler returns: it waits here, for what the
        // callback let finish (it ends the process itself), as long as the
        // system allows.
        if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
            ::Sleep (INFINITE);

        return TRUE;
    }
} // namespace

class SignalWatcher::Thread
{
};

SignalWatcher::SignalWatcher (std::vector<int> signalsToWatch, std::function<void (int)> onSignal)
    : signals (std::move (signalsToWatch))
{
    // Registered once, and left so: without a watcher it hands every event on
    // (returns FALSE), which gives back the handling from before. Taking it off
    // again would wait for the system's lock on the handlers, which a handler
    // holding a console's closing keeps until the process ends.
    static const bool registered = ::SetConsoleCtrlHandler (consoleControlHandler, TRUE) != FALSE;

    const std::lock_guard<std::mutex> lock (handlerLock);
    jassert (! handlerCallback); // one at a time

    if (! registered || handlerCallback)
        return;

    handlerCallback = std::move (onSignal);
    handlerSignals = signals;
    thread = std::make_unique<Thread>();
}

SignalWatcher::~SignalWatcher()
{
    if (thread == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (handlerLock);
    handlerCallback = nullptr;
    handlerSignals.clear();
    thread = nullptr;
}

bool SignalWatcher::isIgnored (int)
{
    return false;
}

void SignalWatcher::endAsSignalled (int signal)
{
    // The status Windows gives a console program that Ctrl+C ended.
    constexpr UINT endedByControlC = 0xC000013A;
    ::ExitProcess (signal == SIGINT ? endedByControlC : (UINT) (128 + signal));
}

#endif

} // namespace zorvane
