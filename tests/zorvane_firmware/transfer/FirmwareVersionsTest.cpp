#include "zorvane_firmware/transfer/FirmwareVersions.h"

#include <gtest/gtest.h>

using zorvane::FirmwareVersions;

TEST (FirmwareVersions, DottedNumbersInOrder)
{
    struct Case
    {
        const char* lower;
        const char* higher;
    };

    const Case cases[] {
        { "0.1", "2.0" },
        { "1.9", "1.10" },
        { "1.2", "1.2.1" },
        { "9", "10" },
        { "1.99999999999999999999", "1.100000000000000000000" }, // beyond any int
        { "2.0-beta", "2.0" },                                   // a pre-release before its release
        { "2.0.rc1", "2.0" },
        { "1.9", "2.0-beta" },     // but after what came before
        { "2.0.rc2", "2.0.rc10" }, // numbers inside words in their order
        { "beta", "0.1" },         // a word is lower than any number
        { "", "0" },               // as is nothing
        { "1..2", "1.0.2" },       // an empty part is no number
    };

    for (const auto& c : cases)
    {
        EXPECT_LT (FirmwareVersions::compare (c.lower, c.higher), 0) << c.lower << " < " << c.higher;
        EXPECT_GT (FirmwareVersions::compare (c.higher, c.lower), 0) << c.higher << " > " << c.lower;
    }

    const Case same[] {
        { "1.2", "1.2.0" },
        { "1.02", "1.2" },
        { " 1.2 ", "1.2" },
        { "2.0-BETA", "2.0-beta" },
    };

    for (const auto& c : same)
        EXPECT_EQ (FirmwareVersions::compare (c.lower, c.higher), 0) << c.lower << " = " << c.higher;
}

TEST (FirmwareVersions, TheLatestOfAList)
{
    const auto listOf = [] (std::initializer_list<const char*> versions) {
        juce::ValueTree list ("firmwares");

        for (auto* version : versions)
            list.appendChild (juce::ValueTree ("firmware", { { "version", version }, { "fw", juce::String (version) + ".bin" } }), nullptr);

        return list;
    };

    EXPECT_EQ (FirmwareVersions::findLatest (listOf ({ "0.1", "2.0", "1.10" }))["version"].toString(), "2.0");
    EXPECT_EQ (FirmwareVersions::findLatest (listOf ({ "1.9", "1.10", "1.2" }))["version"].toString(), "1.10");
    EXPECT_EQ (FirmwareVersions::findLatest (listOf ({ "3.0-beta", "2.9" }))["version"].toString(), "3.0-beta");

    // Of two equal versions, the first in the list.
    EXPECT_EQ (FirmwareVersions::findLatest (listOf ({ "1.2", "1.2.0" }))["fw"].toString(), "1.2.bin");

    EXPECT_FALSE (FirmwareVersions::findLatest (listOf ({})).isValid());
}
