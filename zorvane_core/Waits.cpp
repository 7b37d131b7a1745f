#include "zorvane_core/Waits.h"

#include <cerrno>
#include <chrono>
#include <thread>

#if JUCE_LINUX
 #include <sys/prctl.h>
 #include <time.h>
#elif JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <mmsystem.h>
#endif

namespace zorvane
{

namespace
{
    using Clock = std::chrono::steady_clock;

    // The kernel wakes a sleeping thread later than the time it asked for: by the
    // thread's timer slack (50 us unless changed, on Linux) and then by the time
    // it takes to get it running again (some 30 to 60 us here). That is 5 to 10 %
    // of a 1 ms pause, and a firmware upload has 33,000 of them. So a pause sleeps
    // without slack to a little before its end, and waits out the rest awake,
    // giving way to any other thread meanwhile. It never ends early. (A longer
    // time awake gains nothing on a busy machine, where the thread is then put
    // back behind the others.)
    constexpr auto wakeUpMargin = std::chrono::microseconds (50);

#if JUCE_WINDOWS
 #ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
  #define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
 #endif

    /** Windows wakes a sleeping thread on its timer's tick, every 15.6 ms unless a
        program asks for finer ones: a 1 ms pause would last a whole tick. A
        high-resolution waitable timer (Windows 10 from version 1803) wakes the
        thread within a fraction of a millisecond without changing the system's
        tick; where there is none, the tick is set to 1 ms for as long as the
        program runs (timeBeginPeriod), which is what such timers replace.
    */
    class PreciseSleeper
    {
    public:
        PreciseSleeper()
        {
            timer = ::CreateWaitableTimerExW (nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);

            if (timer == nullptr)
            {
                static const bool finerTicks = ::timeBeginPeriod (1) == TIMERR_NOERROR;
                juce::ignoreUnused (finerTicks);
                timer = ::CreateWaitableTimerW (nullptr, TRUE, nullptr);
            }
        }

        ~PreciseSleeper()
        {
            if (timer != nullptr)
                ::CloseHandle (timer);
        }

        void sleepFor (Clock::duration duration)
        {
            const auto hundredsOfNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds> (duration).count() / 100;
            LARGE_INTEGER due {};
            due.QuadPart = -(LONGLONG) hundredsOfNanoseconds; // negative: relative to now

            if (timer != nullptr && ::SetWaitableTimer (timer, &due, 0, nullptr, nullptr, FALSE))
                ::WaitForSingleObject (timer, INFINITE);
            else
                std::this_thread::sleep_for (duration);
        }

    private:
        HANDLE timer = nullptr;

        JUCE_DECLARE_NON_COPYABLE (PreciseSleeper)
    };
#endif

    void sleepUntil (Clock::time_point end)
    {
#if JUCE_LINUX
        static thread_local const bool withoutSlack = prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
        juce::ignoreUnused (withoutSlack);
#endif

        const auto wake = end - wakeUpMargin;

        if (Clock::now() < wake)
        {
#if JUCE_LINUX
            // steady_clock is CLOCK_MONOTONIC here.
            const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds> (wake.time_since_epoch()).count();
            timespec time { (time_t) (sinceEpoch / 1000000000), (long) (sinceEpoch % 1000000000) };

            while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &time, nullptr) == EINTR)
            {}
#elif JUCE_WINDOWS
            static thread_local PreciseSleeper sleeper;
            sleeper.sleepFor (wake - Clock::now());
#else
            std::this_thread::sleep_until (wake);
#endif
        }

        while (Clock::now() < end)
            std::this_thread::yield();
    }

    class RealWaits final : public Waits
    {
    public:
        void sleep (int milliseconds) override
        {
            sleepUntil (Clock::now() + std::chrono::milliseconds (milliseconds));
        }

        void runMessageLoop (int milliseconds) override
        {
            const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);

#if JUCE_MODAL_LOOPS_PERMITTED
            if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
                if (mm->isThisTheMessageThread())
                    mm->runDispatchLoopUntil (milliseconds);
#endif

            // Once a quit has arrived, the loop returns at once without running;
            // and it counts in whole milliseconds. Whoever waits in slices counts
            // on their length (a device answers when it answers), so a slice
            // lasts its time all the same.
            sleepUntil (end);
        }
    };
} // namespace

Waits& Waits::real()
{
    static RealWaits waits;
    return waits;
}

} // namespace zorvane
