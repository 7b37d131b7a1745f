#pragma once

#include "zorvane_core/MidiPorts.h"

#include <optional>

//==============================================================================
/** Follows the Dalvi V+ as it is plugged in and out, by reading the MIDI port
    lists each time it is asked to look and comparing them with the last look.
    JUCE tells nothing when ports come and go, so the editor asks about once a
    second; a test asks whenever it likes, so none waits.

    It decides and leaves the doing to its caller: the port to connect to when
    exactly one Dalvi V+ is there and the user has chosen no other, whether the
    port in use has gone or come back, and which ports of a device in its
    upgrade mode have appeared since the last look. Two Dalvi V+ are never
    chosen between: the user does that with Connect.
*/
class DeviceWatch
{
public:
    explicit DeviceWatch (zorvane::MidiBackend& ports);

    //==============================================================================
    /** What one look found. */
    struct Look
    {
        /** The one Dalvi V+ there is, to connect to and listen to: set when the
            user has chosen no port of their own that is there or may come back.
        */
        std::optional<juce::String> connectTo;

        /** The port in use was listed at the last look and is not now. */
        bool inUseLeft = false;

        /** The port in use was not listed at the last look and is now. */
        bool inUseReturned = false;

        /** Whether the port in use is listed now. */
        bool inUseListed = false;

        /** The output ports of a Dalvi V+ in its normal mode listed now (a name
            twice when two devices share it).
        */
        juce::StringArray devices;

        /** Ports of a device in its upgrade mode that were not there at the last
            look; at the first look, all there are: its upgrade was cut off.
        */
        juce::StringArray upgradeModeArrived;

        /** What the live line says of the devices after this look, for the port
            `inUse` before it: empty when there is nothing to say (no port in use
            and at most one device, not chosen), nothing when what it said last
            still holds.
        */
        std::optional<juce::String> describe (const juce::String& inUse) const;
    };

    /** Reads the port lists. `inUse` is the output port maps go to now (empty:
        none); `chosenByUser` tells whether the user picked it (Connect, the
        command line) rather than this watch.
    */
    Look look (const juce::String& inUse, bool chosenByUser);

    /** Takes what is listed now as seen, so that the next look reports nothing as
        new: after the firmware wizard, which moves the device between its ports
        itself.
    */
    void takeListedAsSeen();

    //==============================================================================
    /** Whether an output port name is a Dalvi V+'s in its normal mode. */
    static bool namesDevice (const juce::String& portName);

private:
    zorvane::MidiBackend& ports;
    std::optional<juce::StringArray> lastOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWatch)
};
