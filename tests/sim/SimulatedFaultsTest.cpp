/*
 * Checks the fault list a test can hand the simulator. parse reads comma-separated
 * misbehaviour@place tokens, some places taking an index after a colon, into Faults; otherwise it
 * refuses the whole text with nullopt, and describeRefusal quotes the refused text. apply arms a
 * parsed list on a SimulatedDalvi, and the second test checks its effect on which ports exist
 * after an upgrade request.
 */
#include "sim/SimulatedFaults.h"
#include "zorvane_core/VirtualMidiBackend.h"

#include <gtest/gtest.h>

namespace
{
using Fault = SimulatedFaults::Fault;
using Place = Fault::Place;
using Misbehaviour = SimulatedBootloader::Misbehaviour;
} // namespace

TEST (SimulatedFaults, ReadsTheListStrictly)
{
    struct Case
    {
        const char* text;
        std::optional<SimulatedFaults::Faults> expected; // nothing: refused
    };

    // The accepted texts show the format. Blank text gives an empty list, spaces are allowed
    // around a token but not inside it, a place without an index gets -1, and block indices 0 and
    // 123 both pass. Refused texts include wrong case, an unknown word, an index above 123 or
    // below 0, trailing junk, an empty token, and a semicolon. They also include pairings the
    // parser rejects, such as an index on connect, or twice and late at request.
    const Case cases[] {
        { "", SimulatedFaults::Faults {} },
        { "   ", SimulatedFaults::Faults {} },
        { "twice@block:3", SimulatedFaults::Faults { { Misbehaviour::twice, Place::block, 3 } } },
        { "late@block", SimulatedFaults::Faults { { Misbehaviour::late, Place::block, -1 } } },
        { "early@connect", SimulatedFaults::Faults { { Misbehaviour::early, Place::connect, -1 } } },
        { "never@erase", SimulatedFaults::Faults { { Misbehaviour::never, Place::erase, -1 } } },
        { "refuse@reset", SimulatedFaults::Faults { { Misbehaviour::refuse, Place::reset, -1 } } },
        { "vanish@block:0", SimulatedFaults::Faults { { Misbehaviour::vanish, Place::block, 0 } } },
        { "vanish@block:123", SimulatedFaults::Faults { { Misbehaviour::vanish, Place::block, 123 } } },
        { "never@request", SimulatedFaults::Faults { { Misbehaviour::never, Place::request, -1 } } },
        { "vanish@request", SimulatedFaults::Faults { { Misbehaviour::vanish, Place::request, -1 } } },
        { "vanish@message:40", SimulatedFaults::Faults { { Misbehaviour::vanish, Place::message, 40 } } },
        { " twice@block:1 , never@reset ",
          SimulatedFaults::Faults { { Misbehaviour::twice, Place::block, 1 }, { Misbehaviour::never, Place::reset, -1 } } },

        { "twice", std::nullopt },
        { "twice@", std::nullopt },
        { "@block:1", std::nullopt },
        { "Twice@block:1", std::nullopt },
        { "twice @ block:1", std::nullopt },
        { "sometimes@block:1", std::nullopt },
        { "twice@block:124", std::nullopt },
        { "twice@block:-1", std::nullopt },
        { "twice@block:", std::nullopt },
        { "twice@block:1x", std::nullopt },
        { "twice@block:99999999", std::nullopt },
        { "twice@connect:1", std::nullopt },
        { "twice@request", std::nullopt },
        { "late@request", std::nullopt },
        { "never@message:3", std::nullopt },
        { "vanish@message", std::nullopt },
        { "vanish@message:0", std::nullopt },
        { "twice@block:1,", std::nullopt },
        { "twice@block:1,,never@reset", std::nullopt },
        { "twice@block:1;never@reset", std::nullopt },
        { "twice@flash", std::nullopt },
    };

    for (const auto& c : cases)
    {
        const auto faults = SimulatedFaults::parse (c.text);
        EXPECT_EQ (faults, c.expected) << c.text;

        // Only a refusal is described, and the description must contain the text in double quotes.
        if (! c.expected.has_value())
        {
            EXPECT_TRUE (SimulatedFaults::describeRefusal (c.text).contains (juce::String ("\"") + c.text + "\"")) << c.text;
        }
    }
}

TEST (SimulatedFaults, TheDeviceTakesThem)
{
    // The upgrade request for the Dalvi V+.
    const juce::uint8 request[] { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x7F, 0x7F, 0xF7 };

    struct Case
    {
        const char* text;
        int messagesBeforeRequest;
        bool normalPortThere, bootloaderThere;
    };

    // With no faults the request moves the device to its bootloader and the normal port goes.
    // never@request keeps the normal port and gives no bootloader, while vanish@request drops
    // both. With vanish@message:3 the device is gone before the request, because five note-ons go
    // first. With vanish@message:30 those six messages never reach the count, so the request
    // works.
    const Case cases[] {
        { "", 0, false, true },
        { "never@request", 0, true, false },
        { "vanish@request", 0, false, false },
        { "vanish@message:3", 5, false, false },
        { "vanish@message:30", 5, false, true },
    };

    for (const auto& c : cases)
    {
        zorvane::VirtualMidiBackend bus;
        SimulatedDalvi device (bus);
        // Every text in these cases is one that parse accepts, so the optional it returns always
        // holds a list here.
        SimulatedFaults::apply (*SimulatedFaults::parse (c.text), device);

        auto output = zorvane::MidiPorts::openOutputNamed (bus, device.getPortName());
        ASSERT_NE (output, nullptr);

        // Plain note-ons sent ahead of the request, which count towards the index of
        // vanish@message.
        for (int i = 0; i < c.messagesBeforeRequest; ++i)
            output->sendMessageNow (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1));

        output->sendMessageNow (juce::MidiMessage (request, (int) sizeof (request)));

        EXPECT_EQ (bus.isPluggedIn (device.getPortName()), c.normalPortThere) << c.text;
        EXPECT_EQ (device.isInUpgradeMode(), c.bootloaderThere) << c.text;
    }
}
