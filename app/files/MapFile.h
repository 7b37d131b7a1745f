#pragma once

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/** Map files ("*.travik"): one map as UTF-8 XML.

    A map file comes from anywhere (mail, forums), so reading bounds its size,
    parses it through zorvane::XmlGuard and then checks that it is a proper map
    before anything of the program sees it.

    In the Mackie, Logic and Pro Tools modes the device's buttons send fixed
    codes, whatever a map says; the editor shows those codes and the transfer
    sends them. A file that asks such a button for something else is loaded with
    the fixed code in its place, and says so, so that what the editor shows is
    what the device gets.
*/
namespace MapFile
{
/** A proper map is a few kB; anything larger is refused before it is read. */
constexpr juce::int64 maxFileSize = 1 << 20;

/** map > controls > control. */
constexpr int maxDepth = 3;

/** Writes a map tree in the file format, replacing the file atomically: on
    failure an existing file is left as it was. Only a regular file is
    replaced, and only one that may be written; it keeps its permissions, and
    a symbolic link is written through, in its target's folder. A failure says
    "Failed to write mapping file", then the file and the writer's reason on a
    line of its own.
*/
juce::Result write (const juce::ValueTree& map, const juce::File& file);

/** Reads, checks and returns a map with its canonical "mode" and "name" first.
    Fails with "Could not load mapping data", then the file and what was wrong
    on a line of its own (FileFailure::compose), and leaves `map` untouched. `notes`, when given, receives
    what of the file was not taken as it stood (see findNotes).
*/
juce::Result read (const juce::File& file, juce::ValueTree& map, juce::StringArray* notes = nullptr);

/** The same for the bytes of a map file already in memory; the second line
    of a failure is what was wrong, without a file.
*/
juce::Result parse (const void* data, size_t numBytes, juce::ValueTree& map, juce::StringArray* notes = nullptr);

/** Every problem that keeps a tree from being a proper map, one text each,
    naming the control and the field; empty for a proper map.
*/
juce::StringArray findProblems (const juce::ValueTree& map);

/** What of a proper map loading does not take as it stands, one text each: a
    "mode" that names no mode (read as Mackie), and the controls of a mode with
    fixed buttons that ask for something else than their fixed code.
*/
juce::StringArray findNotes (const juce::ValueTree& map);

/** The problems of a file: read's failure (the reason on its second line) when
    it cannot be read or parsed, else those of findProblems. When there are
    none, `notes` receives its notes.
*/
juce::StringArray checkFile (const juce::File& file, juce::StringArray* notes = nullptr);

/** The text of a map file for this tree, exactly as write() stores it. */
juce::String toText (const juce::ValueTree& map);
} // namespace MapFile
