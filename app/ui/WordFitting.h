#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/** Fits a short text into a small box by breaking it between words and, where
    that is not enough, by a smaller font: never inside a word, never squeezed,
    never cut short.
*/
namespace WordFitting
{
struct Fit
{
    /** The font the lines are drawn in. */
    juce::Font font;

    /** The text's words, one line each entry; empty when nothing fits. */
    juce::StringArray lines;

    bool fits() const noexcept { return ! lines.isEmpty(); }
};

/** The largest font, from `font` down to `smallestHeight` in quarter steps,
    in which the words of `text` (separated by blanks) fill at most as many
    lines as the height takes, each line no wider than `width`. Each line is
    as full as it can be. Returns no lines when even the smallest font leaves
    a word wider than `width` or the lines taller than `height`.
*/
Fit fit (const juce::Font& font, const juce::String& text, float width, float height, float smallestHeight);

/** The glyphs of a fit, each line centred in `area` and the lines together
    centred vertically.
*/
juce::GlyphArrangement arrange (const Fit& fit, juce::Rectangle<float> area);

/** `text` as it is when it is no wider than `width` in `font`; else its start
    and its end with an ellipsis between them, as much of both as fits (the
    end a character longer where they cannot be equal, since a file's
    extension and the last words of a name tell names apart). Nothing but the
    ellipsis when not even one character of each fits. Never splits a
    character of more than one code unit: JUCE's strings count code points.
*/
juce::String shortenInMiddle (const juce::Font& font, const juce::String& text, float width);
} // namespace WordFitting
