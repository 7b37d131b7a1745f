/*
 * Simulates a MIDI service inside the process: devices plug in under names, and the host opens
 * numbered ports on them. All state lives in a Bus that is shared with every open port, so a port
 * may outlive the backend that made it. Each plug-in gets a fresh generation number, and a port
 * stays bound to one name-and-generation pair. Once that plug is removed, the port finds nothing
 * and goes quiet, even if the same name is plugged in again. Answers to the host either go
 * straight to the started inputs or are queued with a due time. A DeliveryThread then drains the
 * queue in order.
 */
#include "zorvane_core/VirtualMidiBackend.h"

#include "zorvane_core/MidiInputQueue.h"

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace zorvane
{

//==============================================================================
// The bus is shared with the ports the host holds, so a port may outlive the
// backend (or its device) without dangling.
struct VirtualMidiBackend::Bus
{
    // One plugged-in device, in the order plugged; its index in the plug list is the index the
    // host opens by.
    struct Plug
    {
        juce::String name;
        VirtualMidiDevice* device = nullptr;
        // Unique per plug-in and never reused, so ports opened on an earlier plug of the same name
        // cannot reach a later one.
        juce::uint64 generation = 0;
    };

    struct OpenInput
    {
        juce::String name;
        juce::uint64 generation = 0;
        juce::MidiInputCallback* callback = nullptr;
        // Messages reach the callback only between start() and stop().
        bool started = false;
    };

    /** A device's message on its way to the host, due at a time of
        juce::Time::getMillisecondCounterHiRes().
    */
    struct InFlight
    {
        juce::String name;
        juce::uint64 generation = 0;
        juce::MidiMessage message;
        double dueMs = 0;
    };

    juce::CriticalSection lock;
    std::vector<Plug> plugs;
    // Holds names, not plugs, so a refusal also covers devices plugged in later under that name.
    juce::StringArray refusing;
    // Keyed by an id that is never reused, so a closing port erases only its own entry.
    std::map<int, OpenInput> inputs;
    int nextInputId = 1;
    int openOutputs = 0;
    juce::uint64 nextGeneration = 1;

    Delivery delivery;
    std::deque<InFlight> inFlight;
    // Never goes down, which keeps due times in sending order even when jitter draws a shorter
    // delay for a later message.
    double lastDueMs = 0;
    juce::Random random;

    /** The port at this place of the list, unless it is set to refuse opening. */
    const Plug* findOpenablePlug (int index) const
    {
        if (! juce::isPositiveAndBelow (index, (int) plugs.size()))
            return nullptr;

        const auto& plug = plugs[(size_t) index];
        // A refused port stays in the name lists but cannot be opened.
        return refusing.contains (plug.name) ? nullptr : &plug;
    }

    const Plug* findPlug (const juce::String& name, juce::uint64 generation) const
    {
        for (const auto& p : plugs)
            if (p.name == name && p.generation == generation)
                return &p;

        return nullptr;
    }

    // The first plug of the name is used when two devices share one.
    const Plug* findPlug (const juce::String& name) const
    {
        for (const auto& p : plugs)
            if (p.name == name)
                return &p;

        return nullptr;
    }

    /** Hands a message to the started inputs that the host opened on this plug.
        Called with the lock held, so that a port being stopped or closed waits
        for a callback that is running, and sees none after.
    */
    void deliver (const juce::String& name, juce::uint64 generation, const juce::MidiMessage& message)
    {
        for (const auto& [id, input] : inputs)
            if (input.started && input.name == name && input.generation == generation)
                input.callback->handleIncomingMidiMessage (nullptr, message);
    }

    /** When a message sent now is due: the latency give or take the jitter, never
        earlier than now and never before the message sent last.
    */
    double nextDueTime()
    {
        auto delayMs = (double) juce::jmax (0, delivery.latencyMs);

        // The offset is uniform in plus or minus jitterMs: latency 10 and jitter 4 give a delay
        // between 6 and 14 ms.
        if (delivery.jitterMs > 0)
            delayMs += (random.nextDouble() * 2.0 - 1.0) * delivery.jitterMs;

        const auto now = juce::Time::getMillisecondCounterHiRes();
        // For example, if the last message is due at now+12 and this one draws a delay of 7, it is
        // still due at now+12.
        lastDueMs = juce::jmax (lastDueMs, now + juce::jmax (0.0, delayMs));
        return lastDueMs;
    }
};

//==============================================================================
// Plays the part of the MIDI service's input thread: hands each message on once
// it is due, oldest first.
class VirtualMidiBackend::DeliveryThread final : public juce::Thread
{
public:
    explicit DeliveryThread (std::shared_ptr<Bus> b)
        : juce::Thread ("Virtual MIDI input"), bus (std::move (b))
    {
    }

    ~DeliveryThread() override
    {
        // A timeout of -1 waits as long as the loop takes to see the exit request.
        stopThread (-1);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            // With nothing queued, -1 sleeps until notify() from sendToHost or the exit request.
            auto waitMs = -1;

            {
                const juce::ScopedLock sl (bus->lock);

                if (! bus->inFlight.empty())
                {
                    const auto untilDue = bus->inFlight.front().dueMs - juce::Time::getMillisecondCounterHiRes();

                    if (untilDue <= 0)
                    {
                        // Taken off the queue before delivery, so getRoomAtHost no longer counts
                        // it once the callback has it.
                        const auto next = std::move (bus->inFlight.front());
                        bus->inFlight.pop_front();
                        bus->deliver (next.name, next.generation, next.message);
                        // Leaving the block releases the lock between messages, and then the next
                        // message is checked again without waiting.
                        continue;
                    }

                    // Rounded up so that the thread wakes after the due time, not before: 2.3 ms
                    // left gives a wait of 3 ms.
                    waitMs = juce::jmax (1, (int) std::ceil (untilDue));
                }
            }

            wait (waitMs);
        }
    }

private:
    std::shared_ptr<Bus> bus;
};

namespace
{
    class VirtualOutputPort final : public MidiOutputPort
    {
    public:
        VirtualOutputPort (std::shared_ptr<VirtualMidiBackend::Bus> b, juce::String n, juce::uint64 g)
            : bus (std::move (b)), name (std::move (n)), generation (g)
        {
            const juce::ScopedLock sl (bus->lock);
            // Counted so that getNumOpenOutputs() can show ports left open.
            ++bus->openOutputs;
        }

        ~VirtualOutputPort() override
        {
            const juce::ScopedLock sl (bus->lock);
            --bus->openOutputs;
        }

        void sendMessageNow (const juce::MidiMessage& m) override
        {
            const juce::ScopedLock sl (bus->lock);

            // After the plug is gone, or replaced by a new generation, sends are dropped without a
            // word.
            if (auto* plug = bus->findPlug (name, generation))
                plug->device->receive (name, m);
        }

        void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) override
        {
            // Sent one by one at once; the buffer's sample positions are not used.
            for (const auto metadata : buffer)
                sendMessageNow (metadata.getMessage());
        }

        bool isStillPresent() override
        {
            const juce::ScopedLock sl (bus->lock);
            return bus->findPlug (name, generation) != nullptr;
        }

    private:
        std::shared_ptr<VirtualMidiBackend::Bus> bus;
        juce::String name;
        juce::uint64 generation;
    };

    class VirtualInputPort final : public MidiInputPort
    {
    public:
        VirtualInputPort (std::shared_ptr<VirtualMidiBackend::Bus> b, int i) : bus (std::move (b)), id (i) {}

        ~VirtualInputPort() override
        {
            const juce::ScopedLock sl (bus->lock);
            // After this, deliver() no longer finds the input, and the lock means no callback of
            // it is running.
            bus->inputs.erase (id);
        }

        void start() override { setStarted (true); }
        void stop() override { setStarted (false); }

        bool isStillPresent() override
        {
            const juce::ScopedLock sl (bus->lock);
            const auto it = bus->inputs.find (id);
            // Present only while the input's entry exists and its plug of the same generation is
            // still listed.
            return it != bus->inputs.end() && bus->findPlug (it->second.name, it->second.generation) != nullptr;
        }

    private:
        void setStarted (bool shouldRun)
        {
            const juce::ScopedLock sl (bus->lock);
            const auto it = bus->inputs.find (id);

            if (it != bus->inputs.end())
                it->second.started = shouldRun;
        }

        std::shared_ptr<VirtualMidiBackend::Bus> bus;
        int id;
    };
} // namespace

//==============================================================================
VirtualMidiBackend::VirtualMidiBackend() : VirtualMidiBackend (Delivery::immediate()) {}

// The bus is created before setDelivery so that a threaded delivery can start its thread on it.
VirtualMidiBackend::VirtualMidiBackend (Delivery delivery) : bus (std::make_shared<Bus>())
{
    setDelivery (delivery);
}

VirtualMidiBackend::~VirtualMidiBackend()
{
    std::unique_ptr<DeliveryThread> thread;

    {
        const juce::ScopedLock sl (bus->lock);
        // Taken out under the lock so that setDelivery cannot start or reuse it meanwhile.
        thread = std::move (deliveryThread);
    }

    // Outside the lock: a callback that is running needs it to finish. Whatever
    // is still on its way then goes nowhere, as the ports may outlive us.
    thread.reset();

    const juce::ScopedLock sl (bus->lock);
    // Messages still queued are dropped, because no thread is left to deliver them.
    bus->inFlight.clear();
}

void VirtualMidiBackend::setDelivery (Delivery newDelivery)
{
    const juce::ScopedLock sl (bus->lock);
    bus->delivery = newDelivery;

    // The thread is only ever started, never stopped here. After a switch back to immediate it
    // keeps draining what is already queued.
    if (newDelivery.threaded && deliveryThread == nullptr)
    {
        deliveryThread = std::make_unique<DeliveryThread> (bus);
        deliveryThread->startThread();
    }
}

VirtualMidiBackend::Delivery VirtualMidiBackend::getDelivery() const
{
    const juce::ScopedLock sl (bus->lock);
    return bus->delivery;
}

void VirtualMidiBackend::plugIn (const juce::String& portName, VirtualMidiDevice& device)
{
    const juce::ScopedLock sl (bus->lock);
    // The same device may be plugged in under several names, or twice under one; each call makes
    // its own plug.
    bus->plugs.push_back ({ portName, &device, bus->nextGeneration++ });
}

void VirtualMidiBackend::unplug (const juce::String& portName)
{
    const juce::ScopedLock sl (bus->lock);

    for (auto it = bus->plugs.begin(); it != bus->plugs.end(); ++it)
    {
        if (it->name == portName)
        {
            // Only the first match is removed; queued messages of it still arrive, since delivery
            // checks inputs, not plugs.
            bus->plugs.erase (it);
            return;
        }
    }
}

void VirtualMidiBackend::unplug (const juce::String& portName, VirtualMidiDevice& device)
{
    const juce::ScopedLock sl (bus->lock);

    for (auto it = bus->plugs.begin(); it != bus->plugs.end(); ++it)
    {
        if (it->name == portName && it->device == &device)
        {
            bus->plugs.erase (it);
            return;
        }
    }
}

bool VirtualMidiBackend::isPluggedIn (const juce::String& portName) const
{
    const juce::ScopedLock sl (bus->lock);

    for (const auto& p : bus->plugs)
        if (p.name == portName)
            return true;

    return false;
}

bool VirtualMidiBackend::isPluggedIn (const juce::String& portName, const VirtualMidiDevice& device) const
{
    const juce::ScopedLock sl (bus->lock);

    for (const auto& p : bus->plugs)
        if (p.name == portName && p.device == &device)
            return true;

    return false;
}

void VirtualMidiBackend::setRefusesToOpen (const juce::String& portName, bool shouldRefuse)
{
    const juce::ScopedLock sl (bus->lock);

    if (shouldRefuse)
        bus->refusing.addIfNotAlreadyThere (portName);
    else
        bus->refusing.removeString (portName);
}

void VirtualMidiBackend::sendToHost (const juce::String& portName, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (bus->lock);
    // Answers go out as the first plug of this name.
    const auto* plug = bus->findPlug (portName);

    if (plug == nullptr)
        return;

    // Immediate delivery calls the callbacks on this thread with the bus lock held.
    if (! bus->delivery.threaded)
    {
        bus->deliver (plug->name, plug->generation, message);
        return;
    }

    bus->inFlight.push_back ({ plug->name, plug->generation, message, bus->nextDueTime() });
    // Wakes the thread from its wait so that it can recompute the time until the earliest message
    // is due.
    deliveryThread->notify();
}

int VirtualMidiBackend::getRoomAtHost (const juce::String& portName) const
{
    const juce::ScopedLock sl (bus->lock);
    const auto* plug = bus->findPlug (portName);
    // Stays at the maximum unless some started input of this plug keeps a MidiInputQueue.
    auto room = std::numeric_limits<int>::max();

    if (plug == nullptr)
        return room;

    for (const auto& [id, input] : bus->inputs)
        if (input.started && input.name == plug->name && input.generation == plug->generation)
            if (auto* queue = dynamic_cast<MidiInputQueue*> (input.callback))
                room = juce::jmin (room, MidiInputQueue::capacity - 1 - queue->getNumWaiting());

    // Without a queue there is no limit, and queued messages are not subtracted from it.
    if (room == std::numeric_limits<int>::max())
        return room;

    // Each message still queued for this plug takes one place of the room, which may then fall
    // below zero.
    for (const auto& message : bus->inFlight)
        if (message.name == plug->name && message.generation == plug->generation)
            --room;

    return room;
}

int VirtualMidiBackend::getNumOpenOutputs() const
{
    const juce::ScopedLock sl (bus->lock);
    return bus->openOutputs;
}

int VirtualMidiBackend::getNumOpenInputs() const
{
    const juce::ScopedLock sl (bus->lock);
    // Counts entries, started or not; ports whose plug has gone are still counted until they are
    // destroyed.
    return (int) bus->inputs.size();
}

//==============================================================================
juce::StringArray VirtualMidiBackend::getOutputNames()
{
    const juce::ScopedLock sl (bus->lock);
    juce::StringArray names;

    for (const auto& p : bus->plugs)
        names.add (p.name);

    return names;
}

juce::StringArray VirtualMidiBackend::getInputNames()
{
    // Every plug is both an output and an input, so both lists are the same and in the same order.
    return getOutputNames();
}

std::unique_ptr<MidiOutputPort> VirtualMidiBackend::openOutput (int index)
{
    const juce::ScopedLock sl (bus->lock);

    if (auto* plug = bus->findOpenablePlug (index))
        return std::make_unique<VirtualOutputPort> (bus, plug->name, plug->generation);

    return {};
}

std::unique_ptr<MidiInputPort> VirtualMidiBackend::openInput (int index, juce::MidiInputCallback& callback)
{
    const juce::ScopedLock sl (bus->lock);

    if (auto* plug = bus->findOpenablePlug (index))
    {
        const auto id = bus->nextInputId++;
        // Inputs open stopped; the port's start() has to be called before messages arrive.
        bus->inputs[id] = { plug->name, plug->generation, &callback, false };
        return std::make_unique<VirtualInputPort> (bus, id);
    }

    return {};
}

} // namespace zorvane
