#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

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

private:
    void timerCallback() override;

    std::function<bool()> mustWait;
    std::function<void()> quit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitRequests)
};

//==============================================================================
/** Turns Ctrl+C (SIGINT) into a call on the message thread, in place of JUCE's own
    handling, which quits at once whatever is running. While it exists, the
    signal only hands a byte to a thread of its own, which waits for nothing
    else and posts `onBreak` to the message thread; the message loop watches no
    descriptor more than it would anyway, so an idle program wakes no more
    often and does no more when it does. The previous handling comes back when
    it goes, and a break that has not been handled by then is dropped. There
    is one at a time.

    Where JUCE doesn't catch the signal itself (outside Linux), it does nothing.
*/
class KeyboardBreak final
{
public:
    explicit KeyboardBreak (std::function<void()> onBreak);
    ~KeyboardBreak();

    bool isActive() const noexcept { return watcher != nullptr; }

private:
    class Watcher;

    std::function<void()> onBreak;
    std::unique_ptr<Watcher> watcher;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KeyboardBreak)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardBreak)
};
