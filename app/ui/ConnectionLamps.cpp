/*
 * Holds the two lamp states: refresh sets "USB" from the backend's output names, and each mapSent
 * numbers its flash so that only the newest flash's flashEnded puts "MIDI" out.
 */
#include "app/ui/ConnectionLamps.h"

//==============================================================================
ConnectionLamps::ConnectionLamps (zorvane::MidiBackend& portsToWatch)
    : ports (portsToWatch)
{
}

//==============================================================================
bool ConnectionLamps::refresh (const juce::String& chosenPort)
{
    // The transfer opens the port by exactly this name, so that is what counts.
    const auto present = chosenPort.isNotEmpty() && ports.getOutputNames().contains (chosenPort);
    const auto changed = present != usbLit;
    usbLit = present;
    return changed;
}

int ConnectionLamps::mapSent()
{
    midiLit = true;
    // Two quick sends return 1 then 2, so flashEnded(1) finds lastFlash at 2 and leaves the lamp
    // lit.
    return ++lastFlash;
}

bool ConnectionLamps::flashEnded (int flash)
{
    if (flash != lastFlash || ! midiLit)
        return false;

    midiLit = false;
    return true;
}
