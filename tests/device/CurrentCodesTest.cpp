/*
 * Checks that Defa::getMsVal reads a control's code from the table of the device model's current
 * mode, and that it gives 0 when no device model exists, even after every factory map has been
 * built. The fixture resets the code tables before and after each test, so values a test writes,
 * such as into ud, never reach another test.
 */
#include "app/device/CurrentCodes.h"
#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"
#include "app/model/ControllerMap.h"
#include "tests/support/ScopedDeviceModel.h"

#include <gtest/gtest.h>

using namespace Arrays;

namespace
{
// The code tables as the process starts (all zero) before and after each test.
struct CurrentCodes : public ::testing::Test
{
    // Resetting on both sides keeps each test independent of the order the tests run in.
    void SetUp() override { Defa::resetCodeTables(); }
    void TearDown() override { Defa::resetCodeTables(); }

    static void buildAllFactoryMaps()
    {
        // Each CtMap is built and dropped at once, only for what its constructor does; the test
        // below then checks that this alone gives getMsVal nothing to read.
        for (auto mode : { CtMode::Mackie, CtMode::Logic, CtMode::ProTools, CtMode::UserDefined })
            CtMap map (mode);
    }
};
} // namespace

TEST_F (CurrentCodes, MsValIsZeroWithoutADeviceModel)
{
    ASSERT_EQ (DalviPlus::singletonHolder.instance.load(), nullptr);
    buildAllFactoryMaps();

    EXPECT_EQ (Defa::getMsVal (1), 0);
    EXPECT_EQ (DalviPlus::singletonHolder.instance.load(), nullptr); // not created by asking
}

TEST_F (CurrentCodes, MsValReadsTheTableOfTheDeviceModelsCurrentMode)
{
    testsupport::ScopedDeviceModel model;
    // Control 5's user-defined code is read from ud at row aids[4] + 1, column 1; the UserDefined
    // case below expects the 10 written here.
    const auto slot = aids[5 - 1] + 1;
    ud[slot][1] = 10;

    struct Case
    {
        CtMode::Type mode;
        int id, expected;
    };
    // Mackie and Logic give the same 56 for control 5, while ids 0 and 51, one past either end of
    // the ids the cases use, read as 0 whatever the mode.
    const Case cases[] {
        { CtMode::Mackie, 1, 40 },
        { CtMode::Mackie, 5, 56 },
        { CtMode::UserDefined, 5, 10 },
        { CtMode::Logic, 5, 56 },
        { CtMode::ProTools, 1, 0x42 },
        { CtMode::Mackie, 0, 0 },
        { CtMode::Mackie, 51, 0 },
    };

    for (const auto& c : cases)
    {
        // Switching the model's mode is all that changes between cases, so each expected value
        // comes from that mode's table alone.
        model->setCtMode (c.mode);
        EXPECT_EQ (Defa::getMsVal (c.id), c.expected) << CtMode::slugForType (c.mode) << ", id " << c.id;
    }
}
