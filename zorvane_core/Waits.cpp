#include "zorvane_core/Waits.h"

#include <chrono>
#include <thread>

namespace zorvane
{

namespace
{
    using Clock = std::chrono::steady_clock;

    class RealWaits final : public Waits
    {
    public:
        void sleep (int milliseconds) override
        {
            juce::Thread::sleep (milliseconds);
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
            std::this_thread::sleep_until (end);
        }
    };
}

Waits& Waits::real()
{
    static RealWaits waits;
    return waits;
}

} // namespace zorvane
