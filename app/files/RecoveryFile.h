#pragma once

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/** The recovery file: the maps that held unsaved changes when the editor was
    ended by a signal it could not ask about, each with the file it came from,
    so that the next start can bring them back.

    UTF-8 XML: a "recovery" element with one "unsaved" element per map, whose
    "source" attribute names the map's file (empty for none) and whose one child
    is the map as a map file holds it.
*/
namespace RecoveryFile
{
struct Entry
{
    juce::ValueTree map;
    juce::File source;
};

/** Writes the entries, replacing the file atomically and making its folder. */
juce::Result write (const juce::Array<Entry>& entries, const juce::File& file);

/** Reads the entries back; every map is checked as a map file's is. Fails, and
    leaves `entries` untouched, when the file cannot be read or any map in it is
    not a proper map.
*/
juce::Result read (const juce::File& file, juce::Array<Entry>& entries);

/** The file's name in the user's data folder. */
constexpr auto fileName = "recovery.travik-set";
} // namespace RecoveryFile
