#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace zorvane
{
class SignalWatcher;
}

//==============================================================================
/** Carries out the requests to quit the program: at once, unless something is
    running that must not be cut off half-way (a firmware transfer writing to a
    device); then as soon as that has ended. Until then the program runs on as
    before, so its windows keep showing how far the transfer has come.
*/
class QuitRequests final : private juce::Timer
{
public:
    /** `mustWait` says whether a quit has to wait now; `quit` quits. */
    QuitRequests (std::function<bool()> mustWait, std::function<void()> quit);
    ~QuitRequests() override;

    /** Quits now, or as soon as nothing has to be waited for any more. */
    void request();

    /** True while a request waits. */
    bool isPending() const noexcept { return isTimerRunning(); }

    /** True once a request has had to wait: the quit then came at the end of
        what it waited for. A later request, once that one has been carried out,
        starts afresh.
    */
    bool hasWaited() const noexcept { return waited; }

private:
    void timerCallback() override;

    std::function<bool()> mustWait;
    std::function<void()> quit;
    bool waited = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitRequests)
};

//==============================================================================
/** Turns the signals that ask the program to end (Ctrl+C's SIGINT, SIGTERM,
    SIGHUP) into calls on the message thread, in place of their own handling,
    which ends the program at once whatever is running. The signals are caught by
    a zorvane::SignalWatcher, whose thread waits for nothing else and posts
    `onSignal` to the message thread; the message loop watches no descriptor more
    than it would anyway, so an idle program wakes no more often and does no more
    when it does. The previous handling comes back when it goes, and a signal that
    has not been handled by then is dropped. There is one at a time.

    Outside Linux, where JUCE handles none of them itself, it does nothing.
*/
class QuitSignals final
{
public:
    QuitSignals (std::vector<int> signals, std::function<void (int signal)> onSignal);
    ~QuitSignals();

    bool isActive() const noexcept { return watcher != nullptr; }

private:
    std::function<void (int)> onSignal;
    std::unique_ptr<zorvane::SignalWatcher> watcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuitSignals)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignals)
};
