#include "zorvane_core/TemporaryFiles.h"
#include "zorvane_core/CheckedFileWriter.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <utility>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
#if JUCE_WINDOWS
/** A process of the system's command interpreter, held suspended until it goes. */
struct OtherProcess
{
    OtherProcess()
    {
        STARTUPINFOW startup {};
        startup.cb = sizeof (startup);
        wchar_t commandLine[] = L"cmd.exe /c exit 0";

        if (::CreateProcessW (nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                              nullptr, &startup, &info))
            ::CloseHandle (info.hThread);
    }

    ~OtherProcess() { end(); }

    void end()
    {
        if (info.hProcess == nullptr)
            return;

        ::TerminateProcess (info.hProcess, 0);
        ::WaitForSingleObject (info.hProcess, INFINITE);
        ::CloseHandle (std::exchange (info.hProcess, nullptr));
    }

    int id() const { return (int) info.dwProcessId; }

    PROCESS_INFORMATION info {};
};

int ownProcessId() { return (int) ::GetCurrentProcessId(); }

/** The id of a process that has ended, so runs no more. */
int idOfAnEndedProcess()
{
    OtherProcess child;
    const auto id = child.id();
    child.end();
    return id;
}
#else
int ownProcessId()
{
    return (int) ::getpid();
}

/** The id of a process that has ended (and been reaped), so runs no more. */
int idOfAnEndedProcess()
{
    const auto child = ::fork();

    if (child == 0)
        ::_exit (0);

    int status = 0;
    ::waitpid (child, &status, 0);
    return (int) child;
}
#endif

juce::String leftOverName (const juce::String& target, int pid)
{
    return "." + target + ".travik-save-" + juce::String (pid) + "-0123456789abcdef";
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}
} // namespace

TEST (TemporaryFiles, NamesAreHiddenAndRecognised)
{
    const auto name = zorvane::TemporaryFiles::makeName ("map.travik");

    EXPECT_TRUE (name.startsWith (".map.travik.travik-save-" + juce::String (ownProcessId()) + "-"))
        << name;
    EXPECT_TRUE (zorvane::TemporaryFiles::isTemporaryName (name));
    EXPECT_NE (name, zorvane::TemporaryFiles::makeName ("map.travik"));

    // Names a user could have given a file of their own.
    for (const auto* other : { "map.travik", ".map.travik", ".map.travik.tmp-1", "map.travik.travik-save-123-0123456789abcdef",
                               ".map.travik.travik-save-123-0123456789ABCDEF", ".map.travik.travik-save-123-0123",
                               ".map.travik.travik-save-0123-0123456789abcdef", ".map.travik.travik-save--0123456789abcdef",
                               ".travik-save-123-0123456789abcdef" })
        EXPECT_FALSE (zorvane::TemporaryFiles::isTemporaryName (other)) << other;
}

// Regression: a save killed between writing its temporary file and renaming it
// left the file beside the user's for good.
TEST (TemporaryFiles, Fault_TheNextSaveIntoTheFolderRemovesLeftOversOfEndedRunsOnly)
{
    testsupport::TempFolder folder;
    const auto ended = idOfAnEndedProcess();
#if JUCE_WINDOWS
    const OtherProcess other;
    const auto running = other.id();
#else
    const auto running = (int) ::getppid();
#endif
    ASSERT_GT (ended, 0);
    ASSERT_GT (running, 0);

    struct Case
    {
        juce::String name;
        bool removed;
    };

    const Case cases[] = {
        { leftOverName ("map.travik", ended), true },
        { leftOverName ("other.travik", ended), true },  // of another file in that folder
        { leftOverName ("map.travik", running), false }, // a save of a run still going
        { ".map.travik.tmp-1", false },                  // a user's own
        { "notes.travik-save-" + juce::String (ended) + "-0123456789abcdef", false },
    };

    for (const auto& c : cases)
        ASSERT_TRUE ((folder / c.name).replaceWithText ("half written"));

    // Of the pattern, but no regular file: a folder, and a link to a user's file
    // (where a user may make one: Windows asks for a privilege).
    const auto linkName = leftOverName ("linked.travik", ended);
    const auto folderName = leftOverName ("folder.travik", ended);
    ASSERT_TRUE ((folder / "keep.txt").replaceWithText ("kept"));
#if ! JUCE_WINDOWS
    ASSERT_EQ (::symlink ((folder / "keep.txt").getFullPathName().toRawUTF8(), (folder / linkName).getFullPathName().toRawUTF8()), 0);
#endif
    ASSERT_TRUE ((folder / folderName).createDirectory());

    const auto target = folder / "map.travik";
    ASSERT_TRUE (zorvane::CheckedFileWriter::replace (target, juce::String ("<map/>")).wasOk());

    for (const auto& c : cases)
        EXPECT_EQ ((folder / c.name).exists(), ! c.removed) << c.name;

#if ! JUCE_WINDOWS
    EXPECT_TRUE ((folder / linkName).isSymbolicLink());
#endif
    EXPECT_TRUE ((folder / folderName).isDirectory());
    EXPECT_EQ ((folder / "keep.txt").loadFileAsString(), "kept");
    EXPECT_TRUE (target.existsAsFile());

    // The save left no file of its own.
    for (const auto& name : namesIn (folder.get()))
        EXPECT_FALSE (name.contains (".travik-save-" + juce::String (ownProcessId()) + "-")) << name;
}
