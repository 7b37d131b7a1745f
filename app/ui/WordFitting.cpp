#include "app/ui/WordFitting.h"

namespace
{
constexpr float heightStep = 0.25f;

/** The words filled greedily into lines no wider than `width`, or nothing if
    a word alone is wider.
*/
juce::StringArray fillLines (const juce::Font& font, const juce::StringArray& words, float width)
{
    juce::StringArray lines;
    juce::String line;

    for (const auto& word : words)
    {
        if (font.getStringWidthFloat (word) > width)
            return {};

        const auto longer = line.isEmpty() ? word : line + " " + word;

        if (line.isNotEmpty() && font.getStringWidthFloat (longer) > width)
        {
            lines.add (line);
            line = word;
        }
        else
        {
            line = longer;
        }
    }

    if (line.isNotEmpty())
        lines.add (line);

    return lines;
}
} // namespace

//==============================================================================
WordFitting::Fit WordFitting::fit (const juce::Font& font, const juce::String& text,
                                   float width, float height, float smallestHeight)
{
    const auto words = juce::StringArray::fromTokens (text, " ", {});
    juce::StringArray nonEmptyWords;

    for (const auto& word : words)
        if (word.isNotEmpty())
            nonEmptyWords.add (word);

    if (nonEmptyWords.isEmpty() || width <= 0.0f || height <= 0.0f)
        return { font, {} };

    for (auto fontHeight = font.getHeight();; fontHeight -= heightStep)
    {
        // The last try is the smallest height itself, whatever the steps came to.
        fontHeight = juce::jmax (fontHeight, smallestHeight);
        const auto candidate = font.withHeight (fontHeight);
        const auto lines = fillLines (candidate, nonEmptyWords, width);

        if (! lines.isEmpty() && (float) lines.size() * fontHeight <= height)
            return { candidate, lines };

        if (fontHeight <= smallestHeight)
            return { candidate, {} };
    }
}

juce::GlyphArrangement WordFitting::arrange (const Fit& fit, juce::Rectangle<float> area)
{
    juce::GlyphArrangement glyphs;
    const auto lineHeight = fit.font.getHeight();
    auto y = area.getCentreY() - lineHeight * (float) fit.lines.size() * 0.5f;

    for (const auto& line : fit.lines)
    {
        // Placed as it is: each line fits its width, and nothing may squeeze or
        // shorten it over a rounding difference.
        const auto first = glyphs.getNumGlyphs();
        glyphs.addLineOfText (fit.font, line, area.getX(), y);
        glyphs.justifyGlyphs (first, glyphs.getNumGlyphs() - first, area.getX(), y, area.getWidth(), lineHeight,
                              juce::Justification::centred);
        y += lineHeight;
    }

    return glyphs;
}

juce::String WordFitting::shortenInMiddle (const juce::Font& font, const juce::String& text, float width)
{
    if (font.getStringWidthFloat (text) <= width)
        return text;

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const auto length = text.length();

    const auto shortened = [&] (int kept) {
        const auto head = kept / 2;
        const auto tail = kept - head;
        return text.substring (0, head).trimEnd() + ellipsis + text.substring (length - tail).trimStart();
    };

    // The widest that fits: the width grows with what is kept, so a binary
    // search over the number of characters kept finds it.
    auto low = 0;
    auto high = length - 1;

    while (low < high)
    {
        const auto middle = (low + high + 1) / 2;

        if (font.getStringWidthFloat (shortened (middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }

    return low >= 2 ? shortened (low) : ellipsis;
}
