#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The messages of a file that could not be read or written: the program's own
    text ("Could not load mapping data", "Failed to write mapping file") stays
    the first line, and the file and why it failed follow on the next, so that
    the user learns which file and what to do about it.
*/
namespace FileFailure
{
/** "MESSAGE", a new line, then "PATH: REASON"; only MESSAGE when there is no
    reason.
*/
juce::String compose (const juce::String& message, const juce::File& file, const juce::String& reason);

/** The first line of a message: the program's own text. */
juce::String firstLine (const juce::String& message);

/** Why `file` can't be read at all: "does not exist", "is a folder", "is a FIFO
    (a pipe), not a regular file", "may not be read (permission denied)", "is
    empty"; empty when it is a regular file that can be read.
*/
juce::String readReason (const juce::File& file);
} // namespace FileFailure
