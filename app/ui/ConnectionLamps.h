#pragma once

#include "zorvane_core/MidiPorts.h"

//==============================================================================
/** What the two lamps on the panel show: "USB" is lit while the output port the
    user chose is listed, "MIDI" flashes after a map has been sent.

    The port list is read only when the view asks, which it does when the user
    does something (Connect, Send Data, a key, the window gaining the focus) and
    when its watch on the ports has looked (about once a second).
*/
class ConnectionLamps
{
public:
    /** How long "MIDI" stays lit after a map has been sent. */
    static constexpr int flashMilliseconds = 400;

    explicit ConnectionLamps (zorvane::MidiBackend& ports);

    //==============================================================================
    /** Looks whether `chosenPort` is listed now (an empty name, no port chosen, is
        not looked up). Returns true when the "USB" lamp changed.
    */
    bool refresh (const juce::String& chosenPort);

    /** Lights "MIDI" for a map that has just been sent; returns the flash's
        number, which flashEnded takes.
    */
    int mapSent();

    /** Puts "MIDI" out, unless a later map lit it again. Returns true when it went out. */
    bool flashEnded (int flash);

    //==============================================================================
    bool isUsbLit() const noexcept { return usbLit; }
    bool isMidiLit() const noexcept { return midiLit; }

private:
    zorvane::MidiBackend& ports;
    bool usbLit = false;
    bool midiLit = false;
    int lastFlash = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionLamps)
};
