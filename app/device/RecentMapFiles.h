#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The map files opened or saved last, newest first, as the Load File button's
    menu offers them. Kept in the settings as one path a line.
*/
class RecentMapFiles
{
public:
    static constexpr int maxFiles = 8;

    /** Puts `file` first, taking it out of where it was; the oldest beyond
        maxFiles drop off.
    */
    void add (const juce::File& file);

    void remove (const juce::File& file);

    const juce::Array<juce::File>& getFiles() const noexcept { return files; }

    /** One full path a line, newest first. */
    juce::String toString() const;

    /** The list a toString() made; lines that are no absolute path, and repeats,
        are left out.
    */
    void restore (const juce::String& text);

    /** Before a file of the list is opened: fails, saying so, when the file has
        gone, and takes it off the list.
    */
    juce::Result checkStillThere (const juce::File& file);

private:
    juce::Array<juce::File> files;
};
