#include "zorvane_firmware/DeviceHelpers.h"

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
    names.removeEmptyStrings (true);
    return names;
}

} // namespace zorvane
