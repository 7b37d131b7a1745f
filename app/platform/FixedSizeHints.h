#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Tells the window manager that a window's size is fixed: its size hints give
    the same minimum and maximum.

    JUCE sets those hints for a window that is not resizable, but each time it
    places the window it replaces them with hints that carry only the position
    and size, and a window manager then lets the user resize the window.
*/
namespace FixedSizeHints
{
/** Sets the hints of the window's native peer to its current size; nothing
    where the windows are not X11's or the window has no peer.
*/
void apply (juce::Component& window);
} // namespace FixedSizeHints
