#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

//==============================================================================
/** Which of the system's fonts draws the characters a typeface lacks (Chinese,
    Japanese or Korean in a file name, say), as the desktop's other programs
    pick it: fontconfig's own list for the sans-serif font, best first, and in
    it the first font that has every character.

    JUCE 7's FreeType typefaces fall back to nothing: a character the one font
    lacks is drawn as its box.
*/
namespace FontFallback
{
/** One font fontconfig offers: its family name and whether it has a
    character.
*/
struct Candidate
{
    juce::String family;
    std::function<bool (juce::juce_wchar)> has;
};

/** The index of the first candidate that has every character of `text`; when
    none has all, of the first that has the most; -1 when none has any (or the
    text is empty). Blanks and control characters count for no font.
*/
int choose (const juce::String& text, const std::vector<Candidate>& candidates);

/** A system font: its family, and the file (and the face in it) it comes from. */
struct Font
{
    juce::String family;
    juce::File file;
    int faceIndex = 0;

    bool exists() const { return family.isNotEmpty(); }
};

/** The system font that draws `text` in the sans-serif font of `style`
    ("Bold" or any other, taken as regular), by choose() over fontconfig's
    fonts for it; none where there is no fontconfig or no font has any of the
    characters.
*/
Font fontFor (const juce::String& text, const juce::String& style);
} // namespace FontFallback
