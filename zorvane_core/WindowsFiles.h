#pragma once

#include <juce_core/juce_core.h>

namespace zorvane
{

//==============================================================================
/** Files on Windows, where a name can be a device's whatever folder it is in.

    "NUL", "CON", "COM1" and the other device names name the device in every
    folder and with any extension ("C:\maps\nul.travik" is NUL), and opening
    one can wait (CON, CONIN$ read the console) or do something of its own (a
    serial port). Paths in the device namespace (\\.\, \\?\GLOBALROOT\) reach
    devices too. A name is told apart by its text alone, before anything is
    opened; the test is the same on every system, so it is tested everywhere.
*/
namespace WindowsFiles
{
    /** True when Windows would take `path` (a full path or a file name) for a
        device rather than a file.
    */
    bool namesDevice (const juce::String& path);

#if JUCE_WINDOWS
    /** Reads a regular file, and only one: a device name is refused unopened, and
        what was opened must be a file on a disk (not a pipe, a console or a
        device) and not a folder. The open never waits: files are opened for
        reading with every sharing mode, so one held open by another program is
        still read. More than `maxBytes` bytes: refused when `refuseLarger`, else
        the first `maxBytes` are read.
    */
    juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, bool refuseLarger, juce::MemoryBlock& bytes);
#endif
} // namespace WindowsFiles

} // namespace zorvane
