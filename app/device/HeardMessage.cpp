/*
 * Decodes raw MIDI bytes into HeardMessage values and classifies them as presses or releases.
 * MessageDecoder keeps the last HUI zone across calls, so messages must go through one decoder in
 * arrival order: a zone controller on channel 1 sets the zone, and each later port controller on
 * channel 1 becomes a HUI switch of that zone.
 */
#include "app/device/HeardMessage.h"

bool HeardMessage::isPress() const noexcept
{
    switch (kind)
    {
        case Kind::noteOn:
            return true;
        case Kind::controlChange:
            return value > 0;
        case Kind::pitchBend:
            // The bend centre 0x2000 is the released position; any other value counts as a press.
            return value != 0x2000;
        case Kind::huiSwitch:
            // Only the 0x40 bit decides, so port values 0x40..0x4F are presses and 0x00..0x0F
            // releases.
            return (value & 0x40) != 0;
        case Kind::noteOff:
        case Kind::other:
            return false;
    }

    return false;
}

juce::String HeardMessage::kindName() const
{
    switch (kind)
    {
        case Kind::noteOn:
            return "Note On";
        case Kind::noteOff:
            return "Note Off";
        case Kind::controlChange:
            return "CC";
        case Kind::pitchBend:
            return "Pitch Bend";
        case Kind::huiSwitch:
            return "HUI";
        case Kind::other:
            return "Other";
    }

    return "Other";
}

juce::String HeardMessage::hex() const
{
    juce::StringArray parts;

    for (int i = 0; i < size; ++i)
        parts.add (juce::String::toHexString ((int) bytes[(size_t) i]).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}

//==============================================================================
HeardMessage MessageDecoder::decode (const zorvane::ShortMidiMessage& message)
{
    return decode (message.bytes.data(), message.size);
}

HeardMessage MessageDecoder::decode (const juce::uint8* data, int size)
{
    HeardMessage heard;
    // At most three bytes are kept; a negative size keeps none.
    heard.size = juce::jlimit (0, 3, size);

    for (int i = 0; i < heard.size; ++i)
        heard.bytes[(size_t) i] = data[i];

    // Short messages and system messages keep kind other and channel 0, though hex still shows
    // their bytes.
    if (heard.size < 3 || data[0] < 0x80 || data[0] >= 0xF0)
        return heard;

    const auto type = data[0] >> 4;
    const int first = data[1] & 0x7F, second = data[2] & 0x7F;
    heard.channel = (data[0] & 0x0F) + 1;

    switch (type)
    {
        case 0x8:
            heard.kind = HeardMessage::Kind::noteOff;
            heard.number = first;
            heard.value = second;
            break;

        case 0x9:
            // A Note On with velocity 0 is decoded as a release.
            heard.kind = second > 0 ? HeardMessage::Kind::noteOn : HeardMessage::Kind::noteOff;
            heard.number = first;
            heard.value = second;
            break;

        case 0xB:
            heard.kind = HeardMessage::Kind::controlChange;
            heard.number = first;
            heard.value = second;

            // HUI speaks on channel 1 only: a zone, then a port of that zone.
            if (heard.channel == 1 && first == HeardMessage::huiZoneController)
            {
                // The zone message itself stays a plain controlChange; only the decoder's state
                // changes.
                zone = second;
            }
            else if (heard.channel == 1 && first == HeardMessage::huiPortController && zone >= 0)
            {
                // Until a zone has been seen, port messages stay plain controllers; value keeps
                // the full controller byte, which isPress reads.
                heard.kind = HeardMessage::Kind::huiSwitch;
                heard.zone = zone;
                heard.port = second & 0x0F;
            }
            break;

        case 0xE:
            heard.kind = HeardMessage::Kind::pitchBend;
            // Low seven bits first: e.g. 00 40 gives 0x2000, the centre.
            heard.value = first | (second << 7);
            break;

        default:
            // Other channel message types are reported as kind other with no channel.
            heard.channel = 0;
            break;
    }

    return heard;
}
