#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

//==============================================================================
/** Gives a window a key again when it came with a modifier key that is no
    longer down.

    On X11, JUCE learns of a modifier key only from that key's own press and
    release. When the release goes elsewhere (the window manager holds the
    keyboard for its Alt+F4, or the focus moved while Alt was held), the program
    keeps the modifier down, and every later key arrives with it: S in a
    question becomes Alt+S and presses nothing, Ctrl+S becomes Ctrl+Alt+S.

    Added to a top-level window with addKeyListener, it hears each key that
    nothing in the window took, asks the keyboard which modifiers are down now,
    and, where the key came with one that is not, takes it out of JUCE's
    modifiers and hands the window the key again as it was typed (the change of
    the keys' state first, as JUCE does, for the buttons whose shortcut it is).
    Keys without a modifier, or whose modifiers are all really down, pass
    untouched. One object can serve any number of windows. A window's key
    listeners hear a key before the window itself does, the one added last
    first: add it after any other.
*/
class StaleModifierKeys final : public juce::KeyListener
{
public:
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    /** The shift, ctrl (command) and alt keys that the keyboard holds down now,
        or nothing where the platform keeps JUCE's modifiers right itself.
    */
    static std::optional<juce::ModifierKeys> keyboardModifiersNow();

private:
    bool retrying = false;
};
