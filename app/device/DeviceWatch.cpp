/*
 * Compares each look at the output port list with the previous one to report device ports, newly
 * arrived upgrade-mode ports, and whether the port in use left or came back; the caller acts on
 * the result. lastOutputs is empty until the first look or takeListedAsSeen, which makes every
 * upgrade-mode port count as new then and reports no leaving or returning.
 */
#include "app/device/DeviceWatch.h"

#include "zorvane_core/PortNames.h"
#include "zorvane_core/Product.h"

DeviceWatch::DeviceWatch (zorvane::MidiBackend& p) : ports (p) {}

bool DeviceWatch::namesDevice (const juce::String& portName)
{
    return zorvane::Product::fromDeviceName (portName).getPID() == zorvane::Product::dalviVPlus
           && ! zorvane::PortNames::namesBootloader (portName);
}

DeviceWatch::Look DeviceWatch::look (const juce::String& inUse, bool chosenByUser)
{
    Look result;
    const auto outputs = ports.getOutputNames();

    for (const auto& name : outputs)
    {
        // Device ports are added with repeats, so two devices under one name count as two and
        // connectTo stays unset.
        if (namesDevice (name))
            result.devices.add (name);
        else if (zorvane::PortNames::namesBootloader (name)
                 && (! lastOutputs.has_value() || ! lastOutputs->contains (name)))
            result.upgradeModeArrived.addIfNotAlreadyThere (name);
    }

    result.inUseListed = inUse.isNotEmpty() && outputs.contains (inUse);

    // Leaving and returning need a previous look to compare with; the first look reports neither.
    if (lastOutputs.has_value() && inUse.isNotEmpty())
    {
        const auto wasListed = lastOutputs->contains (inUse);
        result.inUseLeft = wasListed && ! result.inUseListed;
        result.inUseReturned = ! wasListed && result.inUseListed;
    }

    // The user's own choice stands, there or not (it may come back); the watch's
    // gives way to the one device that is there. Two are the user's to choose from.
    const auto mayChoose = inUse.isEmpty() || (! chosenByUser && ! result.inUseListed);

    // E.g. nothing in use and one device listed: connectTo is that device; with two listed,
    // nothing is chosen.
    if (mayChoose && result.devices.size() == 1)
        result.connectTo = result.devices[0];

    lastOutputs = outputs;
    return result;
}

void DeviceWatch::takeListedAsSeen()
{
    lastOutputs = ports.getOutputNames();
}

std::optional<juce::String> DeviceWatch::Look::describe (const juce::String& inUse) const
{
    // Checked in order, so a found device is announced ahead of a leave or return.
    if (connectTo.has_value())
        return *connectTo + " found";

    if (inUseLeft)
        return inUse + " was unplugged";

    if (inUseReturned)
        return inUse + " is back";

    if (devices.size() > 1 && ! inUseListed)
        return juce::String (devices.size()) + " Dalvi V+ are plugged in: choose one with Connect";

    // An empty string clears the line, while nullopt below leaves the last message standing.
    if (inUse.isEmpty())
        return juce::String();

    return std::nullopt;
}
