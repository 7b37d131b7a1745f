#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Gives a window's title to the window manager whole, whatever its script.

    JUCE 7 hands the title to Xlib's Xutf8TextListToTextProperty, which goes
    through the program's locale; JUCE never sets one, so in the "C" locale
    every character outside Latin-1 (a dash, a Chinese file name) is dropped
    from WM_NAME, and _NET_WM_NAME, which window managers read first, is not
    set at all.
*/
namespace Utf8WindowTitle
{
/** Sets WM_NAME and _NET_WM_NAME of the window's native peer to its name, as
    UTF-8; nothing where the windows are not X11's or the window has no peer.
*/
void apply (juce::Component& window);
} // namespace Utf8WindowTitle
