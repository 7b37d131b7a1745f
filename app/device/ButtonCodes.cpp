/*
 * Builds, for one mode, a table of the two bytes each of the 50 buttons sends and the value its
 * name is looked up by, either from a map tree (of) or from the built-in factory tables (factory).
 * Matching then works on that table alone: canBeHeard rules out entries no press can match,
 * isPressOf compares one decoded message with one entry, and findButton scans ids 1..50 in order.
 * findInModes runs findButton over every mode's table, the shown mode first, and a release is
 * turned back into its press before matching.
 */
#include "app/device/ButtonCodes.h"

#include "app/device/Messages.h"
#include "app/model/Arrays.h"

namespace
{
// Accepts exactly 1..50; the extra id > 0 drops the 0 that isPositiveAndNotGreaterThan lets
// through.
bool isValidId (int id) noexcept { return juce::isPositiveAndNotGreaterThan (id, ButtonCodes::numButtons) && id > 0; }
} // namespace

ButtonCodes ButtonCodes::of (CtMode mode, const juce::ValueTree& map)
{
    ButtonCodes codes;
    codes.mode = mode;
    const CtMap view (map);

    for (int id = 1; id <= numButtons; ++id)
    {
        const auto control = view.getControlById (id);
        const auto entry = Messages::entryFor (mode, control);
        codes.entries[(size_t) id - 1] = entry;
        // In Pro Tools the name comes from the control's own value property (-1 when it has none);
        // in the other modes it comes from the entry's data byte.
        codes.values[(size_t) id - 1] = mode == CtMode::ProTools ? (int) control.getProperty (Tags::value, -1) : entry[1];
    }

    return codes;
}

ButtonCodes ButtonCodes::factory (CtMode mode)
{
    ButtonCodes codes;
    codes.mode = mode;

    for (int id = 1; id <= numButtons; ++id)
    {
        const auto slot = Defa::slotForId (id);
        // Both tables are indexed by the same slot, so an id maps to one row whichever mode is
        // asked.
        const auto& entry = mode == CtMode::ProTools ? Arrays::ptBtnDefaVals[slot] : Arrays::cubaseButtons0[slot];
        codes.entries[(size_t) id - 1] = { entry[0], entry[1] };

        // A factory Pro Tools button has the function of its aid.
        codes.values[(size_t) id - 1] = mode == CtMode::ProTools ? slot - 1 : entry[1];
    }

    return codes;
}

std::array<juce::uint8, 2> ButtonCodes::getEntry (int id) const
{
    return isValidId (id) ? entries[(size_t) id - 1] : std::array<juce::uint8, 2> {};
}

bool ButtonCodes::canBeHeard (int id) const
{
    if (! isValidId (id))
        return false;

    const auto& entry = entries[(size_t) id - 1];

    // A Pro Tools entry needs a first byte below 0x80 and a second byte of 0x40 + port; e.g. 05 43
    // can be heard, while an entry starting F7 cannot.
    if (mode == CtMode::ProTools)
        return entry[0] < 0x80 && (entry[1] & 0xF0) == 0x40;

    // The three codes accepted here are the ones isPressOf matches against Note On, controller and
    // bend messages; any other code leaves the button unmatchable.
    const auto code = Defa::codeOfStatus (entry[0]);
    return code == 9 || code == 11 || code == 14;
}

int ButtonCodes::getNumHeardButtons() const
{
    int n = 0;

    for (int id = 1; id <= numButtons; ++id)
        n += canBeHeard (id) ? 1 : 0;

    return n;
}

bool ButtonCodes::isPressOf (int id, const HeardMessage& message) const
{
    if (! canBeHeard (id) || ! message.isPress())
        return false;

    const auto& entry = entries[(size_t) id - 1];

    // The message's value, 0x40 + port on a press, must equal the entry's second byte exactly, and
    // its zone the first byte.
    if (mode == CtMode::ProTools)
        return message.kind == HeardMessage::Kind::huiSwitch && message.zone == entry[0] && message.value == entry[1];

    // A channel mismatch rejects the message before its kind is looked at.
    if (message.channel != Defa::chanOfStatus (entry[0]))
        return false;

    switch (Defa::codeOfStatus (entry[0]))
    {
        case 9:
            return message.kind == HeardMessage::Kind::noteOn && message.number == entry[1];
        case 11:
            // A HUI port message is a controller all the same.
            return (message.kind == HeardMessage::Kind::controlChange || message.kind == HeardMessage::Kind::huiSwitch)
                   && message.number == entry[1];
        case 14:
            // A bend has no number: its channel is all that tells buttons apart.
            return message.kind == HeardMessage::Kind::pitchBend;
        default:
            return false;
    }
}

int ButtonCodes::findButton (const HeardMessage& message) const
{
    if (! message.isPress())
        return 0;

    // Ids are scanned upward, so when two buttons share a code the lower id wins.
    for (int id = 1; id <= numButtons; ++id)
        if (isPressOf (id, message))
            return id;

    return 0;
}

int ButtonCodes::findButtonOfPressOrRelease (const HeardMessage& message) const
{
    if (message.isPress())
        return findButton (message);

    // The same message with the button down.
    auto pressed = message;

    // Each case changes only the field that makes the message a press, keeping number, channel and
    // zone, so findButton's press-only matching can be reused.
    switch (message.kind)
    {
        case HeardMessage::Kind::noteOff:
            pressed.kind = HeardMessage::Kind::noteOn;
            break;
        case HeardMessage::Kind::controlChange:
            pressed.value = 0x7F;
            break;
        case HeardMessage::Kind::pitchBend:
            pressed.value = 0x3FFF;
            break;
        case HeardMessage::Kind::huiSwitch:
            // Setting the 0x40 bit turns a released port, e.g. 0x03, into its press 0x43.
            pressed.value |= 0x40;
            break;
        // A Note On is always a press and was handled above; other messages belong to no button.
        case HeardMessage::Kind::noteOn:
        case HeardMessage::Kind::other:
            return 0;
    }

    return findButton (pressed);
}

juce::String ButtonCodes::nameOf (int id) const
{
    if (! isValidId (id))
        return {};

    // Pro Tools names are always looked up as controllers, whatever the entry's first byte.
    const auto code = mode == CtMode::ProTools ? 11 : Defa::codeOfStatus (entries[(size_t) id - 1][0]);
    return juce::String (Defa::getName3 (mode, 0, values[(size_t) id - 1], code)).trim();
}

std::optional<ButtonCodes::Match> ButtonCodes::findInModes (const HeardMessage& message, CtMode shown,
                                                            const std::array<ButtonCodes, CtMode::numTypes>& codes)
{
    if (const auto id = codes[(size_t) (int) shown].findButton (message))
        return Match { id, shown, true };

    // The other modes are tried in index order, so the first one that claims the message wins.
    for (int mode = 0; mode < CtMode::numTypes; ++mode)
        if (mode != (int) shown)
            if (const auto id = codes[(size_t) mode].findButton (message))
                return Match { id, CtMode ((CtMode::Type) mode), false };

    return std::nullopt;
}
