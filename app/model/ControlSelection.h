#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Which of the 50 control buttons are selected: one after a click, more after
    Shift+clicks or a drag across the panel. One of them is the primary control,
    the one whose assignment the attribute boxes show.

    Ids are 1 to 50, the panel's 5 rows of 10.
*/
class ControlSelection
{
public:
    static constexpr int numControls = 50;
    static constexpr int numColumns = 10;

    /** Only `id`, which becomes the primary control and the start of a drag. */
    void selectOnly (int id);

    /** Shift+click: adds `id`, making it the primary, or takes it out again. The
        last control stays selected: a selection is never emptied this way.
    */
    void toggle (int id);

    /** A drag from `fromId` to `toId`: every control in the panel's rectangle
        with those two at its corners; `toId` becomes the primary.
    */
    void selectRectangle (int fromId, int toId);

    void clear();

    bool contains (int id) const { return ids.contains (id); }
    int size() const { return ids.size(); }

    /** The selected ids in the panel's order. */
    juce::Array<int> getIds() const;

    /** The primary control, or 0 when none is selected. */
    int getPrimary() const noexcept { return primary; }

    /** The ids in the rectangle with `fromId` and `toId` at its corners, in the
        panel's order; empty when either is no control.
    */
    static juce::Array<int> rectangle (int fromId, int toId);

private:
    static bool isControl (int id) { return id >= 1 && id <= numControls; }

    juce::Array<int> ids;
    int primary = 0;
};
