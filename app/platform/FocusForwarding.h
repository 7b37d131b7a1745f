#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Passes the keyboard focus a window is given on to its content.

    JUCE gives the focus to a window itself when it becomes active with nothing
    inside it focused (when it first shows, and after a dialog in front of it
    closes). The window knows none of its content's keys: they went nowhere
    until the user clicked into the content.

    A window calls this from its focusGained(), and from
    activeWindowStatusChanged() when it is active.
*/
namespace FocusForwarding
{
/** Gives the focus to the content, unless it doesn't show or something in it
    has the focus already.
*/
void toContent (juce::Component& content);
} // namespace FocusForwarding
