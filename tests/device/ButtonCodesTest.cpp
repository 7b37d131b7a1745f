/*
 * Tests how incoming MIDI becomes button presses: MessageDecoder turns raw messages into
 * HeardMessage values, ButtonCodes tables built per CtMode from the model's maps say which button
 * a heard message comes from, and SendConfirmation tallies presses against the table of a sent
 * map. A decoder keeps state between messages, so a HUI switch is heard only when its zone message
 * came first on the same decoder. Each test builds its own ScopedDeviceModel, so the maps are
 * factory maps unless the test assigns controls.
 */
#include "app/device/ButtonCodes.h"
#include "app/device/SendConfirmation.h"
#include "tests/support/ScopedDeviceModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

/** Decodes a run of messages, as they come from the device, and returns the last. */
HeardMessage hear (MessageDecoder& decoder, std::initializer_list<Bytes> messages)
{
    // Default-constructed, so an empty list yields an unset message; every message goes through
    // the same decoder, which lets a zone message set up the port message after it.
    HeardMessage last;

    for (const auto& m : messages)
        last = decoder.decode (m.data(), (int) m.size());

    return last;
}

// One table per mode, indexed by the mode's number. They are built from the model's maps as they
// stand now, so assignments made before the call are seen and later ones are not.
std::array<ButtonCodes, CtMode::numTypes> codesOfModel (DalviPlus& model)
{
    std::array<ButtonCodes, CtMode::numTypes> codes;

    for (int mode = 0; mode < CtMode::numTypes; ++mode)
        codes[(size_t) mode] = ButtonCodes::of (CtMode ((CtMode::Type) mode), model.getMapOf (CtMode ((CtMode::Type) mode)));

    return codes;
}
} // namespace

TEST (MessageDecoder, ReadsTheMessagesOfAControlSurface)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Bytes> messages;
        HeardMessage::Kind kind;
        int channel, number, value, zone, port;
        bool press;
    };

    using K = HeardMessage::Kind;

    // Channels count from 1 (status 0x90 gives 1, 0x8F gives 16), and are 0 where a message has
    // none. A bend joins its two data bytes, low first: 0x7F, 0x7F gives 0x3FFF, and 0x00, 0x40
    // gives 0x2000, the centre, which is no press. A HUI port is the low nibble of the value and
    // its 0x40 bit marks a press: 0x42 is port 2 down, 0x04 is port 4 up.
    const Case cases[] {
        { "Note On", { { 0x90, 40, 127 } }, K::noteOn, 1, 40, 127, -1, -1, true },
        { "Note On of velocity 0 is a release", { { 0x93, 40, 0 } }, K::noteOff, 4, 40, 0, -1, -1, false },
        { "Note Off", { { 0x8F, 10, 64 } }, K::noteOff, 16, 10, 64, -1, -1, false },
        { "controller", { { 0xB2, 20, 127 } }, K::controlChange, 3, 20, 127, -1, -1, true },
        { "controller at 0", { { 0xB2, 20, 0 } }, K::controlChange, 3, 20, 0, -1, -1, false },
        { "bend up", { { 0xE4, 0x7F, 0x7F } }, K::pitchBend, 5, 0, 0x3FFF, -1, -1, true },
        { "bend at its centre", { { 0xE4, 0x00, 0x40 } }, K::pitchBend, 5, 0, 0x2000, -1, -1, false },
        { "HUI zone alone", { { 0xB0, 0x0F, 0x0B } }, K::controlChange, 1, 0x0F, 0x0B, -1, -1, true },
        { "HUI switch down", { { 0xB0, 0x0F, 0x0B }, { 0xB0, 0x2F, 0x42 } }, K::huiSwitch, 1, 0x2F, 0x42, 0x0B, 2, true },
        { "HUI switch up", { { 0xB0, 0x0F, 0x0D }, { 0xB0, 0x2F, 0x04 } }, K::huiSwitch, 1, 0x2F, 0x04, 0x0D, 4, false },
        { "a port without a zone is a controller", { { 0xB0, 0x2F, 0x42 } }, K::controlChange, 1, 0x2F, 0x42, -1, -1, true },
        { "HUI is on channel 1 only", { { 0xB0, 0x0F, 0x0B }, { 0xB1, 0x2F, 0x42 } }, K::controlChange, 2, 0x2F, 0x42, -1, -1, true },
        { "a short message", { { 0xC0, 5 } }, K::other, 0, 0, 0, -1, -1, false },
        { "System Real Time", { { 0xF8 } }, K::other, 0, 0, 0, -1, -1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh decoder per case, so a zone left by an earlier case cannot turn a controller
        // into a HUI switch.
        MessageDecoder decoder;
        const auto heard = hear (decoder, c.messages);
        EXPECT_EQ (heard.kind, c.kind);
        EXPECT_EQ (heard.channel, c.channel);
        EXPECT_EQ (heard.number, c.number);
        EXPECT_EQ (heard.value, c.value);
        EXPECT_EQ (heard.zone, c.zone);
        EXPECT_EQ (heard.port, c.port);
        EXPECT_EQ (heard.isPress(), c.press);
    }
}

TEST (ButtonCodes, TellWhichButtonAPressComesFromInEachMode)
{
    testsupport::ScopedDeviceModel model;

    // A User Defined button sending something of its own.
    model->setCtMode (CtMode::UserDefined);
    // Assigned before codesOfModel runs, so the UserDefined table holds these codes in place of
    // the factory ones for buttons 9 and 12.
    ASSERT_TRUE (model->assignControl (9, { CtType::Cc, 10, 7 }).wasOk());
    ASSERT_TRUE (model->assignControl (12, { CtType::Pitch, 3, 0 }).wasOk());

    const auto codes = codesOfModel (*model);

    struct Case
    {
        const char* what;
        CtMode mode;
        std::initializer_list<Bytes> messages;
        int id;
        const char* name;
    };

    // An id of 0 means no button matched. The "old note" case shows that after reassignment button
    // 9's factory note 60 no longer finds it in UserDefined.
    const Case cases[] {
        { "factory note 40 is button 1", CtMode::Mackie, { { 0x90, 40, 127 } }, 1, "E(2)" },
        { "its release is no press", CtMode::Mackie, { { 0x90, 40, 0 } }, 0, "" },
        { "note 60 is button 9 (aid 40)", CtMode::Mackie, { { 0x90, 60, 127 } }, 9, "C(4)" },
        { "note 96 in Logic's words", CtMode::Logic, { { 0x90, 96, 127 } }, 29, "Up" },
        { "another channel is no button", CtMode::Mackie, { { 0x91, 40, 127 } }, 0, "" },
        { "a note no button sends", CtMode::Mackie, { { 0x90, 1, 127 } }, 0, "" },
        { "HUI pair 0B 42 is Pan, button 1", CtMode::ProTools, { { 0xB0, 0x0F, 0x0B }, { 0xB0, 0x2F, 0x42 } }, 1, "Pan" },
        { "HUI pair 0D 44 is Up, button 29", CtMode::ProTools, { { 0xB0, 0x0F, 0x0D }, { 0xB0, 0x2F, 0x44 } }, 29, "Up" },
        { "a HUI release is no press", CtMode::ProTools, { { 0xB0, 0x0F, 0x0D }, { 0xB0, 0x2F, 0x04 } }, 0, "" },
        { "a note in Pro Tools is no button", CtMode::ProTools, { { 0x90, 40, 127 } }, 0, "" },
        { "User Defined CC 7 on channel 10 is button 9", CtMode::UserDefined, { { 0xB9, 7, 127 } }, 9, "Volume*(GM)" },
        { "its old note is nothing there", CtMode::UserDefined, { { 0x90, 60, 127 } }, 0, "" },
        { "a bend on channel 3 is button 12", CtMode::UserDefined, { { 0xE2, 0x7F, 0x7F } }, 12, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MessageDecoder decoder;
        // CtMode converts to the same int index codesOfModel filled.
        const auto& table = codes[(size_t) (int) c.mode];
        const auto id = table.findButton (hear (decoder, c.messages));
        EXPECT_EQ (id, c.id);

        // Names are compared only where a button is found and the case gives a name; the bend case
        // leaves it empty, so only its id is checked.
        if (c.id != 0 && juce::String (c.name).isNotEmpty())
        {
            EXPECT_EQ (table.nameOf (id), c.name);
        }
    }
}

TEST (ButtonCodes, FiveProToolsFunctionsHaveNoSwitchToHear)
{
    testsupport::ScopedDeviceModel model;
    const auto pt = ButtonCodes::of (CtMode::ProTools, model->getMapOf (CtMode::ProTools));
    const auto mackie = ButtonCodes::of (CtMode::Mackie, model->getMapOf (CtMode::Mackie));

    // 50 buttons less the five listed below gives 45; the Mackie table hears all 50.
    EXPECT_EQ (pt.getNumHeardButtons(), 45);
    EXPECT_EQ (mackie.getNumHeardButtons(), 50);

    // Plug-in (aid 1, button 2), V-Sel, Insert, Transport Function, Cue Mgr.
    for (int id : { 2, 27, 37, 46, 47 })
        EXPECT_FALSE (pt.canBeHeard (id)) << id;

    EXPECT_TRUE (pt.canBeHeard (1));
}

TEST (ButtonCodes, SayWhichOtherModeAPressBelongsTo)
{
    testsupport::ScopedDeviceModel model;
    const auto codes = codesOfModel (*model);

    struct Case
    {
        const char* what;
        CtMode shown;
        std::initializer_list<Bytes> messages;
        bool found;
        int id;
        CtMode mode;
        bool inShown;
    };

    // 0x95 is a note on channel 6, held by no table, so nothing comes back and that case's mode
    // field is never read.
    const Case cases[] {
        { "a Mackie note in Mackie", CtMode::Mackie, { { 0x90, 41, 127 } }, true, 2, CtMode::Mackie, true },
        { "a HUI press while Mackie is shown", CtMode::Mackie, { { 0xB0, 0x0F, 0x08 }, { 0xB0, 0x2F, 0x43 } }, true, 24, CtMode::ProTools, false },
        { "a Mackie note while HUI is shown", CtMode::ProTools, { { 0x90, 41, 127 } }, true, 2, CtMode::Mackie, false },
        { "a note of no mode", CtMode::ProTools, { { 0x95, 41, 127 } }, false, 0, CtMode::Mackie, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MessageDecoder decoder;
        const auto match = ButtonCodes::findInModes (hear (decoder, c.messages), c.shown, codes);
        ASSERT_EQ (match.has_value(), c.found);

        // inShownMode is true only where the match lies in the shown mode's table, as in the first
        // case; the others are found in another mode's table.
        if (match)
        {
            EXPECT_EQ (match->id, c.id);
            EXPECT_EQ (match->mode, c.mode);
            EXPECT_EQ (match->inShownMode, c.inShown);
        }
    }
}

TEST (ButtonCodes, FactoryCodesAreTheCodeTablesOfAFactoryMap)
{
    testsupport::ScopedDeviceModel model;

    for (int mode = 0; mode < CtMode::numTypes; ++mode)
    {
        const CtMode m ((CtMode::Type) mode);
        const auto live = ButtonCodes::of (m, model->getMapOf (m));
        const auto factory = ButtonCodes::factory (m);

        // Ids 1 to 50 cover every button; codes and names must both agree, so a fresh model's maps
        // reproduce the factory tables in every mode.
        for (int id = 1; id <= 50; ++id)
        {
            EXPECT_EQ (live.getEntry (id), factory.getEntry (id)) << "mode " << mode << " id " << id;
            EXPECT_EQ (live.nameOf (id), factory.nameOf (id)) << "mode " << mode << " id " << id;
        }
    }
}

//==============================================================================
TEST (SendConfirmation, CountsPressesThatSendWhatWasSentAndMarksTheOthers)
{
    testsupport::ScopedDeviceModel model;
    model->setCtMode (CtMode::UserDefined);
    ASSERT_TRUE (model->assignControl (9, { CtType::Cc, 10, 7 }).wasOk());

    SendConfirmation confirmation;
    MessageDecoder decoder;
    const auto sent = ButtonCodes::of (CtMode::UserDefined, model->getMapOf (CtMode::UserDefined));

    // Before start() nothing is active: the description is empty and any press yields none.
    EXPECT_EQ (confirmation.describe(), "");
    EXPECT_EQ (confirmation.hear (hear (decoder, { { 0x90, 40, 127 } })).outcome, SendConfirmation::Outcome::none)
        << "nothing sent, nothing to confirm";

    // The first table is what was sent; the others are tables the device may still answer with,
    // and a press found only there marks its button as differing.
    confirmation.start (sent, { ButtonCodes::factory (CtMode::UserDefined), ButtonCodes::factory (CtMode::ProTools) });
    EXPECT_EQ (confirmation.describe(), "0 of 50 confirmed");

    struct Case
    {
        const char* what;
        Bytes message;
        SendConfirmation::Outcome outcome;
        int id;
        const char* after;
    };

    using O = SendConfirmation::Outcome;

    // A repeated press leaves the count as it was. A differing button is named after the count
    // until a press matching the sent code confirms it, which removes the mark: after button 9's
    // CC 7 the text is just "2 of 50 confirmed".
    const Case cases[] {
        { "button 1 as sent", { 0x90, 40, 127 }, O::confirmed, 1, "1 of 50 confirmed" },
        { "its release counts for nothing", { 0x90, 40, 0 }, O::none, 0, "1 of 50 confirmed" },
        { "again: still one", { 0x90, 40, 127 }, O::confirmed, 1, "1 of 50 confirmed" },
        { "button 9 still sends its factory note", { 0x90, 60, 127 }, O::differs, 9, "1 of 50 confirmed; button 9 differs" },
        { "a message of no button", { 0x95, 1, 127 }, O::none, 0, "1 of 50 confirmed; button 9 differs" },
        { "button 9 as sent after all", { 0xB9, 7, 127 }, O::confirmed, 9, "2 of 50 confirmed" },
        { "button 2 as sent", { 0x90, 41, 127 }, O::confirmed, 2, "3 of 50 confirmed" },
    };

    // All cases share one decoder and one confirmation, so each expected text builds on the cases
    // before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto heard = confirmation.hear (decoder.decode (c.message.data(), (int) c.message.size()));
        EXPECT_EQ (heard.outcome, c.outcome);
        EXPECT_EQ (heard.id, c.id);
        EXPECT_EQ (confirmation.describe(), c.after);
    }

    // A device in another mode altogether: its presses mark buttons as differing.
    confirmation.hear (hear (decoder, { { 0xB0, 0x0F, 0x0B }, { 0xB0, 0x2F, 0x42 } }));
    // Zone 0x1A with port 4 down is button 3 in the factory CtMode::ProTools table, which differs
    // from what was sent for it.
    confirmation.hear (hear (decoder, { { 0xB0, 0x0F, 0x1A }, { 0xB0, 0x2F, 0x44 } }));
    // Button 1 was confirmed before the first of these presses; marking it differing takes it off
    // the count, so 3 confirmed becomes 2.
    EXPECT_EQ (confirmation.describe(), "2 of 50 confirmed; buttons 1, 3 differ");
    EXPECT_EQ (confirmation.getDiffering(), (juce::Array<int> { 1, 3 }));

    // clear() ends the confirmation and drops its counts and marks.
    confirmation.clear();
    EXPECT_FALSE (confirmation.isActive());
    EXPECT_EQ (confirmation.describe(), "");
}

TEST (SendConfirmation, AProToolsSendCountsTheFunctionsThatCanBeHeard)
{
    testsupport::ScopedDeviceModel model;
    SendConfirmation confirmation;
    MessageDecoder decoder;

    // The total counts only what the sent table can hear: 50 less the five functions with no
    // switch gives 45.
    confirmation.start (ButtonCodes::of (CtMode::ProTools, model->getMapOf (CtMode::ProTools)),
                        { ButtonCodes::factory (CtMode::Mackie) });
    // Zone 0x0D with port 4 down is button 29 in the sent CtMode::ProTools table, so it is
    // confirmed.
    confirmation.hear (hear (decoder, { { 0xB0, 0x0F, 0x0D }, { 0xB0, 0x2F, 0x44 } }));
    EXPECT_EQ (confirmation.describe(), "1 of 45 confirmed");
    EXPECT_TRUE (confirmation.isConfirmed (29));

    // Button 2 (Plug-in) has no switch: its Mackie note cannot mark it.
    confirmation.hear (hear (decoder, { { 0x90, 41, 127 } }));
    // Button 2 is found only through the CtMode::Mackie table and the sent table cannot hear it,
    // so the press neither counts nor marks it differing.
    EXPECT_EQ (confirmation.describe(), "1 of 45 confirmed");
}
