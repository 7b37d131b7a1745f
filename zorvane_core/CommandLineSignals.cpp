#include "zorvane_core/CommandLineSignals.h"

#include "zorvane_core/UncutWork.h"

#include <csignal>
#include <iostream>

namespace zorvane
{

namespace
{
    /** The signals that ask the program to end, but those it was started with
        ignored, which stay so.
    */
    std::vector<int> endingSignals()
    {
#if JUCE_WINDOWS
        const int all[] = { SIGINT, SIGTERM };
#else
        const int all[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
#endif
        std::vector<int> watched;

        for (auto signal : all)
            if (! SignalWatcher::isIgnored (signal))
                watched.push_back (signal);

        return watched;
    }

    juce::String nameOf (int signal)
    {
        switch (signal)
        {
            case SIGINT:
                return "SIGINT";
            case SIGTERM:
                return "SIGTERM";
#if ! JUCE_WINDOWS
            case SIGHUP:
                return "SIGHUP";
            case SIGQUIT:
                return "SIGQUIT";
#endif
            default:
                return "signal " + juce::String (signal);
        }
    }
} // namespace

CommandLineSignals::CommandLineSignals (juce::String name)
    : programName (std::move (name)),
      watcher (endingSignals(), [this] (int signal) { signalReceived (signal); })
{
    UncutWork::setEndListener ([] (UncutWork::Kind kind) {
        // An upload's end is left to the program, which reports it and ends
        // with its status.
        if (kind == UncutWork::Kind::save)
            if (const auto signal = UncutWork::takeHeldSignal(); signal != 0)
                SignalWatcher::endAsSignalled (signal);
    });
}

CommandLineSignals::~CommandLineSignals()
{
    UncutWork::setEndListener (nullptr);
}

juce::String CommandLineSignals::describeHeldUpload (const juce::String& name, int signal, int secondsLeft)
{
    return name + ": " + nameOf (signal) + ": finishing the firmware upload first, about " + juce::String (secondsLeft)
           + " s more (a device cut off half-way has no firmware to start); " + name + " ends when it is done";
}

void CommandLineSignals::signalReceived (int signal)
{
    // Nothing running that must not be cut off: the signal does what it would
    // have done without us.
    if (! UncutWork::holdSignal (signal, [signal] { SignalWatcher::endAsSignalled (signal); }))
        return;

    if (UncutWork::isUploadRunning() && ! uploadAnnounced.exchange (true))
        std::cerr << describeHeldUpload (programName, signal, UncutWork::estimateSecondsLeft().value_or (1)) << std::endl;
}

} // namespace zorvane
