/*
 * Drives UpgradeSteps against a virtual MIDI bus, a simulated device, a local HTTP server and
 * scripted dialogs, all built by Rig. Rig routes every fake wait through one hook that advances
 * the server clock, records sleeps of 300 ms or more and calls a per-test hook. Rig::run starts a
 * step only if it is enabled, so every test also exercises the enabling rule. The tests then
 * compare the current step, the progress, the enabled steps, alerts, server requests and the MIDI
 * handler's loaded program.
 */
#include "tests/support/FakeUpgradeStepDialogs.h"
#include "tests/support/FakeWaits.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualPorts.h"
#include "sim/SimulatedDalvi.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/steps/UpgradeSteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The steps that find the device, bring it into its bootloader and get the image
// from the server or a file (Connect, Erase, Activate, Select Version or Load
// File), and the rule of which step comes next, without a window.
namespace
{
using zorvane::UpgradeSteps;
using AlertKind = zorvane::UpgradeStepDialogs::AlertKind;
using Alert = testsupport::FakeUpgradeStepDialogs::Alert;

// bootPort is the only port Activate accepts outside test mode, and dalviPort is the simulated
// product's own port.
const juce::String bootPort ("Zorvane firmware upgrade");
const juce::String dalviPort ("Dalvi V+");
const juce::String imagePath ("fw/dalvi_v_plus_1_3.bin");

// Seeds Random with the size, so two images of the same size are identical. That lets Rig's image
// compare equal to bytes served or written elsewhere at 1100 bytes.
juce::MemoryBlock makeImage (size_t size)
{
    juce::MemoryBlock image (size);
    juce::Random random ((juce::int64) size);

    for (size_t i = 0; i < size; ++i)
        image[i] = (char) random.nextInt (256);

    return image;
}

// Wraps the given firmware elements, one per line, in a UTF-8 firmwares document of the kind the
// server lists.
juce::String firmwareList (std::initializer_list<const char*> entries)
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<firmwares>\n");

    for (auto* entry : entries)
        xml << "  " << entry << "\n";

    return xml + "</firmwares>\n";
}

// The pid 170 entry points at imagePath, the path Rig serves its image under, so the default
// product downloads that image.
const auto standardList = firmwareList ({ "<firmware pid=\"161\" name=\"Dalvi R+\" version=\"2.0\" fw=\"fw/dalvi_r_plus_2_0.bin\"/>",
                                          "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.3\" fw=\"fw/dalvi_v_plus_1_3.bin\"/>" });

/** The steps that may be started next, named as the wizard's buttons are. */
juce::String enabledSteps (const UpgradeSteps& steps)
{
    // Indexed by step number, so the fourth name comes from the steps: Select Version in server
    // mode and Load File in file mode.
    const juce::String names[] { "Connect", "Erase", "Activate", steps.getImageStepName(), "Upgrade" };
    juce::StringArray enabled;

    for (int i = 0; i < UpgradeSteps::numSteps; ++i)
        if (steps.isStepEnabled (i))
            enabled.add (names[i]);

    return enabled.joinIntoString ("|");
}

/** Steps for a product, in server mode or file mode, on a virtual bus, with or without the
    simulated Dalvi V+, a local firmware server, scripted dialogs and waits that
    cost nothing but are recorded.
*/
struct Rig
{
    // bTest is a global flag that switches the steps into test mode. It is cleared here and in the
    // destructor, so a case that sets it does not carry it into the next rig.
    explicit Rig (int productId = 170, bool serverMode = true, bool withDevice = true)
    {
        zorvane::bTest = false;

        if (withDevice)
            device = std::make_unique<SimulatedDalvi> (bus);

        // Both paths are served before any step runs; tests replace them by calling serve again.
        server.serve ("/firmware.xml", 200, standardList);
        server.serve ("/" + imagePath, 200, image);

        // The server's time-outs run on a clock that moves only while the
        // server holds a stalled request open.
        waits.ownClock = true;

        // On each fake wait, the clock moves 100 ms while the server holds a stalled request, so
        // network time-outs can expire. The time slept since the previous wait is then recorded
        // when it is 300 ms or more: a 1000 ms pause is recorded, a 100 ms poll is not. The test's
        // own hook runs last.
        waits.onWait = [this] {
            if (server.isHoldingAStall())
                waits.advanceClock (100);

            const auto slept = waits.sleptMs - sleptBefore;
            sleptBefore = waits.sleptMs;

            if (slept >= 300)
                longSleeps.push_back ((int) slept);

            if (onWait != nullptr)
                onWait();
        };

        // Short time-outs keep the tests quick: 500 ms to connect, 300 ms without data and 20 s
        // overall, all on the fake waits.
        zorvane::Network::Settings settings;
        settings.serverBase = server.getBaseUrl();
        settings.connectionTimeoutMs = 500;
        settings.stallTimeoutMs = 300;
        settings.totalTimeoutMs = 20000;
        settings.waits = &waits;
        // Built last, since it holds the dialogs, bus and waits that are already constructed
        // above.
        steps = std::make_unique<UpgradeSteps> (productId, serverMode, dialogs, bus, waits, settings);
    }

    ~Rig()
    {
        // Destroys the steps before bTest is cleared, so the flag is off only once the steps are
        // gone.
        steps.reset();
        zorvane::bTest = false;
    }

    // Starts a step as its button would. A disabled step is reported as a test failure and not
    // run, which also checks the enabling rule.
    void run (int step)
    {
        if (! steps->isStepEnabled (step))
        {
            ADD_FAILURE() << "step " << step + 1 << " is disabled";
            return;
        }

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
            default:
                ADD_FAILURE() << "not a step of this test";
                break;
        }
    }

    /** Connect, Erase and Activate with the simulated device. */
    void runUpToActivate()
    {
        // Two port choices are queued: the product's port for Connect and the bootloader's port
        // for Activate; Erase picks no port.
        dialogs.portChoices = { dalviPort, bootPort };

        for (auto step : { UpgradeSteps::connect, UpgradeSteps::erase, UpgradeSteps::activate })
            run (step);
    }

    // Returns the long sleeps recorded so far and clears them, so each check sees only those since
    // its last call.
    std::vector<int> takeLongSleeps() { return std::exchange (longSleeps, {}); }

    testsupport::FakeWaits waits;
    zorvane::VirtualMidiBackend bus;
    // Null in rigs built without a device, until a test plugs one in.
    std::unique_ptr<SimulatedDalvi> device;
    testsupport::LocalHttpServer server;
    testsupport::FakeUpgradeStepDialogs dialogs;
    testsupport::TempFolder temp;
    // 1100 bytes is a size the download accepts, whereas 511 and 63488 bytes are refused below.
    juce::MemoryBlock image = makeImage (1100);
    std::unique_ptr<UpgradeSteps> steps;

    // Test hook called at the end of every fake wait, after the recording.
    std::function<void()> onWait;
    std::vector<int> longSleeps;
    long long sleptBefore = 0;
};

// The state before any step completes: no current step, no progress, only Connect enabled and the
// given status text.
void expectStartState (const UpgradeSteps& steps, const juce::String& status)
{
    EXPECT_EQ (steps.getCurrentStep(), -1);
    EXPECT_EQ (steps.getProgress(), 0.0);
    EXPECT_EQ (enabledSteps (steps), "Connect");
    EXPECT_EQ (steps.getStatusText(), status);
}

// Compares the alerts one by one by kind, title and message; a count mismatch stops at the first
// assertion.
void expectAlerts (const std::vector<Alert>& alerts, std::vector<Alert> expected)
{
    ASSERT_EQ (alerts.size(), expected.size());

    for (size_t i = 0; i < alerts.size(); ++i)
    {
        EXPECT_TRUE (alerts[i].kind == expected[i].kind) << alerts[i].title;
        EXPECT_EQ (alerts[i].title, expected[i].title);
        EXPECT_EQ (alerts[i].message, expected[i].message);
    }
}
} // namespace

//==============================================================================
TEST (UpgradeStepRules, TheNextStepFollowsTheLastCompletedOne)
{
    struct Case
    {
        int step;
        const char* enabled;
        double progress;
    };

    // Progress is (step + 1) / 5, so step 2 gives 0.6. Each completed step enables every step up
    // to the one after it. A step below -1 counts as -1, and step 4 keeps the same five enabled at
    // progress 1.0.
    const Case cases[] {
        { -1, "Connect", 0.0 },
        { -7, "Connect", 0.0 },
        { 0, "Connect|Erase", 0.2 },
        { 1, "Connect|Erase|Activate", 0.4 },
        { 2, "Connect|Erase|Activate|Select Version", 0.6 },
        { 3, "Connect|Erase|Activate|Select Version|Upgrade", 0.8 },
        { 4, "Connect|Erase|Activate|Select Version|Upgrade", 1.0 },
    };

    Rig rig;
    auto& steps = *rig.steps;

    for (const auto& c : cases)
    {
        steps.updateProgress (c.step);
        EXPECT_EQ (enabledSteps (steps), c.enabled) << c.step;
        EXPECT_DOUBLE_EQ (steps.getProgress(), c.progress) << c.step;
        EXPECT_EQ (steps.getCurrentStep(), juce::jmax (-1, c.step));
    }

    // protectUI disables every step, and clearing it brings back the set from the last
    // updateProgress.
    steps.protectUI (true);
    EXPECT_EQ (enabledSteps (steps), "");
    steps.protectUI (false);
    EXPECT_EQ (enabledSteps (steps), "Connect|Erase|Activate|Select Version|Upgrade");
}

TEST (UpgradeStepRules, TheProgressNeverPassesItsEnd)
{
    struct Case
    {
        double set, shown;
    };

    // Values above 1 are shown as 1; values up to 1 are kept as given.
    const Case cases[] { { 1.078, 1.0 }, { 7.0, 1.0 }, { 1.0, 1.0 }, { 0.85, 0.85 } };

    Rig rig;

    for (const auto& c : cases)
    {
        rig.steps->setProgress (c.set);
        EXPECT_EQ (rig.steps->getProgress(), c.shown) << c.set;
    }
}

//==============================================================================
TEST (UpgradeStepsConnect, WaitsForInputsCountingInTheTitle)
{
    // Without a device, Connect finds no input, so it waits 1000 ms at a time five times and then
    // offers an empty port list.
    Rig rig (170, true, false);
    juce::StringArray titles;
    // The first wait sees the plain title and each later one the count so far; the picker sees
    // (5).
    rig.onWait = [&] { titles.add (rig.steps->getTitle()); };
    rig.dialogs.onChoosePort = [&] { titles.add (rig.steps->getTitle()); };

    rig.run (UpgradeSteps::connect);

    EXPECT_EQ (titles.joinIntoString ("|"),
               "Firmware Upgrade|Firmware Upgrade: (1)|Firmware Upgrade: (2)|Firmware Upgrade: (3)"
               "|Firmware Upgrade: (4)|Firmware Upgrade: (5)");
    EXPECT_EQ (rig.takeLongSleeps(), (std::vector<int> { 1000, 1000, 1000, 1000, 1000 }));
    ASSERT_EQ (rig.dialogs.offeredPorts.size(), 1u);
    EXPECT_TRUE (rig.dialogs.offeredPorts[0].isEmpty());

    // Cancelled: the title is the plain one again.
    EXPECT_EQ (rig.steps->getTitle(), "Firmware Upgrade");
    expectStartState (*rig.steps, "Upgrade Progress");
    EXPECT_TRUE (rig.dialogs.alerts.empty());
}

TEST (UpgradeStepsConnect, StopsWaitingWhenAnInputAppears)
{
    Rig rig (170, true, false);
    // A device plugged in during the second wait ends the waiting, so 2 × 1000 = 2000 ms are slept
    // and the picker offers just its port.
    rig.onWait = [&] {
        if (rig.waits.numSleeps == 2 && rig.device == nullptr)
            rig.device = std::make_unique<SimulatedDalvi> (rig.bus);
    };
    rig.dialogs.portChoices = { dalviPort };

    rig.run (UpgradeSteps::connect);

    EXPECT_EQ (rig.waits.sleptMs, 2000);
    ASSERT_EQ (rig.dialogs.offeredPorts.size(), 1u);
    EXPECT_EQ (rig.dialogs.offeredPorts[0], juce::StringArray { dalviPort });
    EXPECT_EQ (rig.steps->getTitle(), "Firmware Upgrade: Dalvi V+");
}

TEST (UpgradeStepsConnect, RecognisesTheProductOrSaysWhyNot)
{
    const auto alreadyText = juce::String ("It looks like your device is already in firmware upgrade mode. \n"
                                           "Please turn off and turn on the device and try again.");
    const auto notAbleText = juce::String ("This device is not able to be upgraded by this software.");

    struct Case
    {
        juce::String port;
        bool testMode;
        int initialPid;
        juce::String title; // empty: unchanged
        juce::String alert; // empty: none
        int step, pid;
    };

    // A product name is matched inside a port name, so "MIDIIN2 (Dalvi K+)" gives pid 156. The
    // bootloader's name in capitals or with " 2" after it still counts as already in upgrade mode,
    // while "upgraders" does not. A failure leaves step -1 with pid 2000.
    const Case cases[] {
        { "Dalvi V+", false, 170, "Firmware Upgrade: Dalvi V+", {}, 0, 170 },
        { "MIDIIN2 (Dalvi K+)", false, 170, "Firmware Upgrade: Dalvi K+", {}, 0, 156 },
        { "Zorvane firmware upgrade", false, 170, {}, alreadyText, -1, 2000 },
        { "ZORVANE FIRMWARE UPGRADE 2", false, 170, {}, alreadyText, -1, 2000 },
        { "Zorvane firmware upgraders", false, 170, {}, notAbleText, -1, 2000 },
        { "USB MIDI Interface", false, 170, {}, notAbleText, -1, 2000 },
        { "", false, 170, {}, notAbleText, -1, 2000 },
        // Test mode takes an unknown port for the product the wizard was opened for.
        { "USB MIDI Interface", true, 170, "Firmware Upgrade: Dalvi V+", {}, 0, 170 },
        { "Zorvane firmware upgrade", true, 170, "Firmware Upgrade: Dalvi V+", {}, 0, 170 },
        { "USB MIDI Interface", true, 2000, "Firmware Upgrade: Unknown", {}, 0, 2000 },
        { "Dalvi R+", true, 170, "Firmware Upgrade: Dalvi R+", {}, 0, 161 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.port + (c.testMode ? " (test mode)" : ""));

        // A fresh rig per case, opened for the case's initial product id.
        Rig rig (c.initialPid);
        zorvane::bTest = c.testMode;
        rig.dialogs.portChoices = { c.port };

        rig.run (UpgradeSteps::connect);

        EXPECT_EQ (rig.steps->getTitle(), c.title.isEmpty() ? juce::String ("Firmware Upgrade") : c.title);
        EXPECT_EQ (rig.steps->getCurrentStep(), c.step);
        EXPECT_EQ (rig.steps->getPid(), c.pid);
        // getPid and getCurrentPid must agree in every case.
        EXPECT_EQ (rig.steps->getCurrentPid(), c.pid);
        EXPECT_EQ (rig.steps->getSelectedDeviceName(), c.port);
        EXPECT_EQ (enabledSteps (*rig.steps), c.step == 0 ? "Connect|Erase" : "Connect");

        if (c.alert.isEmpty())
            EXPECT_TRUE (rig.dialogs.alerts.empty());
        else
            expectAlerts (rig.dialogs.alerts, { { AlertKind::info, "Firmware Upgrade", c.alert } });
    }
}

//==============================================================================
TEST (UpgradeStepsErase, SendsTheUpgradeRequestTwiceAndWaitsOrStopsQuietlyWithoutAnOutput)
{
    struct Case
    {
        const char* what;
        bool outputRefuses;
        int step;
        double progress;
        const char* enabled;
        std::vector<int> longSleeps;
        size_t numReceived;
        bool inUpgradeMode;
    };

    const Case cases[] {
        // The first request reaches the device, which restarts into its
        // bootloader; the second finds its port gone.
        { "the device's output opens", false, 1, 0.4, "Connect|Erase|Activate", { 1300 }, 1, true },
        { "no output", true, 0, 0.2, "Connect|Erase", {}, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.dialogs.portChoices = { dalviPort };
        rig.run (UpgradeSteps::connect);
        // Clears Connect's sleeps, so only those of Erase are compared.
        rig.takeLongSleeps();
        // In the second case, the device's output refuses to open, so Erase sends nothing.
        rig.bus.setRefusesToOpen (dalviPort, c.outputRefuses);

        rig.run (UpgradeSteps::erase);

        EXPECT_EQ (rig.steps->getCurrentStep(), c.step);
        EXPECT_DOUBLE_EQ (rig.steps->getProgress(), c.progress);
        EXPECT_EQ (enabledSteps (*rig.steps), c.enabled);
        EXPECT_EQ (rig.takeLongSleeps(), c.longSleeps);
        EXPECT_TRUE (rig.dialogs.alerts.empty());

        // Only the first received message is compared byte for byte. Without an output nothing
        // reaches the device and no time is slept.
        const auto received = rig.device->getReceivedMessages();
        ASSERT_EQ (received.size(), c.numReceived);

        if (c.numReceived > 0)
            EXPECT_EQ (received[0], (std::vector<juce::uint8> { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x7F, 0x7F, 0xF7 }));
        else
            EXPECT_EQ (rig.waits.sleptMs, 0) << "no wait without an output";

        EXPECT_EQ (rig.device->isInUpgradeMode(), c.inUpgradeMode);
        // Every output Erase opened is closed again in both cases.
        EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);
    }
}

//==============================================================================
TEST (UpgradeStepsActivate, OpensOnlyTheBootloaderPort)
{
    struct Case
    {
        const char* name;
        // nullopt cancels the picker.
        std::optional<juce::String> choice;
        bool testMode, refuse;
        std::vector<Alert> alerts;
        int step;
        const char* enabled;
    };

    // Only the bootloader port, or any port in test mode, completes Activate at step 2. A cancel,
    // another port or a refused open leaves step 1 with Connect enabled again.
    const Case cases[] {
        { "bootloader", bootPort, false, false, {}, 2, "Erase|Activate|Select Version" },
        { "cancelled", std::nullopt, false, false, {}, 1, "Connect|Erase|Activate" },
        { "normal port", juce::String ("USB MIDI Interface"), false, false, { { AlertKind::warning, "Step 3", "Please select the unit \"Zorvane firmware upgrade\"" } }, 1, "Connect|Erase|Activate" },
        { "refuses to open", bootPort, false, true, { { AlertKind::info, "Midi Device", "Could not open the selected MIDI input device: Zorvane firmware upgrade" } }, 1, "Connect|Erase|Activate" },
        { "any port in test mode", juce::String ("USB MIDI Interface"), true, false, {}, 2, "Erase|Activate|Select Version" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        Rig rig;
        // A second device on the bus gives the picker a port that is not the bootloader. It is a
        // local of each pass, so it is unplugged before the pass ends.
        testsupport::SilentDevice other;
        rig.bus.plugIn ("USB MIDI Interface", other);

        rig.dialogs.portChoices = { dalviPort };
        rig.run (UpgradeSteps::connect);
        rig.run (UpgradeSteps::erase);
        rig.takeLongSleeps();

        zorvane::bTest = c.testMode;
        rig.bus.setRefusesToOpen (bootPort, c.refuse);
        rig.dialogs.portChoices = { c.choice };
        rig.dialogs.onChoosePort = [&] {
            // Connect and Erase are off while the picker is up.
            EXPECT_EQ (enabledSteps (*rig.steps), "Activate");
        };

        rig.run (UpgradeSteps::activate);

        // Activate sleeps 500 ms in every case, including a cancel.
        EXPECT_EQ (rig.takeLongSleeps(), std::vector<int> { 500 });
        EXPECT_EQ (rig.steps->getCurrentStep(), c.step);
        EXPECT_EQ (enabledSteps (*rig.steps), c.enabled);
        EXPECT_EQ (rig.steps->getBootDeviceName(), c.choice.value_or (juce::String()));
        expectAlerts (rig.dialogs.alerts, c.alerts);

        // A handler exists after Activate even when nothing opened, and it carries the product id
        // from Connect.
        ASSERT_NE (rig.steps->getMidiHandler(), nullptr);
        EXPECT_EQ (rig.steps->getMidiHandler()->getPid(), 170);

        // Both the handler's input and output are open, with exactly one bus input, only when
        // Activate completed.
        const auto opened = c.step == 2;
        EXPECT_EQ (rig.steps->getMidiHandler()->hasInput() && rig.steps->getMidiHandler()->hasOutput(), opened);
        EXPECT_EQ (rig.bus.getNumOpenInputs(), opened ? 1 : 0);

        rig.steps.reset();
        rig.bus.unplug ("USB MIDI Interface");
    }
}

//==============================================================================
TEST (UpgradeStepsSelectVersion, DownloadsTheChosenImage)
{
    Rig rig;
    // Three entries, two for pid 170. The picker offers only those two, in list order, and choice
    // 1 takes version 1.3, whose path holds the served image.
    rig.server.serve ("/firmware.xml", 200, firmwareList ({ "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.2\" fw=\"fw/dalvi_v_plus_1_2.bin\"/>", "<firmware pid=\"161\" name=\"Dalvi R+\" version=\"2.0\" fw=\"fw/dalvi_r_plus_2_0.bin\"/>", "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.3\" fw=\"fw/dalvi_v_plus_1_3.bin\"/>" }));
    rig.runUpToActivate();
    rig.dialogs.versionChoices = { 1 };

    rig.run (UpgradeSteps::getImage);

    ASSERT_EQ (rig.dialogs.offeredFirmwares.size(), 1u);
    const auto offered = rig.dialogs.offeredFirmwares[0];
    ASSERT_EQ (offered.getNumChildren(), 2);
    EXPECT_EQ (offered.getChild (0)["version"].toString(), "1.2");
    EXPECT_EQ (offered.getChild (1)["version"].toString(), "1.3");

    // The list is fetched twice, then the image once.
    EXPECT_EQ (rig.server.getRequestedPaths().joinIntoString ("|"),
               "/firmware.xml|/firmware.xml|/fw/dalvi_v_plus_1_3.bin");

    EXPECT_EQ (rig.steps->getCurrentStep(), 3);
    EXPECT_DOUBLE_EQ (rig.steps->getProgress(), 0.8);
    EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Select Version|Upgrade");
    EXPECT_TRUE (rig.dialogs.alerts.empty());
    // The handler holds exactly the served bytes, held in memory.
    EXPECT_EQ (rig.steps->getMidiHandler()->getProgramData(), rig.image);

    // The download went from the server to memory without a file on the way.
    EXPECT_EQ (rig.steps->getFirmwareFile(), juce::File());
    EXPECT_EQ (rig.steps->getMidiHandler()->getProgramFile(), juce::File());
}

TEST (UpgradeStepsSelectVersion, AFailedDownloadLoadsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (testsupport::LocalHttpServer&)> setUp;
        bool stalls;
    };

    // Each setUp spoils the download differently, by status, size, stall or a missing image path.
    // All of them must end the same way.
    const Case cases[] {
        { "status 500", [] (auto& s) { s.serve ("/" + imagePath, 500, makeImage (1100)); }, false },
        { "status 404", [] (auto& s) { s.serve ("/" + imagePath, 404, makeImage (1100)); }, false },
        { "too small", [] (auto& s) { s.serve ("/" + imagePath, 200, makeImage (511)); }, false },
        { "too large", [] (auto& s) { s.serve ("/" + imagePath, 200, makeImage (63488)); }, false },
        { "stalled", [] (auto& s) { s.stall ("/" + imagePath); }, true },
        { "entry without an image", [] (auto& s) { s.serve ("/firmware.xml", 200, firmwareList ({ "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.0\" fw=\"missing.bin\"/>" })); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        Rig rig;
        rig.runUpToActivate();
        c.setUp (rig.server);

        // A click on the same button while the download runs starts nothing.
        int loopsDuringStep = 0;
        // Clicks the image button again from inside each wait. Rig::run would record a failure if
        // the step were disabled, so the step stays enabled during the download; the single
        // offered picker shows the repeat started nothing.
        rig.onWait = [&] {
            ++loopsDuringStep;
            rig.run (UpgradeSteps::getImage);
        };

        rig.dialogs.versionChoices = { 0 };
        rig.run (UpgradeSteps::getImage);
        // Cleared so that later waits no longer click the button.
        rig.onWait = nullptr;

        // Every case gives this one warning, after the picker was offered once.
        expectAlerts (rig.dialogs.alerts, { { AlertKind::warning, "Firmware Donwload", "Could not download firmware file" } });
        EXPECT_EQ (rig.dialogs.offeredFirmwares.size(), 1u);

        // A stalled server keeps the message loop going until it is given up on.
        if (c.stalls)
        {
            // The stalled request advances the clock 100 ms per wait, so giving up on it takes
            // several loops.
            EXPECT_GT (loopsDuringStep, 1);
        }

        // A failure leaves step 2, with Activate and Select Version enabled for another try.
        EXPECT_EQ (rig.steps->getCurrentStep(), 2);
        EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Select Version");
        EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), 0u);
        EXPECT_EQ (rig.steps->getMidiHandler()->getProgramFile(), juce::File());
        EXPECT_FALSE (rig.steps->getFirmwareFile().exists());
    }
}

TEST (UpgradeStepsSelectVersion, LoadWithNothingSelectedAsksTheServerForNothing)
{
    Rig rig;
    rig.runUpToActivate();
    // -1 confirms the picker with no row selected.
    rig.dialogs.versionChoices = { -1 };

    rig.run (UpgradeSteps::getImage);

    expectAlerts (rig.dialogs.alerts, { { AlertKind::warning, "Firmware Donwload", "Could not download firmware file" } });
    // Only the two list requests reach the server, and no image is requested.
    EXPECT_EQ (rig.server.getRequestedPaths().joinIntoString ("|"), "/firmware.xml|/firmware.xml");
    EXPECT_EQ (rig.steps->getCurrentStep(), 2);
    EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), 0u);
}

TEST (UpgradeStepsSelectVersion, CancellingTheVersionPickerDownloadsNothing)
{
    Rig rig;
    rig.runUpToActivate();

    // No version choice is queued, so the picker is cancelled; the file chooser never opens
    // either.
    rig.run (UpgradeSteps::getImage);

    EXPECT_EQ (rig.dialogs.offeredFirmwares.size(), 1u);
    EXPECT_EQ (rig.server.getRequestedPaths().joinIntoString ("|"), "/firmware.xml|/firmware.xml");
    EXPECT_EQ (rig.steps->getCurrentStep(), 2);
    EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Select Version");
    EXPECT_TRUE (rig.dialogs.alerts.empty());
    EXPECT_TRUE (rig.dialogs.chooserStarts.empty());
}

// An entry without "fw" used to be downloaded from the server's base address,
// and whatever the server answered there (its index page) went to the device.
TEST (UpgradeStepsSelectVersion, AnEntryWithoutFwNeverFlashesTheIndexPage)
{
    // A missing, empty or blank fw must not fall back to the server root. The test serves a
    // 1228-byte image there, so such a fallback would succeed and show up.
    const char* const entries[] {
        "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.4\"/>",
        "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.4\" fw=\"\"/>",
        "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.4\" fw=\"  \"/>",
    };

    for (auto* entry : entries)
    {
        SCOPED_TRACE (entry);

        Rig rig;
        rig.server.serve ("/firmware.xml", 200, firmwareList ({ entry }));
        rig.server.serve ("/", 200, makeImage (1228));
        rig.runUpToActivate();
        rig.dialogs.versionChoices = { 0 };

        rig.run (UpgradeSteps::getImage);

        expectAlerts (rig.dialogs.alerts, { { AlertKind::warning, "Firmware Donwload", "Could not download firmware file" } });
        EXPECT_EQ (rig.server.getRequestedPaths().joinIntoString ("|"), "/firmware.xml|/firmware.xml");
        EXPECT_EQ (rig.steps->getCurrentStep(), 2);
        EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Select Version");
        EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), 0u);
        // Nothing reached the simulated bootloader.
        EXPECT_EQ (rig.device->getBootloader().getNumBlocks(), 0);
    }
}

// A 200 answer of a possible size used to be loaded whatever it was, so a
// mirror's log-in page went to the device. A web page or an XML document never
// is firmware; anything else is taken as the image it claims to be.
TEST (UpgradeStepsSelectVersion, ABodyThatIsPlainlyNotFirmwareIsNotLoaded)
{
    // Builds a sign-in page after the given start, repeating a hidden input until the text reaches
    // 2080 characters. The block keeps the first 2080 bytes, all ASCII.
    const auto page = [] (const char* start) {
        juce::String text (start);
        text << "<head><title>Sign in</title></head><body><form method=\"post\">";

        while (text.length() < 2080)
            text << "<input type=\"hidden\" name=\"t\" value=\"0123456789\">";

        return juce::MemoryBlock (text.toRawUTF8(), 2080);
    };

    // Overwrites the first bytes of a random 1100-byte image with the given start.
    const auto startingWith = [] (const char* start) {
        auto image = makeImage (1100);
        image.copyFrom (start, 0, std::strlen (start));
        return image;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock body;
        const char* contentType;
        bool loaded;
    };

    // Refused: bodies that start with an HTML or XML marker, even after white space or in any
    // letter case, and the content types text/html (any case, with parameters), text/plain and
    // application/json. Binary bodies sent as octet streams load even when they begin with "<htm"
    // or white space.
    const Case cases[] {
        { "log-in page sent as binary", page ("<!DOCTYPE html>\n<html lang=\"en\">"), "application/octet-stream", false },
        { "lower-case doctype", page ("<!doctype html><html>"), "application/octet-stream", false },
        { "html after white space", page (" \r\n\t <HTML>"), "application/octet-stream", false },
        { "XML document", page ("<?xml version=\"1.0\"?><html>"), "application/octet-stream", false },
        { "sent as a web page", makeImage (1100), "text/html", false },
        { "sent as a web page in capitals", makeImage (1100), "Text/HTML; charset=UTF-8", false },
        { "image sent as plain text", makeImage (1100), "text/plain", false },
        { "image sent as JSON", makeImage (1100), "application/json", false },
        { "image starting with '<'", startingWith ("<htm"), "application/octet-stream", true },
        { "image starting with white space", startingWith ("  \n\x01"), "application/octet-stream", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        Rig rig;
        // This serve overload takes a content type, so the body and its type vary independently.
        rig.server.serve ("/" + imagePath, 200, c.body, c.contentType);
        rig.runUpToActivate();
        rig.dialogs.versionChoices = { 0 };

        rig.run (UpgradeSteps::getImage);

        if (c.loaded)
        {
            EXPECT_TRUE (rig.dialogs.alerts.empty());
            EXPECT_EQ (rig.steps->getCurrentStep(), 3);
            EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), (juce::uint64) c.body.getSize());
        }
        else
        {
            expectAlerts (rig.dialogs.alerts, { { AlertKind::warning, "Firmware Donwload", "Could not download firmware file" } });
            EXPECT_EQ (rig.steps->getCurrentStep(), 2);
            EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Select Version");
            EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), 0u);
        }
    }
}

//==============================================================================
TEST (UpgradeStepsGetImage, WithoutAServerListTheFileChooserOpens)
{
    struct Case
    {
        const char* name;
        std::function<void (testsupport::LocalHttpServer&)> setUp;
        bool serverFailed; // said before the chooser opens; a list without the product is not
    };

    // A failing list (bad status, not XML, or refused by the guard) gives a "Select Version" alert
    // first. A valid list without the product goes to the file chooser silently. Either way the
    // chosen file is loaded.
    const Case cases[] {
        { "no entry for the product", [] (auto& s) { s.serve ("/firmware.xml", 200, firmwareList ({ "<firmware pid=\"161\" name=\"Dalvi R+\" version=\"2.0\" fw=\"r.bin\"/>" })); }, false },
        { "empty list", [] (auto& s) { s.serve ("/firmware.xml", 200, firmwareList ({})); }, false },
        { "status 404", [] (auto& s) { s.serve ("/firmware.xml", 404, juce::String ("Not found")); }, true },
        { "not XML", [] (auto& s) { s.serve ("/firmware.xml", 200, juce::String ("<html")); }, true },
        { "document type", [] (auto& s) { s.serve ("/firmware.xml", 200, "<!DOCTYPE firmwares>" + standardList.fromFirstOccurrenceOf ("\n", false, false)); }, true },
        { "style sheet", [] (auto& s) { s.serve ("/firmware.xml", 200, "<?xml-stylesheet href=\"a.xsl\"?>" + standardList.fromFirstOccurrenceOf ("\n", false, false)); }, true },
        { "Latin-1", [] (auto& s) {
              const char latin1[] = "<firmwares><firmware pid=\"170\" name=\"Dalvi V+ \xe9\" fw=\"a.bin\"/></firmwares>";
              // sizeof minus one drops the string's terminating NUL; the undeclared Latin-1 byte
              // makes the guard refuse the list.
              s.serve ("/firmware.xml", 200, juce::MemoryBlock (latin1, sizeof (latin1) - 1)); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        Rig rig;
        c.setUp (rig.server);
        rig.runUpToActivate();

        const auto file = rig.temp / "dalvi_v_plus_1_4.bin";
        ASSERT_TRUE (file.replaceWithData (rig.image.getData(), rig.image.getSize()));
        rig.dialogs.files = { file };

        rig.run (UpgradeSteps::getImage);

        // No version picker was offered, and the file chooser opened once.
        EXPECT_TRUE (rig.dialogs.offeredFirmwares.empty());
        EXPECT_EQ (rig.dialogs.chooserStarts.size(), 1u);
        ASSERT_EQ (rig.dialogs.alerts.size(), c.serverFailed ? 1u : 0u);

        if (c.serverFailed)
        {
            EXPECT_EQ (rig.dialogs.alerts.front().title, "Select Version");
        }

        EXPECT_EQ (rig.steps->getCurrentStep(), 3);
        EXPECT_EQ (rig.steps->getFirmwareFile(), file);
        EXPECT_EQ (rig.steps->getMidiHandler()->getProgramFile(), file);
        EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), (juce::uint64) rig.image.getSize());
    }
}

TEST (UpgradeStepsGetImage, LoadFileChecksTheNameForTheProductOfTheHandler)
{
    // An OstraPro R that takes anything sent to it, opened as its bootloader in test mode.
    Rig rig (170, false);
    testsupport::SilentDevice ostra;
    rig.bus.plugIn ("Ostra Pro R", ostra);

    rig.dialogs.portChoices = { juce::String ("Ostra Pro R") };
    rig.run (UpgradeSteps::connect);
    // Connect maps this port name to product id 94.
    EXPECT_EQ (rig.steps->getPid(), 94);
    rig.run (UpgradeSteps::erase);

    zorvane::bTest = true;
    rig.dialogs.portChoices = { juce::String ("Ostra Pro R") };
    // In test mode, Activate accepts this port as the bootloader.
    rig.run (UpgradeSteps::activate);
    ASSERT_EQ (rig.steps->getCurrentStep(), 2);

    const auto write = [&rig] (const char* name) {
        const auto file = rig.temp / name;
        file.replaceWithData (rig.image.getData(), rig.image.getSize());
        return file;
    };

    // The name check refuses "ostra_pro_rs_v2.bin": the extra s after ostra_pro_r is enough. The
    // step stays at 2, and its button reads Load File.
    rig.dialogs.files = { write ("ostra_pro_rs_v2.bin") };
    rig.run (UpgradeSteps::getImage);
    expectAlerts (rig.dialogs.alerts, { { AlertKind::warning, "Load File", "Not the matching firmware!" } });
    EXPECT_EQ (rig.steps->getCurrentStep(), 2);
    EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Load File");
    EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), 0u);

    // A cancelled chooser keeps step 2, and it had opened at the file chosen last.
    rig.dialogs.files = { std::nullopt };
    rig.run (UpgradeSteps::getImage);
    EXPECT_EQ (rig.steps->getCurrentStep(), 2);
    EXPECT_EQ (rig.dialogs.chooserStarts.back(), rig.temp / "ostra_pro_rs_v2.bin");

    // A leading space and capitals are accepted, so the match ignores letter case and that space.
    rig.dialogs.files = { write (" OSTRA_PRO_R_v2.bin") };
    rig.run (UpgradeSteps::getImage);
    // Still only the alert from the refused name.
    EXPECT_EQ (rig.dialogs.alerts.size(), 1u);
    EXPECT_EQ (rig.steps->getCurrentStep(), 3);
    EXPECT_EQ (enabledSteps (*rig.steps), "Activate|Load File|Upgrade");
    EXPECT_EQ (rig.steps->getMidiHandler()->getProgramSize(), (juce::uint64) rig.image.getSize());

    // A later Connect to another product takes the handler along: the Dalvi V+'s
    // own file is accepted for it, the OstraPro R's name check no longer applies.
    // (Connect is open again after a cancelled Activate.)
    zorvane::bTest = false;
    // The first queued choice cancels this Activate, which enables Connect again; the second is
    // taken by that Connect.
    rig.dialogs.portChoices = { std::nullopt, dalviPort };
    rig.run (UpgradeSteps::activate);
    rig.run (UpgradeSteps::connect);
    EXPECT_EQ (rig.steps->getPid(), 170);
    // Connect passes the new product id to the handler it already has.
    EXPECT_EQ (rig.steps->getMidiHandler()->getPid(), 170);

    rig.run (UpgradeSteps::erase);
    rig.dialogs.portChoices = { bootPort };
    rig.run (UpgradeSteps::activate);
    ASSERT_EQ (rig.steps->getCurrentStep(), 2);
    rig.dialogs.files = { write ("dalvi_v_plus_1_4.bin") };
    rig.run (UpgradeSteps::getImage);
    // No new alert: the Dalvi V+ file is accepted once the handler is for pid 170.
    EXPECT_EQ (rig.dialogs.alerts.size(), 1u);
    EXPECT_EQ (rig.steps->getCurrentStep(), 3);

    // ostra is destroyed before the rig at the end of the test, so it leaves the bus first.
    rig.bus.unplug ("Ostra Pro R");
}
