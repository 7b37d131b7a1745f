#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/** The tooltips of one component and its children, shown by a juce::TooltipWindow
    that exists only while the pointer is over that component.

    A TooltipWindow works for as long as it exists, wherever the pointer is: it
    listens to the mouse globally, which starts the desktop's 100 ms pointer poll,
    and checks the pointer on its own 123 ms timer, each time a round trip to the
    window system. Made only while the pointer is where the tooltips are, it
    costs nothing while the program sits idle.
*/
class HoverTooltips final : public juce::MouseListener,
                            private juce::AsyncUpdater
{
public:
    /** Serves `area` and its children; the window it makes shows a tip after the
        pointer has rested `millisecondsBeforeTipAppears` on a component with one.
    */
    HoverTooltips (juce::Component& area, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    /** The tooltip window, while the pointer is over the area; otherwise nullptr. */
    juce::TooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void handleAsyncUpdate() override;

    juce::Component& area;
    const int delay;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTooltips)
};
