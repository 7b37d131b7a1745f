#include "app/ui/AboutComponent.h"
#include "app/ui/HoverTooltips.h"

#include <gtest/gtest.h>

namespace
{

juce::MouseEvent mouseEventOn (juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();

    return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, {}, now, 1, false };
}

void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

} // namespace

// A tooltip window polls the pointer for as long as it exists: made at start, it
// kept an idle editor busier than a plain JUCE window.
TEST (HoverTooltips, TheTooltipWindowExistsOnlyWhileThePointerIsOverTheArea)
{
    juce::Component area, child;
    area.addChildComponent (child);
    HoverTooltips tooltips (area, 0);

    EXPECT_EQ (tooltips.getTooltipWindow(), nullptr);

    tooltips.mouseEnter (mouseEventOn (area));
    auto* window = tooltips.getTooltipWindow();
    ASSERT_NE (window, nullptr);

    // From the area onto a child: the same window serves on.
    tooltips.mouseExit (mouseEventOn (area));
    tooltips.mouseEnter (mouseEventOn (child));
    EXPECT_EQ (tooltips.getTooltipWindow(), window);

    // Out (no pointer is over anything here): the window goes once the exit is through.
    tooltips.mouseExit (mouseEventOn (child));
    pumpMessages();
    EXPECT_EQ (tooltips.getTooltipWindow(), nullptr);

    tooltips.mouseEnter (mouseEventOn (child));
    EXPECT_NE (tooltips.getTooltipWindow(), nullptr);
}

TEST (HoverTooltips, TheAboutBoxHasNoTooltipWindowUntilThePointerComes)
{
    AboutComponent about;

    EXPECT_EQ (about.getTooltips().getTooltipWindow(), nullptr);
}
