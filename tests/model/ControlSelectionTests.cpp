/*
 * Checks ControlSelection on the panel's ids 1 to 50, laid out in rows of ten. rectangle takes any
 * two corner ids in either order and returns every id inside them in ascending order; a corner off
 * the panel gives an empty list. A selection keeps its ids and a primary id, which is 0 while the
 * selection is empty.
 */
#include "app/model/ControlSelection.h"

#include <gtest/gtest.h>

namespace
{
juce::Array<int> ids (std::initializer_list<int> list) { return juce::Array<int> (list); }

TEST (ControlSelection, RectanglesOfThePanelsRowsOfTen)
{
    struct Case
    {
        int from, to;
        juce::Array<int> expected;
    };

    // 10 and 21 span columns 0 to 9 and rows 0 to 2, so the rectangle covers all of ids 1 to 30.
    const Case cases[] {
        { 9, 9, ids ({ 9 }) },
        { 1, 3, ids ({ 1, 2, 3 }) },
        { 3, 1, ids ({ 1, 2, 3 }) },
        { 2, 13, ids ({ 2, 3, 12, 13 }) },
        { 13, 2, ids ({ 2, 3, 12, 13 }) },
        { 10, 21, ids ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30 }) },
        { 41, 50, ids ({ 41, 42, 43, 44, 45, 46, 47, 48, 49, 50 }) },
        { 0, 5, {} },
        { 5, 51, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ControlSelection::rectangle (c.from, c.to), c.expected) << c.from << " to " << c.to;
}

TEST (ControlSelection, ClicksShiftClicksAndDrags)
{
    ControlSelection selection;
    EXPECT_EQ (selection.getPrimary(), 0);

    selection.selectOnly (9);
    EXPECT_EQ (selection.getIds(), ids ({ 9 }));

    selection.toggle (3);
    selection.toggle (20);
    EXPECT_EQ (selection.getIds(), ids ({ 3, 9, 20 }));
    EXPECT_EQ (selection.getPrimary(), 20);

    // Taking the primary out hands the part to the one added last before it.
    selection.toggle (20);
    EXPECT_EQ (selection.getIds(), ids ({ 3, 9 }));
    EXPECT_EQ (selection.getPrimary(), 3);

    // The last one stays.
    selection.toggle (3);
    selection.toggle (9);
    EXPECT_EQ (selection.getIds(), ids ({ 9 }));
    EXPECT_EQ (selection.getPrimary(), 9);

    // Ids off the panel are ignored by toggle.
    selection.toggle (0);
    selection.toggle (51);
    EXPECT_EQ (selection.getIds(), ids ({ 9 }));

    selection.selectRectangle (12, 1);
    EXPECT_EQ (selection.getIds(), ids ({ 1, 2, 11, 12 }));
    // After a rectangle, the lowest id becomes the primary.
    EXPECT_EQ (selection.getPrimary(), 1);

    // A drag that ends off the panel keeps what was there.
    selection.selectRectangle (12, 60);
    EXPECT_EQ (selection.getIds(), ids ({ 1, 2, 11, 12 }));

    // Selecting only an id off the panel empties the selection, and the primary drops to 0.
    selection.selectOnly (60);
    EXPECT_EQ (selection.size(), 0);
    EXPECT_EQ (selection.getPrimary(), 0);
}
} // namespace
