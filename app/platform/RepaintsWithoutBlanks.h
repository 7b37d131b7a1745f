#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==============================================================================
/** Keeps the program's windows painting where the display gives no vertical
    blanks.

    On Windows, JUCE 7.0.5 holds each window's repaints until the next vertical
    blank of its monitor (DXGI's WaitForVBlank, on a thread of its own). Where
    none comes (Wine, seen here; a session without a display adapter), a window
    painted only when the system asked it to (shown, uncovered, restored): a
    click changed the view, a wizard step moved on, and the screen showed
    none of it.

    While one of these exists, a timer checks four times a second that the
    window it is given has had a blank lately. When it has not, the timer hands
    on every window's waiting repaints itself, 60 times a second, until blanks
    come again. Elsewhere than on Windows it does nothing: X11's blanks come
    from a timer, and macOS' from the display link.

    Make one for the main window, on the message thread, and destroy it before
    the window.
*/
class RepaintsWithoutBlanks final
{
public:
    explicit RepaintsWithoutBlanks (juce::Component& window);
    ~RepaintsWithoutBlanks();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintsWithoutBlanks)
};
