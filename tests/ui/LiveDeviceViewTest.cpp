#include "app/model/Arrays.h"
#include "app/ui/ContentComponent.h"
#include "sim/SimulatedDalvi.h"
#include "tests/support/FakeEditorDialogs.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/ViewParts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
using testsupport::FakeEditorDialogs;
using testsupport::ScopedDeviceModel;

// What the device sends comes in through the message loop.
using testsupport::runMessageLoopUntil;

/** The main view on a fresh device model, with the simulated Dalvi V+ on its
    bus, connected to it.
*/
struct LiveEditor
{
    LiveEditor()
    {
        dialogs.portChoices.push_back (juce::String ("Dalvi V+"));
        click (command ("Connect"));
    }

    MappableButton& control (int id) { return testsupport::controlOf (view, id); }
    CommandButton& command (const juce::String& text) { return testsupport::commandOf (view, text); }

    void click (juce::Button& button)
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    /** The device's button of control `id` pressed and let go; true once the view
        has handled it.
    */
    bool press (int id)
    {
        const auto sentBefore = device.getNumPressMessagesSent();
        const auto heardBefore = view.getNumMessagesHeard();

        if (! device.press (Arrays::aids[id - 1]))
            return false;

        const auto sent = device.getNumPressMessagesSent();

        // Delivered at once on the bus; the view reads it when the loop wakes it.
        return runMessageLoopUntil ([&] { return view.getNumMessagesHeard() >= heardBefore + sent - sentBefore; });
    }

    int selectedId()
    {
        if (auto* selected = view.findSelectedControl())
            return selected->id;

        return 0;
    }

    void chooseMode (CtMode mode) { view.getModeComboBox().setSelectedItemIndex ((int) mode, juce::sendNotificationSync); }

    ScopedDeviceModel model;
    SimulatedDalvi device { model.midi };
    FakeEditorDialogs dialogs;
    ContentComponent view { dialogs, model.midi };
};
} // namespace

TEST (LiveDevice, APressSelectsItsButtonAsAClickWouldAndFlashesIt)
{
    LiveEditor editor;
    ASSERT_TRUE (editor.view.isListening());
    EXPECT_EQ (editor.model.midi.getNumOpenInputs(), 1);

    const auto before = editor.model->getModesTree().createCopy();

    struct Case
    {
        CtMode mode;
        int id;
        const char* value; // what the value box shows for it
    };

    const Case cases[] {
        { CtMode::Mackie, 1, "40)  E(2)" },
        { CtMode::Mackie, 29, "96)  C(7)" },
        { CtMode::Logic, 9, "60) F7" },
        { CtMode::ProTools, 29, "44) Up" },
        { CtMode::ProTools, 50, "49) Cmd/Alt" },
        { CtMode::UserDefined, 12, "43)  G(2)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " in " + CtMode::nameForType (c.mode));
        editor.chooseMode (c.mode);
        editor.device.switchToMode ((int) c.mode);

        ASSERT_TRUE (editor.press (c.id));
        EXPECT_EQ (editor.selectedId(), c.id);
        EXPECT_TRUE (editor.control (c.id).getToggleState());
        EXPECT_EQ (editor.view.getValueComboBox().getText(), c.value);
        EXPECT_EQ (editor.view.getLiveStatus(), "");

        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! editor.view.isFlashing (c.id); })) << "the flash ends";
        EXPECT_TRUE (editor.control (c.id).getToggleState()) << "the selection stays";
    }

    // Pressing changed no map, and nothing was sent to the device.
    editor.chooseMode (CtMode::Mackie);
    EXPECT_TRUE (editor.model->getModesTree().isEquivalentTo (before));
    EXPECT_FALSE (editor.device.hasMapping());
}

TEST (LiveDevice, SaysOnceWhichModeTheDeviceSeemsToBeIn)
{
    LiveEditor editor;
    editor.click (editor.control (3));

    editor.device.switchToMode (CtMode::ProTools);
    ASSERT_TRUE (editor.press (1));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getLiveStatus().isNotEmpty(); }));
    EXPECT_EQ (editor.view.getLiveStatus(), "The device seems to be in HUI mode");
    EXPECT_EQ (editor.selectedId(), 3) << "nothing switches or selects by itself";
    EXPECT_EQ (editor.view.getModeComboBox().getSelectedItemIndex(), (int) CtMode::Mackie);

    ASSERT_TRUE (editor.press (29));
    EXPECT_EQ (editor.view.getLiveStatus(), "The device seems to be in HUI mode") << "said once";

    // The user follows it: the line goes, and presses select again.
    editor.chooseMode (CtMode::ProTools);
    EXPECT_EQ (editor.view.getLiveStatus(), "");
    ASSERT_TRUE (editor.press (29));
    EXPECT_EQ (editor.selectedId(), 29);

    // The device back in a Mackie Control mode while HUI is shown.
    editor.device.switchToMode (CtMode::Mackie);
    ASSERT_TRUE (editor.press (1));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getLiveStatus().isNotEmpty(); }));
    EXPECT_EQ (editor.view.getLiveStatus(), "The device seems to be in MCP mode");
}

TEST (LiveDevice, AfterSendDataPressesConfirmTheMapOrShowWhereItDiffers)
{
    struct Case
    {
        const char* what;
        bool deviceTakesMaps;
        const char* afterButton9;
        const char* afterButton1;
    };

    const Case cases[] {
        { "the device took the map", true, "1 of 50 confirmed", "2 of 50 confirmed" },
        { "the device kept its old codes", false, "0 of 50 confirmed; button 9 differs", "1 of 50 confirmed; button 9 differs" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LiveEditor editor;
        editor.device.setTakesMaps (c.deviceTakesMaps);
        editor.chooseMode (CtMode::UserDefined);

        // Button 9 sends controller 7 on channel 10 from now on.
        editor.click (editor.control (9));
        editor.view.getMsgTypeComboBox().setSelectedItemIndex (1, juce::sendNotificationSync);
        editor.view.getChannelComboBox().setSelectedItemIndex (9, juce::sendNotificationSync);
        editor.view.getValueComboBox().setSelectedItemIndex (7, juce::sendNotificationSync);
        ASSERT_EQ (editor.control (9).getLabelText(), "CC7");

        EXPECT_EQ (editor.view.getLiveStatus(), "") << "nothing sent yet";
        editor.click (editor.command ("Send Data"));
        ASSERT_EQ (editor.dialogs.alerts.back().message, "Done!");
        EXPECT_EQ (editor.view.getLiveStatus(), "0 of 50 confirmed");

        ASSERT_TRUE (editor.press (9));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getLiveStatus() == c.afterButton9; }))
            << editor.view.getLiveStatus();

        ASSERT_TRUE (editor.press (1));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getLiveStatus() == c.afterButton1; }))
            << editor.view.getLiveStatus();

        // Until the mode changes.
        editor.chooseMode (CtMode::Mackie);
        EXPECT_EQ (editor.view.getLiveStatus(), "");
        EXPECT_FALSE (editor.view.getConfirmation().isActive());
    }
}

TEST (LiveDevice, AVanishedPortClosesTheInputQuietly)
{
    LiveEditor editor;
    ASSERT_TRUE (editor.view.isListening());
    ASSERT_TRUE (editor.view.getLamps().isUsbLit());

    editor.device.unplug();
    editor.view.keyPressed (juce::KeyPress ('a'));

    EXPECT_FALSE (editor.view.isListening());
    EXPECT_EQ (editor.model.midi.getNumOpenInputs(), 0);
    EXPECT_FALSE (editor.view.getLamps().isUsbLit());
    EXPECT_TRUE (editor.dialogs.alerts.empty()) << "quietly";

    // Connect again once it is back.
    editor.device.plugIn();
    editor.dialogs.portChoices.push_back (juce::String ("Dalvi V+"));
    editor.click (editor.command ("Connect"));
    EXPECT_TRUE (editor.view.isListening());
    ASSERT_TRUE (editor.press (5));
    EXPECT_EQ (editor.selectedId(), 5);
}

TEST (LiveDevice, WithoutAnInputThereIsNothingToListenTo)
{
    ScopedDeviceModel model;
    FakeEditorDialogs dialogs;
    ContentComponent view (dialogs, model.midi);

    EXPECT_FALSE (view.isListening());

    view.listenTo ("Dalvi V+");
    EXPECT_FALSE (view.isListening());
    EXPECT_EQ (view.getLiveStatus(), "Not listening: Dalvi V+: no MIDI input of this device");
    EXPECT_EQ (model.midi.getNumOpenInputs(), 0);
}

TEST (LiveDevice, MessagesTheQueueCouldNotKeepAreCountedAndTheLiveLineSaysSo)
{
    // 10,000 messages, all at once while the message thread is busy elsewhere
    // (more than the input's queue keeps), or spread over a second from the
    // device's own thread while the view reads.
    struct Case
    {
        const char* what;
        bool spread;
    };

    const Case cases[] { { "at once", false }, { "over one second", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LiveEditor editor;
        ASSERT_TRUE (editor.view.isListening());

        constexpr int numPresses = 5000;

        if (c.spread)
        {
            std::atomic<bool> pressing { true };

            std::thread device ([&] {
                const auto start = juce::Time::getMillisecondCounterHiRes();

                for (int i = 0; i < numPresses; ++i)
                {
                    while (juce::Time::getMillisecondCounterHiRes() < start + i * 1000.0 / numPresses)
                        std::this_thread::sleep_for (std::chrono::microseconds (100));

                    editor.device.press (i % 50);
                }

                pressing = false;
            });

            runMessageLoopUntil ([&] { return ! pressing.load(); });
            device.join();
        }
        else
        {
            for (int i = 0; i < numPresses; ++i)
                editor.device.press (i % 50);
        }

        const auto sent = editor.device.getNumPressMessagesSent();
        ASSERT_EQ (sent, 2 * numPresses);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getNumMessagesHeard() + editor.view.getNumMessagesLost() >= sent; }));

        const auto heard = editor.view.getNumMessagesHeard(), lost = editor.view.getNumMessagesLost();
        std::printf ("[ %s ] %d of %d messages reached the view, %d lost\n", c.what, heard, sent, lost);

        EXPECT_EQ (heard + lost, sent) << "every message shown or counted";

        if (! c.spread)
        {
            EXPECT_EQ (heard, zorvane::MidiInputQueue::capacity - 1) << "all the queue holds";
        }

        const auto lostLine = "Lost " + juce::String (lost) + " messages: the device sent too fast";

        if (lost > 0)
            EXPECT_TRUE (editor.view.getLiveStatus().contains (lostLine)) << editor.view.getLiveStatus();
        else
            EXPECT_FALSE (editor.view.getLiveStatus().contains ("Lost")) << editor.view.getLiveStatus();

        // Connecting again starts a new count.
        editor.view.listenTo ("Dalvi V+");
        EXPECT_EQ (editor.view.getNumMessagesLost(), 0);
        EXPECT_FALSE (editor.view.getLiveStatus().contains ("Lost"));
    }
}

namespace
{
/** The process's resident memory in KiB (Linux), or 0 where it cannot be read. */
long residentKiB()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return 0;
}
} // namespace

TEST (LiveDevice, AFloodOfPressesKeepsTheViewAnsweringAndTheQueueBounded)
{
    LiveEditor editor;
    ASSERT_TRUE (editor.view.isListening());

    // 1,000 messages a second for 10 s (a press and a release each), from a
    // thread of the device's, as from the MIDI service's input thread.
    constexpr int pressesPerSecond = 500, seconds = 10;
    std::atomic<bool> flooding { true };
    std::atomic<int> numPressed { 0 };
    const auto memoryBefore = residentKiB();

    std::thread device ([&] {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int i = 0; i < pressesPerSecond * seconds; ++i)
        {
            const auto due = start + i * 1000.0 / pressesPerSecond;

            while (juce::Time::getMillisecondCounterHiRes() < due)
                std::this_thread::sleep_for (std::chrono::microseconds (200));

            editor.device.press (i % 50);
            ++numPressed;
        }

        flooding = false;
    });

    // Meanwhile the message thread answers what is asked of it (a key, here)
    // without waiting for the flood.
    double worstAnswerMs = 0;
    int numKeys = 0;

    while (flooding)
    {
        const auto asked = juce::Time::getMillisecondCounterHiRes();
        std::atomic<bool> answered { false };

        juce::MessageManager::callAsync ([&editor, &answered] {
            editor.view.keyPressed (juce::KeyPress ('a'));
            answered = true;
        });

        runMessageLoopUntil ([&] { return answered.load(); });
        worstAnswerMs = juce::jmax (worstAnswerMs, juce::Time::getMillisecondCounterHiRes() - asked);
        ++numKeys;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_LT (editor.view.getNumMessagesHeard(), 2 * numPressed.load() + 1);
    }

    device.join();
    const auto sent = editor.device.getNumPressMessagesSent();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getNumMessagesHeard() >= sent; }));

    std::printf ("[ flood ] %d of %d messages reached the view, %d lost\n", editor.view.getNumMessagesHeard(), sent,
                 editor.view.getNumMessagesLost());

    EXPECT_EQ (sent, 2 * pressesPerSecond * seconds);
    EXPECT_EQ (editor.view.getNumMessagesHeard(), sent) << "the view kept up: nothing dropped";
    EXPECT_EQ (editor.view.getNumMessagesLost(), 0);
    EXPECT_GT (numKeys, 100);
    EXPECT_LT (worstAnswerMs, 250.0) << "a key waited behind the flood";
    EXPECT_EQ (editor.selectedId(), Arrays::cids[(pressesPerSecond * seconds - 1) % 50]) << "the last press selected";

    if (memoryBefore > 0)
    {
        EXPECT_LT (residentKiB() - memoryBefore, 16 * 1024) << "memory grew with the flood";
    }
}
