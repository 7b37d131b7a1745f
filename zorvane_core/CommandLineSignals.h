#pragma once

#include "zorvane_core/SignalWatcher.h"

namespace zorvane
{

//==============================================================================
/** The signal handling of a command-line program. SIGINT, SIGTERM, SIGHUP and
    SIGQUIT end it at once, as they would by default, except while UncutWork runs:

    - during an upload the program says once on standard error that it finishes
      the upload first, and about how long that takes; it then goes on, and ends
      with the upload's own status, as it would have anyway;
    - during a save it ends as the signal asked as soon as the save is done, so
      that the user's file is whole and no temporary file is left.

    One at a time; the handling from before comes back when it goes.
*/
class CommandLineSignals final
{
public:
    explicit CommandLineSignals (juce::String programName);
    ~CommandLineSignals();

    /** The line said when a signal comes during an upload. */
    static juce::String describeHeldUpload (const juce::String& programName, int signal, int secondsLeft);

private:
    void signalReceived (int signal);

    const juce::String programName;
    std::atomic<bool> uploadAnnounced { false };
    SignalWatcher watcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandLineSignals)
};

} // namespace zorvane
