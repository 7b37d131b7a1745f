#include "tests/support/FakeUpgradeStepDialogs.h"
#include "tests/support/FakeWaits.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualPorts.h"
#include "sim/SimulatedDalvi.h"
#include "sim/SimulatedLatency.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"
#include "zorvane_firmware/steps/UpgradeSteps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The wizard's steps without a window: scripted dialogs, the simulated Dalvi V+
// on a virtual bus, and waits that cost nothing.
namespace
{
using zorvane::UpgradeSteps;
using AlertKind = zorvane::UpgradeStepDialogs::AlertKind;
using Phase = SimulatedBootloader::Phase;

const juce::String bootPort ("Zorvane firmware upgrade");
const juce::String dalviPort ("Dalvi V+");
const juce::String ostraPort ("Ostra Pro R");

const juce::String alreadyText ("It looks like your device is already in firmware upgrade mode. \n"
                                "Please turn off and turn on the device and try again.");

/** Counts what the steps told their observer. */
struct CountingObserver final : public UpgradeSteps::Observer
{
    void stepsEnabledChanged() override { ++numEnabledChanges; }
    void progressChanged() override { ++numProgressChanges; }
    void statusTextChanged() override { ++numStatusChanges; }
    void titleChanged() override { ++numTitleChanges; }

    int numEnabledChanges = 0, numProgressChanges = 0, numStatusChanges = 0, numTitleChanges = 0;
};

juce::String enabledSteps (const UpgradeSteps& steps)
{
    const char* names[] { "Connect", "Erase", "Activate", "Image", "Upgrade" };
    juce::StringArray enabled;

    for (int i = 0; i < UpgradeSteps::numSteps; ++i)
        if (steps.isStepEnabled (i))
            enabled.add (names[i]);

    return enabled.joinIntoString ("|");
}

struct StepsRig
{
    explicit StepsRig (int productId = 170)
    {
        zorvane::bTest = false;
        makeSteps (productId);
    }

    ~StepsRig()
    {
        steps.reset();
        zorvane::bTest = false;
    }

    void makeSteps (int productId = 170)
    {
        zorvane::Network::Settings settings;
        settings.serverBase = "http://127.0.0.1:1/";
        settings.waits = &waits;

        // File mode: no server is asked.
        steps = std::make_unique<UpgradeSteps> (productId, false, dialogs, bus, waits, settings);
        steps->setObserver (&observer);
    }

    void run (int step)
    {
        ASSERT_TRUE (steps->isStepEnabled (step)) << "step " << step + 1 << " is disabled";

        switch (step)
        {
            case UpgradeSteps::connect:
                steps->doStep1();
                break;
            case UpgradeSteps::erase:
                steps->doStep2();
                break;
            case UpgradeSteps::activate:
                steps->doStep3();
                break;
            case UpgradeSteps::getImage:
                steps->doStep4();
                break;
            case UpgradeSteps::upgrade:
                steps->doStep5();
                break;
            default:
                break;
        }
    }

    juce::File writeImage (const juce::String& name)
    {
        const auto file = temp / name;
        file.replaceWithData (image.getData(), image.getSize());
        return file;
    }

    /** Connect, Erase, Activate and Load File, up to Upgrade. */
    void runUpToImage()
    {
        dialogs.portChoices = { dalviPort, bootPort };
        dialogs.files = { writeImage ("dalvi_v_plus_1_4.bin") };

        for (auto step : { UpgradeSteps::connect, UpgradeSteps::erase, UpgradeSteps::activate, UpgradeSteps::getImage })
            run (step);
    }

    SimulatedBootloader& bootloader() { return device.getBootloader(); }

    /** The device restarts into its bootloader, as the upgrade request makes it. */
    void enterUpgradeMode()
    {
        auto output = zorvane::MidiPorts::openOutputNamed (bus, dalviPort);
        ASSERT_NE (output, nullptr);
        zorvane::sendUpgradeModeEntry (*output, 170);
        ASSERT_TRUE (device.isInUpgradeMode());
    }

    testsupport::FakeWaits waits;
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device { bus };
    testsupport::FakeUpgradeStepDialogs dialogs;
    testsupport::TempFolder temp;
    CountingObserver observer;
    juce::MemoryBlock image { 1100, true };
    std::unique_ptr<UpgradeSteps> steps;
};
} // namespace

//==============================================================================
TEST (UpgradeSteps, RunHeadlessFromConnectToASuccessfulUpgrade)
{
    StepsRig rig;
    EXPECT_EQ (enabledSteps (*rig.steps), "Connect");
    EXPECT_EQ (rig.steps->getTitle(), "Firmware Upgrade");
    EXPECT_EQ (rig.steps->getStatusText(), "Upgrade Progress");

    rig.runUpToImage();
    EXPECT_EQ (rig.steps->getCurrentStep(), 3);
    EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Image|Upgrade");
    EXPECT_EQ (rig.steps->getTitle(), "Firmware Upgrade: Dalvi V+");
    EXPECT_EQ (rig.dialogs.pickerCentre, nullptr);

    rig.run (UpgradeSteps::upgrade);

    ASSERT_EQ (rig.dialogs.alerts.size(), 1u);
    EXPECT_EQ (rig.dialogs.alerts[0].title, "Firmware Upgrade Success");
    EXPECT_EQ (rig.bootloader().getFirstError(), "");
    EXPECT_EQ (rig.bootloader().getNumBlocks(), 3);
    EXPECT_EQ (rig.bootloader().getNumResets(), 1);
    EXPECT_FALSE (rig.device.isInUpgradeMode());

    EXPECT_EQ (rig.steps->getCurrentStep(), -1);
    EXPECT_EQ (rig.steps->getProgress(), 0.0);
    EXPECT_EQ (enabledSteps (*rig.steps), "Connect");
    EXPECT_EQ (rig.steps->getStatusText(), "Firmware Upgrade");
    EXPECT_TRUE (rig.steps->getPortsLeftHalfWritten().isEmpty());

    // The observer heard of every kind of change along the way.
    EXPECT_GT (rig.observer.numEnabledChanges, 0);
    EXPECT_GT (rig.observer.numProgressChanges, 4);
    EXPECT_GT (rig.observer.numStatusChanges, 4);
    EXPECT_GT (rig.observer.numTitleChanges, 0);
}

//==============================================================================
// A failed write used to end, when the wizard closed, in the reset packet, and
// the device then started the half image. Only a device that no erase of this
// wizard reached is reset on the way out.
TEST (UpgradeSteps, ClosingResetsOnlyADeviceThatWasNotLeftHalfWritten)
{
    struct Case
    {
        const char* name;
        std::function<void (SimulatedBootloader&)> inject;
        bool leftHalfWritten;
    };

    const Case cases[] {
        { "silent at connect", [] (auto& b) { b.setSilentAt (Phase::connect); }, false },
        { "silent at erase", [] (auto& b) { b.setSilentAt (Phase::erase); }, true },
        { "silent at the blocks", [] (auto& b) { b.setSilentAt (Phase::block); }, true },
        { "stops after block 1", [] (auto& b) { b.stopAnsweringAfterBlock (1); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        StepsRig rig;
        rig.runUpToImage();
        c.inject (rig.bootloader());
        rig.run (UpgradeSteps::upgrade);

        ASSERT_EQ (rig.dialogs.alerts.size(), c.leftHalfWritten ? 2u : 1u);
        EXPECT_EQ (rig.dialogs.alerts[0].title, "Firmware Upgrade Error");
        EXPECT_EQ (rig.steps->getPortsLeftHalfWritten(), c.leftHalfWritten ? juce::StringArray { bootPort } : juce::StringArray());

        if (c.leftHalfWritten)
        {
            const auto& note = rig.dialogs.alerts[1];
            EXPECT_TRUE (note.kind == AlertKind::info);
            EXPECT_EQ (note.title, "Firmware Upgrade");
            EXPECT_EQ (note.message, rig.steps->getHalfWrittenNote());
            EXPECT_TRUE (note.message.contains ("\"Continue Upgrade\", then \"Activate\", \"Load File\" and \"Upgrade\""));
        }

        ASSERT_TRUE (rig.device.isInUpgradeMode());
        rig.steps.reset();

        EXPECT_EQ (rig.bootloader().getNumResets(), c.leftHalfWritten ? 0 : 1);
        EXPECT_EQ (rig.device.isInUpgradeMode(), c.leftHalfWritten);
        EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);
    }
}

TEST (UpgradeSteps, ClosingResetsADeviceThatWasOnlyPutIntoItsUpgradeMode)
{
    StepsRig rig;
    rig.dialogs.portChoices = { dalviPort };
    rig.run (UpgradeSteps::connect);
    rig.run (UpgradeSteps::erase);
    ASSERT_TRUE (rig.device.isInUpgradeMode());

    rig.steps.reset();

    EXPECT_EQ (rig.bootloader().getNumResets(), 1);
    EXPECT_FALSE (rig.device.isInUpgradeMode());
}

//==============================================================================
// The transfer handler kept the product of the first Connect, so a second device
// was erased with the first one's parameter and its files checked against the
// first one's names.
TEST (UpgradeSteps, TheTransferFollowsTheProductOfTheCurrentConnect)
{
    StepsRig rig;
    testsupport::SilentDevice ostra;
    rig.bus.plugIn (ostraPort, ostra);

    // The Dalvi V+ first, up to an Activate the user cancels: the handler exists.
    rig.dialogs.portChoices = { dalviPort, std::nullopt };
    rig.run (UpgradeSteps::connect);
    rig.run (UpgradeSteps::erase);
    rig.run (UpgradeSteps::activate);
    ASSERT_NE (rig.steps->getMidiHandler(), nullptr);
    EXPECT_EQ (rig.steps->getMidiHandler()->getPid(), 170);

    // Then an OstraPro R: its erase parameter is 0x71 and its files are its own.
    rig.dialogs.portChoices = { ostraPort, bootPort };
    rig.run (UpgradeSteps::connect);
    EXPECT_EQ (rig.steps->getPid(), 94);
    EXPECT_EQ (rig.steps->getMidiHandler()->getPid(), 94);

    // (The Dalvi V+ stands in for its bootloader.)
    rig.run (UpgradeSteps::erase);
    rig.run (UpgradeSteps::activate);
    ASSERT_EQ (rig.steps->getCurrentStep(), 2);

    rig.dialogs.files = { rig.writeImage ("dalvi_v_plus_1_4.bin"), rig.writeImage ("ostra_pro_r_v2.bin") };
    rig.run (UpgradeSteps::getImage);
    ASSERT_EQ (rig.dialogs.alerts.size(), 1u);
    EXPECT_EQ (rig.dialogs.alerts[0].message, "Not the matching firmware!");

    rig.run (UpgradeSteps::getImage);
    ASSERT_EQ (rig.steps->getCurrentStep(), 3);
    rig.run (UpgradeSteps::upgrade);

    EXPECT_EQ (rig.dialogs.alerts.back().title, "Firmware Upgrade Success");
    EXPECT_EQ (rig.bootloader().getEraseParameter(), 0x71);

    rig.bus.unplug (ostraPort);
}

//==============================================================================
// A device left in its bootloader could only be finished after switching it off
// and on, which leaves it in its bootloader all the same. Connect now offers to
// go on with that port for the product the wizard was opened for.
TEST (UpgradeSteps, AFailedUpgradeIsFinishedFromTheBootloaderPort)
{
    StepsRig rig;
    rig.runUpToImage();
    rig.bootloader().stopAnsweringAfterBlock (0);
    rig.run (UpgradeSteps::upgrade);
    ASSERT_EQ (rig.dialogs.alerts.size(), 2u);

    // The wizard is closed and opened again; the device waits under its bootloader's name.
    rig.makeSteps();
    ASSERT_TRUE (rig.device.isInUpgradeMode());
    rig.bootloader().clearFaults();
    rig.dialogs.alerts.clear();

    rig.dialogs.portChoices = { bootPort };
    rig.dialogs.confirmations = { true };
    rig.run (UpgradeSteps::connect);

    ASSERT_EQ (rig.dialogs.questions.size(), 1u);
    const auto& question = rig.dialogs.questions[0];
    EXPECT_TRUE (question.alert.kind == AlertKind::info);
    EXPECT_EQ (question.alert.title, "Firmware Upgrade");
    EXPECT_EQ (question.alert.message, alreadyText);
    EXPECT_EQ (question.confirmText, "Continue Upgrade");
    EXPECT_EQ (question.dismissText, "OK");

    EXPECT_EQ (rig.steps->getPid(), 170);
    EXPECT_EQ (rig.steps->getCurrentPid(), 170);
    EXPECT_EQ (rig.steps->getTitle(), "Firmware Upgrade: Dalvi V+");
    EXPECT_EQ (rig.steps->getCurrentStep(), 1);
    EXPECT_EQ (enabledSteps (*rig.steps), "Connect|Activate");

    rig.dialogs.portChoices = { bootPort };
    rig.dialogs.files = { rig.writeImage ("dalvi_v_plus_1_4.bin") };
    rig.run (UpgradeSteps::activate);
    rig.run (UpgradeSteps::getImage);
    rig.run (UpgradeSteps::upgrade);

    ASSERT_EQ (rig.dialogs.alerts.size(), 2u);
    EXPECT_EQ (rig.dialogs.alerts[1].title, "Firmware Upgrade Success");
    EXPECT_EQ (rig.bootloader().getFirstError(), "");
    EXPECT_EQ (rig.bootloader().getNumBlocks(), 3);
    EXPECT_FALSE (rig.device.isInUpgradeMode());
    EXPECT_TRUE (rig.device.isPluggedIn());
}

// The editor finds a device waiting in its upgrade mode by itself and opens the
// wizard where "Continue Upgrade" leads, without Connect.
TEST (UpgradeSteps, AnUpgradeFoundCutOffIsFinishedWithoutConnect)
{
    StepsRig rig;
    rig.device.plugInInUpgradeMode();

    rig.steps->continueUpgradeOf (bootPort);
    EXPECT_EQ (rig.steps->getPid(), 170);
    EXPECT_EQ (rig.steps->getTitle(), "Firmware Upgrade: Dalvi V+");
    EXPECT_EQ (rig.steps->getCurrentStep(), 1);
    EXPECT_EQ (enabledSteps (*rig.steps), "Connect|Activate");

    rig.dialogs.portChoices = { bootPort };
    rig.dialogs.files = { rig.writeImage ("dalvi_v_plus_1_4.bin") };
    rig.run (UpgradeSteps::activate);
    rig.run (UpgradeSteps::getImage);
    rig.run (UpgradeSteps::upgrade);

    ASSERT_FALSE (rig.dialogs.alerts.empty());
    EXPECT_EQ (rig.dialogs.alerts.back().title, "Firmware Upgrade Success");
    EXPECT_FALSE (rig.device.isInUpgradeMode());
    EXPECT_TRUE (rig.device.isPluggedIn());
}

TEST (UpgradeSteps, TheFirstContinueAfterALateAnswerGoesThrough)
{
    // The simulated device at its default latency, and the transfer's slices as
    // long as they are (a few in a row: the time-out costs no more than those).
    StepsRig rig;
    rig.bus.setDelivery (SimulatedLatency::standard());
    rig.waits.realSliceMs = 33;
    rig.waits.realSlicesInARow = 8;

    // Block 1's answer comes only when the device next hears from the host:
    // the upgrade gives up on it, and the answer comes out at the next connect.
    rig.runUpToImage();
    rig.bootloader().misbehaveOnceAt (Phase::block, SimulatedBootloader::Misbehaviour::late, 1);
    rig.run (UpgradeSteps::upgrade);
    ASSERT_GE (rig.dialogs.alerts.size(), 1u);
    EXPECT_EQ (rig.dialogs.alerts[0].message, "Could not write new firmware");
    ASSERT_TRUE (rig.device.isInUpgradeMode());

    rig.dialogs.alerts.clear();
    rig.dialogs.portChoices = { bootPort, bootPort };
    rig.dialogs.confirmations = { true };
    rig.dialogs.files = { rig.writeImage ("dalvi_v_plus_1_4.bin") };

    for (auto step : { UpgradeSteps::connect, UpgradeSteps::activate, UpgradeSteps::getImage, UpgradeSteps::upgrade })
        rig.run (step);

    // The Continue question, then the outcome.
    ASSERT_EQ (rig.dialogs.alerts.size(), 2u);
    EXPECT_EQ (rig.dialogs.alerts[0].message, alreadyText);
    EXPECT_EQ (rig.dialogs.alerts[1].title + ": " + rig.dialogs.alerts[1].message,
               "Firmware Upgrade Success: Your firmware has been upgraded!");
    EXPECT_EQ (rig.bootloader().getFirstError(), "");
    EXPECT_EQ (rig.bootloader().getNumBlocks(), 3);
    EXPECT_FALSE (rig.device.isInUpgradeMode());
}

TEST (UpgradeSteps, TheBootloaderPortInConnectWithoutGoingOn)
{
    struct Case
    {
        const char* name;
        int productId;
        std::optional<bool> answer;
        size_t numQuestions;
    };

    const Case cases[] {
        { "OK", 170, false, 1 },
        { "closed", 170, std::nullopt, 1 },
        // A wizard opened for no known product has nothing to go on as.
        { "no product", 2000, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        StepsRig rig (c.productId);
        rig.enterUpgradeMode();

        rig.dialogs.portChoices = { bootPort };
        rig.dialogs.confirmations = { c.answer };
        rig.run (UpgradeSteps::connect);

        EXPECT_EQ (rig.dialogs.questions.size(), c.numQuestions);
        ASSERT_EQ (rig.dialogs.alerts.size(), 1u);
        EXPECT_EQ (rig.dialogs.alerts[0].message, alreadyText);
        EXPECT_EQ (rig.steps->getCurrentStep(), -1);
        EXPECT_EQ (rig.steps->getPid(), 2000);
        EXPECT_EQ (enabledSteps (*rig.steps), "Connect");
        EXPECT_EQ (rig.steps->getTitle(), "Firmware Upgrade");
    }
}

//==============================================================================
namespace
{
/** Notes how many alerts had been shown when the file chooser opened. */
struct ChooserAfterAlerts final : testsupport::FakeUpgradeStepDialogs
{
    std::optional<juce::File> chooseFirmwareFile (const juce::File& startingPoint) override
    {
        alertsBeforeChooser.push_back ((int) alerts.size());
        return testsupport::FakeUpgradeStepDialogs::chooseFirmwareFile (startingPoint);
    }

    std::vector<int> alertsBeforeChooser;
};
} // namespace

// Select Version falls back to the file chooser when the server gives no list;
// a server that could not be asked, or whose list could not be read, is named
// first, with the reason. A list without the product says nothing, as before.
TEST (UpgradeSteps, SelectVersionSaysWhyTheServerGaveNoList)
{
    const auto fallback = "\n\n" + UpgradeSteps::getServerFallbackText();

    struct Case
    {
        const char* name;
        std::function<void (testsupport::LocalHttpServer&)> setUp;
        bool listening;
        juce::String alert; // empty: none
    };

    const Case cases[] {
        { "status 404", [] (auto&) {}, true,
          "The firmware server is currently unavailable.\nThe server answered with status 404." + fallback },
        { "nobody listening", [] (auto&) {}, false,
          "The firmware server is currently unavailable.\nNo connection to the server (connection refused)." + fallback },
        { "not a list", [] (auto& s) { s.serve ("/firmware.xml", 200, "<!DOCTYPE html><html></html>", "text/html"); }, true,
          "Error connecting to server\nNot a plain XML document: a document type or markup declaration, which is not accepted (at byte 0)." + fallback },
        { "no entry for the product", [] (auto& s) { s.serve ("/firmware.xml", 200, "<firmwares><firmware pid=\"161\" fw=\"a.bin\"/></firmwares>"); }, true, {} },
    };

    for (const auto& c : cases)
    {
        testsupport::FakeWaits waits;
        zorvane::VirtualMidiBackend bus;
        SimulatedDalvi device { bus };
        ChooserAfterAlerts dialogs;

        auto server = std::make_unique<testsupport::LocalHttpServer>();
        c.setUp (*server);

        zorvane::Network::Settings settings;
        settings.serverBase = server->getBaseUrl();
        settings.waits = &waits;

        if (! c.listening)
            server.reset();

        UpgradeSteps steps (170, true, dialogs, bus, waits, settings);
        dialogs.portChoices = { dalviPort, bootPort };

        steps.doStep1();
        steps.doStep2();
        steps.doStep3();
        ASSERT_TRUE (steps.isStepEnabled (UpgradeSteps::getImage)) << c.name;
        steps.doStep4();

        ASSERT_EQ (dialogs.alertsBeforeChooser, std::vector<int> ({ c.alert.isEmpty() ? 0 : 1 })) << c.name;

        if (c.alert.isNotEmpty())
        {
            EXPECT_EQ (dialogs.alerts[0].kind, AlertKind::warning) << c.name;
            EXPECT_EQ (dialogs.alerts[0].title, "Select Version") << c.name;
            EXPECT_EQ (dialogs.alerts[0].message, c.alert) << c.name;
        }

        EXPECT_EQ (steps.getCurrentStep(), 2) << c.name;
    }
}
