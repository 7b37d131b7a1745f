/*
 * Checks which MIDI port names count as the firmware-upgrade bootloader. namesBootloader ignores
 * case and also finds the phrase inside a longer name, but refuses a longer word such as
 * "upgraders". getBootloaderPortNames applies the same test to every port.
 */
#include "tests/support/VirtualPorts.h"
#include "zorvane_firmware/transfer/DeviceHelpers.h"

#include <gtest/gtest.h>

TEST (DeviceHelpers, BootloaderPortsAreThoseNamedForTheUpgradeMode)
{
    struct Case
    {
        const char* name;
        bool bootloader;
    };

    const Case cases[] {
        { "Zorvane firmware upgrade", true },
        { "ZORVANE FIRMWARE UPGRADE 2", true },
        { "MIDIIN2 (Zorvane firmware upgrade)", true },
        { "Zorvane firmware upgraders", false },
        { "Dalvi V+", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zorvane::DeviceHelpers::namesBootloader (c.name), c.bootloader) << c.name;

    // The list holds one name twice and one in lower case; the expected result keeps each
    // bootloader port once, in the order first seen, spelled as the port has it.
    testsupport::VirtualPorts ports { "Dalvi V+", "Zorvane firmware upgrade", "Zorvane firmware upgraders",
                                      "Zorvane firmware upgrade", "zorvane firmware upgrade 2" };

    EXPECT_EQ (zorvane::DeviceHelpers::getBootloaderPortNames (ports.midi),
               juce::StringArray ({ "Zorvane firmware upgrade", "zorvane firmware upgrade 2" }));
}
