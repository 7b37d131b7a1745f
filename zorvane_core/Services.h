#pragma once

#include "zorvane_core/MidiPorts.h"
#include "zorvane_core/Network.h"
#include "zorvane_core/Waits.h"

namespace zorvane
{

//==============================================================================
/** The outside world as the maker's modules reach it: the MIDI ports, the waits
    that keep the message loop alive, the firmware server and the folder settings
    go to.

    A program builds one at start and passes it down to what lists or opens ports,
    waits or fetches; tests build their own on a virtual bus and fake waits. The
    members are references the builder keeps alive for as long as this lives.
*/
class Services
{
public:
    Services (MidiBackend& midiPorts, Waits& programWaits,
              Network::Settings firmwareServer = Network::Settings::standard(),
              juce::File folderForSettings = {});

    MidiBackend& midi;
    Waits& waits;
    Network::Settings network;

    /** Empty: the system's application-support folders. */
    juce::File settingsFolder;

    //==============================================================================
    /** The operating system's MIDI ports, real waits, the firmware server the
        program is built for and the system's folders.
    */
    static Services& system();

private:
    JUCE_DECLARE_NON_COPYABLE (Services)
};

} // namespace zorvane
