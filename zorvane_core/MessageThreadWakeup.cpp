/*
 * Lets any thread ask for `onWake` to run on the message thread. On Linux and BSD,
 * `somethingArrived` writes a byte into a pipe whose read end is registered with JUCE's event
 * loop, which drains it and calls `onWake`. Elsewhere a 60 Hz timer polls an atomic flag set by
 * `somethingArrived`. Either way, wakes that come before the message thread looks are merged into
 * one call.
 */
#include "zorvane_core/MessageThreadWakeup.h"

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace zorvane
{

#if JUCE_LINUX || JUCE_BSD
class MessageThreadWakeup::Impl
{
public:
    explicit Impl (std::function<void()> wake) : onWake (std::move (wake))
    {
        // If no pipe can be made, both ends stay -1, so the destructor closes nothing and no wake
        // ever reaches `onWake`.
        if (::pipe (fds) != 0)
        {
            fds[0] = fds[1] = -1;
            return;
        }

        // Non-blocking ends keep `wake` from stalling on a full pipe and let the drain loop stop
        // once the pipe is empty instead of waiting.
        for (auto fd : fds)
        {
            ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
            ::fcntl (fd, F_SETFD, FD_CLOEXEC);
        }

        juce::LinuxEventLoop::registerFdCallback (fds[0], [this] (int) { readAndWake(); });
    }

    ~Impl()
    {
        if (fds[0] >= 0)
        {
            juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
            ::close (fds[0]);
            ::close (fds[1]);
        }
    }

    void wake() noexcept
    {
        // A full pipe already holds a wake the reader has not seen yet.
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fds[1], &byte, 1);
    }

private:
    void readAndWake()
    {
        char buffer[64];

        // Every waiting byte is read, so five wakes give one `onWake` call and the read end stops
        // being reported readable.
        while (::read (fds[0], buffer, sizeof (buffer)) > 0)
        {
        }

        if (onWake != nullptr)
            onWake();
    }

    std::function<void()> onWake;
    int fds[2] { -1, -1 };
};
#else
class MessageThreadWakeup::Impl final : private juce::Timer
{
public:
    explicit Impl (std::function<void()> wake) : onWake (std::move (wake)) { startTimerHz (60); }
    ~Impl() override { stopTimer(); }

    void wake() noexcept { pending.store (true); }

private:
    void timerCallback() override
    {
        // The flag is cleared before `onWake` runs, so a wake that comes during the call is picked
        // up on the next tick, about 17 ms later.
        if (pending.exchange (false) && onWake != nullptr)
            onWake();
    }

    std::function<void()> onWake;
    std::atomic<bool> pending { false };
};
#endif

MessageThreadWakeup::MessageThreadWakeup (std::function<void()> onWake)
    : impl (std::make_unique<Impl> (std::move (onWake)))
{
}

MessageThreadWakeup::~MessageThreadWakeup() = default;

void MessageThreadWakeup::somethingArrived() noexcept { impl->wake(); }

} // namespace zorvane
