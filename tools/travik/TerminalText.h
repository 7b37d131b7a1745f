#pragma once

#include <juce_core/juce_core.h>

namespace TerminalText
{

/** A character that moves or reorders what follows it on the line: a
    bidirectional mark, embedding, override or isolate, or a line or paragraph
    separator.
*/
inline bool movesText (juce::juce_wchar c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

/** Text from outside (a server's firmware list) made safe to print on a terminal
    line: every control character is written as an escape, so a name can't end the
    line, forge another one, or send the terminal an escape sequence.

    CR, LF and tab become \r, \n and \t; the other C0 controls and DEL become \xHH;
    the C1 controls (U+0080 to U+009F) become \u00HH. The characters that move or
    reorder what follows them on the line are escaped as \uHHHH as well: the
    bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E,
    U+200F, U+202A to U+202E, U+2066 to U+2069), so that "v1.2" can't be shown
    as "2.1v", and the line and paragraph separators (U+2028, U+2029). A
    backslash is doubled, so that an escape can always be told from the same
    characters in the text.
*/
inline juce::String escapeControlCharacters (const juce::String& text)
{
    juce::String escaped;
    escaped.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto hex = [c] (int digits) { return juce::String::toHexString ((int) c).paddedLeft ('0', digits).toUpperCase(); };

        if (c == '\\')
            escaped << "\\\\";
        else if (c == '\r')
            escaped << "\\r";
        else if (c == '\n')
            escaped << "\\n";
        else if (c == '\t')
            escaped << "\\t";
        else if (c < 0x20 || c == 0x7F)
            escaped << "\\x" << hex (2);
        else if ((c >= 0x80 && c <= 0x9F) || movesText (c))
            escaped << "\\u" << hex (4);
        else
            escaped += c;
    }

    return escaped;
}

} // namespace TerminalText
