/*
 * Keeps which panel controls are selected, in the order they were added, plus one primary id that
 * is 0 only when nothing is selected. selectOnly and selectRectangle replace the whole set, while
 * toggle edits it and never removes the last member. rectangle() turns two corner ids into rows
 * and columns of the 10-wide grid and back into ids.
 */
#include "app/model/ControlSelection.h"

void ControlSelection::selectOnly (int id)
{
    // Clearing first means an id outside 1..50 leaves nothing selected and the primary at 0.
    clear();

    if (! isControl (id))
        return;

    ids.add (id);
    primary = id;
}

void ControlSelection::toggle (int id)
{
    if (! isControl (id))
        return;

    if (! ids.contains (id))
    {
        ids.add (id);
        primary = id;
        return;
    }

    if (ids.size() == 1)
        return;

    ids.removeFirstMatchingValue (id);

    // ids keeps insertion order, so the primary falls back to the most recently added control
    // still selected.
    if (primary == id)
        primary = ids.getLast();
}

void ControlSelection::selectRectangle (int fromId, int toId)
{
    const auto inside = rectangle (fromId, toId);

    // A bad corner leaves the current selection and primary untouched.
    if (inside.isEmpty())
        return;

    ids = inside;
    primary = toId;
}

void ControlSelection::clear()
{
    ids.clear();
    primary = 0;
}

juce::Array<int> ControlSelection::getIds() const
{
    auto sorted = ids;
    sorted.sort();
    return sorted;
}

juce::Array<int> ControlSelection::rectangle (int fromId, int toId)
{
    juce::Array<int> inside;

    if (! isControl (fromId) || ! isControl (toId))
        return inside;

    // Example: rectangle (23, 5) gives rows 0..2 and columns 2..4, which is 3, 4, 5, 13, 14, 15,
    // 23, 24, 25.
    const auto rowOf = [] (int id) { return (id - 1) / numColumns; };
    const auto columnOf = [] (int id) { return (id - 1) % numColumns; };

    const auto top = juce::jmin (rowOf (fromId), rowOf (toId));
    const auto bottom = juce::jmax (rowOf (fromId), rowOf (toId));
    const auto left = juce::jmin (columnOf (fromId), columnOf (toId));
    const auto right = juce::jmax (columnOf (fromId), columnOf (toId));

    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            inside.add (row * numColumns + column + 1);

    return inside;
}
