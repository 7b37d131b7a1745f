#include "app/ui/TravikLookAndFeel.h"
#include "tests/support/ScopedDefaultLook.h"

#include <gtest/gtest.h>

namespace
{
/** The bounds of the pixels that differ from the alert's background, in the
    strip left of the text where the icon goes; empty when there are none.
*/
juce::Rectangle<int> iconPixels (juce::AlertWindow& alert)
{
    const auto image = alert.createComponentSnapshot (alert.getLocalBounds(), false, 1.0f);
    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    juce::Rectangle<int> found;
    bool any = false;

    // Inside the outline; the buttons are children and not drawn here.
    for (int y = 3; y < image.getHeight() - 3; ++y)
    {
        for (int x = 3; x < juce::jmin (80, image.getWidth() - 3); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (std::abs (pixel.getRed() - background.getRed()) + std::abs (pixel.getGreen() - background.getGreen())
                    + std::abs (pixel.getBlue() - background.getBlue())
                > 24)
            {
                const juce::Rectangle<int> point (x, y, 1, 1);
                found = any ? found.getUnion (point) : point;
                any = true;
            }
        }
    }

    return found;
}
} // namespace

// JUCE's V4 look places an alert's icon past the box's top left corner, and in
// a short box past its bottom, so only part of it shows.
TEST (TravikLookAndFeel, EveryAlertShowsItsWholeIcon)
{
    testsupport::ScopedTravikLook look;

    struct Case
    {
        const char* name;
        juce::MessageBoxIconType icon;
        const char* message;
        int numButtons;
    };

    const Case cases[] {
        { "warning, one line", juce::MessageBoxIconType::WarningIcon, "Done!", 1 },
        { "warning, several lines", juce::MessageBoxIconType::WarningIcon, "One\nTwo\nThree\nFour\nFive", 1 },
        { "warning, three buttons", juce::MessageBoxIconType::WarningIcon, "Save them before quitting?", 3 },
        { "question", juce::MessageBoxIconType::QuestionIcon, "Restore them?", 2 },
        { "information", juce::MessageBoxIconType::InfoIcon, "Saved.", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AlertWindow alert ("Title", c.message, c.icon);

        for (int i = 0; i < c.numButtons; ++i)
            alert.addButton ("Button " + juce::String (i), i);

        const auto bounds = alert.getLocalBounds();
        const auto area = TravikLookAndFeel::alertIconArea (bounds.reduced (1));
        EXPECT_TRUE (bounds.reduced (TravikLookAndFeel::alertIconMargin).contains (area)) << area.toString();
        EXPECT_GE (area.getWidth(), 24);

        // What is drawn: the icon, none of it at the edge of the box.
        const auto drawn = iconPixels (alert);
        ASSERT_FALSE (drawn.isEmpty());
        EXPECT_GE (drawn.getX(), 6) << drawn.toString();
        EXPECT_GE (drawn.getY(), 6) << drawn.toString();
        EXPECT_LE (drawn.getBottom(), bounds.getHeight() - 6) << drawn.toString() << " in " << bounds.toString();
    }
}
