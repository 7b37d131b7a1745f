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

TEST (LiveDeviceView, APressSelectsItsButtonAsAClickWouldAndFlashesIt)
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

// What the presses tell is LiveDeviceTest's; the view shows it in its live line
// and leaves the selection and the mode to the user.
TEST (LiveDeviceView, TheLiveLineSaysWhichModeTheDeviceSeemsToBeIn)
{
    LiveEditor editor;
    editor.click (editor.control (3));

    editor.device.switchToMode (CtMode::ProTools);
    ASSERT_TRUE (editor.press (1));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getLiveStatus().isNotEmpty(); }));
    EXPECT_EQ (editor.view.getLiveStatus(), "The device seems to be in HUI mode");
    EXPECT_EQ (editor.selectedId(), 3) << "nothing switches or selects by itself";
    EXPECT_EQ (editor.view.getModeComboBox().getSelectedItemIndex(), (int) CtMode::Mackie);

    // The user follows it: the line goes, and presses select again.
    editor.chooseMode (CtMode::ProTools);
    EXPECT_EQ (editor.view.getLiveStatus(), "");
    ASSERT_TRUE (editor.press (29));
    EXPECT_EQ (editor.selectedId(), 29);
}

TEST (LiveDeviceView, AfterSendDataTheLiveLineCountsTheConfirmations)
{
    LiveEditor editor;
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
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getLiveStatus() == "1 of 50 confirmed"; }))
        << editor.view.getLiveStatus();

    // Until the mode changes.
    editor.chooseMode (CtMode::Mackie);
    EXPECT_EQ (editor.view.getLiveStatus(), "");
    EXPECT_FALSE (editor.view.getConfirmation().isActive());
}

TEST (LiveDeviceView, AVanishedPortClosesTheInputQuietly)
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

TEST (LiveDeviceView, WithoutAnInputThereIsNothingToListenTo)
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

TEST (LiveDeviceView, TheLiveLineSaysHowManyMessagesWereLost)
{
    LiveEditor editor;
    ASSERT_TRUE (editor.view.isListening());

    // More than the input's queue keeps, all at once while the message thread
    // is busy elsewhere.
    for (int i = 0; i < 5000; ++i)
        editor.device.press (i % 50);

    const auto sent = editor.device.getNumPressMessagesSent();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return editor.view.getNumMessagesHeard() + editor.view.getNumMessagesLost() >= sent; }));

    const auto lost = editor.view.getNumMessagesLost();
    ASSERT_GT (lost, 0);
    EXPECT_TRUE (editor.view.getLiveStatus().contains ("Lost " + juce::String (lost) + " messages: the device sent too fast"))
        << editor.view.getLiveStatus();

    // Connecting again starts a new count.
    editor.view.listenTo ("Dalvi V+");
    EXPECT_EQ (editor.view.getNumMessagesLost(), 0);
    EXPECT_FALSE (editor.view.getLiveStatus().contains ("Lost"));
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

TEST (LiveDeviceView, AFloodOfPressesKeepsTheViewAnsweringAndTheQueueBounded)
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
