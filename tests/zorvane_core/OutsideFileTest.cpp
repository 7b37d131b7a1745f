#include "tests/support/TempFolder.h"
#include "tests/support/WatchedFifo.h"
#include "zorvane_core/OutsideFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
using zorvane::OutsideFile;
using WhenLarger = OutsideFile::WhenLarger;

juce::File writeFile (const juce::File& file, size_t size)
{
    juce::MemoryBlock bytes (size);

    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char) ('a' + i % 26);

    // replaceWithData() deletes the file when given nothing.
    if (size == 0)
        file.create();
    else
        file.replaceWithData (bytes.getData(), bytes.getSize());

    return file;
}

void truncateTo (const juce::File& file, juce::int64 size)
{
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (out.setPosition (size));
    ASSERT_TRUE (out.truncate().wasOk());
}

[[maybe_unused]] juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

// FIFOs, links, devices and permissions as POSIX systems have them.
#if ! JUCE_WINDOWS
// Every odd target is real: a FIFO would block the open until a writer came, a
// device could do anything, a folder has no bytes to give.
TEST (OutsideFile, ReadsOnlyRegularFilesWithinTheirCap)
{
    testsupport::TempFolder temp;
    const juce::int64 cap = 1000;

    const auto small = writeFile (temp / "small.xml", 10);
    const auto full = writeFile (temp / "full.xml", (size_t) cap);
    const auto over = writeFile (temp / "over.xml", (size_t) cap + 1);
    const auto empty = writeFile (temp / "empty.xml", 0);
    const auto link = temp / "link.xml";
    ASSERT_TRUE (small.createSymbolicLink (link, true));

    testsupport::WatchedFifo fifo (temp / "fifo.xml");
    ASSERT_TRUE (fifo.exists());
    const auto linkToFifo = temp / "link-to-fifo.xml";
    ASSERT_TRUE (fifo.getFile().createSymbolicLink (linkToFifo, true));

    const auto folder = temp / "folder.xml";
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* what;
        juce::File file;
        WhenLarger whenLarger;
        bool read;
        size_t size;
    };
    const Case cases[] {
        { "small", small, WhenLarger::refuse, true, 10 },
        { "exactly the cap", full, WhenLarger::refuse, true, (size_t) cap },
        { "one byte over the cap", over, WhenLarger::refuse, false, 0 },
        { "one byte over the cap, its start", over, WhenLarger::readTheStart, true, (size_t) cap },
        { "empty", empty, WhenLarger::refuse, true, 0 },
        { "link to a file", link, WhenLarger::refuse, true, 10 },
        { "FIFO", fifo.getFile(), WhenLarger::refuse, false, 0 },
        { "link to a FIFO", linkToFifo, WhenLarger::readTheStart, false, 0 },
        { "folder", folder, WhenLarger::readTheStart, false, 0 },
        { "missing", temp / "missing.xml", WhenLarger::refuse, false, 0 },
        { "no name", juce::File(), WhenLarger::refuse, false, 0 },
        { "/dev/null", juce::File ("/dev/null"), WhenLarger::readTheStart, false, 0 },
        { "/dev/zero", juce::File ("/dev/zero"), WhenLarger::readTheStart, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock bytes ("earlier", 7);
        const auto result = OutsideFile::read (c.file, cap, c.whenLarger, bytes);
        EXPECT_EQ (result.wasOk(), c.read) << result.getErrorMessage();
        EXPECT_EQ (result.failed(), result.getErrorMessage().isNotEmpty());
        EXPECT_EQ (bytes.getSize(), c.size);

        if (c.read)
        {
            const auto whole = contentOf (c.file);
            EXPECT_EQ (bytes, juce::MemoryBlock (whole.getData(), c.size));
        }
    }

    EXPECT_FALSE (fifo.wasOpenedForReading());

    // Permissions keep root out of nothing, so this case only means something for
    // an ordinary user.
    if (::geteuid() != 0)
    {
        const auto unreadable = writeFile (temp / "unreadable.xml", 10);
        ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);
        juce::MemoryBlock bytes;
        EXPECT_TRUE (OutsideFile::read (unreadable, cap, WhenLarger::refuse, bytes).failed());
        EXPECT_EQ (bytes.getSize(), 0u);
    }
}

#endif

// Fault: a file that changed while it was read came back at a size it never had,
// part old and part new.
TEST (OutsideFile, RefusesAFileThatChangesWhileItIsRead)
{
    testsupport::TempFolder temp;
    const auto size = OutsideFile::chunkSize * 3;

    struct Case
    {
        const char* what;
        WhenLarger whenLarger;
        juce::int64 cap;
        std::function<void (const juce::File&)> change;
    };
    const Case cases[] {
        { "grows", WhenLarger::refuse, (juce::int64) size * 2,
          [] (const juce::File& f) { f.appendText ("more"); } },
        { "shrinks", WhenLarger::refuse, (juce::int64) size * 2,
          [size] (const juce::File& f) { truncateTo (f, (juce::int64) size / 2); } },
        { "is written over at the same size", WhenLarger::refuse, (juce::int64) size * 2,
          [] (const juce::File& f) {
              juce::FileOutputStream out (f);
              ASSERT_TRUE (out.openedOk());
              out.setPosition ((juce::int64) (OutsideFile::chunkSize * 2));
              out.write ("changed", 7);
          } },
        { "grows past the part that is read", WhenLarger::readTheStart, (juce::int64) size - 1,
          [] (const juce::File& f) { f.appendText ("more"); } },
        { "shrinks below the part that is read", WhenLarger::readTheStart, (juce::int64) size - 1,
          [] (const juce::File& f) { truncateTo (f, 10); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeFile (temp / "changing.xml", size);
        // Its time of change lies well in the past, so a change now shows even
        // when the clock has not moved on since the file was written.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));

        int reads = 0;
        juce::MemoryBlock bytes;
        const auto result = OutsideFile::read (file, c.cap, c.whenLarger, bytes, [&] {
            if (++reads == 1)
                c.change (file);
        });

        EXPECT_EQ (result.getErrorMessage(), "the file changed while it was read");
        EXPECT_EQ (bytes.getSize(), 0u);

        // Left alone, the same file reads.
        EXPECT_TRUE (OutsideFile::read (file, c.cap, c.whenLarger, bytes).wasOk());
    }
}

#if ! JUCE_WINDOWS
// A regular file whose size says less than it holds (the kernel's own files say
// 0) is not taken at a size it never claimed.
TEST (OutsideFile, RefusesAFileThatHoldsMoreThanItsSizeSays)
{
    const juce::File status ("/proc/self/status");
    struct stat info
    {};

    if (::stat (status.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size != 0)
        GTEST_SKIP() << "no /proc file that says it is empty";

    juce::MemoryBlock bytes;
    EXPECT_EQ (OutsideFile::read (status, 1 << 20, WhenLarger::refuse, bytes).getErrorMessage(),
               "the file changed while it was read");
}
#endif

#if JUCE_WINDOWS
// Only a file on a disk is read; devices are refused unopened and nothing
// waits: not CON (the console's input), not a pipe no one writes to.
TEST (OutsideFile, OnWindowsReadsOnlyFilesOnADiskAndNeverWaits)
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
            const auto result = OutsideFile::read (f, 4096, WhenLarger::refuse, bytes);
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
    EXPECT_TRUE (OutsideFile::read (file, 5, WhenLarger::refuse, bytes).failed());
    EXPECT_EQ (bytes.getSize(), 0u);
    ASSERT_TRUE (OutsideFile::read (file, 5, WhenLarger::readTheStart, bytes).wasOk());
    EXPECT_EQ (bytes.toString(), "<map/");

    // A file another program holds open for writing is still read.
    juce::FileOutputStream holder (file);
    ASSERT_TRUE (holder.openedOk());
    EXPECT_TRUE (OutsideFile::read (file, 4096, WhenLarger::refuse, bytes).wasOk());
}
#endif
