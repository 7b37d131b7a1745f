/*
 * Recognises the firmware-upgrade port by its name, even when the platform cuts port names to a
 * fixed length. A name counts when it holds the bootloader name as a whole word, ignoring case. It
 * also counts when it is exactly the cut length long and ends in the first nine or more characters
 * of that name, starting a word.
 */
#include "zorvane_core/PortNames.h"

namespace zorvane::PortNames
{

namespace
{
    constexpr auto bootloaderName = "zorvane firmware upgrade";

    // "Zorvane f": the maker's name alone could start any of its ports' names.
    constexpr int minimumBootloaderCut = 9;

    bool sameCharacter (juce::juce_wchar fromText, juce::juce_wchar fromName)
    {
        // A '?' in the text stands for any one character.
        return fromText == '?'
               || juce::CharacterFunctions::toLowerCase (fromText) == juce::CharacterFunctions::toLowerCase (fromName);
    }
} // namespace

int platformCutLength() noexcept
{
#if JUCE_WINDOWS
    return winMMCutLength;
#else
    return 0;
#endif
}

bool mayBeCut (const juce::String& name, int cutLength) noexcept
{
    return cutLength > 0 && name.length() == cutLength;
}

int lengthOfCutEnding (const juce::String& name, const juce::String& text, int minimumLength)
{
    const auto nameLength = name.length();

    // Longest first, so "MIDI Zorvane firmw" against "zorvane firmware upgrade" gives 13, the
    // length of "Zorvane firmw".
    for (auto length = juce::jmin (text.length(), nameLength); length >= juce::jmax (1, minimumLength); --length)
    {
        bool matches = true;

        for (int i = 0; i < length && matches; ++i)
            matches = sameCharacter (text[i], name[nameLength - length + i]);

        if (matches)
            return length;
    }

    return 0;
}

bool endsWithCutBootloaderName (const juce::String& portName, int cutLength)
{
    if (! mayBeCut (portName, cutLength))
        return false;

    const auto length = lengthOfCutEnding (portName, bootloaderName, minimumBootloaderCut);

    // It must start a word of the name, as the whole name must be one.
    const auto start = portName.length() - length;
    // A length of 0 means no ending matched.
    return length > 0 && (start == 0 || ! juce::CharacterFunctions::isLetterOrDigit (portName[start - 1]));
}

bool namesBootloader (const juce::String& portName)
{
    return portName.containsWholeWordIgnoreCase (bootloaderName) || endsWithCutBootloaderName (portName);
}

} // namespace zorvane::PortNames
