#pragma once

#include "zorvane_core/MidiInputQueue.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace zorvane
{

//==============================================================================
/** Wakes the message thread from a MIDI input's thread without a lock or an
    allocation, and runs `onWake` there.

    On Linux the input's thread writes a byte into a pipe that the message loop
    watches (one system call, nothing else), so a program whose input hears
    nothing sleeps as if there were no input at all. Elsewhere a timer looks
    ~60 times a second while the wakeup lives; it lives only while an input is
    open.
*/
class MessageThreadWakeup final : public MidiInputQueue::Wakeup
{
public:
    /** `onWake` runs on the message thread, once for any number of wakes that
        came before it.
    */
    explicit MessageThreadWakeup (std::function<void()> onWake);
    ~MessageThreadWakeup() override;

    /** Any thread, lock-free. */
    void somethingArrived() noexcept override;

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThreadWakeup)
};

} // namespace zorvane
