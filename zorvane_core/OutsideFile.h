#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zorvane
{

//==============================================================================
/** Reads a file that came from outside the program (a map file, a firmware
    image) without trusting what lies behind its name.

    Only a regular file, or a link to one, is read: a FIFO, a device or a folder
    is refused without being waited on. A file larger than the cap is refused or
    read only up to it, as the caller chooses, and a file whose size or time of
    change moves while it is read is refused, so the bytes handed back are always
    the file as it stood at one moment.
*/
class OutsideFile
{
public:
    /** What to do with a file larger than the cap. */
    enum class WhenLarger
    {
        refuse,      ///< fail without reading it
        readTheStart ///< hand back its first maxBytes bytes
    };

    /** Reads `file` into `bytes`. On failure `bytes` is left empty and the Result
        says what was wrong with the file.

        `afterEachRead`, when given, is called after every chunk that was read; it
        lets a test change the file half-way through.
    */
    static juce::Result read (const juce::File& file, juce::int64 maxBytes, WhenLarger whenLarger,
                              juce::MemoryBlock& bytes, const std::function<void()>& afterEachRead = {});

    /** The size of the chunks the file is read in. */
    static constexpr size_t chunkSize = 16384;
};

} // namespace zorvane
