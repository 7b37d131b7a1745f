#pragma once

#include <juce_core/juce_core.h>

namespace zorvane
{

//==============================================================================
/** The one way the program writes a file (maps, the recovery file, the
    settings, downloaded firmware): a file is either replaced whole or left as
    it was, and a failure says why.

    The bytes go into a hidden temporary file beside the target (see
    TemporaryFiles); the write, the sync to the disk and the close are each
    checked, and only then is the temporary file renamed over the target, whose
    folder is synced in turn. JUCE's File::replaceWithData would rename a short
    file into place after a failed write (a full disk, a quota).

    - Only a regular file is replaced. A folder, a device (even for root), a
      FIFO or a socket is refused, and so is a file without any write
      permission: it is read-only by its owner's wish, even to a user the
      system would let write it.
    - A replaced file keeps its permissions (and its owner, where the user may
      give files away).
    - A symbolic link is followed to the file it names (each relative link from
      its own folder), which is the file replaced; the link stays a link. A link
      to nothing gives the file it would create.
    - From the temporary file's creation to its rename, a signal asking the
      program to end waits (UncutWork), and should the process be ended all the
      same by SIGINT or SIGTERM (PendingFiles) the temporary file goes with it.
      A run killed outright leaves it, and the next write into that folder
      removes it.
*/
class CheckedFileWriter
{
public:
    /** Replaces `file` with `numBytes` bytes. On failure the file is left as it
        was, nothing is left beside it, and the Result says why in a few words
        ("the disk is full", "it is a folder", "the file is read-only").
    */
    static juce::Result replace (const juce::File& file, const void* data, size_t numBytes);

    /** The same for a block of bytes. */
    static juce::Result replace (const juce::File& file, const juce::MemoryBlock& bytes);

    /** The same for a text, written as UTF-8 without a byte-order mark. */
    static juce::Result replace (const juce::File& file, const juce::String& text);
};

} // namespace zorvane
