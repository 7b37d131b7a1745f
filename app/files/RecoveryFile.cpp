/*
 * Saves and restores, as one XML file, the maps that held unsaved changes, each with its source
 * file. write builds a "recovery" root with one "unsaved" child per entry and replaces the target
 * through CheckedFileWriter. keep merges new entries into what an existing file already holds
 * before writing. read refuses the whole file at the first bad map and otherwise replaces the
 * caller's array. Each map read back goes through MapFile's text form and parser, so it meets the
 * checks a map file meets.
 */
#include "app/files/RecoveryFile.h"

#include "app/files/MapFile.h"
#include "zorvane_core/CheckedFileWriter.h"

#include <algorithm>

namespace
{
// read looks for the same names, so these must stay in step with what write produced.
const juce::Identifier recoveryTag ("recovery");
const juce::Identifier unsavedTag ("unsaved");
const juce::Identifier sourceAttribute ("source");

// A file of maps as large as map files can be, and their file names.
constexpr juce::int64 maxFileSize = RecoveryFile::maxEntries * MapFile::maxFileSize + 64 * 1024;

// Every read failure begins with the same sentence, followed by the specific cause.
juce::Result unreadable (const juce::String& why)
{
    return juce::Result::fail ("Could not read the recovered maps: " + why);
}
} // namespace

juce::Result RecoveryFile::write (const juce::Array<Entry>& entries, const juce::File& file)
{
    juce::XmlElement root (recoveryTag.toString());

    for (const auto& entry : entries)
    {
        auto* unsaved = root.createNewChildElement (unsavedTag.toString());
        // A default File is stored as an empty source, which read leaves as a default File.
        unsaved->setAttribute (sourceAttribute, entry.source == juce::File() ? juce::String()
                                                                             : entry.source.getFullPathName());

        if (auto xml = entry.map.createXml())
            unsaved->addChildElement (xml.release());
    }

    // createDirectory also succeeds when the folder already exists, so only a folder that cannot
    // be made stops the write.
    if (! file.getParentDirectory().createDirectory())
        return juce::Result::fail ("Could not make the folder " + file.getParentDirectory().getFullPathName());

    // Written beside the target and moved over it, so that a file that is there
    // is always whole.
    if (const auto written = zorvane::CheckedFileWriter::replace (file, root.toString()); written.failed())
        return juce::Result::fail ("Could not write " + file.getFullPathName() + ": " + written.getErrorMessage());

    return juce::Result::ok();
}

// Merges into an existing file; with no file yet, the entries are written as they are.
juce::Result RecoveryFile::keep (const juce::Array<Entry>& entries, const juce::File& file)
{
    if (! file.exists())
        return write (entries, file);

    juce::Array<Entry> kept;

    // A file that cannot be read is renamed to a free sibling name rather than overwritten, and
    // the new entries are written alone.
    if (read (file, kept).failed())
    {
        const auto aside = file.getNonexistentSibling (false);

        if (! file.moveFileTo (aside))
            return juce::Result::fail ("Could not move " + file.getFullPathName() + " aside");

        return write (entries, file);
    }

    // Old entries with the same source and an equivalent map are dropped, so keeping the same
    // state twice does not duplicate it.
    kept.removeIf ([&entries] (const Entry& old) {
        return std::any_of (entries.begin(), entries.end(), [&old] (const Entry& entry) {
            return entry.source == old.source && entry.map.isEquivalentTo (old.map);
        });
    });

    // New entries go last and the count removed from the front is size minus maxEntries, so the
    // oldest go first; a zero or negative count removes nothing.
    kept.addArray (entries);
    kept.removeRange (0, kept.size() - maxEntries);
    return write (kept, file);
}

juce::Result RecoveryFile::read (const juce::File& file, juce::Array<Entry>& entries)
{
    if (! file.existsAsFile())
        return unreadable ("there is no file " + file.getFullPathName());

    if (file.getSize() > maxFileSize)
        return unreadable ("the file is too large");

    const auto root = juce::XmlDocument::parse (file.loadFileAsString());

    if (root == nullptr || ! root->hasTagName (recoveryTag.toString()))
        return unreadable ("the file is damaged");

    juce::Array<Entry> found;

    for (auto* unsaved : root->getChildWithTagNameIterator (unsavedTag.toString()))
    {
        auto* mapXml = unsaved->getFirstChildElement();

        if (mapXml == nullptr)
            return unreadable ("a map is missing");

        // Checked as a map file is, through the same reader.
        const auto text = MapFile::toText (juce::ValueTree::fromXml (*mapXml));
        Entry entry;

        // The map's text goes through MapFile::parse, so it is checked as a map file is, and its
        // failure text becomes the cause.
        if (const auto result = MapFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), entry.map); result.failed())
            return unreadable (result.getErrorMessage());

        const auto source = unsaved->getStringAttribute (sourceAttribute);

        // A relative or empty path leaves the source as a default File.
        if (source.isNotEmpty() && juce::File::isAbsolutePath (source))
            entry.source = juce::File (source);

        found.add (entry);
    }

    // Assigned only after every map has passed, so a failure leaves the caller's array as it was.
    entries = found;
    return juce::Result::ok();
}
