#include "zorvane_core/PendingFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

// Signals and child processes as POSIX systems have them.
#if ! JUCE_WINDOWS

 #include <sys/wait.h>
 #include <unistd.h>

namespace
{
/** Runs `body` in a child process and returns its wait status. */
template <typename Body>
int inChildProcess (Body&& body)
{
    const auto child = ::fork();

    if (child == 0)
    {
        body();
        ::_exit (0);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    return status;
}
} // namespace

// A run of the command-line tool killed while it writes a file leaves nothing
// behind, and still ends as the signal ends it.
TEST (PendingFiles, AreRemovedWhenTheProcessIsEndedBySigintOrSigterm)
{
    testsupport::TempFolder folder;

    for (const auto signal : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signal);
        const auto pendingFile = folder / ".map.travik.tmp-1";
        const auto otherFile = folder / "map.travik";
        ASSERT_TRUE (pendingFile.replaceWithText ("half written"));
        ASSERT_TRUE (otherFile.replaceWithText ("kept"));

        // Listed here, before the fork: the child only does what a process about
        // to be killed does.
        const zorvane::PendingFiles::Scope pending (pendingFile);

        const auto status = inChildProcess ([signal] {
            zorvane::PendingFiles::removeOnSignal();
            ::raise (signal);
        });

        EXPECT_TRUE (WIFSIGNALED (status));
        EXPECT_EQ (WTERMSIG (status), signal);
        EXPECT_FALSE (pendingFile.exists());
        EXPECT_EQ (otherFile.loadFileAsString(), "kept");
    }
}

TEST (PendingFiles, AFileNoLongerPendingIsLeftAlone)
{
    testsupport::TempFolder folder;
    const auto file = folder / "done.travik";
    ASSERT_TRUE (file.replaceWithText ("saved"));

    {
        const zorvane::PendingFiles::Scope pending (file);
    }

    const auto status = inChildProcess ([] {
        zorvane::PendingFiles::removeOnSignal();
        ::raise (SIGTERM);
    });

    EXPECT_TRUE (WIFSIGNALED (status));
    EXPECT_EQ (file.loadFileAsString(), "saved");
}

#endif
