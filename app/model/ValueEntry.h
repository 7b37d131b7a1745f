#pragma once

#include "app/model/ControllerMap.h"

#include <optional>

//==============================================================================
/** What the value box makes of what a musician types or presses: a typed note
    name or number becomes a value, a step key becomes the item to select.

    Kept apart from the box so that it can be tested without a window.
*/
namespace ValueEntry
{
/** The value 0..127 that `typed` names, or nothing when it names none.

    A number ("60") is the value itself. For a note a note name is taken too,
    spelt as the value box shows it ("C(4)", "C#(4)") or as musicians write it
    ("C4", "c#4", "Db4", "Bb-1"), middle C being C4, value 60. Blanks around
    the text are ignored.
*/
std::optional<int> parse (const juce::String& typed, CtType type);

/** The keys and wheel steps that move the value box's selection. */
enum class Step
{
    previous,
    next,
    pageUp,
    pageDown,
    first,
    last
};

/** How many items a page step moves: an octave of notes. */
constexpr int pageSize = 12;

/** The item index a step moves the selection to, from `current` (-1 for none) in
    a list of `numItems`; nothing when the list is empty or the step goes nowhere.
    A step past either end stops at that end.
*/
std::optional<int> indexAfter (Step step, int current, int numItems);
} // namespace ValueEntry
