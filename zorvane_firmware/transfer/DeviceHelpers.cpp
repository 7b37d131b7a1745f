/*
 * Lists MIDI port names for the pickers, each once and none blank, and picks out the outputs whose
 * names mark a device's bootloader. The backend overload only chooses outputs or inputs and hands
 * that list to the list overload.
 */
#include "zorvane_firmware/transfer/DeviceHelpers.h"

#include "zorvane_core/PortNames.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"

namespace zorvane
{

juce::StringArray DeviceHelpers::getDeviceNames (bool outputs, MidiBackend& midi)
{
    return getDeviceNames (outputs ? midi.getOutputNames() : midi.getInputNames());
}

juce::StringArray DeviceHelpers::getDeviceNames (const juce::StringArray& listedNames)
{
    auto names = listedNames;

    // Some drivers list one device twice; a picker should show it once.
    names.removeDuplicates (false);
    // Passing true also drops names made only of whitespace.
    names.removeEmptyStrings (true);
    return names;
}

bool DeviceHelpers::namesBootloader (const juce::String& portName)
{
    return PortNames::namesBootloader (portName);
}

juce::StringArray DeviceHelpers::getBootloaderPortNames (MidiBackend& midi)
{
    juce::StringArray names;

    // Uses the deduplicated list, so a bootloader listed twice is returned once.
    for (const auto& name : getDeviceNames (true, midi))
        if (namesBootloader (name))
            names.add (name);

    return names;
}

} // namespace zorvane
