/*
 * Orders dotted version strings part by part and picks the highest entry of a firmware list. Parts
 * made only of digits compare as numbers of any length and rank above every other part. Other
 * parts compare as case-blind natural text.
 */
#include "zorvane_firmware/transfer/FirmwareVersions.h"

namespace zorvane
{

namespace
{
    bool isNumber (const juce::String& part)
    {
        return part.isNotEmpty() && part.containsOnly ("0123456789");
    }

    // Digits of any length compare without overflow: without their leading
    // zeros, the longer is the larger, and of equal length the text decides.
    int compareNumbers (const juce::String& a, const juce::String& b)
    {
        // Leading zeros are dropped first, so "007" equals "7", and "0" equals "00" because both
        // become empty.
        const auto x = a.trimCharactersAtStart ("0");
        const auto y = b.trimCharactersAtStart ("0");

        if (x.length() != y.length())
            return x.length() < y.length() ? -1 : 1;

        return x.compare (y);
    }

    int comparePart (const juce::String& a, const juce::String& b)
    {
        const auto aIsNumber = isNumber (a);
        const auto bIsNumber = isNumber (b);

        if (aIsNumber && bIsNumber)
            return compareNumbers (a, b);

        // A number outranks text, so "2" is above "rc1".
        if (aIsNumber != bIsNumber)
            return aIsNumber ? 1 : -1;

        const auto order = a.compareNatural (b, false);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
} // namespace

namespace
{
    // "1..2" has an empty part; an empty version is one empty part.
    juce::StringArray partsOf (const juce::String& version)
    {
        auto parts = juce::StringArray::fromTokens (version.trim(), ".", {});

        if (parts.isEmpty())
            parts.add ({});

        return parts;
    }
} // namespace

int FirmwareVersions::compare (const juce::String& a, const juce::String& b)
{
    const auto partsOfA = partsOf (a);
    const auto partsOfB = partsOf (b);

    for (int i = 0; i < juce::jmax (partsOfA.size(), partsOfB.size()); ++i)
    {
        // The shorter version is padded with "0". So "1.2" against "1.2.rc1" compares "0" with
        // "rc1", and the number makes "1.2" higher.
        const auto order = comparePart (i < partsOfA.size() ? partsOfA[i] : "0",
                                        i < partsOfB.size() ? partsOfB[i] : "0");

        if (order != 0)
            return order;
    }

    return 0;
}

juce::ValueTree FirmwareVersions::findLatest (const juce::ValueTree& firmwares)
{
    juce::ValueTree latest;

    // The first entry is always taken. After that only a strictly higher version replaces it, so
    // of equal versions the earliest stays.
    for (const auto& entry : firmwares)
        if (! latest.isValid() || compare (entry["version"].toString(), latest["version"].toString()) > 0)
            latest = entry;

    return latest;
}

} // namespace zorvane
