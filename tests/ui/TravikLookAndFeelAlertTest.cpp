#include "app/ui/TravikLookAndFeel.h"

#include <gtest/gtest.h>

// JUCE's V4 look places an alert's icon past the box's top left corner, and in
// a short box past its bottom, so only part of it shows. An AlertWindow can't be
// made without a display, so this checks where the icon goes for the sizes the
// alerts take (350 wide at least; one line of text with one button is the
// shortest), and the screenshots of the window test show the drawing.
TEST (TravikLookAndFeel, EveryAlertShowsItsWholeIcon)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> alert;
    };

    const Case cases[] {
        { "one line, one button", { 0, 0, 350, 100 } },
        { "shortest possible", { 0, 0, 350, 70 } },
        { "several lines", { 0, 0, 420, 240 } },
        { "three buttons", { 0, 0, 440, 150 } },
        { "wide", { 0, 0, 900, 120 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto inside = c.alert.reduced (1);
        const auto icon = TravikLookAndFeel::alertIconArea (inside);

        EXPECT_TRUE (inside.reduced (TravikLookAndFeel::alertIconMargin - 1).contains (icon)) << icon.toString();
        EXPECT_EQ (icon.getWidth(), icon.getHeight());
        EXPECT_GE (icon.getWidth(), 24);

        // Left of the text, which starts 80 pixels in.
        EXPECT_LE (icon.getRight(), 80);
    }
}
