/*
 * Keeps up to maxFiles files, newest first, and turns the list into newline-separated full paths
 * and back for the settings. add and restore take only absolute paths and never hold a file twice;
 * checkStillThere drops a file that has gone and says so.
 */
#include "app/device/RecentMapFiles.h"

void RecentMapFiles::add (const juce::File& file)
{
    if (! juce::File::isAbsolutePath (file.getFullPathName()))
        return;

    // Removing first makes a file added again move to the front instead of appearing twice.
    files.removeAllInstancesOf (file);
    files.insert (0, file);

    while (files.size() > maxFiles)
        files.removeLast();
}

void RecentMapFiles::remove (const juce::File& file)
{
    files.removeAllInstancesOf (file);
}

juce::String RecentMapFiles::toString() const
{
    juce::StringArray lines;

    for (const auto& file : files)
        lines.add (file.getFullPathName());

    return lines.joinIntoString ("\n");
}

void RecentMapFiles::restore (const juce::String& text)
{
    files.clear();

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto path = line.trim();

        // Lines after the eighth kept path are not read; blank lines trim to empty and fail the
        // absolute-path test.
        if (files.size() >= maxFiles)
            break;

        if (juce::File::isAbsolutePath (path) && ! files.contains (juce::File (path)))
            files.add (juce::File (path));
    }
}

juce::Result RecentMapFiles::checkStillThere (const juce::File& file)
{
    if (file.existsAsFile())
        return juce::Result::ok();

    remove (file);
    return juce::Result::fail ("The file " + file.getFullPathName()
                               + " is no longer there; it has been taken off the list of recent files.");
}
