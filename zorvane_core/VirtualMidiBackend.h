#pragma once

#include "zorvane_core/MidiPorts.h"

#include <map>
#include <memory>

namespace zorvane
{

//==============================================================================
/** Something that sits on the virtual MIDI bus: it receives what the host sends
    to its port, and answers through VirtualMidiBackend::sendToHost.
*/
class VirtualMidiDevice
{
public:
    virtual ~VirtualMidiDevice() = default;

    /** A message the host sent to the port `portName`, on the sender's thread. */
    virtual void receive (const juce::String& portName, const juce::MidiMessage& message) = 0;
};

//==============================================================================
/** An in-process MIDI bus standing in for the operating system's MIDI service.

    A device plugs in under a port name and then appears both as an output and as
    an input of that name, as a USB MIDI device does. Unplugging removes the name
    from both lists at once; ports the host still holds open stay valid objects but
    carry nothing any more, which is what a vanished USB device looks like.

    Messages to a device are delivered synchronously on the sender's thread. A
    device's answers reach the callbacks of the host's open inputs of that port as
    the bus's Delivery says: at once on the device's thread, or, as a real MIDI
    service hands them to its input thread, on a delivery thread of the bus some
    milliseconds later. Once an input port has been stopped or closed, no callback
    of it runs any more. All of it is safe to call from any thread.
*/
class VirtualMidiBackend final : public MidiBackend
{
public:
    /** How a device's answers travel to the host. */
    struct Delivery
    {
        /** On the device's thread, before its send returns: deterministic, for tests. */
        static Delivery immediate() noexcept { return {}; }

        /** On the bus's delivery thread, latencyMs plus or minus up to jitterMs
            after the device sent them (never before), and always in the order sent.
        */
        static Delivery delayed (int latencyMs, int jitterMs = 0) noexcept { return { true, latencyMs, jitterMs }; }

        bool threaded = false;
        int latencyMs = 0;
        int jitterMs = 0;
    };

    /** A bus that delivers at once. */
    VirtualMidiBackend();
    explicit VirtualMidiBackend (Delivery delivery);
    ~VirtualMidiBackend() override;

    /** Changes how later answers travel; answers already on their way keep their time. */
    void setDelivery (Delivery newDelivery);
    Delivery getDelivery() const;

    //==============================================================================
    /** Each plug-in is a port of its own, with an identifier of its own: a device
        plugged in again is a new port, as a USB device that re-enumerates is, and
        two devices may plug in under one name.
    */
    void plugIn (const juce::String& portName, VirtualMidiDevice& device);

    /** Removes the first port of this name. */
    void unplug (const juce::String& portName);

    /** Removes the port of this name that `device` is plugged in as. */
    void unplug (const juce::String& portName, VirtualMidiDevice& device);
    bool isPluggedIn (const juce::String& portName) const;

    /** Whether `device` is plugged in as a port of this name (another device may
        be plugged in under the same name).
    */
    bool isPluggedIn (const juce::String& portName, const VirtualMidiDevice& device) const;

    /** Makes opening this port fail (a port the system lists but will not open). */
    void setRefusesToOpen (const juce::String& portName, bool shouldRefuse);

    /** Delivers a message from the device behind `portName` to the host's open
        inputs of that port (those open when it arrives). A message already on its
        way when the device is unplugged still arrives, as it would from a real
        MIDI service's queue; one sent by a device that is not plugged in goes nowhere.
    */
    void sendToHost (const juce::String& portName, const juce::MidiMessage& message);

    /** How many more messages from the device behind `portName` the host's open
        inputs of that port can take now without dropping one: the room left in
        each input's MidiInputQueue, less what is still on its way to it. Very
        large when no input of the port keeps a queue. A device that can wait
        (one pressed from a file) waits for this; hardware cannot.
    */
    int getRoomAtHost (const juce::String& portName) const;

    /** How many host ports of each kind are open now (for checks that nothing was left open). */
    int getNumOpenOutputs() const;
    int getNumOpenInputs() const;

    //==============================================================================
    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;

    /** The shared state behind the backend and the ports it opened. */
    struct Bus;

private:
    class DeliveryThread;

    std::shared_ptr<Bus> bus;
    std::unique_ptr<DeliveryThread> deliveryThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualMidiBackend)
};

} // namespace zorvane
