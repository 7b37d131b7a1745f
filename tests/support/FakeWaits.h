#pragma once

#include "zorvane_core/Waits.h"

#include <atomic>
#include <functional>

namespace testsupport
{

/** Waits that return at once and only count: a protocol time-out costs nothing.
    onWait, when set, runs at every wait (a test can make a device answer there).

    With realSliceMs above 0, every message-loop wait really runs JUCE's message
    loop for that long (on the message thread), so that answers a bus delivers on
    its own thread arrive while the protocol waits, as in a real run; a time-out
    of n slices then takes n times realSliceMs. Sleeps still return at once.
    With realSlicesInARow above 0 as well, only that many slices in a row run
    for real (a sleep starts the count afresh, as every packet sends with its
    pauses): a device's answer has long arrived by then, and a time-out costs no
    more than those.
*/
class FakeWaits final : public zorvane::Waits
{
public:
    void sleep (int milliseconds) override
    {
        sleptMs += milliseconds;
        ++numSleeps;
        slicesInARow = 0;
        if (onWait)
            onWait();
    }

    void runMessageLoop (int milliseconds) override
    {
        loopMs += milliseconds;
        ++numLoops;

        if (realSliceMs > 0 && (realSlicesInARow <= 0 || slicesInARow++ < realSlicesInARow))
            zorvane::Waits::real().runMessageLoop (realSliceMs);

        if (onWait)
            onWait();
    }

    /** The real clock, or with ownClock set, one that stands still until a test
        moves it with advanceClock(): a time-out then comes exactly when the test
        says, however slowly a busy machine runs. Set ownClock before the waits
        are used.
    */
    juce::uint32 getMillisecondCounter() override
    {
        return ownClock ? clockMs.load() : zorvane::Waits::getMillisecondCounter();
    }

    void advanceClock (juce::uint32 milliseconds) { clockMs += milliseconds; }

    long long totalMs() const { return sleptMs + loopMs; }

    long long sleptMs = 0, loopMs = 0;
    int numSleeps = 0, numLoops = 0;
    int realSliceMs = 0;
    int realSlicesInARow = 0;
    std::function<void()> onWait;
    bool ownClock = false;
    std::atomic<juce::uint32> clockMs { 0 };

private:
    int slicesInARow = 0;
};

} // namespace testsupport
