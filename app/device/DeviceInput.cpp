/*
 * Finds and opens the MIDI input that pairs with the device's chosen output port and feeds its
 * messages into the owned queue; openFor closes first, so at most one input is open at a time.
 */
#include "app/device/DeviceInput.h"

#include "zorvane_core/Product.h"

DeviceInput::DeviceInput (zorvane::MidiBackend& p, zorvane::MidiInputQueue::Wakeup* wakeup)
    : ports (p), queue (wakeup)
{
}

DeviceInput::~DeviceInput()
{
    close();
}

juce::String DeviceInput::findInputFor (zorvane::MidiBackend& midi, const juce::String& outputName)
{
    if (outputName.isEmpty())
        return {};

    const auto inputs = midi.getInputNames();

    // An exact name match wins outright, before any product lookup.
    if (inputs.contains (outputName))
        return outputName;

    // Some systems name the two sides apart ("... MIDI In", "... MIDI Out"): the
    // product is what they share. Two inputs of the product leave it open which.
    const auto product = zorvane::Product::fromDeviceName (outputName);

    if (product.getPID() == zorvane::Product::unknown)
        return {};

    juce::StringArray candidates;

    for (const auto& name : inputs)
        if (zorvane::Product::fromDeviceName (name) == product)
            candidates.addIfNotAlreadyThere (name);

    // Zero or several matching inputs both give an empty name, which openFor reports as a failure.
    return candidates.size() == 1 ? candidates[0] : juce::String();
}

juce::Result DeviceInput::openFor (const juce::String& outputName)
{
    close();

    const auto name = findInputFor (ports, outputName);

    if (name.isEmpty())
        return juce::Result::fail (outputName + ": no MIDI input of this device");

    port = zorvane::MidiPorts::openInputNamed (ports, name, queue);

    if (port == nullptr)
        return juce::Result::fail (name + ": could not open the device's MIDI input");

    // The name is recorded only once the port has opened, so a failed open leaves portName empty.
    portName = name;
    port->start();
    return juce::Result::ok();
}

void DeviceInput::close()
{
    if (port != nullptr)
        port->stop();

    port.reset();
    portName.clear();
}

bool DeviceInput::closeIfVanished()
{
    if (port == nullptr || port->isStillPresent())
        return false;

    close();
    return true;
}
