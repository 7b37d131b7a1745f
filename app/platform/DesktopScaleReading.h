#pragma once

#include "app/platform/DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Draws the program at the scale the desktop asks for (DesktopScale), where
    JUCE alone would not: JUCE 7 on X11 follows only a whole-number
    "Gdk/WindowScalingFactor", so a desktop that gives "Xft/DPI", the "Xft.dpi"
    resource or GDK_SCALE gets a small window with tiny text.
*/
namespace DesktopScaleReading
{
/** The desktop's settings as the X server (on JUCE's connection) and the
    environment give them; empty where the windows are not X11's.
*/
DesktopScale::Sources read();

/** Sets JUCE's global scale so that the main display draws at the scale the
    desktop asks for, lowered as far as needed for a window of `windowSize` (in
    the program's pixels) to fit the screen. Nothing changes where the desktop
    says nothing or the windows are not X11's. Call it before the first window
    is made.
*/
void apply (juce::Point<int> windowSize);
} // namespace DesktopScaleReading
