#include "zorvane_core/Services.h"

namespace zorvane
{

Services::Services (MidiBackend& midiPorts, Waits& programWaits, Network::Settings firmwareServer,
                    juce::File folderForSettings)
    : midi (midiPorts),
      waits (programWaits),
      network (std::move (firmwareServer)),
      settingsFolder (std::move (folderForSettings))
{
    // Downloads keep the message loop going through the same waits as the rest.
    if (network.waits == nullptr)
        network.waits = &waits;
}

Services& Services::system()
{
    // Nothing can be swapped in here: this is what a run without an application
    // of its own (the command-line tool, a test) talks to.
    static JuceMidiBackend systemMidi;
    static Services services { systemMidi, Waits::real() };
    return services;
}

} // namespace zorvane
