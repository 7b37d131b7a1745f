#include "app/shell/QuitRequests.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
constexpr int recheckIntervalMs = 50;
}

//==============================================================================
QuitRequests::QuitRequests (std::function<bool()> shouldWait, std::function<void()> doQuit)
    : mustWait (std::move (shouldWait)), quit (std::move (doQuit))
{
}

QuitRequests::~QuitRequests()
{
    stopTimer();
}

void QuitRequests::request()
{
    if (mustWait())
    {
        // A transfer runs the message loop while it waits for the device, so the
        // timer comes round during it and again once it has ended.
        startTimer (recheckIntervalMs);
        return;
    }

    stopTimer();
    quit();
}

void QuitRequests::timerCallback()
{
    if (mustWait())
        return;

    stopTimer();
    quit();
}

//==============================================================================
#if JUCE_LINUX || JUCE_BSD

namespace
{
// The handler may only do what is safe in a signal handler: it writes one byte
// into a pipe whose other end the message loop watches.
int breakPipe[2] = { -1, -1 };
struct sigaction previousAction;

void closePipe()
{
    juce::LinuxEventLoop::unregisterFdCallback (breakPipe[0]);
    ::close (breakPipe[0]);
    ::close (breakPipe[1]);
    breakPipe[0] = breakPipe[1] = -1;
}

void keyboardBreakHandler (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (breakPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

KeyboardBreak::KeyboardBreak (std::function<void()> callback)
    : onBreak (std::move (callback))
{
    jassert (breakPipe[0] < 0); // one at a time

    if (breakPipe[0] >= 0 || ::pipe2 (breakPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (breakPipe[0], [this] (int fd) {
        char bytes[16];

        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {}

        if (onBreak != nullptr)
            onBreak();
    });

    struct sigaction action
    {};
    action.sa_handler = keyboardBreakHandler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    active = ::sigaction (SIGINT, &action, &previousAction) == 0;

    if (! active)
        closePipe();
}

KeyboardBreak::~KeyboardBreak()
{
    if (! active)
        return;

    ::sigaction (SIGINT, &previousAction, nullptr);
    closePipe();
}

#else

KeyboardBreak::KeyboardBreak (std::function<void()> callback)
    : onBreak (std::move (callback))
{
}

KeyboardBreak::~KeyboardBreak() = default;

#endif
