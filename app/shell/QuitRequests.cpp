#include "app/shell/QuitRequests.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

#include <utility>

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
// into a pipe (without ever blocking) whose other end the watcher thread reads.
int breakPipe[2] = { -1, -1 };
struct sigaction previousAction;

void keyboardBreakHandler (int)
{
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (breakPipe[1], &byte, 1);
    errno = savedErrno;
}

void closePipe()
{
    for (auto& end : breakPipe)
    {
        if (end >= 0)
            ::close (end);

        end = -1;
    }
}
} // namespace

/** Sleeps in a read of the pipe, so it costs nothing until a signal comes; each
    read that brings bytes posts one break. Deleting it closes the pipe's write
    end, which ends the read and the thread: SIGINT must no longer reach the
    handler by then.
*/
class KeyboardBreak::Watcher final : private juce::Thread
{
public:
    Watcher (int readEndToUse, juce::WeakReference<KeyboardBreak> ownerToUse)
        : juce::Thread ("Ctrl+C watcher"), readEnd (readEndToUse), owner (std::move (ownerToUse))
    {
    }

    ~Watcher() override
    {
        // The read returns 0 once the write end is closed, and run() ends.
        if (breakPipe[1] >= 0)
            ::close (std::exchange (breakPipe[1], -1));

        stopThread (-1);
    }

    bool start() { return startThread(); }

private:
    void run() override
    {
        char bytes[16];

        for (;;)
        {
            const auto numRead = ::read (readEnd, bytes, sizeof (bytes));

            if (numRead < 0 && errno == EINTR)
                continue;

            if (numRead <= 0)
                return;

            juce::MessageManager::callAsync ([weakOwner = owner] {
                if (auto* keyboardBreak = weakOwner.get(); keyboardBreak != nullptr && keyboardBreak->onBreak != nullptr)
                    keyboardBreak->onBreak();
            });
        }
    }

    const int readEnd;
    const juce::WeakReference<KeyboardBreak> owner;
};

KeyboardBreak::KeyboardBreak (std::function<void()> callback)
    : onBreak (std::move (callback))
{
    jassert (breakPipe[0] < 0); // one at a time

    if (breakPipe[0] >= 0 || ::pipe2 (breakPipe, O_CLOEXEC) != 0)
        return;

    // The handler's end never blocks; the watcher's end does, which is its wait.
    if (::fcntl (breakPipe[1], F_SETFL, O_NONBLOCK) != 0)
    {
        closePipe();
        return;
    }

    auto newWatcher = std::make_unique<Watcher> (breakPipe[0], juce::WeakReference<KeyboardBreak> (this));

    struct sigaction action
    {};
    action.sa_handler = keyboardBreakHandler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    if (! newWatcher->start() || ::sigaction (SIGINT, &action, &previousAction) != 0)
    {
        newWatcher = nullptr;
        closePipe();
        return;
    }

    watcher = std::move (newWatcher);
}

KeyboardBreak::~KeyboardBreak()
{
    masterReference.clear();

    if (watcher == nullptr)
        return;

    ::sigaction (SIGINT, &previousAction, nullptr);
    watcher = nullptr;
    closePipe();
}

#else

class KeyboardBreak::Watcher
{
};

KeyboardBreak::KeyboardBreak (std::function<void()> callback)
    : onBreak (std::move (callback))
{
}

KeyboardBreak::~KeyboardBreak()
{
    masterReference.clear();
}

#endif
