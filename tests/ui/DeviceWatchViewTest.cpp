#include "app/model/Arrays.h"
#include "app/ui/ContentComponent.h"
#include "sim/SimulatedDalvi.h"
#include "tests/support/FakeEditorDialogs.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/ViewParts.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::FakeEditorDialogs;
using testsupport::ScopedDeviceModel;

/** The main view on a fresh device model and its bus, nothing connected; each
    look at the ports is the test's, so none waits for the watch's timer.
*/
struct WatchingEditor
{
    void look() { view.lookAtPorts(); }

    /** The device's button of control `id` pressed and let go; true once the
        view has selected it.
    */
    bool press (SimulatedDalvi& device, int id)
    {
        if (! device.press (Arrays::aids[id - 1]))
            return false;

        return testsupport::runMessageLoopUntil ([&] {
            auto* selected = view.findSelectedControl();
            return selected != nullptr && selected->id == id;
        });
    }

    bool usbLit() const { return view.getLamps().isUsbLit(); }
    juce::String portInUse() const { return model->getCurrentOutputDevice(); }

    ScopedDeviceModel model;
    FakeEditorDialogs dialogs;
    ContentComponent view { dialogs, model.midi };
};
} // namespace

TEST (DeviceWatchView, TheOneDeviceIsConnectedAndFollowedOutAndBackIn)
{
    WatchingEditor editor;
    editor.look();
    EXPECT_FALSE (editor.usbLit());
    EXPECT_EQ (editor.view.getLiveStatus(), "");

    // Plugged in: the lamp lights and its presses are heard, without a click.
    SimulatedDalvi device (editor.model.midi);
    editor.look();
    EXPECT_EQ (editor.portInUse(), "Dalvi V+");
    EXPECT_FALSE (editor.view.isPortChosenByUser());
    EXPECT_TRUE (editor.usbLit());
    EXPECT_TRUE (editor.view.isListening());
    EXPECT_EQ (editor.view.getLiveStatus(), "Dalvi V+ found");
    EXPECT_TRUE (editor.press (device, 7));

    // Unplugged: the lamp goes out and listening ends, without a box.
    device.unplugCable();
    editor.look();
    EXPECT_FALSE (editor.usbLit());
    EXPECT_FALSE (editor.view.isListening());
    EXPECT_EQ (editor.model.midi.getNumOpenInputs(), 0);
    EXPECT_EQ (editor.view.getLiveStatus(), "Dalvi V+ was unplugged");
    EXPECT_TRUE (editor.dialogs.alerts.empty());

    // Plugged in again.
    device.plugIn();
    editor.look();
    EXPECT_TRUE (editor.usbLit());
    EXPECT_TRUE (editor.view.isListening());
    EXPECT_EQ (editor.view.getLiveStatus(), "Dalvi V+ is back");
    EXPECT_TRUE (editor.press (device, 12));

    // Out and in again between two looks: a new port of the same name, which the
    // view listens to as well.
    device.unplugCable();
    device.plugIn();
    editor.look();
    EXPECT_TRUE (editor.view.isListening());
    EXPECT_EQ (editor.model.midi.getNumOpenInputs(), 1);
    EXPECT_TRUE (editor.press (device, 33));
}

TEST (DeviceWatchView, TwoDevicesAreTheUsersToChooseFrom)
{
    WatchingEditor editor;
    SimulatedDalvi first (editor.model.midi), second (editor.model.midi, "Dalvi V+ (2)");
    editor.look();

    EXPECT_EQ (editor.portInUse(), "");
    EXPECT_FALSE (editor.usbLit());
    EXPECT_FALSE (editor.view.isListening());
    EXPECT_EQ (editor.view.getLiveStatus(), "2 Dalvi V+ are plugged in: choose one with Connect");

    editor.dialogs.portChoices.push_back (juce::String ("Dalvi V+ (2)"));
    testsupport::commandOf (editor.view, "Connect").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (editor.view.getLiveStatus(), "");
    EXPECT_TRUE (editor.view.isPortChosenByUser());
    EXPECT_TRUE (editor.press (second, 3));

    // The user's port goes: the other one is not taken in its place.
    second.unplugCable();
    editor.look();
    EXPECT_EQ (editor.portInUse(), "Dalvi V+ (2)");
    EXPECT_FALSE (editor.view.isListening());
    EXPECT_FALSE (editor.usbLit());

    second.plugIn();
    editor.look();
    EXPECT_TRUE (editor.view.isListening());
    EXPECT_TRUE (editor.press (second, 4));
}

TEST (DeviceWatchView, ADeviceInItsUpgradeModeIsOfferedTheEndOfItsUpgrade)
{
    struct Case
    {
        bool atStart;
        bool accepted;
    };

    for (const auto& c : { Case { true, true }, Case { true, false }, Case { false, true } })
    {
        SCOPED_TRACE (juce::String (c.atStart ? "at start, " : "on arrival, ") + (c.accepted ? "accepted" : "declined"));
        WatchingEditor editor;
        SimulatedDalvi device (editor.model.midi);

        if (c.atStart)
            device.plugInInUpgradeMode();
        else
            editor.look();

        editor.dialogs.finishUpgradeAnswers.push_back (c.accepted);
        device.plugInInUpgradeMode();
        editor.look();

        ASSERT_EQ (editor.dialogs.finishUpgradeOffers.size(), 1u);
        EXPECT_TRUE (editor.dialogs.finishUpgradeOffers[0].contains ("\"Zorvane firmware upgrade\""));
        EXPECT_EQ (editor.dialogs.upgradesFinished,
                   c.accepted ? juce::StringArray ("Zorvane firmware upgrade") : juce::StringArray());
        EXPECT_FALSE (editor.view.isListening()) << "the bootloader is no port to send maps to";

        // Asked once: the device waits in its upgrade mode until the user comes back to it.
        editor.look();
        EXPECT_EQ (editor.dialogs.finishUpgradeOffers.size(), 1u);
    }
}

TEST (DeviceWatchView, NothingIsLookedAtWhileTheFirmwareWizardRuns)
{
    WatchingEditor editor;
    SimulatedDalvi device (editor.model.midi);
    editor.look();

    // The wizard's own Erase puts the device into its upgrade mode: no offer to
    // finish what the wizard is doing, then or after it.
    device.plugInInUpgradeMode();
    testsupport::commandOf (editor.view, "Firmware Upgrade").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_EQ (editor.dialogs.numFirmwareWizards, 1);

    editor.look();
    EXPECT_TRUE (editor.dialogs.finishUpgradeOffers.empty());
}
