#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

//==============================================================================
/** Hands a second start's map files to the editor that runs already.

    The program runs once per machine (JUCE's lock file), and a second start
    ends at once; but a file manager opens a map file by starting the program
    with it. The running editor listens on a local socket that only its own
    user may reach; a second start sends its files there, each as an absolute
    path, and ends only once the running editor has taken them.

    JUCE's own way of passing the command line on does nothing on Linux, which
    is why this exists.
*/
class InstanceHandover
{
public:
    /** What a start should do, decided before JUCE starts. */
    enum class Start
    {
        first,      // no editor runs: go on and open the window
        handedOver, // the running editor took the files: end
        noAnswer    // an editor runs but took nothing: say so and end
    };

    /** Sends the files (made absolute against the working folder) to a running
        editor when there is one, waiting up to `patience` for one that is still
        starting to listen.
    */
    static Start handOver (const juce::StringArray& files, juce::RelativeTime patience);

    /** Whether another process holds the single-instance lock of `appName`. */
    static bool isLockHeldElsewhere (const juce::String& appName);

    /** Where the running editor listens: beside JUCE's lock file, one per user. */
    static juce::File socketFile();

    //==============================================================================
    /** Starts listening. Each start's files reach `receive` on the message thread. */
    explicit InstanceHandover (std::function<void (const juce::StringArray& files)> receive);
    ~InstanceHandover();

    /** False when the socket could not be set up (the files of a second start
        are then not taken).
    */
    bool isListening() const noexcept;

private:
    class Listener;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceHandover)
};
