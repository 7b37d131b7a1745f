/*
 * Tests ConnectionLamps. The USB lamp lights only when refresh finds the chosen output name
 * exactly among the listed ports, and refresh returns whether the lamp changed. The MIDI lamp
 * stays lit from each mapSent until flashEnded is called with the newest token it returned.
 * CountingBus wraps the virtual MIDI bus so the tests can check how often a lamp lists the output
 * ports.
 */
#include "app/ui/ConnectionLamps.h"
#include "sim/SimulatedDalvi.h"
#include "zorvane_core/VirtualMidiBackend.h"

#include <gtest/gtest.h>

namespace
{

/** The virtual bus, counting how often the output ports are listed. */
struct CountingBus final : public zorvane::MidiBackend
{
    juce::StringArray getOutputNames() override
    {
        // The count goes up before forwarding, so each refresh that looks at the ports shows up as
        // exactly one listing.
        ++listings;
        return bus.getOutputNames();
    }
    juce::StringArray getInputNames() override { return bus.getInputNames(); }
    std::unique_ptr<zorvane::MidiOutputPort> openOutput (int index) override { return bus.openOutput (index); }

    std::unique_ptr<zorvane::MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override
    {
        return bus.openInput (index, callback);
    }

    zorvane::VirtualMidiBackend bus;
    int listings = 0;
};

} // namespace

TEST (ConnectionLamps, UsbIsLitWhileTheChosenPortIsListed)
{
    CountingBus ports;
    // Both simulated devices plug into the same bus, so "Dalvi V+" and "Dalvi V+ (2)" are both
    // listed while the other names in the cases are not.
    SimulatedDalvi device (ports.bus);
    SimulatedDalvi second (ports.bus, "Dalvi V+ (2)");
    ConnectionLamps lamps (ports);

    struct Case
    {
        const char* chosen;
        bool lit;
        int listings;
    };

    // Only the exact name counts: the transfer opens the port by it.
    const Case cases[] {
        { "", false, 0 },
        { "Dalvi V+", true, 1 },
        { "Dalvi V+ (2)", true, 1 },
        { "dalvi v+", false, 1 },
        { "Dalvi", false, 1 },
        { "IAC Driver Bus 1", false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        // Resetting the count on each pass makes the expected listings belong to this refresh
        // alone. The empty name expects zero, so refresh lists nothing when no port is chosen.
        ports.listings = 0;
        lamps.refresh (c.chosen);
        EXPECT_EQ (lamps.isUsbLit(), c.lit);
        EXPECT_EQ (ports.listings, c.listings);
    }

    // The loop ended on an unlisted name, so the lamp is off. This refresh lights it and returns
    // true, and the repeat finds nothing to change.
    EXPECT_TRUE (lamps.refresh ("Dalvi V+"));
    EXPECT_FALSE (lamps.refresh ("Dalvi V+")) << "nothing changed";

    ports.bus.unplug ("Dalvi V+");
    EXPECT_TRUE (lamps.isUsbLit()) << "only a refresh looks";
    EXPECT_TRUE (lamps.refresh ("Dalvi V+"));
    EXPECT_FALSE (lamps.isUsbLit());
}

TEST (ConnectionLamps, MidiFlashesForEachMapSentUntilItsEnd)
{
    CountingBus ports;
    ConnectionLamps lamps (ports);

    EXPECT_FALSE (lamps.isMidiLit());

    const auto first = lamps.mapSent();
    EXPECT_TRUE (lamps.isMidiLit());

    // A second map before the first flash ended keeps it lit for its own time.
    const auto second = lamps.mapSent();
    // An older token neither ends the flash nor returns true. Only the latest token does, and only
    // once, as the repeat at the end shows.
    EXPECT_FALSE (lamps.flashEnded (first));
    EXPECT_TRUE (lamps.isMidiLit());

    EXPECT_TRUE (lamps.flashEnded (second));
    EXPECT_FALSE (lamps.isMidiLit());
    EXPECT_FALSE (lamps.flashEnded (second));

    // Only the USB lamp reads the port list. mapSent and flashEnded do not.
    EXPECT_EQ (ports.listings, 0) << "the MIDI lamp needs no port list";
}
