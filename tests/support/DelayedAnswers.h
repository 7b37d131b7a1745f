/*
 * Wraps another MIDI backend so that outputs and port names pass straight through, while each
 * opened input gets a thread of its own. The inner port's callback queues each message stamped
 * with its due time, and the thread hands messages to the host's callback once they are due. Every
 * message gets the same latency, so due times never decrease and the queue stays in arrival order.
 * An input reaches the caller only through openInput, which has already opened the inner port and
 * started the thread before start() can be called.
 */
#pragma once

#include "zorvane_core/MidiPorts.h"

#include <chrono>
#include <deque>
#include <optional>
#include <memory>

namespace testsupport
{

//==============================================================================
/** A MIDI backend in front of another whose inputs deliver as hardware does: each
    message a device sends reaches the host's callback `latency` later, in order,
    from a thread of the input's own, not from the thread that sent it.
*/
class DelayedAnswers final : public zorvane::MidiBackend
{
public:
    using Clock = std::chrono::steady_clock;

    DelayedAnswers (zorvane::MidiBackend& backendBehind, std::chrono::milliseconds latencyOfEachAnswer)
        : behind (backendBehind), latency (latencyOfEachAnswer)
    {
    }

    juce::StringArray getOutputNames() override { return behind.getOutputNames(); }
    juce::StringArray getInputNames() override { return behind.getInputNames(); }

    std::unique_ptr<zorvane::MidiOutputPort> openOutput (int index) override
    {
        return behind.openOutput (index);
    }

    // Returns an empty pointer when the inner backend cannot open the index or the thread fails to
    // start; the partly built port is then destroyed.
    std::unique_ptr<zorvane::MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override
    {
        auto port = std::make_unique<DelayedInput> (callback, latency);

        if (! port->open (behind, index))
            return {};

        return port;
    }

private:
    //==============================================================================
    /** Queues what the port behind it receives and hands it on when it is due. */
    class DelayedInput final : public zorvane::MidiInputPort,
                               private juce::MidiInputCallback,
                               private juce::Thread
    {
    public:
        DelayedInput (juce::MidiInputCallback& c, std::chrono::milliseconds l)
            : juce::Thread ("delayed MIDI input"), callback (c), latency (l)
        {
        }

        // Resetting the inner port first means its callback cannot queue a message or notify while
        // the thread is being stopped.
        ~DelayedInput() override
        {
            input.reset();     // nothing new comes in
            stopThread (1000); // and what is queued is dropped
        }

        // The port registers itself, not the host's callback, with the inner port, so every
        // message passes through the queue.
        bool open (zorvane::MidiBackend& backend, int index)
        {
            input = backend.openInput (index, *this);
            return input != nullptr && startThread();
        }

        void start() override { input->start(); }
        // Clearing the queue after stopping the inner port keeps messages received before stop
        // from reaching the host afterwards.
        void stop() override
        {
            input->stop();
            const juce::ScopedLock sl (lock);
            queue.clear();
        }

    private:
        // Runs on the inner port's thread. The lock is released before notify, which wakes run
        // early so it recalculates its wait for the new message.
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            {
                const juce::ScopedLock sl (lock);
                queue.push_back ({ Clock::now() + latency, message });
            }

            notify();
        }

        // Takes at most one due message per pass under the lock and calls the host outside it, so
        // the inner port can keep queueing while the host handles a message. With an empty queue
        // it waits up to 100 ms; otherwise it waits the time left for the front message. For
        // example, a message queued 10 ms ago under a 30 ms latency gives a 20 ms wait.
        void run() override
        {
            while (! threadShouldExit())
            {
                std::optional<juce::MidiMessage> due;
                auto waitMs = 100;

                {
                    const juce::ScopedLock sl (lock);

                    if (! queue.empty())
                    {
                        const auto untilDue = std::chrono::duration_cast<std::chrono::milliseconds> (queue.front().first - Clock::now());

                        if (untilDue.count() <= 0)
                        {
                            due = queue.front().second;
                            queue.pop_front();
                        }
                        else
                        {
                            waitMs = (int) untilDue.count();
                        }
                    }
                }

                if (due.has_value())
                    callback.handleIncomingMidiMessage (nullptr, *due);
                else
                    wait (waitMs);
            }
        }

        juce::MidiInputCallback& callback;
        const std::chrono::milliseconds latency;
        // Null until open() succeeds.
        std::unique_ptr<zorvane::MidiInputPort> input;

        juce::CriticalSection lock;
        // Each message paired with the time it becomes due, oldest first, and guarded by lock.
        std::deque<std::pair<Clock::time_point, juce::MidiMessage>> queue;
    };

    zorvane::MidiBackend& behind;
    // Handed to each input it opens; the backend itself delays nothing.
    const std::chrono::milliseconds latency;

    JUCE_DECLARE_NON_COPYABLE (DelayedAnswers)
};

} // namespace testsupport
