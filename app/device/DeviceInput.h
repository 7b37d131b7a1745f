#pragma once

#include "zorvane_core/MidiInputQueue.h"
#include "zorvane_core/MidiPorts.h"

//==============================================================================
/** The device's MIDI input, open while the user is connected to its output: what
    its buttons send lands in a lock-free queue (MidiInputQueue) that the reader
    drains on its own thread.

    The input is found from the output the user chose: the input of the same name,
    as a USB MIDI device lists both under one name, or else the one input that
    names the same product.
*/
class DeviceInput
{
public:
    /** `wakeup`, if given, is told on the input's thread when messages wait. */
    explicit DeviceInput (zorvane::MidiBackend& ports, zorvane::MidiInputQueue::Wakeup* wakeup = nullptr);
    ~DeviceInput();

    /** The input that belongs to the output port `outputName`, or empty. */
    static juce::String findInputFor (zorvane::MidiBackend& ports, const juce::String& outputName);

    /** Opens and starts the input of `outputName` (closing the one open before).
        Fails, with the reason, when there is none or it will not open.
    */
    juce::Result openFor (const juce::String& outputName);

    void close();

    bool isOpen() const noexcept { return port != nullptr; }
    const juce::String& getPortName() const noexcept { return portName; }

    /** Closes the input, quietly, when its port has gone; true when it did. */
    bool closeIfVanished();

    zorvane::MidiInputQueue& getQueue() noexcept { return queue; }

private:
    zorvane::MidiBackend& ports;
    zorvane::MidiInputQueue queue;
    std::unique_ptr<zorvane::MidiInputPort> port;
    juce::String portName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceInput)
};
