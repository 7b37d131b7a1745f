/*
 * Checks LiveDevice, which listens to the device's MIDI input on the message thread and turns
 * presses into control ids of the mode shown. It says once when the device seems to be in another
 * mode, and counts confirmations after a map was sent. It also counts messages its input's queue
 * could not keep, and starts that count again on each listenTo. The Live fixture puts the device
 * model, a simulated Dalvi V+ and the live device on the same virtual MIDI. Its press waits on the
 * message loop until every message of the press is heard.
 */
#include "app/device/LiveDevice.h"
#include "app/model/Arrays.h"
#include "sim/SimulatedDalvi.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedDeviceModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
using testsupport::runMessageLoopUntil;
using testsupport::ScopedDeviceModel;

/** The live device on a fresh device model, listening to the simulated Dalvi V+
    as Connect leaves it.
*/
struct Live
{
    Live()
    {
        // onPress collects ids so tests can compare them; the double argument is not kept.
        live.onPress = [this] (int id, double) { pressed.push_back (id); };
        live.onStatusChanged = [this] { ++numStatusChanges; };
        model->setCurrentOutputDevice ("Dalvi V+");
        // The output device is set before listening, as Connect leaves it.
        live.listenTo ("Dalvi V+");
    }

    /** The device's button of control `id` pressed and let go; true once heard. */
    bool press (int id)
    {
        // Counting before the press lets the wait below cover only the messages this press added.
        const auto sentBefore = device.getNumPressMessagesSent();
        const auto heardBefore = live.getNumMessagesHeard();

        // Arrays::aids maps a control id to the device's button index: control 1 presses button
        // aids[0].
        if (! device.press (Arrays::aids[id - 1]))
            return false;

        const auto sent = device.getNumPressMessagesSent();
        // Heard counts rise only as the message loop runs, so the loop runs until all messages
        // sent since the start, press and release, are heard; it returns false if that never
        // happens.
        return runMessageLoopUntil ([&] { return live.getNumMessagesHeard() >= heardBefore + sent - sentBefore; });
    }

    /** The mode the view shows changes, as the mode box does. */
    void showMode (CtMode mode)
    {
        model->setCtMode (mode);
        // The live device is told of the new mode after the model has switched to it.
        live.shownModeChanged();
    }

    // The model is declared first, so its midi exists before device and live are built on it, and
    // outlives them both.
    ScopedDeviceModel model;
    SimulatedDalvi device { model.midi };
    LiveDevice live { model.midi };
    std::vector<int> pressed;
    int numStatusChanges = 0;
};
} // namespace

TEST (LiveDevice, APressOfTheShownModesButtonNamesItsControl)
{
    Live l;
    ASSERT_TRUE (l.live.isListening());
    EXPECT_EQ (l.model.midi.getNumOpenInputs(), 1);

    const std::pair<CtMode, int> cases[] {
        { CtMode::Mackie, 1 },
        { CtMode::Mackie, 29 },
        { CtMode::Logic, 9 },
        { CtMode::ProTools, 29 },
        { CtMode::ProTools, 50 },
        { CtMode::UserDefined, 12 },
    };

    for (const auto& [mode, id] : cases)
    {
        SCOPED_TRACE (juce::String (id) + " in " + CtMode::nameForType (mode));
        l.showMode (mode);
        // The simulated device takes the mode as an int.
        l.device.switchToMode ((int) mode);
        l.pressed.clear();

        ASSERT_TRUE (l.press (id));
        // Two messages arrive for each press, but only the press, not the release, reaches
        // onPress.
        EXPECT_EQ (l.pressed, std::vector<int> { id }) << "the press, not the release";
        EXPECT_EQ (l.live.getStatus(), "");
    }
}

TEST (LiveDevice, SaysOnceWhichModeTheDeviceSeemsToBeIn)
{
    Live l;

    l.device.switchToMode (CtMode::ProTools);
    // While Mackie is shown, a press from a device in HUI mode names no control and switches
    // nothing.
    ASSERT_TRUE (l.press (1));
    EXPECT_EQ (l.live.getStatus(), "The device seems to be in HUI mode");
    EXPECT_EQ (l.live.getApparentMode(), std::optional<CtMode> (CtMode::ProTools));
    EXPECT_TRUE (l.pressed.empty()) << "nothing switches or selects by itself";
    EXPECT_EQ (l.model->getCurrentCtMode(), CtMode::Mackie);

    ASSERT_TRUE (l.press (29));
    // A further press in the same apparent mode leaves the line as it was.
    EXPECT_EQ (l.live.getStatus(), "The device seems to be in HUI mode") << "said once";

    // The user follows it: the line goes, and presses name their control again.
    l.showMode (CtMode::ProTools);
    EXPECT_EQ (l.live.getStatus(), "");
    ASSERT_TRUE (l.press (29));
    EXPECT_EQ (l.pressed, std::vector<int> { 29 });

    // The device back in a Mackie Control mode while HUI is shown.
    l.device.switchToMode (CtMode::Mackie);
    ASSERT_TRUE (l.press (1));
    EXPECT_EQ (l.live.getStatus(), "The device seems to be in MCP mode");
}

TEST (LiveDevice, AfterAMapWentOutPressesConfirmItOrShowWhereItDiffers)
{
    struct Case
    {
        const char* what;
        bool deviceTakesMaps;
        const char* afterButton9;
        const char* afterButton1;
    };

    // With the map taken, each press confirms one more control. With old codes kept, button 9
    // still sends its old code and is reported differing, while button 1 is unchanged and
    // confirms: 0 then 1 of 50.
    const Case cases[] {
        { "the device took the map", true, "1 of 50 confirmed", "2 of 50 confirmed" },
        { "the device kept its old codes", false, "0 of 50 confirmed; button 9 differs", "1 of 50 confirmed; button 9 differs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Live l;
        l.device.setTakesMaps (c.deviceTakesMaps);
        l.showMode (CtMode::UserDefined);

        // Button 9 sends controller 7 on channel 10 from now on.
        CtAssignment change;
        change.type = CtType::Cc;
        change.chan = 10;
        change.value = 7;
        // assignControl changes only the model; the device learns of it when the map is sent.
        ASSERT_TRUE (l.model->assignControl (9, change).wasOk());

        EXPECT_EQ (l.live.getStatus(), "") << "nothing sent yet";
        ASSERT_TRUE (l.model->sendCurrentMapping().wasOk());
        const auto changesBefore = l.numStatusChanges;
        // mapSent starts the count at 0 of 50 and reports the change through onStatusChanged.
        l.live.mapSent();
        EXPECT_GT (l.numStatusChanges, changesBefore);
        EXPECT_EQ (l.live.getStatus(), "0 of 50 confirmed");

        ASSERT_TRUE (l.press (9));
        // The status can change after press returns, so the loop runs until it reads as expected.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return l.live.getStatus() == c.afterButton9; })) << l.live.getStatus();

        ASSERT_TRUE (l.press (1));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return l.live.getStatus() == c.afterButton1; })) << l.live.getStatus();

        // Until the mode changes.
        l.showMode (CtMode::Mackie);
        EXPECT_EQ (l.live.getStatus(), "");
        // Changing the shown mode also ends the confirmation count, not just its line.
        EXPECT_FALSE (l.live.getConfirmation().isActive());
    }
}

TEST (LiveDevice, AVanishedPortClosesTheInputQuietlyAndListeningAgainWorks)
{
    Live l;
    ASSERT_TRUE (l.live.isListening());
    // A port still listed is not closed.
    EXPECT_FALSE (l.live.closeIfVanished()) << "still there";

    l.device.unplug();
    EXPECT_TRUE (l.live.closeIfVanished());
    EXPECT_FALSE (l.live.isListening());
    EXPECT_EQ (l.model.midi.getNumOpenInputs(), 0);
    // Losing the port is not reported in the status.
    EXPECT_EQ (l.live.getStatus(), "") << "quietly";

    l.device.plugIn();
    // Listening again after the port returns opens the input anew, and presses map to controls as
    // before.
    l.live.listenTo ("Dalvi V+");
    EXPECT_TRUE (l.live.isListening());
    ASSERT_TRUE (l.press (5));
    EXPECT_EQ (l.pressed, std::vector<int> { 5 });
}

TEST (LiveDevice, WithoutAnInputThereIsNothingToListenTo)
{
    ScopedDeviceModel model;
    LiveDevice live (model.midi);

    EXPECT_FALSE (live.isListening());

    live.listenTo ("Dalvi V+");
    EXPECT_FALSE (live.isListening());
    // The input's failure message is kept after "Not listening: ".
    EXPECT_EQ (live.getStatus(), "Not listening: Dalvi V+: no MIDI input of this device");
    EXPECT_EQ (model.midi.getNumOpenInputs(), 0);

    // No port at all is no problem to report.
    live.listenTo ({});
    EXPECT_FALSE (live.isListening());
    EXPECT_EQ (live.getStatus(), "");
}

TEST (LiveDevice, MessagesTheQueueCouldNotKeepAreCountedAndTheStatusSaysSo)
{
    // 10,000 messages, all at once while the message thread is busy elsewhere
    // (more than the input's queue keeps), or spread over a second from the
    // device's own thread while the message loop reads.
    struct Case
    {
        const char* what;
        bool spread;
    };

    const Case cases[] { { "at once", false }, { "over one second", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Live l;
        ASSERT_TRUE (l.live.isListening());

        // 5000 presses, each a press and a release, make 10,000 messages.
        constexpr int numPresses = 5000;

        if (c.spread)
        {
            std::atomic<bool> pressing { true };

            std::thread device ([&] {
                const auto start = juce::Time::getMillisecondCounterHiRes();

                for (int i = 0; i < numPresses; ++i)
                {
                    // Press i waits until i/5000 of a second has passed since start: press 2500
                    // goes at 500 ms.
                    while (juce::Time::getMillisecondCounterHiRes() < start + i * 1000.0 / numPresses)
                        std::this_thread::sleep_for (std::chrono::microseconds (100));

                    // i % 50 walks through button indexes 0 to 49.
                    l.device.press (i % 50);
                }

                pressing = false;
            });

            // The message loop runs while the device thread presses, so the queue is read as the
            // messages come.
            runMessageLoopUntil ([&] { return ! pressing.load(); });
            device.join();
        }
        else
        {
            for (int i = 0; i < numPresses; ++i)
                l.device.press (i % 50);
        }

        const auto sent = l.device.getNumPressMessagesSent();
        ASSERT_EQ (sent, 2 * numPresses);
        // Waits until every message sent is either heard or counted lost.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return l.live.getNumMessagesHeard() + l.live.getNumMessagesLost() >= sent; }));

        const auto heard = l.live.getNumMessagesHeard(), lost = l.live.getNumMessagesLost();
        std::printf ("[ %s ] %d of %d messages were heard, %d lost\n", c.what, heard, sent, lost);

        EXPECT_EQ (heard + lost, sent) << "every message heard or counted";

        if (! c.spread)
        {
            // When all messages arrive before any is read, the heard count equals the queue's
            // capacity less one, and the rest are counted lost.
            EXPECT_EQ (heard, zorvane::MidiInputQueue::capacity - 1) << "all the queue holds";
        }

        // The status names the exact lost count; with no loss, it mentions no loss at all.
        const auto lostLine = "Lost " + juce::String (lost) + " messages: the device sent too fast";

        if (lost > 0)
            EXPECT_TRUE (l.live.getStatus().contains (lostLine)) << l.live.getStatus();
        else
            EXPECT_FALSE (l.live.getStatus().contains ("Lost")) << l.live.getStatus();

        // Listening again starts a new count.
        l.live.listenTo ("Dalvi V+");
        // The lost count and its status line both start again on a new listenTo.
        EXPECT_EQ (l.live.getNumMessagesLost(), 0);
        EXPECT_FALSE (l.live.getStatus().contains ("Lost"));
    }
}
