/*
 * Checks DeviceInput: findInputFor pairs an output port with its input port, and an opened input
 * queues the simulated device's messages. closeIfVanished closes it once the port has gone, and
 * openFor reports why it cannot open.
 */
#include "app/device/DeviceInput.h"
#include "sim/SimulatedDalvi.h"
#include "tests/support/VirtualPorts.h"

#include <gtest/gtest.h>

TEST (DeviceInput, FindsTheInputOfTheChosenOutput)
{
    struct Case
    {
        std::initializer_list<const char*> ports;
        const char* output;
        const char* input;
    };

    // The same name first; else the one input that names the same product.
    const Case cases[] {
        { { "Dalvi V+" }, "Dalvi V+", "Dalvi V+" },
        { { "Midi Through", "Dalvi V+ MIDI 1" }, "Dalvi V+ MIDI 1", "Dalvi V+ MIDI 1" },
        { { "Dalvi V+ In" }, "Dalvi V+ Out", "Dalvi V+ In" },
        { { "Dalvi V+ In", "Dalvi V+ (2) In" }, "Dalvi V+ Out", "" },
        { { "Other" }, "Dalvi V+", "" },
        { { "Something" }, "Something else", "" },
        { { "Dalvi V+" }, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        testsupport::VirtualPorts ports (c.ports);
        // An empty result means no input was chosen: two inputs name the product, none matches, or
        // no output was given.
        EXPECT_EQ (DeviceInput::findInputFor (ports.midi, c.output), c.input);
    }
}

TEST (DeviceInput, HearsTheDeviceWhileOpenAndClosesQuietlyWhenItGoes)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    DeviceInput input (bus);

    // openFor gives a juce::Result; an open input holds one open input port on the bus.
    EXPECT_TRUE (input.openFor ("Dalvi V+").wasOk());
    EXPECT_TRUE (input.isOpen());
    EXPECT_EQ (bus.getNumOpenInputs(), 1);

    EXPECT_TRUE (device.press (0));
    std::vector<zorvane::ShortMidiMessage> got;
    // readAll hands each queued message to the callback, emptying the queue of what the press
    // sent.
    input.getQueue().readAll ([&] (const zorvane::ShortMidiMessage& m) { got.push_back (m); });
    ASSERT_EQ (got.size(), 2u) << "press and release";
    // The press is a note-on on note 40 with velocity 0x7F. The release is a note-on on the same
    // note with velocity 0.
    EXPECT_EQ (got[0].bytes, (std::array<juce::uint8, 3> { 0x90, 40, 0x7F }));
    EXPECT_EQ (got[1].bytes, (std::array<juce::uint8, 3> { 0x90, 40, 0x00 }));

    EXPECT_FALSE (input.closeIfVanished()) << "still there";

    device.unplug();
    // Only the call that finds the port gone and closes the input returns true.
    EXPECT_TRUE (input.closeIfVanished());
    EXPECT_FALSE (input.isOpen());
    EXPECT_EQ (bus.getNumOpenInputs(), 0);

    // With the device unplugged, no input is listed for the port, which gives the first message.
    const auto refused = input.openFor ("Dalvi V+");
    EXPECT_TRUE (refused.failed());
    EXPECT_EQ (refused.getErrorMessage(), "Dalvi V+: no MIDI input of this device");

    device.plugIn();
    // The port is listed again but refuses to open, which gives the second message, distinct from
    // the one above.
    bus.setRefusesToOpen ("Dalvi V+", true);
    EXPECT_EQ (input.openFor ("Dalvi V+").getErrorMessage(), "Dalvi V+: could not open the device's MIDI input");
}
