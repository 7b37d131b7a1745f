#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The names of the temporary files a save writes beside its target before it
    renames them over it: hidden, and made so that no user's file looks like one.

        .<target's name>.travik-save-<process id>-<16 hex digits>

    A run that is killed between the two (SIGKILL cannot be caught) leaves one
    behind; the next save into that folder removes it.
*/
namespace zorvane::TemporaryFiles
{
/** A new name for a temporary file of this process beside a file called `targetName`. */
juce::String makeName (const juce::String& targetName);

/** True for a name makeName() could have given, in this process or another. */
bool isTemporaryName (const juce::String& fileName);

/** Removes from `folder` the temporary files of processes that no longer run:
    only regular files of this name pattern that belong to this user. Files of a
    save still running, in this process or another, are left alone. Returns how
    many went.
*/
int removeLeftOvers (const juce::File& folder);
} // namespace zorvane::TemporaryFiles
