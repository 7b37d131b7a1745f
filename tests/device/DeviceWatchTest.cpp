/*
 * Checks DeviceWatch, whose look compares the ports now listed with the port in use. It says
 * whether to connect, whether that port left or returned, which devices are listed, and which
 * devices arrived in upgrade mode. The Editor helper plays the caller: it passes the port in use
 * and whether the user chose it, and takes any connectTo as the watch's own choice. Each look
 * reports only changes since the previous look, so the tests rely on the order of their looks.
 * SimulatedCable turns script lines into plug actions on a simulated device.
 */
#include "app/device/DeviceWatch.h"
#include "sim/SimulatedCable.h"
#include "sim/SimulatedDalvi.h"
#include "tests/support/VirtualPorts.h"

#include <gtest/gtest.h>

namespace
{
/** What the editor does with a look: connects where the watch says, and
    remembers whether the user chose the port.
*/
struct Editor
{
    explicit Editor (zorvane::MidiBackend& ports) : watch (ports) {}

    DeviceWatch::Look look()
    {
        // Passing chosenByUser lets the watch keep a user's port while it is unplugged, instead of
        // moving to another device.
        auto found = watch.look (inUse, chosenByUser);

        if (found.connectTo.has_value())
        {
            inUse = *found.connectTo;
            // A port taken from the watch counts as the watch's own choice, which a lone other
            // device may later replace.
            chosenByUser = false;
        }

        return found;
    }

    void userChooses (const juce::String& port)
    {
        // A user's choice is stored without a look; the next look works from it.
        inUse = port;
        chosenByUser = true;
    }

    DeviceWatch watch;
    juce::String inUse;
    bool chosenByUser = false;
};
} // namespace

TEST (DeviceWatch, ConnectsToTheOneDeviceAndFollowsItOutAndBackIn)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    Editor editor (bus);

    // Plugged in at start: chosen at the first look, once.
    auto found = editor.look();
    EXPECT_EQ (found.connectTo, juce::String ("Dalvi V+"));
    // With an empty port in use, describe gives the "found" line for the port being connected.
    EXPECT_EQ (found.describe (""), juce::String ("Dalvi V+ found"));
    EXPECT_TRUE (found.upgradeModeArrived.isEmpty());

    // The second look sees nothing new: the port is already in use, so there is nothing to connect
    // and nothing to say.
    found = editor.look();
    EXPECT_FALSE (found.connectTo.has_value());
    EXPECT_TRUE (found.inUseListed);
    EXPECT_EQ (found.describe (editor.inUse), std::nullopt) << "what was said holds";

    // Unplugged: the port in use has left, and nothing else is chosen.
    device.unplugCable();
    // The first look after unplugging sets inUseLeft; the next one clears it.
    found = editor.look();
    EXPECT_TRUE (found.inUseLeft);
    EXPECT_FALSE (found.inUseListed);
    EXPECT_FALSE (found.connectTo.has_value());
    EXPECT_EQ (found.describe (editor.inUse), juce::String ("Dalvi V+ was unplugged"));

    found = editor.look();
    EXPECT_FALSE (found.inUseLeft) << "said once";

    // Plugged in again: back.
    device.plugIn();
    // The same name listed again makes inUseReturned true on this look.
    found = editor.look();
    EXPECT_TRUE (found.inUseReturned);
    EXPECT_TRUE (found.inUseListed);
    EXPECT_EQ (found.describe (editor.inUse), juce::String ("Dalvi V+ is back"));
}

TEST (DeviceWatch, ADeviceArrivingLaterIsChosenWhenNoneWasThere)
{
    zorvane::VirtualMidiBackend bus;
    Editor editor (bus);

    // With no device on the bus, the first look connects nothing.
    EXPECT_FALSE (editor.look().connectTo.has_value());

    SimulatedDalvi device (bus, "Dalvi V+ MIDI 1");
    // A device arriving when none was in use is connected at the next look, under its own port
    // name.
    const auto found = editor.look();
    EXPECT_EQ (found.connectTo, juce::String ("Dalvi V+ MIDI 1"));
    EXPECT_EQ (editor.inUse, "Dalvi V+ MIDI 1");
}

TEST (DeviceWatch, NeverChoosesBetweenTwoDevices)
{
    struct Case
    {
        const char* first;
        const char* second;
    };

    // Two names, and two devices alike under one name.
    for (const auto& c : { Case { "Dalvi V+", "Dalvi V+ (2)" }, Case { "Dalvi V+", "Dalvi V+" } })
    {
        SCOPED_TRACE (juce::String (c.first) + " / " + c.second);
        zorvane::VirtualMidiBackend bus;
        SimulatedDalvi first (bus, c.first), second (bus, c.second);
        Editor editor (bus);

        auto found = editor.look();
        EXPECT_FALSE (found.connectTo.has_value());
        // Both are listed as devices even when they share one name, and the watch connects
        // neither.
        EXPECT_EQ (found.devices.size(), 2);
        EXPECT_EQ (found.describe (editor.inUse), juce::String ("2 Dalvi V+ are plugged in: choose one with Connect"));
        EXPECT_TRUE (editor.inUse.isEmpty());

        // One of them goes: the one left is chosen.
        second.unplugCable();
        ASSERT_TRUE (first.isPluggedIn()) << "each device plugs in and out as itself";
        found = editor.look();
        // Once one device is left, it is chosen just as a lone device at start would be.
        EXPECT_EQ (found.connectTo, juce::String (c.first));
    }
}

TEST (DeviceWatch, ASecondDeviceDoesNotTakeThePlaceOfTheFirst)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi first (bus, "Dalvi V+");
    Editor editor (bus);
    editor.look();
    ASSERT_EQ (editor.inUse, "Dalvi V+");

    SimulatedDalvi second (bus, "Dalvi V+ (2)");
    const auto found = editor.look();
    // With one device in use, a second arrival neither replaces it nor changes what was said.
    EXPECT_FALSE (found.connectTo.has_value());
    EXPECT_EQ (editor.inUse, "Dalvi V+");
    EXPECT_EQ (found.describe (editor.inUse), std::nullopt) << "what was said holds";
}

TEST (DeviceWatch, TheUsersChoiceStandsWhileItsPortIsAway)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi chosen (bus, "Dalvi V+ (2)");
    Editor editor (bus);
    editor.userChooses ("Dalvi V+ (2)");
    // The first look starts from the user's choice, not from an empty port.
    editor.look();

    chosen.unplugCable();
    SimulatedDalvi other (bus, "Dalvi V+");
    auto found = editor.look();
    EXPECT_TRUE (found.inUseLeft);
    EXPECT_FALSE (found.connectTo.has_value()) << "the user chose another port";
    // The user's port stays in use while it is gone, so its return below is reported as such.
    EXPECT_EQ (editor.inUse, "Dalvi V+ (2)");

    chosen.plugIn();
    found = editor.look();
    EXPECT_TRUE (found.inUseReturned);
    EXPECT_EQ (editor.inUse, "Dalvi V+ (2)");
}

TEST (DeviceWatch, TheWatchsOwnChoiceGivesWayToTheOneDeviceThere)
{
    zorvane::VirtualMidiBackend bus;
    auto first = std::make_unique<SimulatedDalvi> (bus, "Dalvi V+");
    Editor editor (bus);
    editor.look();

    // Destroying the simulated device removes its port. The port in use was the watch's own
    // choice, so the lone device left replaces it, unlike the user's choice above.
    first.reset();
    SimulatedDalvi other (bus, "Dalvi V+ (2)");
    const auto found = editor.look();
    EXPECT_EQ (found.connectTo, juce::String ("Dalvi V+ (2)"));
}

TEST (DeviceWatch, ADeviceInItsUpgradeModeIsReportedAtStartAndOnArrival)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    device.plugInInUpgradeMode();

    // At start: its upgrade was cut off.
    {
        Editor editor (bus);
        // A device already in upgrade mode at the first look is reported by the upgrade mode's
        // port name, and nothing is connected to it.
        const auto found = editor.look();
        EXPECT_EQ (found.upgradeModeArrived, juce::StringArray ("Zorvane firmware upgrade"));
        EXPECT_FALSE (found.connectTo.has_value()) << "the bootloader is no device to send maps to";
        EXPECT_TRUE (editor.look().upgradeModeArrived.isEmpty()) << "reported once";
    }

    // On arrival, through the lines a script plugs the device with.
    Editor editor (bus);
    // follow returns true for a line it understands; a plain "plug" plugs the device in normally.
    ASSERT_TRUE (SimulatedCable::follow ("plug", device));
    EXPECT_TRUE (editor.look().upgradeModeArrived.isEmpty());
    EXPECT_FALSE (device.isInUpgradeMode());

    // Letter case and extra spaces do not matter. Plugging in upgrade mode also takes away the
    // normal port, so the port in use has left.
    ASSERT_TRUE (SimulatedCable::follow ("Plug  Upgrade", device));
    const auto found = editor.look();
    EXPECT_EQ (found.upgradeModeArrived, juce::StringArray ("Zorvane firmware upgrade"));
    EXPECT_TRUE (found.inUseLeft);

    // A wizard that moved the device itself has nothing to report afterwards.
    ASSERT_TRUE (SimulatedCable::follow ("unplug", device));
    editor.look();
    device.plugInInUpgradeMode();
    // takeListedAsSeen marks what is listed now as seen, so the next look has no upgrade-mode
    // arrival to report.
    editor.watch.takeListedAsSeen();
    EXPECT_TRUE (editor.look().upgradeModeArrived.isEmpty());
}

TEST (SimulatedCable, ReadsItsLinesAndNothingElse)
{
    struct Case
    {
        const char* line;
        SimulatedCable::Line expected;
    };

    // read trims the line, ignores letter case and accepts any whitespace between words. Any other
    // word or extra word reads as none.
    const Case cases[] {
        { "unplug", SimulatedCable::Line::unplug },
        { " PLUG ", SimulatedCable::Line::plug },
        { "plug upgrade", SimulatedCable::Line::plugInUpgradeMode },
        { "plug\tupgrade\r", SimulatedCable::Line::plugInUpgradeMode },
        { "plug twice", SimulatedCable::Line::none },
        { "unplugged", SimulatedCable::Line::none },
        { "1 2", SimulatedCable::Line::none },
        { "", SimulatedCable::Line::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (SimulatedCable::read (c.line), c.expected);
    }
}
