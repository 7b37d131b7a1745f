#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

//==============================================================================
/** Gives a window a key again when it came with a modifier key that is no
    longer down.

    On X11, JUCE learns of a modifier key only from that key's own press and
    release. When the release goes elsewhere (the window manager holds the
    keyboard for its Alt+F4, or the focus moves to a new window as Ctrl+S opens
    it), the program keeps the modifier down, and every later key arrives with
    it: S in a question becomes Alt+S and presses nothing, Escape in a file
    chooser becomes Ctrl+Escape and does not close it.

    While one of these exists, every component that takes the keyboard focus,
    in any window (the main window, the questions, the file choosers, the
    wizard), gets it as a key listener. It hears each key first, and when
    the key came with a modifier that the keyboard does not hold now, takes that
    modifier out of JUCE's and hands the window the key again as it was typed
    (the change of the keys' state first, as JUCE does, for the buttons whose
    shortcut it is). Other keys pass untouched. The keyboard is asked when the
    key is handled, not when it was typed: a modifier let go in between (the
    program busy) counts as not held.

    Make one after the first window can exist, on the message thread, and
    destroy it there.
*/
class StaleModifierKeys final : public juce::KeyListener, private juce::FocusChangeListener
{
public:
    StaleModifierKeys();
    ~StaleModifierKeys() override;

    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    /** The shift, ctrl (command) and alt keys that the keyboard holds down now,
        or nothing where the platform keeps JUCE's modifiers right itself.
    */
    static std::optional<juce::ModifierKeys> keyboardModifiersNow();

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;

    // The components it listens to, for taking itself out of those still there.
    juce::Array<juce::Component::SafePointer<juce::Component>> listenedTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StaleModifierKeys)
};
