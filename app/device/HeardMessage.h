#pragma once

#include "zorvane_core/MidiInputQueue.h"

#include <juce_core/juce_core.h>

//==============================================================================
/** One message from the device, read the way a control surface's messages are
    read: a Note On (one of velocity 0 is a release), a Control Change, a Pitch
    Bend, or a HUI switch, which comes as two Control Changes on channel 1: the
    zone (controller 0x0F) and then the port (controller 0x2F, 0x40 + port when
    pressed, the port alone when released).
*/
struct HeardMessage
{
    enum class Kind
    {
        noteOn,
        noteOff,
        controlChange,
        pitchBend,
        huiSwitch,
        other
    };

    Kind kind = Kind::other;
    int channel = 0; // 1..16; 0 for a message without one
    int number = 0;  // note or controller number
    int value = 0;   // velocity, controller value, or the bend's 14-bit value
    int zone = -1;   // HUI switches only
    int port = -1;

    std::array<juce::uint8, 3> bytes {};
    int size = 0;

    /** A button going down, as opposed to coming up (or anything else). */
    bool isPress() const noexcept;

    /** "Note On", "Note Off", "CC", "Pitch Bend", "HUI" or "Other". */
    juce::String kindName() const;

    /** The bytes in upper-case hex, separated by blanks. */
    juce::String hex() const;

    static constexpr int huiZoneController = 0x0F, huiPortController = 0x2F;
};

//==============================================================================
/** Reads the device's messages one after another; it remembers the HUI zone
    last selected, which the next port message belongs to.
*/
class MessageDecoder
{
public:
    HeardMessage decode (const zorvane::ShortMidiMessage& message);

    /** The same for raw bytes (up to three). */
    HeardMessage decode (const juce::uint8* data, int size);

private:
    int zone = -1;
};
