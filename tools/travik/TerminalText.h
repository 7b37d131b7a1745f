#pragma once

#include <juce_core/juce_core.h>

namespace TerminalText
{

/** Text from outside (a server's firmware list) made safe to print on a terminal
    line: every control character is written as an escape, so a name can't end the
    line, forge another one, or send the terminal an escape sequence.

    CR, LF and tab become \r, \n and \t; the other C0 controls and DEL become \xHH;
    the C1 controls (U+0080 to U+009F) become \u00HH. A backslash is doubled, so
    that an escape can always be told from the same characters in the text.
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
        else if (c >= 0x80 && c <= 0x9F)
            escaped << "\\u" << hex (4);
        else
            escaped += c;
    }

    return escaped;
}

} // namespace TerminalText
