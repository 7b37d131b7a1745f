#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

//==============================================================================
/** Keeps a window that is not resizable at its one size.

    Now and then, as a window first shows on X11, its native window reports a
    size it never had (the 128 x 128 of its icon was seen). JUCE takes it as the
    window's size: the content is laid out in it, clicks miss what they aim at,
    and size hints set from it fix the window there.

    The window calls holdSize() once it has its one size, and restoreSize() in
    its resized() after its base class's: a size other than the one held is put
    back at once.
*/
class FirstConfigureGuard final
{
public:
    /** From now on the window keeps the size it has now. */
    void holdSize (const juce::Component& window);

    /** True when the window had another size than the one held and was given
        it back; its resized() has then run again with the right size, and the
        caller should do no more with the wrong one.
    */
    bool restoreSize (juce::Component& window);

private:
    std::optional<juce::Point<int>> size;
};
