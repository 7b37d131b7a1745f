#include "tests/support/TempFolder.h"
#include "zorvane_core/WindowsFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

using zorvane::WindowsFiles::namesDevice;

TEST (WindowsFiles, DeviceNamesInEveryFolderAndWithAnyExtension)
{
    struct Case
    {
        const char* path;
        bool device;
    };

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

    for (const auto& c : cases)
        EXPECT_EQ (namesDevice (juce::CharPointer_UTF8 (c.path)), c.device) << c.path;
}

#if JUCE_WINDOWS
// Only a file on a disk is read; devices are refused unopened and nothing
// waits: not CON (the console's input), not a pipe no one writes to.
TEST (WindowsFiles, ReadsOnlyRegularFilesAndNeverWaits)
{
    testsupport::TempFolder temp;
    const auto file = temp / "map.travik";
    ASSERT_TRUE (file.replaceWithText ("<map/>"));
    const auto folder = temp / "folder.travik";
    ASSERT_TRUE (folder.createDirectory());

    // A pipe that is there and never written to: reading it would wait for good.
    const auto pipeName = "\\\\.\\pipe\\travik-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto pipe = ::CreateNamedPipeW (pipeName.toWideCharPointer(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                          1, 4096, 4096, 0, nullptr);
    ASSERT_NE (pipe, INVALID_HANDLE_VALUE);

    struct Case
    {
        juce::File file;
        bool read;
    };

    const Case cases[] = {
        { file, true },
        { folder, false },
        { temp / "missing.travik", false },
        { temp / "nul.travik", false },
        { juce::File ("NUL"), false },
        { juce::File ("CON"), false },
        { juce::File ("CONIN$"), false },
        { juce::File ("COM1"), false },
        { juce::File (pipeName), false },
        { juce::File(), false },
    };

    for (const auto& c : cases)
    {
        auto reading = std::async (std::launch::async, [f = c.file] {
            juce::MemoryBlock bytes ("earlier", 7);
            const auto result = zorvane::WindowsFiles::readRegularFile (f, 4096, true, bytes);
            return std::make_pair (result.wasOk(), bytes.toString());
        });

        ASSERT_EQ (reading.wait_for (std::chrono::seconds (10)), std::future_status::ready)
            << "reading " << c.file.getFullPathName() << " waited";
        const auto [read, text] = reading.get();
        EXPECT_EQ (read, c.read) << c.file.getFullPathName();
        EXPECT_EQ (text, c.read ? "<map/>" : "") << c.file.getFullPathName();
    }

    ::CloseHandle (pipe);

    // Larger than the cap: refused, or its start read, as asked.
    juce::MemoryBlock bytes;
    EXPECT_TRUE (zorvane::WindowsFiles::readRegularFile (file, 5, true, bytes).failed());
    EXPECT_EQ (bytes.getSize(), 0u);
    ASSERT_TRUE (zorvane::WindowsFiles::readRegularFile (file, 5, false, bytes).wasOk());
    EXPECT_EQ (bytes.toString(), "<map/");

    // A file another program holds open for writing is still read.
    juce::FileOutputStream holder (file);
    ASSERT_TRUE (holder.openedOk());
    EXPECT_TRUE (zorvane::WindowsFiles::readRegularFile (file, 4096, true, bytes).wasOk());
}
#endif
