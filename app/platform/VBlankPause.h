#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/** Stops JUCE's vertical-blank timer of each of the program's windows while
    the window has nothing to paint.

    On X11, JUCE 7.0.5 gives every window a timer at the display's refresh rate
    (100 Hz where the display gives none, as under Xvfb) that hands on the
    window's waiting repaints. It runs for as long as the window exists,
    minimised, hidden or idle alike: the message thread and JUCE's timer thread
    wake several hundred times a second between them with nothing to do.

    While one of these exists, a window's timer is stopped once the window has
    asked for no repaint for half a second, Xlib holds no event for the program,
    and the pointer is over none of the program's windows that show (where a
    tooltip asks the X server about the pointer, and Xlib may read events
    ahead); JUCE may think it over a window minimised or moved from beneath
    it, so the X server is asked then, twice a second. It starts again at the window's next repaint (any
    component's repaint() reaches its window) or Expose, and JUCE starts it
    again itself when the window is moved or resized. Windows that open later are
    taken in at the next blank of a window already taken in, or when the
    keyboard focus moves. A window whose component already has a cached image
    keeps its timer.

    Elsewhere than on X11 it does nothing: Windows' blanks come from the
    display adapter, and macOS' from the display link.

    Make one on the message thread once the main window exists, and destroy it
    before the windows go.
*/
class VBlankPause final
{
public:
    VBlankPause();
    ~VBlankPause();

    /** True while the blank timer of the window that shows this component is
        stopped by a VBlankPause.
    */
    static bool isPaused (const juce::Component& window);

    /** How long a window that has asked for no repaint keeps its timer. */
    static constexpr int idleMilliseconds = 500;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBlankPause)
};
