#pragma once

#include <functional>

//==============================================================================
/** What happens when the connection to the X server breaks (the server ended,
    the session was closed, an X forwarding went down).

    Xlib's default is to end the process there and then, with status 1, after
    JUCE's own handler has asked the message loop to stop. While something runs
    that must not be cut off half-way (a firmware upload) that would leave the
    device without firmware, so from libX11 1.7 on, which lets a program decide
    instead of exiting (XSetIOErrorExitHandler), the program carries on without
    its windows: `onLostWhileHeld` is called once, on the message thread, and the
    dead connection is no longer watched.

    Otherwise `onLost` is called, once, from within Xlib's handler: it keeps
    what must not be lost (the unsaved maps, the settings) and ends the process
    itself, since nothing of the windows can be taken down any more. Without it,
    or should it return, the program ends as Xlib's default would, with status 1.

    With an older libX11, or without X, it does nothing.
*/
class LostDisplay final
{
public:
    LostDisplay (std::function<bool()> mustHold, std::function<void()> onLostWhileHeld,
                 std::function<void()> onLost = nullptr);
    ~LostDisplay();

    /** True when the installed libX11 lets the program survive a lost display. */
    bool isActive() const noexcept { return active; }

private:
    bool active = false;
};
