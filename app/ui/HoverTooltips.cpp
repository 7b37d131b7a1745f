#include "app/ui/HoverTooltips.h"

//==============================================================================
HoverTooltips::HoverTooltips (juce::Component& areaToServe, int millisecondsBeforeTipAppears)
    : area (areaToServe), delay (millisecondsBeforeTipAppears)
{
    area.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    cancelPendingUpdate();
    area.removeMouseListener (this);
}

//==============================================================================
void HoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, delay);
}

void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    // Moving from one child to another leaves one before it enters the other:
    // whether the pointer has left the area is known only once both are through.
    triggerAsyncUpdate();
}

void HoverTooltips::handleAsyncUpdate()
{
    if (! area.isMouseOver (true))
        tooltipWindow = nullptr;
}
