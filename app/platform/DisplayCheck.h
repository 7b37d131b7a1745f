#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Whether the window system can be reached, asked before JUCE starts: JUCE
    itself goes on without a display and crashes at the first window.
*/
namespace DisplayCheck
{
/** True when the X display named by DISPLAY can be opened (always true where
    the windows are not X11's).
*/
bool canOpenDisplay();

/** The display the program would use, as DISPLAY names it (empty when unset). */
juce::String displayName();
} // namespace DisplayCheck
