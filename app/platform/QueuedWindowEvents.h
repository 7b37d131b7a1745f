#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Hands the program's windows the X events that Xlib has read and left
    waiting.

    JUCE reads the X connection when its socket has data. A request that waits
    for an answer (the pointer's place, which a tooltip window asks for eight
    times a second; a window's attributes) reads every event that came before
    the answer into Xlib's own queue, where the socket no longer shows it. An
    event read that way waits until something else arrives on the socket: a
    button's release that came while a tooltip asked where the pointer is left
    the button pressed, and a dialog's Select did nothing until the pointer
    moved again.

    While one of these exists, at each vertical blank of the window it is given
    (a timer JUCE runs for every window anyway, 100 times a second where the
    display gives no rate), events left in Xlib's queue are handed on as if
    the socket had them. The connection is the whole program's: one window's
    blanks serve every window, the dialogs included. Elsewhere than on X11 it
    does nothing.

    Make one for the main window, on the message thread, and destroy it before
    the window.
*/
class QueuedWindowEvents final
{
public:
    explicit QueuedWindowEvents (juce::Component& window);

    /** Hands on the events waiting in Xlib's queue now, if any; true if there
        were some. Done at each vertical blank; callable at any time on the
        message thread.
    */
    static bool dispatchWaitingEvents();

private:
    juce::VBlankAttachment blanks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueuedWindowEvents)
};
