#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Files that exist only while something is being written (the temporary file
    beside a map file being saved). Should the process be ended by SIGINT or
    SIGTERM on the way (on Windows: Ctrl+C or Ctrl+Break, the console window
    closing, log-off or shut-down), they are removed before it goes, so that a
    killed run leaves nothing behind.
*/
namespace zorvane::PendingFiles
{
/** Catches SIGINT and SIGTERM: the pending files are removed, then the process
    ends as the signal would have ended it. The command-line tool calls this
    once at start; a program that handles these signals itself does not.
*/
void removeOnSignal();

/** Lists a file as pending for as long as this object lives. */
class Scope
{
public:
    explicit Scope (const juce::File& file);
    ~Scope();

private:
    int slot = -1;

    JUCE_DECLARE_NON_COPYABLE (Scope)
};
} // namespace zorvane::PendingFiles
