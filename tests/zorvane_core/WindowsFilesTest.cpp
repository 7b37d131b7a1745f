/*
 * Checks namesDevice against paths that name a Windows device, in any letter case, folder,
 * separator or extension, and against look-alike paths that name ordinary files.
 */
#include "tests/support/TempFolder.h"
#include "zorvane_core/WindowsFiles.h"

#include <gtest/gtest.h>

using zorvane::WindowsFiles::namesDevice;

TEST (WindowsFiles, DeviceNamesInEveryFolderAndWithAnyExtension)
{
    struct Case
    {
        const char* path;
        bool device;
    };

    // The false cases mark the edges. A device word counts in the last component before its first
    // dot, but not as a folder (C:\nul\map.travik) or inside a longer word (null, console, my
    // nul). COM and LPT count with a digit 1 to 9 or the superscript form, but not with 0, 10 or
    // no digit.
    const Case cases[] = {
        { "NUL", true },
        { "nul", true },
        { "C:\\maps\\nul.travik", true },
        { "C:\\maps\\NUL.tar.gz", true },
        { "C:/maps/con", true },
        { "CON ", true },
        { "con:", true },
        { "PRN", true },
        { "AUX.xml", true },
        { "CONIN$", true },
        { "conout$", true },
        { "CLOCK$", true },
        { "COM1", true },
        { "com9.bin", true },
        { "LPT3", true },
        { "COM\xc2\xb9", true }, // COM¹
        { "\\\\.\\PhysicalDrive0", true },
        { "\\\\.\\pipe\\anything", true },
        { "//./COM1", true },
        { "\\\\?\\GLOBALROOT\\Device\\Null", true },
        // Files that only look alike.
        { "C:\\maps\\null.travik", false },
        { "C:\\maps\\console.travik", false },
        { "C:\\nul\\map.travik", false },
        { "COM0", false },
        { "COM10", false },
        { "LPT", false },
        { "my nul.travik", false },
        { "C:\\maps\\dalvi_v_plus_1.2.bin", false },
        { "\\\\?\\C:\\maps\\map.travik", false },
        { "", false },
    };

    // The path is streamed into each failure so that the case which failed can be read off
    // directly.
    for (const auto& c : cases)
        EXPECT_EQ (namesDevice (juce::CharPointer_UTF8 (c.path)), c.device) << c.path;
}
