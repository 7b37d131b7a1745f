#include "zorvane_core/CommandLineSignals.h"
#include "zorvane_core/UncutWork.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

// Processes ended by signals as POSIX systems have them; Windows' console
// events reach the same handling through SignalWatcher.
#if ! JUCE_WINDOWS
 #include <sys/wait.h>
 #include <unistd.h>

namespace
{
/** Runs `body` in a child process with the command-line signal handling and
    returns its wait status; `body` returns the child's exit status.
*/
template <typename Body>
int inChildProcess (Body&& body)
{
    const auto child = ::fork();

    if (child == 0)
    {
        int status = 0;

        {
            zorvane::CommandLineSignals signals ("travik");
            status = body();
        }

        ::_exit (status);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    return status;
}

/** Waits in a loop for `condition`, for at most two seconds. */
template <typename Condition>
bool waitFor (Condition&& condition)
{
    for (int i = 0; i < 200 && ! condition(); ++i)
        ::usleep (10000);

    return condition();
}
} // namespace

TEST (SignalWatcher, HandsEachSignalToItsThreadByNumber)
{
    std::atomic<int> lastSignal { 0 };
    std::atomic<int> numSignals { 0 };

    zorvane::SignalWatcher watcher ({ SIGTERM, SIGHUP, SIGQUIT }, [&] (int signal) {
        lastSignal = signal;
        ++numSignals;
    });

    ASSERT_TRUE (watcher.isActive());

    for (const auto signal : { SIGTERM, SIGHUP, SIGQUIT })
    {
        const auto before = numSignals.load();
        std::raise (signal);
        ASSERT_TRUE (waitFor ([&] { return numSignals > before; })) << signal;
        EXPECT_EQ (lastSignal, signal);
    }
}

// What a signal does to the command-line tool: at once what it would have done
// by default, unless a save runs, whose end it then waits for.
TEST (CommandLineSignals, Fault_ASignalDuringASaveEndsTheProgramOnlyOnceTheSaveIsDone)
{
    testsupport::TempFolder folder;

    for (const auto signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        SCOPED_TRACE (signal);
        const auto done = folder / ("done-" + juce::String (signal));

        const auto status = inChildProcess ([&] {
            {
                const zorvane::UncutWork save (zorvane::UncutWork::Kind::save);
                ::kill (::getpid(), signal);

                // Time enough for the signal to have ended a process that did not
                // hold it.
                ::usleep (200000);
                done.replaceWithText ("the save has ended");
            }

            return 0; // not reached: the held signal ends the program here
        });

        EXPECT_TRUE (WIFSIGNALED (status));
        EXPECT_EQ (WTERMSIG (status), signal);
        EXPECT_TRUE (done.existsAsFile());
    }
}

TEST (CommandLineSignals, ASignalWithNothingRunningEndsTheProgramAsByDefault)
{
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
    {
        SCOPED_TRACE (signal);

        const auto status = inChildProcess ([&] {
            ::kill (::getpid(), signal);
            ::usleep (2000000);
            return 3;
        });

        EXPECT_TRUE (WIFSIGNALED (status));
        EXPECT_EQ (WTERMSIG (status), signal);
    }
}

TEST (CommandLineSignals, ASignalDuringAnUploadLetsTheProgramEndWithTheUploadsStatus)
{
    for (const auto succeeded : { true, false })
    {
        const auto status = inChildProcess ([&] {
            {
                zorvane::UncutWork upload (zorvane::UncutWork::Kind::upload);
                upload.setBlocksLeft (4);
                ::kill (::getpid(), SIGTERM);
                ::usleep (200000);
                upload.setSucceeded (succeeded);
            }

            return zorvane::UncutWork::lastUploadSucceeded().value_or (false) ? 0 : 1;
        });

        EXPECT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), succeeded ? 0 : 1);
    }
}

TEST (CommandLineSignals, TheHeldUploadIsDescribedWithItsTimeLeft)
{
    EXPECT_EQ (zorvane::CommandLineSignals::describeHeldUpload ("travik", SIGHUP, 7),
               "travik: SIGHUP: finishing the firmware upload first, about 7 s more (a device cut off half-way has no "
               "firmware to start); travik ends when it is done");
}
#endif
