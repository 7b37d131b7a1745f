#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace zorvane
{

//==============================================================================
/** Work that a request to end the process must not cut off half-way: an upload
    of firmware (a device left with half an image does not start) or the save of
    a file (the temporary file would be left beside the user's).

    One of these lives for as long as the work runs. The program's signal
    handling asks holdSignal() whether a signal has to wait, and learns from the
    end listener when the work is over. Process-wide; safe on any thread.

    From the first upload on, SIGPIPE is ignored for the rest of the process: a
    write to a closed standard output or error fails as a write and never ends
    the upload (on Windows there is no such signal).
*/
class UncutWork final
{
public:
    enum class Kind
    {
        upload,
        save
    };

    explicit UncutWork (Kind kind);
    ~UncutWork();

    /** For an upload: how many 512-byte blocks are still to go, for the estimate
        of the time it still takes. The first call starts the clock the pace is
        measured on.
    */
    void setBlocksLeft (int numBlocksLeft);

    /** For an upload: how it ended, which the program's exit status then says. */
    void setSucceeded (bool succeeded);

    //==============================================================================
    static bool isRunning();
    static bool isUploadRunning();

    /** Whole seconds the running upload still takes, at least 1; nothing when no
        upload runs.
    */
    static std::optional<int> estimateSecondsLeft();

    /** How the last upload that ended went; nothing when none has. */
    static std::optional<bool> lastUploadSucceeded();

    /** When work runs, notes `signal` as waiting for its end and returns true.
        Otherwise calls `otherwise` (which may end the process) and returns false.
        Both under the lock that starting work takes, so that no work can start
        in between.
    */
    static bool holdSignal (int signal, const std::function<void()>& otherwise = {});

    /** Notes that the process is to end as soon as the running work is done (a
        quit waits for it), so that whatever shows the work can say so.
    */
    static void setProcessEndsAfterWork (bool shouldEnd);
    static bool processEndsAfterWork();

    /** The signal held since the last call, or 0; takes it. */
    static int takeHeldSignal();

    /** Called, on the thread that ends it, when the last running work ends while
        a signal is held; with the kind of that work.
    */
    static void setEndListener (std::function<void (Kind)> listener);

private:
    const Kind kind;

    JUCE_DECLARE_NON_COPYABLE (UncutWork)
};

} // namespace zorvane
