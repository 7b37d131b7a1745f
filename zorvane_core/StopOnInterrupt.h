#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zorvane
{

//==============================================================================
/** A command that runs until the user stops it (a monitor): while one of these
    lives, Ctrl+C (SIGINT) asks it to stop, and the command ends on its own with
    its own status, instead of the process being ended by the signal.

    CommandLineSignals asks request() before it ends the process. One at a time;
    safe on any thread.
*/
class StopOnInterrupt final
{
public:
    StopOnInterrupt();
    ~StopOnInterrupt();

    bool isRequested() const noexcept { return requested.load(); }

    /** Asks the living one, if any, to stop; false when there is none. */
    static bool request();

private:
    std::atomic<bool> requested { false };

    JUCE_DECLARE_NON_COPYABLE (StopOnInterrupt)
};

} // namespace zorvane
