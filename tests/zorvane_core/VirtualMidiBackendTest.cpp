#include "sim/SimulatedLatency.h"
#include "zorvane_core/VirtualMidiBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

// The bus carries the simulated devices' answers the way a MIDI service carries a
// real device's: on a thread of its own, a little later, in order. What the
// upgrader relies on in a real run has to hold here as well.

namespace
{
using Delivery = zorvane::VirtualMidiBackend::Delivery;

const juce::String echoPort ("Echo");

/** Answers every message with the same message. */
struct EchoDevice final : public zorvane::VirtualMidiDevice
{
    explicit EchoDevice (zorvane::VirtualMidiBackend& b) : bus (b) {}

    void receive (const juce::String& port, const juce::MidiMessage& message) override
    {
        bus.sendToHost (port, message);
    }

    zorvane::VirtualMidiBackend& bus;
};

/** The host's input callback: when, on which thread and in which order the answers came. */
struct RecordingInput final : public juce::MidiInputCallback
{
    struct Arrival
    {
        int number;
        juce::Thread::ThreadID thread;
        double timeMs;
    };

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        if (closed)
            ++callsAfterClose;

        const juce::ScopedLock sl (lock);
        arrivals.push_back ({ message.getNoteNumber(), juce::Thread::getCurrentThreadId(),
                              juce::Time::getMillisecondCounterHiRes() });
    }

    std::vector<Arrival> getArrivals() const
    {
        const juce::ScopedLock sl (lock);
        return arrivals;
    }

    size_t numArrived() const
    {
        const juce::ScopedLock sl (lock);
        return arrivals.size();
    }

    /** Waits (really) until n answers came or timeoutMs passed. */
    bool waitForArrivals (size_t n, int timeoutMs = 5000) const
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (numArrived() < n)
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            juce::Thread::sleep (1);
        }

        return true;
    }

    juce::CriticalSection lock;
    std::vector<Arrival> arrivals;
    std::atomic<bool> closed { false };
    std::atomic<int> callsAfterClose { 0 };
};

/** The host with both ports of the echo device open and its input started. */
struct Host
{
    explicit Host (zorvane::VirtualMidiBackend& bus)
        : output (zorvane::MidiPorts::openOutputNamed (bus, echoPort)),
          input (bus.openInput (bus.getInputNames().indexOf (echoPort), callback))
    {
        input->start();
    }

    /** Sends notes 0 to n - 1, returning the time each one went out. */
    std::vector<double> sendNumbered (int n)
    {
        std::vector<double> sentAt;

        for (int i = 0; i < n; ++i)
        {
            sentAt.push_back (juce::Time::getMillisecondCounterHiRes());
            output->sendMessageNow (juce::MidiMessage::noteOn (1, i, (juce::uint8) 100));
        }

        return sentAt;
    }

    RecordingInput callback;
    std::unique_ptr<zorvane::MidiOutputPort> output;
    std::unique_ptr<zorvane::MidiInputPort> input;
};
} // namespace

//==============================================================================
TEST (VirtualMidiBus, ImmediateDeliveryAnswersOnTheSendersThreadBeforeTheSendReturns)
{
    zorvane::VirtualMidiBackend bus;
    EchoDevice echo (bus);
    bus.plugIn (echoPort, echo);
    Host host (bus);

    host.sendNumbered (3);

    const auto arrivals = host.callback.getArrivals();
    ASSERT_EQ (arrivals.size(), 3u);

    for (const auto& a : arrivals)
        EXPECT_EQ (a.thread, juce::Thread::getCurrentThreadId());

    bus.unplug (echoPort);
}

TEST (VirtualMidiBus, DelayedAnswersComeOnTheDeliveryThreadAfterTheLatencyAndInOrder)
{
    struct Case
    {
        int latencyMs, jitterMs;
    };

    for (const auto& c : { Case { 10, 0 }, Case { 10, 8 }, Case { 2, 5 } })
    {
        SCOPED_TRACE (juce::String (c.latencyMs) + " +- " + juce::String (c.jitterMs));

        zorvane::VirtualMidiBackend bus (Delivery::delayed (c.latencyMs, c.jitterMs));
        EchoDevice echo (bus);
        bus.plugIn (echoPort, echo);
        Host host (bus);

        constexpr int numMessages = 60;
        const auto sentAt = host.sendNumbered (numMessages);
        ASSERT_TRUE (host.callback.waitForArrivals (numMessages));

        const auto arrivals = host.callback.getArrivals();
        ASSERT_EQ (arrivals.size(), (size_t) numMessages);

        // Never earlier than the latency less the jitter allows (and never before
        // it was sent); the timer's own rounding gets half a millisecond.
        const auto earliestMs = (double) juce::jmax (0, c.latencyMs - c.jitterMs) - 0.5;

        for (int i = 0; i < numMessages; ++i)
        {
            EXPECT_EQ (arrivals[(size_t) i].number, i);
            EXPECT_NE (arrivals[(size_t) i].thread, juce::Thread::getCurrentThreadId());
            EXPECT_GE (arrivals[(size_t) i].timeMs - sentAt[(size_t) i], earliestMs) << i;
        }

        bus.unplug (echoPort);
    }
}

TEST (VirtualMidiBus, NoCallbackOnceTheInputIsStoppedOrClosedWithAnswersOnTheirWay)
{
    for (const auto closeIt : { false, true })
    {
        SCOPED_TRACE (closeIt ? "closed" : "stopped");

        zorvane::VirtualMidiBackend bus (Delivery::delayed (5, 3));
        EchoDevice echo (bus);
        bus.plugIn (echoPort, echo);
        Host host (bus);

        host.sendNumbered (1);
        ASSERT_TRUE (host.callback.waitForArrivals (1));

        bus.setDelivery (Delivery::delayed (200));
        host.sendNumbered (39);

        // From here on the callback may not run: the port waits for a callback
        // that is running, and none starts after.
        if (closeIt)
            host.input.reset();
        else
            host.input->stop();

        host.callback.closed = true;
        const auto arrivedBefore = host.callback.numArrived();
        juce::Thread::sleep (250);

        EXPECT_EQ (host.callback.callsAfterClose.load(), 0);
        EXPECT_EQ (host.callback.numArrived(), arrivedBefore);
        EXPECT_LT (arrivedBefore, 40u);

        bus.unplug (echoPort);
    }
}

TEST (VirtualMidiBus, AnswersOnTheirWayWhenThePortVanishesStillArriveButNotAtItsSuccessor)
{
    zorvane::VirtualMidiBackend bus (Delivery::delayed (20));
    EchoDevice echo (bus);
    bus.plugIn (echoPort, echo);
    Host host (bus);

    host.sendNumbered (5);
    bus.unplug (echoPort);

    // The device comes back under the same name while its old answers are on
    // their way: they belong to the port that went, not to the new one.
    bus.plugIn (echoPort, echo);
    RecordingInput successor;
    auto newInput = bus.openInput (bus.getInputNames().indexOf (echoPort), successor);
    ASSERT_NE (newInput, nullptr);
    newInput->start();

    ASSERT_TRUE (host.callback.waitForArrivals (5));
    juce::Thread::sleep (30);
    EXPECT_EQ (successor.numArrived(), 0u);

    // The old output leads nowhere now.
    host.sendNumbered (2);
    juce::Thread::sleep (40);
    EXPECT_EQ (host.callback.numArrived(), 5u);
    EXPECT_EQ (successor.numArrived(), 0u);

    newInput.reset();
    bus.unplug (echoPort);
}

TEST (VirtualMidiBus, GoesAwayWithAnswersOnTheirWay)
{
    constexpr int latencyMs = 100;

    RecordingInput callback;
    std::unique_ptr<zorvane::MidiInputPort> input;
    std::unique_ptr<zorvane::MidiOutputPort> output;

    {
        zorvane::VirtualMidiBackend bus (Delivery::delayed (latencyMs));
        EchoDevice echo (bus);
        bus.plugIn (echoPort, echo);

        output = zorvane::MidiPorts::openOutputNamed (bus, echoPort);
        input = bus.openInput (bus.getInputNames().indexOf (echoPort), callback);
        input->start();
        output->sendMessageNow (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 100));

        bus.unplug (echoPort);
    }

    // The ports outlive the bus; what was on its way goes nowhere.
    const auto arrivedBefore = callback.numArrived();
    juce::Thread::sleep (latencyMs + 50);
    EXPECT_EQ (callback.numArrived(), arrivedBefore);

    output->sendMessageNow (juce::MidiMessage::noteOn (1, 2, (juce::uint8) 100));
    input.reset();
    output.reset();
}

TEST (VirtualMidiBus, DeliveryCanChangeBetweenAnswers)
{
    zorvane::VirtualMidiBackend bus;
    EchoDevice echo (bus);
    bus.plugIn (echoPort, echo);
    Host host (bus);

    EXPECT_FALSE (bus.getDelivery().threaded);
    bus.setDelivery (Delivery::delayed (5));
    EXPECT_TRUE (bus.getDelivery().threaded);

    host.sendNumbered (1);
    ASSERT_TRUE (host.callback.waitForArrivals (1));
    EXPECT_NE (host.callback.getArrivals()[0].thread, juce::Thread::getCurrentThreadId());

    bus.setDelivery (Delivery::immediate());
    host.sendNumbered (2);
    EXPECT_EQ (host.callback.numArrived(), 3u);

    bus.unplug (echoPort);
}

//==============================================================================
TEST (SimulatedLatency, ReadsMillisecondsAndJitter)
{
    struct Case
    {
        const char* text;
        std::optional<std::pair<int, int>> expected; // latency, jitter
    };

    const Case cases[] = {
        { "", std::pair { 3, 1 } }, // the default
        { "   ", std::pair { 3, 1 } },
        { "0", std::pair { 0, 0 } },
        { "20", std::pair { 20, 0 } },
        { " 20 ", std::pair { 20, 0 } },
        { "20\xc2\xb1"
          "5",
          std::pair { 20, 5 } }, // 20±5
        { "20 \xc2\xb1 5", std::pair { 20, 5 } },
        { "20+-5", std::pair { 20, 5 } },
        { "3+-10", std::pair { 3, 10 } }, // never earlier than sent, though
        { "10000", std::pair { 10000, 0 } },
        { "10001", std::nullopt },
        { "-5", std::nullopt },
        { "20+5", std::nullopt },
        { "20-5", std::nullopt },
        { "20ms", std::nullopt },
        { "2.5", std::nullopt },
        { "fast", std::nullopt },
        { "20+-", std::nullopt },
        { "+-5", std::nullopt },
        { "99999999999", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto text = juce::String (juce::CharPointer_UTF8 (c.text));
        const auto delivery = SimulatedLatency::parse (text);

        ASSERT_EQ (delivery.has_value(), c.expected.has_value()) << c.text;

        if (delivery.has_value())
        {
            EXPECT_TRUE (delivery->threaded) << c.text;
            EXPECT_EQ (delivery->latencyMs, c.expected->first) << c.text;
            EXPECT_EQ (delivery->jitterMs, c.expected->second) << c.text;
        }
        else
        {
            EXPECT_TRUE (SimulatedLatency::describeRefusal (text).contains (text)) << c.text;
        }
    }
}
