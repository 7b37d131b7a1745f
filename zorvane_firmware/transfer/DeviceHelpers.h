#pragma once

#include "zorvane_core/MidiPorts.h"

namespace zorvane
{

namespace DeviceHelpers
{
    /** The names of the MIDI outputs (or inputs) in the order the system lists
        them, each name once (the first stays), without empty or blank names.
    */
    juce::StringArray getDeviceNames (bool outputs, MidiBackend& midi);

    /** The same for a list of port names as a MIDI service gave it. */
    juce::StringArray getDeviceNames (const juce::StringArray& listedNames);

    /** Whether a port is a device's bootloader: its name holds "Zorvane firmware
        upgrade" as a whole word, in any letter case.
    */
    bool namesBootloader (const juce::String& portName);

    /** The MIDI outputs of the devices in their upgrade mode, in the order the
        system lists them.
    */
    juce::StringArray getBootloaderPortNames (MidiBackend& midi);
} // namespace DeviceHelpers

} // namespace zorvane
