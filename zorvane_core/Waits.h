#pragma once

#include <juce_events/juce_events.h>

namespace zorvane
{

//==============================================================================
/** The pauses and waits of the MIDI protocols.

    The program uses the real ones; tests hand in a fake so that a device that
    never answers fails in microseconds instead of seconds.
*/
class Waits
{
public:
    virtual ~Waits() = default;

    /** Blocks the calling thread for this long, never less. */
    virtual void sleep (int milliseconds) = 0;

    /** Runs the message loop for this long (runDispatchLoopUntil), or sleeps when
        there is no message loop to run. Either way it takes its time: also when
        the loop has been asked to quit and no longer runs.
    */
    virtual void runMessageLoop (int milliseconds) = 0;

    /** The clock that time-outs measured across these waits are read from, in
        milliseconds: juce::Time::getMillisecondCounter() unless a fake says
        otherwise. Called from any thread.
    */
    virtual juce::uint32 getMillisecondCounter() { return juce::Time::getMillisecondCounter(); }

    /** The waits of a real run. */
    static Waits& real();
};

} // namespace zorvane
