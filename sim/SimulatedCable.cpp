#include "sim/SimulatedCable.h"

SimulatedCable::Line SimulatedCable::read (const juce::String& line)
{
    auto words = juce::StringArray::fromTokens (line, " \t\r,", "");
    words.removeEmptyStrings();

    const auto text = words.joinIntoString (" ").toLowerCase();

    if (text == "unplug")
        return Line::unplug;

    if (text == "plug")
        return Line::plug;

    if (text == "plug upgrade")
        return Line::plugInUpgradeMode;

    return Line::none;
}

bool SimulatedCable::follow (const juce::String& line, SimulatedDalvi& device)
{
    switch (read (line))
    {
        case Line::unplug:
            device.unplugCable();
            return true;

        case Line::plug:
            // A device that is plugged in already stays as it is; one in its
            // upgrade mode leaves it, as a device switched off and on does.
            if (! device.isPluggedIn())
            {
                device.unplugCable();
                device.plugIn();
            }

            return true;

        case Line::plugInUpgradeMode:
            device.plugInInUpgradeMode();
            return true;

        case Line::none:
            break;
    }

    return false;
}
