/*
 * Turns typed text into a value 0..127, either as a plain number for any type or as a note name
 * for notes. Also works out which list index a step key moves the value box to. Both are pure
 * functions of their arguments.
 */
#include "app/model/ValueEntry.h"

namespace
{
constexpr int maxValue = 127;

std::optional<int> parseNumber (const juce::String& text)
{
    // Accepts at most three digits with nothing else, so a sign or a point is refused before
    // getIntValue. Values 128..999 fail the bound below.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    const auto number = text.getIntValue();
    return number <= maxValue ? std::optional<int> (number) : std::nullopt;
}

// Removing the brackets and blanks turns "C#(4)" into "C#4" and "C(-1)" into "C-1", so the box's
// own spelling and the written spelling take the same path.
std::optional<int> parseNoteName (juce::String text)
{
    // The box's own spelling puts the octave in brackets: "C#(4)".
    text = text.removeCharacters ("() ");

    if (text.length() < 2)
        return std::nullopt;

    constexpr int pitchClasses[] { 9, 11, 0, 2, 4, 5, 7 }; // A..G
    const auto letter = juce::CharacterFunctions::toUpperCase (text[0]);

    if (letter < 'A' || letter > 'G')
        return std::nullopt;

    auto pitchClass = pitchClasses[letter - 'A'];
    auto rest = text.substring (1);

    if (rest.startsWithChar ('#'))
    {
        // A sharp or flat can push the pitch class to 12 or -1, and only the bound check below
        // decides. "Cb-1" gives -1 and "B#9" gives 132, and both are refused, while "G9" gives
        // 127.
        ++pitchClass;
        rest = rest.substring (1);
    }
    else if (rest.startsWithChar ('b'))
    {
        // Only a lower-case 'b' is a flat. The first letter was already upper-cased, so "bb4" is B
        // flat in octave 4, value 70.
        --pitchClass;
        rest = rest.substring (1);
    }

    auto negative = false;

    if (rest.startsWithChar ('-'))
    {
        negative = true;
        rest = rest.substring (1);
    }

    if (rest.isEmpty() || rest.length() > 2 || ! rest.containsOnly ("0123456789"))
        return std::nullopt;

    const auto octave = negative ? -rest.getIntValue() : rest.getIntValue();
    // Octave -1 starts at value 0, so "C4" is (4 + 1) * 12 + 0 = 60.
    const auto value = (octave + 1) * 12 + pitchClass;

    if (value < 0 || value > maxValue)
        return std::nullopt;

    return value;
}
} // namespace

std::optional<int> ValueEntry::parse (const juce::String& typed, CtType type)
{
    const auto text = typed.trim();

    // A number is tried first, for every type.
    if (auto number = parseNumber (text))
        return number;

    // A note name means nothing for a controller or the pitch bend.
    if (type == CtType::Note)
        return parseNoteName (text);

    return std::nullopt;
}

std::optional<int> ValueEntry::indexAfter (Step step, int current, int numItems)
{
    if (numItems <= 0)
        return std::nullopt;

    const auto last = numItems - 1;
    int target = current;

    switch (step)
    {
        case Step::previous:
            // With no selection (-1), previous and pageUp land on the first item, and pageDown
            // lands on item 11, one page in.
            target = current < 0 ? 0 : current - 1;
            break;
        case Step::next:
            target = current + 1;
            break;
        case Step::pageUp:
            target = current < 0 ? 0 : current - pageSize;
            break;
        case Step::pageDown:
            target = current < 0 ? pageSize - 1 : current + pageSize;
            break;
        case Step::first:
            target = 0;
            break;
        case Step::last:
            target = last;
            break;
    }

    target = juce::jlimit (0, last, target);
    // A step that ends where it started gives nothing, such as previous from 0 or next from the
    // last item. For example, pageUp from 5 in 128 items gives -7, which is clamped to 0.
    return target == current ? std::nullopt : std::optional<int> (target);
}
