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
} // namespace WindowsFiles

} // namespace zorvane
