#include "app/shell/QuitRequests.h"
#include "tests/support/DelayedAnswers.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempFolder.h"
#include "sim/SimulatedBootloader.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_core/UncutWork.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>
#include <utility>

namespace
{
using testsupport::runMessageLoopFor;
using testsupport::runMessageLoopUntil;

struct Ticker final : public juce::Timer
{
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

/** Asks to quit once the given block has been answered, and notes what the
    program did from then on while the transfer ran.
*/
struct QuitAfterBlock final : public zorvane::TransferObserver
{
    QuitAfterBlock (int b, QuitRequests& r, const int& q) : block (b), requests (r), numQuits (q) {}

    void setProgress (double) override
    {
        // The connect, the erase and the start of the blocks come first.
        if (++numProgressCalls == 3 + block + 1)
        {
            requests.request();
            ticker.startTimer (5);
        }

        quitsDuringTransfer += numQuits;
    }

    void setStatusText (const juce::String&) override {}

    const int block;
    QuitRequests& requests;
    const int& numQuits;
    int numProgressCalls = 0;
    int quitsDuringTransfer = 0;
    Ticker ticker;
};
} // namespace

//==============================================================================
TEST (QuitRequests, QuitsAtOnceWhenNothingMustBeWaitedFor)
{
    int numQuits = 0;
    QuitRequests requests ([] { return false; }, [&] { ++numQuits; });

    requests.request();
    EXPECT_EQ (numQuits, 1);
    EXPECT_FALSE (requests.isPending());
    EXPECT_FALSE (requests.hasWaited());
}

TEST (QuitRequests, ARequestAfterOneThatWaitedStartsAfresh)
{
    // The program may stay open after a quit that waited (an upload that failed
    // is shown to the user); a later quit is one of its own, not the one that waited.
    bool uploading = true;
    int numQuits = 0;
    QuitRequests requests ([&] { return uploading; }, [&] { ++numQuits; });

    requests.request();
    EXPECT_TRUE (requests.isPending());
    EXPECT_TRUE (requests.hasWaited());

    // A second request while the first waits is the same wait.
    requests.request();
    uploading = false;
    runMessageLoopUntil ([&] { return numQuits > 0; });
    EXPECT_EQ (numQuits, 1);
    EXPECT_TRUE (requests.hasWaited());

    requests.request();
    EXPECT_EQ (numQuits, 2);
    EXPECT_FALSE (requests.hasWaited());
}

TEST (QuitRequests, Fault4_AQuitDuringAnUploadWaitsForItsEndWhileTheProgramRunsOn)
{
    // A bootloader that answers each packet 20 ms later from another thread, as
    // hardware does, and the real waits.
    zorvane::VirtualMidiBackend bus;
    SimulatedBootloader bootloader (bus);
    bootloader.plugIn();
    testsupport::DelayedAnswers midi (bus, std::chrono::milliseconds (20));

    const auto previousMacMajor = std::exchange (zorvane::_mac_major, 0); // no pauses needed here

    testsupport::TempFolder temp;
    juce::MemoryBlock image (8 * 512, true);
    (temp / "fw.bin").replaceWithData (image.getData(), image.getSize());

    int numQuits = 0;
    QuitRequests requests ([] { return zorvane::UncutWork::isUploadRunning(); }, [&] { ++numQuits; });
    QuitAfterBlock observer (3, requests, numQuits);

    zorvane::MidiInputHandler handler (observer, 170, midi, zorvane::Waits::real());
    handler.start (bootloader.getPortName());
    handler.openProgram (temp / "fw.bin");

    const auto result = handler.sendProgram();
    const auto ticksDuringTransfer = observer.ticker.ticks;
    const auto quitsAtTheEnd = numQuits;
    handler.stop();
    zorvane::_mac_major = previousMacMajor;

    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (bootloader.getNumBlocks(), 8);
    EXPECT_EQ (bootloader.getNumResets(), 1);

    // Held while the transfer ran, which kept the message loop going (a window
    // keeps painting its progress) ...
    EXPECT_TRUE (requests.isPending());
    EXPECT_EQ (observer.quitsDuringTransfer, 0);
    EXPECT_EQ (quitsAtTheEnd, 0);
    EXPECT_GT (ticksDuringTransfer, 5);

    // ... and carried out once it had ended.
    runMessageLoopUntil ([&] { return numQuits > 0; });
    EXPECT_EQ (numQuits, 1);
    EXPECT_FALSE (requests.isPending());
    EXPECT_TRUE (requests.hasWaited());

    // The transfer's outcome, which the program's exit status then gives.
    EXPECT_EQ (zorvane::UncutWork::lastUploadSucceeded(), std::optional<bool> (true));
}

//==============================================================================
#if JUCE_LINUX || JUCE_BSD
TEST (QuitSignals, Fault4_EachSignalIsARequestOnTheMessageThreadNotAnImmediateQuit)
{
    for (const auto watched : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (::strsignal (watched));

        std::vector<int> received;
        bool onMessageThread = false;

        struct sigaction before
        {};
        ::sigaction (watched, nullptr, &before);

        {
            QuitSignals quitSignals ({ SIGINT, SIGTERM, SIGHUP }, [&] (int signal) {
                received.push_back (signal);
                onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            });

            ASSERT_TRUE (quitSignals.isActive());

            std::raise (watched);
            EXPECT_TRUE (received.empty()); // nothing happens inside the signal handler

            runMessageLoopUntil ([&] { return ! received.empty(); });
            EXPECT_EQ (received, std::vector<int> { watched });
            EXPECT_TRUE (onMessageThread);
            EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
        }

        // The handling from before is back.
        struct sigaction after
        {};
        ::sigaction (watched, nullptr, &after);
        EXPECT_EQ (after.sa_handler, before.sa_handler);
    }
}

TEST (QuitSignals, ASignalStillOnItsWayWhenItGoesIsDropped)
{
    int numSignals = 0;

    {
        QuitSignals quitSignals ({ SIGINT }, [&] (int) { ++numSignals; });
        ASSERT_TRUE (quitSignals.isActive());

        // The watcher reads the byte before it sees the pipe closed, so the
        // signal has been posted by the time the destructor returns.
        std::raise (SIGINT);
    }

    runMessageLoopFor (50);
    EXPECT_EQ (numSignals, 0);

    // A new one works as the first did.
    QuitSignals again ({ SIGINT }, [&] (int) { ++numSignals; });
    ASSERT_TRUE (again.isActive());
    std::raise (SIGINT);
    runMessageLoopUntil ([&] { return numSignals > 0; });
    EXPECT_EQ (numSignals, 1);
}
#endif
