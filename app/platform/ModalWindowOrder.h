#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Keeps a modal dialog in front of the windows it blocks, on X11.

    When a window that a modal dialog blocks is clicked or takes the focus,
    JUCE brings its modal windows to the front: it raises the top one, then
    puts each one below it "behind" the one above. JUCE 7.0.5's X11 layer
    sends that restack the wrong way round (the window above goes behind the
    one below), and a window manager such as openbox takes any restack it is
    asked for as "lower it to the bottom". The dialog went behind every other
    window while it still held the program modal: a user who clicked the
    firmware wizard while one of its pickers was open saw no picker, and
    nothing answered.

    Once installed, a restack of windows that the window manager frames is
    left to it (the top window has just been raised, above the others, which
    keep the order they came up in), and one of windows it does not frame
    (menus, shadows) or without a window manager goes the way JUCE means.
    Elsewhere than on X11 it does nothing.
*/
struct ModalWindowOrder final
{
    /** Call on the message thread once JUCE runs; again does nothing. */
    static void install();

    /** Gives JUCE its own restack back; nothing when not installed. */
    static void uninstall();
};
