/*
 * Tests the firmware upgrade wizard, the window that holds it and the entry point that opens it,
 * on a VirtualMidiBackend bus with a simulated device and its bootloader. Rig builds a wizard
 * whose five step buttons are clicked in order, and FakeFirmwareUpgradeDialogs answers the port,
 * version and file pickers from prepared lists while recording alerts, about boxes and help texts.
 * A LocalHttpServer serves the firmware list and image. The wizard waits for the device and the
 * download through FakeWaits, whose onWait hook is the tests' only view of a step while it runs.
 * The OnTheDeliveryThread tests repeat key cases with answers delayed on the bus's own thread.
 */
#include "tests/support/FakeWaits.h"
#include "tests/support/VirtualPorts.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WatchedFifo.h"
#include "tests/support/FakeFirmwareUpgradeDialogs.h"
#include "sim/SimulatedDalvi.h"
#include "zorvane_core/UncutWork.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/window/FirmwareUpgrade.h"
#include "zorvane_firmware/window/FirmwareUpgradeComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using zorvane::FirmwareUpgradeComponent;
using AlertKind = zorvane::FirmwareUpgradeDialogs::AlertKind;
using Alert = testsupport::FakeFirmwareUpgradeDialogs::Alert;
using Phase = SimulatedBootloader::Phase;

// The simulated device's port names in normal mode and in its upgrade mode; runUpToActivate offers
// them in that order to the Connect and Activate pickers.
const juce::String bootPort ("Zorvane firmware upgrade");
const juce::String dalviPort ("Dalvi V+");
// The path the server serves the image under; it equals the fw attribute of the pid 170 entry in
// standardList, so choosing that version downloads this image.
const juce::String imagePath ("fw/dalvi_v_plus_1_3.bin");

// Indices of the step buttons in wizard order, for getStepButton and Rig::click; getImage is the
// button titled Select Version in server mode and Load File otherwise.
enum Step
{
    connect,
    erase,
    activate,
    getImage,
    upgrade
};

using testsupport::SilentDevice;

/** Records what the host sends to its port. */
struct TapDevice final : public zorvane::VirtualMidiDevice
{
    // May be called on the bus's delivery thread, so the copy into messages is made under the same
    // lock that numReceived takes.
    void receive (const juce::String&, const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (lock);
        messages.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    size_t numReceived() const
    {
        const juce::ScopedLock sl (lock);
        return messages.size();
    }

    juce::CriticalSection lock;
    std::vector<std::vector<juce::uint8>> messages;
};

// Seeded with the size, so every Rig's 1100-byte image has the same bytes and a failure repeats.
juce::MemoryBlock makeImage (size_t size)
{
    juce::MemoryBlock image (size);
    juce::Random random ((juce::int64) size);

    for (size_t i = 0; i < size; ++i)
        image[i] = (char) random.nextInt (256);

    return image;
}

// Rounds up to whole 512-byte blocks and fills the tail with 0xFF, which is what the bootloader's
// copy is compared against. For example, 1100 bytes become (1100 + 511) / 512 * 512 = 1536, with
// bytes 1100 to 1535 set to 0xFF, which is three blocks.
juce::MemoryBlock paddedToBlocks (const juce::MemoryBlock& image)
{
    auto padded = image;
    const auto whole = (image.getSize() + 511) / 512 * 512;
    padded.setSize (whole);

    for (auto i = image.getSize(); i < whole; ++i)
        padded[i] = (char) 0xFF;

    return padded;
}

// Wraps the given element strings, one per line, in an XML declaration and a firmwares root; this
// is the document text the server returns, unlike the ValueTree the picker tests build.
juce::String firmwareList (std::initializer_list<const char*> entries)
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<firmwares>\n");

    for (auto* entry : entries)
        xml << "  " << entry << "\n";

    return xml + "</firmwares>\n";
}

const auto standardList = firmwareList ({ "<firmware pid=\"161\" name=\"Dalvi R+\" version=\"2.0\" fw=\"fw/dalvi_r_plus_2_0.bin\"/>",
                                          "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.3\" fw=\"fw/dalvi_v_plus_1_3.bin\"/>" });

// Names of the enabled step buttons in order, joined by bars, such as "Connect|Erase"; an empty
// string means every step is disabled.
juce::String enabledSteps (FirmwareUpgradeComponent& wizard)
{
    juce::StringArray names;

    for (int i = 0; i < FirmwareUpgradeComponent::numSteps; ++i)
        if (wizard.getStepButton (i).isEnabled())
            names.add (wizard.getStepButton (i).getButtonText());

    return names.joinIntoString ("|");
}

//==============================================================================
/** A wizard for the Dalvi V+ on a virtual bus with the simulated device, a local
    firmware server, scripted dialogs and waits that cost nothing.
*/
struct Rig
{
    // The defaults build the wizard for product 170 in server mode with the device plugged in.
    // Test mode is cleared, the device and served files are set up and onWait is installed before
    // the wizard is made, so the wizard starts against a complete setup.
    explicit Rig (int productId = 170, bool serverMode = true, bool withDevice = true)
    {
        zorvane::bTest = false;

        if (withDevice)
            device = std::make_unique<SimulatedDalvi> (bus);

        server.serve ("/firmware.xml", 200, standardList);
        server.serve ("/" + imagePath, 200, image);

        // The server's time-outs run on a clock that moves only while the
        // server holds a stalled request open.
        waits.ownClock = true;

        // Runs on every wait. While the server holds a stalled request, each wait moves the clock
        // 100 ms, so the 300 ms stall time-out trips after three waits with no real time passing.
        // Any wait that slept 300 ms or more since the previous one is recorded, and then the
        // test's own hook runs.
        waits.onWait = [this] {
            if (server.isHoldingAStall())
                waits.advanceClock (100);

            // sleptMs is a running total, so subtracting its value at the previous wait gives this
            // wait's sleep alone.
            const auto slept = waits.sleptMs - sleptBefore;
            sleptBefore = waits.sleptMs;

            if (slept >= 300)
                longSleeps.push_back ((int) slept);

            if (onWait != nullptr)
                onWait();
        };

        wizard = std::make_unique<FirmwareUpgradeComponent> (productId, serverMode, dialogs, bus, waits, settings());
    }

    ~Rig()
    {
        // Destroying the wizard here, before the other members, lets its closing work still reach
        // the bus and device; test mode is cleared after it because a T key press may have set the
        // process-wide flag.
        wizard.reset();
        zorvane::bTest = false;
    }

    // The short connection and stall time-outs keep failing downloads quick, and the network
    // shares the rig's waits, so its sleeps and clock are the fake ones.
    zorvane::Network::Settings settings()
    {
        zorvane::Network::Settings s;
        s.serverBase = server.getBaseUrl();
        s.connectionTimeoutMs = 500;
        s.stallTimeoutMs = 300;
        s.totalTimeoutMs = 20000;
        s.waits = &waits;
        return s;
    }

    // A disabled button is reported as a failure and not pressed, because calling buttonClicked
    // directly would otherwise bypass the enabled state the wizard keeps.
    void click (int step)
    {
        auto& button = wizard->getStepButton (step);

        if (! button.isEnabled())
        {
            ADD_FAILURE() << "the " << button.getButtonText() << " button is disabled";
            return;
        }

        wizard->buttonClicked (&button);
    }

    /** Connect, Erase and Activate with the simulated device. */
    void runUpToActivate()
    {
        // Picker answers are used in order: the normal port for Connect, then the upgrade-mode
        // port for Activate.
        dialogs.portChoices = { dalviPort, bootPort };
        click (connect);
        click (erase);
        click (activate);
    }

    void runUpToImage()
    {
        runUpToActivate();
        // Chooses the first version offered; when everything succeeds the current step is 3
        // afterwards.
        dialogs.versionChoices = { 0 };
        click (getImage);
    }

    // Only valid when the Rig was built with a device.
    SimulatedBootloader& bootloader() { return device->getBootloader(); }

    /** The device answers as hardware does: on the bus's delivery thread,
        latencyMs (give or take jitterMs) after each packet, while every wait
        slice really runs the message loop for realSliceMs.
    */
    void answerLikeHardware (int latencyMs, int jitterMs, int realSliceMs)
    {
        // Makes the bus answer on its delivery thread latencyMs later, give or take jitterMs, and
        // makes each fake wait spend realSliceMs of real time in the message loop so those answers
        // can arrive.
        bus.setDelivery (zorvane::VirtualMidiBackend::Delivery::delayed (latencyMs, jitterMs));
        waits.realSliceMs = realSliceMs;
    }

    // Returns the recorded long sleeps and starts a new list, so a test can drop those of the
    // setup steps before measuring.
    std::vector<int> takeLongSleeps() { return std::exchange (longSleeps, {}); }

    testsupport::FakeWaits waits;
    zorvane::VirtualMidiBackend bus;
    std::unique_ptr<SimulatedDalvi> device;
    testsupport::LocalHttpServer server;
    testsupport::TempFolder temp;
    testsupport::FakeFirmwareUpgradeDialogs dialogs;
    // Member initialisers run before the constructor body, so the image already exists when the
    // body serves it.
    juce::MemoryBlock image = makeImage (1100);
    std::unique_ptr<FirmwareUpgradeComponent> wizard;

    std::function<void()> onWait;
    // Sleeps of 300 ms or more, in order, as the waits hook records them; sleptBefore holds the
    // running total at the previous wait.
    std::vector<int> longSleeps;
    long long sleptBefore = 0;
};

// The state after construction and after every finished or failed upgrade: no current step, zero
// progress, only Connect enabled and the given status text.
void expectStartState (FirmwareUpgradeComponent& wizard, const juce::String& status)
{
    EXPECT_EQ (wizard.getCurrentStep(), -1);
    EXPECT_EQ (wizard.getProgress(), 0.0);
    EXPECT_EQ (enabledSteps (wizard), "Connect");
    EXPECT_EQ (wizard.getStatusText(), status);
}

// The count is asserted first so the loop can never index past either vector.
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
TEST (FirmwareUpgradeWizard, StartsWithOnlyConnectAndNoProgress)
{
    Rig rig;
    auto& wizard = *rig.wizard;

    expectStartState (wizard, "Upgrade Progress");
    EXPECT_EQ (wizard.getWindowTitle(), "Firmware Upgrade");
    EXPECT_EQ (wizard.getWidth(), 514);
    EXPECT_EQ (wizard.getHeight(), 491);
    // No MIDI handler exists until a step creates one.
    EXPECT_EQ (wizard.getMidiHandler(), nullptr);

    const char* texts[] { "Connect", "Erase", "Activate", "Select Version", "Upgrade" };

    for (int i = 0; i < FirmwareUpgradeComponent::numSteps; ++i)
        EXPECT_EQ (wizard.getStepButton (i).getButtonText(), texts[i]);
}

TEST (FirmwareUpgradeWizard, LayoutAndTexts)
{
    Rig rig;
    auto& wizard = *rig.wizard;

    auto labelWithText = [&wizard] (const juce::String& text) -> juce::Label* {
        for (auto* child : wizard.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->getText() == text)
                    return label;

        return nullptr;
    };

    struct Case
    {
        juce::String text;
        juce::Rectangle<int> bounds;
    };

    const Case labels[] {
        { "Upgrade Progress", { 0, 10, 514, 20 } },
        { "Step 1", { 17, 66, 90, 20 } },
        { "Step 5", { 401, 66, 90, 20 } },
        { "Step 1:", { 17, 130, 70, 20 } },
        { "Note:", { 17, 186, 70, 20 } },
        { "Step 2:", { 17, 242, 70, 20 } },
        { "Step 3:", { 17, 298, 70, 20 } },
        { "Step 4:", { 17, 354, 70, 20 } },
        { "Step 5:", { 17, 410, 70, 20 } },
        { "Please connect your Zorvane device and click \"Connect\" button to create the connection.", { 93, 130, 407, 50 } },
        { "If your connected Zorvane product model name does not appear on the pull-down menu, select \"USB Audio Device\" as the MIDI In/Out device", { 93, 186, 407, 50 } },
        { "Click \"Erase\" button to enter into \"Firmware upgrade mode\".", { 93, 242, 407, 50 } },
        { "Click \"Activate\" button to activate the \"Firmware upgrade mode\".", { 93, 298, 407, 50 } },
        { "Click \"Select Version\", the process will automatically search for the most up to date firmware for your device at our website.", { 93, 354, 407, 50 } },
        { "Click \"Upgrade\" to start the file upload process.", { 93, 410, 407, 50 } },
    };

    for (const auto& c : labels)
    {
        auto* label = labelWithText (c.text);
        ASSERT_NE (label, nullptr) << c.text;
        EXPECT_EQ (label->getBounds(), c.bounds) << c.text;
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::black) << c.text;
    }

    // Step buttons are 90 wide at a 96-pixel pitch, so x is 17, 113, 209, 305 and 401; the Step 5
    // label at 401 lines up with the last button and the Update Device Name button at 209 with the
    // middle one.
    for (int i = 0; i < FirmwareUpgradeComponent::numSteps; ++i)
        EXPECT_EQ (wizard.getStepButton (i).getBounds(), juce::Rectangle<int> (17 + 96 * i, 92, 90, 20));

    EXPECT_EQ (wizard.getUpdateNameButton().getBounds(), juce::Rectangle<int> (209, 446, 90, 20));
    EXPECT_EQ (wizard.getUpdateNameButton().getButtonText(), "Update Device Name");
    EXPECT_EQ (wizard.getUpdateNameButton().getTooltip(), "Click here to update the displaying name of your device.");

    for (auto* child : wizard.getChildren())
    {
        if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
        {
            EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (40, 36, 434, 24));
        }
    }
}

TEST (FirmwareUpgradeWizard, FileModeNamesItsFourthStepLoadFile)
{
    Rig rig (170, false);

    // In file mode the fourth button reads Load File and the wizard reports that it is not in
    // server mode.
    EXPECT_EQ (rig.wizard->getStepButton (getImage).getButtonText(), "Load File");
    EXPECT_FALSE (rig.wizard->isServerMode());
}

// Which step comes next, and what each of the first three does, is the steps'
// (tests/zorvane_firmware/steps); the wizard's buttons, pickers and title show it.
TEST (FirmwareUpgradeWizard, TheButtonsAndTheTitleFollowTheSteps)
{
    Rig rig;
    auto& wizard = *rig.wizard;

    // updateProgress (3) enables all five steps. protectUI (true) disables them all, and releasing
    // it restores them. updateProgress (-1) goes back to Connect only.
    wizard.updateProgress (3);
    EXPECT_EQ (enabledSteps (wizard), "Connect|Erase|Activate|Select Version|Upgrade");
    wizard.protectUI (true);
    EXPECT_EQ (enabledSteps (wizard), "");
    wizard.protectUI (false);
    EXPECT_EQ (enabledSteps (wizard), "Connect|Erase|Activate|Select Version|Upgrade");
    wizard.updateProgress (-1);
    EXPECT_EQ (enabledSteps (wizard), "Connect");

    rig.dialogs.portChoices = { dalviPort };
    rig.click (connect);
    // The fake records which component the port picker was centred over.
    EXPECT_EQ (rig.dialogs.pickerCentre, rig.wizard.get()) << "the picker shows over the wizard";
    EXPECT_EQ (wizard.getWindowTitle(), "Firmware Upgrade: Dalvi V+");
    EXPECT_EQ (enabledSteps (wizard), "Connect|Erase");
}

//==============================================================================
#if ! JUCE_WINDOWS
// Only existsAsFile() used to be asked, so a FIFO chosen as the image hung the
// wizard in its open for good. Anything the bootloader can't take is refused
// when it is chosen, and nothing but a regular file is ever opened.
TEST (FirmwareUpgradeWizard, AnythingButARegularFileIsAWrongFileAndNeverBlocks)
{
    // File mode, so the fourth step opens the file dialog instead of downloading.
    Rig rig (170, false);
    rig.runUpToActivate();
    ASSERT_EQ (rig.wizard->getCurrentStep(), 2);

    testsupport::WatchedFifo fifo (rig.temp / "dalvi_v_plus_fifo.bin");
    ASSERT_TRUE (fifo.exists());

    const auto folder = rig.temp / "dalvi_v_plus_folder.bin";
    ASSERT_TRUE (folder.createDirectory());

    const auto linkToFifo = rig.temp / "dalvi_v_plus_link.bin";
    ASSERT_TRUE (fifo.getFile().createSymbolicLink (linkToFifo, true));

    const auto tooSmall = rig.temp / "dalvi_v_plus_small.bin";
    // 511 bytes, one short of a single 512-byte block.
    ASSERT_TRUE (tooSmall.replaceWithData (rig.image.getData(), 511));

    // A FIFO, a folder, a link to the FIFO, a device node, a missing path and a too-small file;
    // each must be refused as soon as it is chosen.
    const juce::File targets[] { fifo.getFile(), folder, linkToFifo, juce::File ("/dev/null"),
                                 rig.temp / "dalvi_v_plus_missing.bin", tooSmall };

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.getFullPathName());

        rig.dialogs.alerts.clear();
        rig.dialogs.files = { target };
        // Each refusal shows one warning and leaves step 2 current, with Activate and Load File
        // enabled for another try and no program loaded.
        rig.click (getImage);

        expectAlerts (rig.dialogs.alerts, { { AlertKind::warning, "Load File", "Wrong file or cannot find this file!" } });
        EXPECT_EQ (rig.wizard->getCurrentStep(), 2);
        EXPECT_EQ (enabledSteps (*rig.wizard), "Activate|Load File");
        EXPECT_EQ (rig.wizard->getMidiHandler()->getProgramSize(), 0u);
    }

    // The FIFO was never opened for reading, and the bootloader received no block.
    EXPECT_FALSE (fifo.wasOpenedForReading());
    EXPECT_EQ (rig.bootloader().getNumBlocks(), 0);
}
#endif

TEST (FirmwareUpgradeWizard, FirmwareFileNames)
{
    struct Case
    {
        int pid;
        const char* name;
        bool accepted;
    };

    // Product 170 and product 145 accept any name, even an empty one. The other ids accept only
    // the names listed for them as true, ignoring case and surrounding spaces, and refuse the
    // other names given to them.
    const Case cases[] {
        { 170, "anything at all", true },
        { 170, "", true },
        { 2000, "ostra_pro_r_v2", false },
        { 101, "dalvi_k_v1", false },
        { 145, "x", true },
        { 94, "ostra_pro_rs_v2", false },
        { 94, "ostra_pro_r_v2", true },
        { 94, "  OSTRA_PRO_R_V2 ", true },
        { 130, "ostra_pro_rs_v2", true },
        { 130, "ostra_pro_r_v2", false },
        { 79, "ostra_pro_ex_v5", true },
        { 89, "ostra_pro_ex_v5", true },
        { 79, "ostra_pro_r_v5", false },
        { 111, "merrow_3t_v1", true },
        { 126, "merrow_8t_v1", true },
        { 111, "merrow_3t_vst_v1", false },
        { 111, "merrow_3t_tessel_iii_v1", false },
        { 111, "merrow_3_v1", false },
        { 133, "merrow_3t_vst_v1", true },
        { 137, "merrow_8t_tessel_iii_v1", true },
        { 133, "merrow_3t_v1", false },
        { 117, "dalvi_k_v1", true },
        { 117, "dalvi_k+_v1", false },
        { 156, "dalvi_k+_v1", true },
        { 156, "dalvi_k_v1", false },
        { 118, "dalvi_r_v1", true },
        { 161, "dalvi_r+_v1", true },
        { 161, "dalvi_r_v1", false },
        { 147, "merrow_3r_v1", true },
        { 151, "merrow_8r_v1", true },
        { 147, "merrow_3t_v1", false },
        { 176, "ostraprog2_ostraexg2_v1", true },
        { 177, "ostraprog2_v1", false },
        { 179, "dalvi_lite_v1", true },
        { 186, "dalvi_go_v1", true },
        { 186, "dalvi_lite_v1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FirmwareUpgradeComponent::isValidFmwName (c.name, c.pid), c.accepted) << c.pid << " " << c.name;
}

//==============================================================================
TEST (FirmwareUpgradeWizard, UpgradeWritesTheImageAndReturnsToTheStart)
{
    Rig rig;
    rig.runUpToImage();
    ASSERT_EQ (rig.wizard->getCurrentStep(), 3);
    // Drops the long sleeps of the setup steps, so only the upgrade's are compared later.
    rig.takeLongSleeps();

    double highestProgress = 0.0;
    juce::StringArray statusTexts;
    juce::String enabledDuringTransfer ("not seen");

    // Samples the wizard on every wait of the upgrade: the highest progress seen, each distinct
    // status text, and which buttons are enabled while the status reads Installing.
    rig.onWait = [&] {
        highestProgress = juce::jmax (highestProgress, rig.wizard->getProgress());
        statusTexts.addIfNotAlreadyThere (rig.wizard->getStatusText());

        if (rig.wizard->getStatusText() == "Installing...")
            enabledDuringTransfer = enabledSteps (*rig.wizard);
    };

    rig.click (upgrade);

    expectAlerts (rig.dialogs.alerts, { { AlertKind::info, "Firmware Upgrade Success", "Your firmware has been upgraded!" } });

    auto& bootloader = rig.bootloader();
    EXPECT_EQ (bootloader.getFirstError(), "");
    // The bootloader got the expected erase parameter, three blocks for the 1100-byte image, the
    // padded image and exactly one reset.
    EXPECT_EQ (bootloader.getEraseParameter(), 0x70);
    EXPECT_EQ (bootloader.getNumBlocks(), 3);
    EXPECT_EQ (bootloader.getImage(), paddedToBlocks (rig.image));
    EXPECT_EQ (bootloader.getNumResets(), 1);

    // The device is back under its own name and every port is closed.
    EXPECT_TRUE (rig.device->isPluggedIn());
    EXPECT_FALSE (rig.device->isInUpgradeMode());
    // Every input and output the wizard opened on the bus is closed again.
    EXPECT_EQ (rig.bus.getNumOpenInputs(), 0);
    EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);

    EXPECT_EQ (enabledDuringTransfer, "");
    EXPECT_EQ (highestProgress, 1.0);
    EXPECT_TRUE (statusTexts.contains ("Connecting...") && statusTexts.contains ("Erasing...")
                 && statusTexts.contains ("Installing...") && statusTexts.contains ("Resetting..."));

    // The long pauses of the upgrade, in order; changing the length or number of any pause shows
    // up here.
    EXPECT_EQ (rig.takeLongSleeps(), (std::vector<int> { 800, 600, 300, 600 }));

    // The status returns to "Firmware Upgrade", not the "Upgrade Progress" a new wizard shows, and
    // both device names are cleared.
    expectStartState (*rig.wizard, "Firmware Upgrade");
    EXPECT_TRUE (rig.wizard->getSelectedDeviceName().isEmpty());
    EXPECT_TRUE (rig.wizard->getBootDeviceName().isEmpty());

    // The image stays loaded; a second device could be upgraded with it.
    EXPECT_EQ (rig.wizard->getMidiHandler()->getProgramSize(), (juce::uint64) rig.image.getSize());
}

TEST (FirmwareUpgradeWizard, Fault6_NoBoxOfItsOwnWhileAStepRuns)
{
    // A step waits for the device or the download in the message loop; a modal box
    // opened from there would hold it until the box closed (progress stuck at
    // 82 % for as long as the device-name help stayed open).
    Rig rig;
    rig.runUpToActivate();

    juce::StringArray seenDuringSteps;

    // Presses F1 on every wait and notes the help button's state; while a step runs the button
    // must stay disabled and F1 must open neither an about box nor help.
    rig.onWait = [&] {
        seenDuringSteps.addIfNotAlreadyThere (rig.wizard->getUpdateNameButton().isEnabled() ? "help enabled"
                                                                                            : "help disabled");
        rig.wizard->keyPressed (juce::KeyPress (juce::KeyPress::F1Key));
    };

    rig.dialogs.versionChoices = { 0 };
    rig.click (getImage);
    ASSERT_EQ (rig.wizard->getCurrentStep(), 3);
    rig.click (upgrade);
    expectAlerts (rig.dialogs.alerts, { { AlertKind::info, "Firmware Upgrade Success", "Your firmware has been upgraded!" } });

    EXPECT_EQ (seenDuringSteps.joinIntoString ("|"), "help disabled");
    EXPECT_TRUE (rig.dialogs.aboutBoxes.empty());
    EXPECT_TRUE (rig.dialogs.helpTexts.isEmpty());

    // Between steps both are there again.
    rig.onWait = nullptr;
    // Once the upgrade has returned, the help button is enabled again and F1 opens one about box.
    EXPECT_TRUE (rig.wizard->getUpdateNameButton().isEnabled());
    rig.wizard->keyPressed (juce::KeyPress (juce::KeyPress::F1Key));
    EXPECT_EQ (rig.dialogs.aboutBoxes.size(), 1u);
}

namespace
{
// One fault injected into the bootloader, with the warning message the wizard must show for it.
struct TransferFault
{
    const char* name;
    std::function<void (SimulatedBootloader&)> inject;
    const char* message;
    bool leftHalfWritten; // the erase went out: the device holds no whole image
};

const std::vector<TransferFault>& transferFaults()
{
    // Built once and shared by the direct and the delivery-thread tests. The two connect faults
    // happen before any erase, so the device still holds whole firmware and only one alert
    // appears.
    static const std::vector<TransferFault> faults {
        { "silent at connect", [] (auto& b) { b.setSilentAt (Phase::connect); }, "Could not connect to hardware", false },
        { "wrong answer to connect", [] (auto& b) { b.answerWrongAt (Phase::connect, 0x03); }, "Could not connect to hardware", false },
        { "silent at erase", [] (auto& b) { b.setSilentAt (Phase::erase); }, "Could not erase existing firmware", true },
        { "silent at the blocks", [] (auto& b) { b.setSilentAt (Phase::block); }, "Could not write new firmware", true },
        { "stops after block 0", [] (auto& b) { b.stopAnsweringAfterBlock (0); }, "Could not write new firmware", true },
        { "unplugged after block 1", [] (auto& b) { b.unplugAfterBlock (1); }, "Could not write new firmware", true },
        { "silent at reset", [] (auto& b) { b.setSilentAt (Phase::reset); }, "Could not reset the device", true },
    };

    return faults;
}

void expectTransferFailure (const TransferFault& fault, Rig& rig)
{
    rig.runUpToImage();
    ASSERT_EQ (rig.wizard->getCurrentStep(), 3);

    // Injected only after the image is ready, so the setup steps run normally and only Upgrade
    // meets the fault.
    fault.inject (rig.bootloader());
    rig.click (upgrade);

    // One warning alert, plus an info alert when the erase had already been sent.
    ASSERT_EQ (rig.dialogs.alerts.size(), fault.leftHalfWritten ? 2u : 1u);
    expectAlerts ({ rig.dialogs.alerts[0] }, { { AlertKind::warning, "Firmware Upgrade Error", fault.message } });

    // After an erase, the user hears that the device waits in its upgrade mode.
    if (fault.leftHalfWritten)
    {
        EXPECT_TRUE (rig.dialogs.alerts[1].kind == AlertKind::info);
        EXPECT_EQ (rig.dialogs.alerts[1].title, "Firmware Upgrade");
        EXPECT_TRUE (rig.dialogs.alerts[1].message.contains ("stays in its firmware upgrade mode"));
    }

    // After any failure, every port is closed, the wizard is back at its start state and both
    // device names are cleared.
    EXPECT_EQ (rig.bus.getNumOpenInputs(), 0);
    EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);
    expectStartState (*rig.wizard, "Firmware Upgrade");
    EXPECT_TRUE (rig.wizard->getSelectedDeviceName().isEmpty());
    EXPECT_TRUE (rig.wizard->getBootDeviceName().isEmpty());
}
} // namespace

TEST (FirmwareUpgradeWizard, EveryTransferFailureEndsInItsMessageAndTheStartState)
{
    for (const auto& fault : transferFaults())
    {
        SCOPED_TRACE (fault.name);

        // A fresh Rig for each fault, so no bootloader or wizard state carries over from one fault
        // to the next.
        Rig rig;
        expectTransferFailure (fault, rig);
    }
}

TEST (FirmwareUpgradeWizard, ClosingResetsADeviceLeftInItsUpgradeMode)
{
    Rig rig;
    // An unrelated port on the same bus; it must receive nothing, so the closing reset goes only
    // to the device.
    TapDevice otherPort;
    rig.bus.plugIn ("USB MIDI Interface", otherPort);

    rig.dialogs.portChoices = { dalviPort };
    rig.click (connect);
    rig.click (erase);
    ASSERT_TRUE (rig.device->isInUpgradeMode());

    // Destroying the wizard is how it closes.
    rig.wizard.reset();

    EXPECT_EQ (rig.bootloader().getNumResets(), 1);
    EXPECT_FALSE (rig.device->isInUpgradeMode());
    EXPECT_TRUE (rig.device->isPluggedIn());
    EXPECT_EQ (otherPort.numReceived(), 0u);
    EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);

    // Unplugged here because otherPort, declared after the rig, is destroyed before it.
    rig.bus.unplug ("USB MIDI Interface");
}

// Closing the wizard after a failed write used to reset the device, which then
// started half an image. It stays in its bootloader, where it can be finished.
TEST (FirmwareUpgradeWizard, ClosingAfterAFailedWriteLeavesTheDeviceInItsUpgradeMode)
{
    Rig rig;
    rig.runUpToImage();
    ASSERT_EQ (rig.wizard->getCurrentStep(), 3);
    // Only block 0 is answered, so the write fails with the device erased and half written.
    rig.bootloader().stopAnsweringAfterBlock (0);
    rig.click (upgrade);
    ASSERT_EQ (rig.dialogs.alerts.size(), 2u);
    EXPECT_EQ (rig.dialogs.alerts[0].message, "Could not write new firmware");

    rig.wizard.reset();

    // No reset is sent, so the device stays in its bootloader with its output closed.
    EXPECT_EQ (rig.bootloader().getNumResets(), 0);
    EXPECT_TRUE (rig.device->isInUpgradeMode());
    EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);
}

TEST (FirmwareUpgradeWizard, ClosingWithNoDeviceInUpgradeModeSendsNothing)
{
    Rig rig;
    rig.dialogs.portChoices = { dalviPort };
    rig.click (connect);

    rig.wizard.reset();

    // After Connect alone, closing sends the device no message at all.
    EXPECT_TRUE (rig.device->getReceivedMessages().empty());
    EXPECT_EQ (rig.bootloader().getNumResets(), 0);
}

//==============================================================================
TEST (FirmwareUpgradeWizard, KeysSwitchModesAndTitleTheWindow)
{
    struct Case
    {
        std::vector<int> keys;
        const char* title;
        bool testMode, serverMode;
    };

    // T toggles test mode and adds a dot to the title. M toggles server mode off and adds " [M]".
    // Lower-case letters act the same, a second press undoes the first, and other keys change
    // nothing.
    const Case cases[] {
        { { 'T' }, "Firmware Upgrade.", true, true },
        { { 'T', 'T' }, "Firmware Upgrade", false, true },
        { { 'M' }, "Firmware Upgrade [M]", false, false },
        { { 'M', 'M' }, "Firmware Upgrade", false, true },
        { { 'T', 'M' }, "Firmware Upgrade. [M]", true, false },
        { { 't', 'm' }, "Firmware Upgrade. [M]", true, false },
        { { 'X' }, "Firmware Upgrade", false, true },
    };

    for (const auto& c : cases)
    {
        Rig rig;

        for (auto key : c.keys)
            EXPECT_FALSE (rig.wizard->keyPressed (juce::KeyPress (key)));

        EXPECT_EQ (rig.wizard->getWindowTitle(), c.title);
        EXPECT_EQ (zorvane::bTest, c.testMode) << c.title;
        EXPECT_EQ (rig.wizard->isServerMode(), c.serverMode) << c.title;
        // None of the mode keys opens an about box.
        EXPECT_TRUE (rig.dialogs.aboutBoxes.empty());
    }
}

TEST (FirmwareUpgradeWizard, MSendsStepFourToTheFileChooserUntilTheNextConnect)
{
    Rig rig;
    rig.wizard->keyPressed (juce::KeyPress ('T'));
    rig.wizard->keyPressed (juce::KeyPress ('M'));
    EXPECT_EQ (rig.wizard->getWindowTitle(), "Firmware Upgrade. [M]");

    rig.dialogs.portChoices = { dalviPort };
    rig.click (connect);
    // Connect returns the wizard to server mode, so the M pressed before it no longer counts.
    EXPECT_TRUE (rig.wizard->isServerMode());

    // Pressed after Connect, M sends step four to the file chooser while the button keeps its
    // server-mode text; no firmware is offered and the server gets no request.
    rig.wizard->keyPressed (juce::KeyPress ('M'));
    rig.click (erase);
    rig.dialogs.portChoices = { bootPort };
    rig.click (activate);
    rig.click (getImage);

    EXPECT_EQ (rig.wizard->getStepButton (getImage).getButtonText(), "Select Version");
    EXPECT_EQ (rig.dialogs.chooserStarts.size(), 1u);
    EXPECT_TRUE (rig.dialogs.offeredFirmwares.empty());
    EXPECT_TRUE (rig.server.getRequestedPaths().isEmpty());
}

TEST (FirmwareUpgradeWizard, AboutBoxAndAudioMidiSetupCommand)
{
    Rig rig;

    // F1 is not reported as consumed but opens exactly one about box.
    EXPECT_FALSE (rig.wizard->keyPressed (juce::KeyPress (juce::KeyPress::F1Key)));
    ASSERT_EQ (rig.dialogs.aboutBoxes.size(), 1u);
    EXPECT_EQ (rig.dialogs.aboutBoxes[0].title, "\n \nZorvane Firmware Upgrader\n\nV1.19  Build 57");
    EXPECT_TRUE (rig.dialogs.aboutBoxes[0].message.startsWith ("\n\n \n"));
    EXPECT_TRUE (rig.dialogs.aboutBoxes[0].message.containsIgnoreCase ("Copyright"));

    struct Case
    {
        int macMinor;
        const char* command;
    };

    // Minor versions 13 and 14 use the /Applications path, while 15 and later use
    // /System/Applications.
    const Case cases[] {
        { 14, "open /Applications/Utilities/Audio\\ MIDI\\ Setup.app" },
        { 13, "open /Applications/Utilities/Audio\\ MIDI\\ Setup.app" },
        { 15, "open /System/Applications/Utilities/Audio\\ MIDI\\ Setup.app" },
        { 18, "open /System/Applications/Utilities/Audio\\ MIDI\\ Setup.app" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FirmwareUpgradeComponent::getAudioMidiSetupCommand (c.macMinor), c.command) << c.macMinor;
}

TEST (FirmwareUpgradeWizard, DeviceNameHelpFitsTheSystem)
{
    // Only macOS has "Audio MIDI Setup": elsewhere the help names what refreshes
    // the name there, and starts nothing.
    using OS = juce::SystemStats;
    const juce::String macText ("After \"Audio MIDI Setup\" opened.\n\n1. Check \"Show MIDI Window\" \non \"Window\" pull-down menu, \n"
                                "at the top task-bar.\n\n2. Turn off your device, drag \nthe sroll-bar to find out your device, \n"
                                "and select it.\n\n3. Click \"Remove Device\".\n\nThen turn on your device. \n"
                                "The displaying name of your device \nwill be refreshed!");

    struct Case
    {
        OS::OperatingSystemType os;
        const char* command;
        const char* title;
        std::vector<const char*> says; // empty: the text is macOS's
    };

    // Each macOS type gets a command and the same macOS text with no title. Linux and Windows get
    // no command, a title and text naming the steps listed in says.
    const Case cases[] {
        { OS::MacOSX_10_14, "open /Applications/Utilities/Audio\\ MIDI\\ Setup.app", "", {} },
        { OS::MacOSX_10_15, "open /System/Applications/Utilities/Audio\\ MIDI\\ Setup.app", "", {} },
        { OS::MacOS_13, "open /System/Applications/Utilities/Audio\\ MIDI\\ Setup.app", "", {} },
        { OS::Linux, "", "Update Device Name", { "unplug its USB cable", "plug it in again", "close this program and start it again" } },
        { OS::Windows10, "", "Update Device Name", { "unplug its USB cable", "plug it in again", "\"Device Manager\"", "\"Uninstall device\"" } },
        { OS::Windows7, "", "Update Device Name", { "plug it in again", "\"Device Manager\"" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.os);
        const auto text = FirmwareUpgradeComponent::getDeviceNameHelpText (c.os);
        EXPECT_EQ (FirmwareUpgradeComponent::getDeviceNameHelpCommand (c.os), c.command);
        EXPECT_EQ (FirmwareUpgradeComponent::getDeviceNameHelpTitle (c.os), c.title);

        // For macOS the whole help text is compared.
        if (c.says.empty())
        {
            EXPECT_EQ (text, macText);
            continue;
        }

        EXPECT_FALSE (text.contains ("Audio MIDI Setup")) << text;
        EXPECT_TRUE (text.contains ("displaying name of your device")) << text;

        for (auto* words : c.says)
            EXPECT_TRUE (text.contains (words)) << words;
    }

    // The button, on the system the test runs on.
    Rig rig;
    const auto thisSystem = OS::getOperatingSystemType();
    // The button passes exactly the static text, command and title for the running system to the
    // help dialog, once each.
    rig.wizard->buttonClicked (&rig.wizard->getUpdateNameButton());
    EXPECT_EQ (rig.dialogs.helpTexts, juce::StringArray { FirmwareUpgradeComponent::getDeviceNameHelpText (thisSystem) });
    EXPECT_EQ (rig.dialogs.helpCommands, juce::StringArray { FirmwareUpgradeComponent::getDeviceNameHelpCommand (thisSystem) });
    EXPECT_EQ (rig.dialogs.helpTitles, juce::StringArray { FirmwareUpgradeComponent::getDeviceNameHelpTitle (thisSystem) });

#if ! JUCE_MAC
    // Off macOS the help mentions no macOS tool and starts no command.
    EXPECT_FALSE (rig.dialogs.helpTexts[0].contains ("Audio MIDI Setup"));
    EXPECT_TRUE (rig.dialogs.helpCommands[0].isEmpty());
#endif
}

//==============================================================================
TEST (FirmwareUpgradeWindow, TitlesFollowTheWizardAndCloseWaitsForTheRunningStep)
{
    // Built without a device, so Connect finds no input and keeps waiting until it gives up, which
    // gives the close attempts below a running step to hit.
    Rig rig (170, true, false);
    // The window takes ownership of the wizard, leaving rig.wizard empty, so the Rig destructor
    // has no wizard to destroy.
    zorvane::FirmwareUpgradeWindow window (std::move (rig.wizard), nullptr, false);
    auto& wizard = window.getWizard();
    window.setVisible (true);

    EXPECT_EQ (window.getName(), "Firmware Upgrade");
    wizard.keyPressed (juce::KeyPress ('T'));
    EXPECT_EQ (window.getName(), "Firmware Upgrade.");

    // Connect waits for an input (no device); a close meanwhile is refused, and
    // the wizard says why.
    int numRefused = 0;
    EXPECT_EQ (wizard.getNoticeText(), "");
    // On each wait both close paths are tried. escapeKeyPressed reports the key as handled, but
    // the window stays visible and the notice says why.
    rig.onWait = [&] {
        EXPECT_TRUE (wizard.isBusy());
        window.closeButtonPressed();
        EXPECT_TRUE (window.escapeKeyPressed());
        numRefused += window.isVisible() ? 1 : 0;
        EXPECT_EQ (wizard.getNoticeText(), "A step is still running: this window can be closed once it has ended.");
    };

    wizard.buttonClicked (&wizard.getStepButton (connect));
    rig.onWait = nullptr;

    EXPECT_EQ (numRefused, 5);
    EXPECT_EQ (wizard.getNoticeText(), "");
    EXPECT_EQ (window.getName(), "Firmware Upgrade");
    EXPECT_FALSE (wizard.isBusy());

    // Once the step has ended, the close button hides the window at once, and so does Escape after
    // the window is shown again.
    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());

    window.setVisible (true);
    EXPECT_TRUE (window.escapeKeyPressed());
    EXPECT_FALSE (window.isVisible());
}

//==============================================================================
namespace
{
/** Restores the upgrader's process-wide switches that the entry point sets. */
struct ScopedUpgraderGlobals
{
    // Restores _mac_major to the value saved at construction and clears test mode, whatever the
    // entry point or a T press left behind.
    ~ScopedUpgraderGlobals()
    {
        zorvane::_mac_major = macMajor;
        zorvane::bTest = false;
    }

    // Read when the guard is made, which is before the entry point overwrites it.
    int macMajor = zorvane::_mac_major;
};

// Runs the modal entry point for product 170 with a local centre component. When the fake opened a
// wizard dialog, it must have been centred on that component.
int runEntry (testsupport::FakeFirmwareUpgradeDialogs& dialogs, zorvane::MidiBackend& midi,
              testsupport::FakeWaits& waits, bool showWarning, bool serverMode = true)
{
    zorvane::Network::Settings settings;
    settings.serverBase = "http://127.0.0.1:1/";
    settings.waits = &waits;

    juce::Component centre;
    const auto result = zorvane::FirmwareUpgrade::runWizardDialogModal (170, &centre, showWarning, serverMode,
                                                                        dialogs, midi, waits, settings);

    if (dialogs.numWizardDialogs > 0)
    {
        EXPECT_EQ (dialogs.wizardCentre, &centre);
    }

    return result;
}
} // namespace

TEST (FirmwareUpgradeEntry, DecliningTheHubWarningOpensNothing)
{
    ScopedUpgraderGlobals globals;
    testsupport::FakeFirmwareUpgradeDialogs dialogs;
    testsupport::FakeWaits waits;
    zorvane::VirtualMidiBackend bus;
    dialogs.acceptHubWarning = false;
    dialogs.onRunWizard = [] (auto&) { return 1; };

    EXPECT_EQ (runEntry (dialogs, bus, waits, true), 0);

    EXPECT_EQ (dialogs.numWizardDialogs, 0);
    ASSERT_EQ (dialogs.hubWarnings.size(), 1u);
    EXPECT_EQ (dialogs.hubWarnings[0].title, "Firmware Upgrader about to start");
    EXPECT_EQ (dialogs.hubWarnings[0].message,
               "\n* IMPORTANT WARNING! *\n\nFAILURE TO FOLLOW THESE INSTRUCTIONS COULD DAMAGE YOUR DEVICE!!\n\n"
               "- Connect ONLY the device you want to update\n- Make sure the power supply is connected (if any)\n"
               "- Connect device directly to computer (no hub)\n- Do not touch device during firmware update");
}

TEST (FirmwareUpgradeEntry, RunsTheWizardForTheProductWithTestModeOff)
{
    ScopedUpgraderGlobals globals;
    testsupport::FakeFirmwareUpgradeDialogs dialogs;
    testsupport::FakeWaits waits;
    zorvane::VirtualMidiBackend bus;

    struct Case
    {
        bool showWarning, serverMode;
        size_t numWarnings;
        const char* fourthStep;
    };

    const Case cases[] {
        { true, true, 1, "Select Version" },
        { false, true, 0, "Select Version" },
        { false, false, 0, "Load File" },
    };

    for (const auto& c : cases)
    {
        dialogs.hubWarnings.clear();
        dialogs.numWizardDialogs = 0;
        // Reset to -1 so the check after the run shows that the entry point wrote it.
        zorvane::_mac_major = -1;

        // The wizard left test mode on when it last closed.
        zorvane::bTest = true;

        bool testModeAtStart = true;
        // Stands in for the modal wizard. It records test mode at the start, checks the product
        // and the fourth button's text, then turns test mode on with T for the guard to clear.
        dialogs.onRunWizard = [&] (FirmwareUpgradeComponent& wizard) {
            testModeAtStart = zorvane::bTest;
            EXPECT_EQ (wizard.getPid(), 170);
            EXPECT_EQ (wizard.getStepButton (getImage).getButtonText(), c.fourthStep);
            wizard.keyPressed (juce::KeyPress ('T'));
            return 0;
        };

        EXPECT_EQ (runEntry (dialogs, bus, waits, c.showWarning, c.serverMode), 0);

        EXPECT_EQ (dialogs.numWizardDialogs, 1);
        EXPECT_EQ (dialogs.hubWarnings.size(), c.numWarnings);
        EXPECT_FALSE (testModeAtStart);
        EXPECT_EQ (zorvane::_mac_major, (int) juce::SystemStats::getOperatingSystemType() - 0x100);
    }
}

//==============================================================================
// The device answers as hardware does: on the bus's delivery thread (standing in
// for the MIDI service's input thread), at least 10 ms after each packet, while
// the wizard waits in message-loop slices.

TEST (FirmwareUpgradeWizardOnTheDeliveryThread, UpgradeWritesTheImageAndReturnsToTheStart)
{
    Rig rig;
    // Answers come 10 ms after each packet, give or take 5 ms, and each wait spends 33 ms of real
    // time in the message loop.
    rig.answerLikeHardware (10, 5, 33);
    rig.runUpToImage();
    ASSERT_EQ (rig.wizard->getCurrentStep(), 3);

    rig.click (upgrade);

    expectAlerts (rig.dialogs.alerts, { { AlertKind::info, "Firmware Upgrade Success", "Your firmware has been upgraded!" } });
    EXPECT_EQ (rig.bootloader().getFirstError(), "");
    EXPECT_EQ (rig.bootloader().getImage(), paddedToBlocks (rig.image));
    EXPECT_EQ (rig.bootloader().getNumResets(), 1);

    EXPECT_TRUE (rig.device->isPluggedIn());
    EXPECT_FALSE (rig.device->isInUpgradeMode());
    EXPECT_EQ (rig.bus.getNumOpenInputs(), 0);
    EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);
    expectStartState (*rig.wizard, "Firmware Upgrade");
}

TEST (FirmwareUpgradeWizardOnTheDeliveryThread, EveryTransferFailureEndsInItsMessageAndTheStartState)
{
    for (const auto& fault : transferFaults())
    {
        SCOPED_TRACE (fault.name);

        Rig rig;
        // Each wait spends 1 ms of real time in the message loop, while answers still come 10 ms
        // late, give or take 5 ms.
        rig.answerLikeHardware (10, 5, 1);
        expectTransferFailure (fault, rig);
    }
}

TEST (FirmwareUpgradeWizardOnTheDeliveryThread, ClosingWhileTheBootloadersAnswerTravels)
{
    // Activated: the wizard holds the bootloader's ports. Closing it resets the
    // device, whose answer is still on its way to the open input when the wizard
    // lets go of its ports.
    Rig rig;
    // No jitter, so every answer arrives exactly 10 ms after its packet.
    rig.answerLikeHardware (10, 0, 1);
    rig.runUpToActivate();
    ASSERT_EQ (rig.wizard->getCurrentStep(), 2);
    ASSERT_EQ (rig.bus.getNumOpenInputs(), 1);

    rig.wizard.reset();
    // A real sleep well past the 10 ms latency, so the reset's answer is delivered after the
    // wizard has let go of its ports; the counts below must still hold.
    juce::Thread::sleep (40);

    EXPECT_EQ (rig.bootloader().getNumResets(), 1);
    EXPECT_FALSE (rig.device->isInUpgradeMode());
    EXPECT_TRUE (rig.device->isPluggedIn());
    EXPECT_EQ (rig.bus.getNumOpenInputs(), 0);
    EXPECT_EQ (rig.bus.getNumOpenOutputs(), 0);
}

TEST (FirmwareUpgradeWindowOnTheDeliveryThread, ACloseDuringTheUpgradeWaitsAndTheUpgradeEnds)
{
    Rig rig;
    rig.answerLikeHardware (10, 5, 33);
    zorvane::FirmwareUpgradeWindow window (std::move (rig.wizard), nullptr, false);
    auto& wizard = window.getWizard();
    window.setVisible (true);

    // A failed ASSERT here returns only from the lambda, so the loop goes on to the next step.
    const auto click = [&wizard] (int step) {
        ASSERT_TRUE (wizard.getStepButton (step).isEnabled()) << step;
        wizard.buttonClicked (&wizard.getStepButton (step));
    };

    rig.dialogs.portChoices = { dalviPort, bootPort };
    rig.dialogs.versionChoices = { 0 };

    for (auto step : { connect, erase, activate, getImage })
        click (step);

    ASSERT_EQ (wizard.getCurrentStep(), 3);

    // The close button and Escape, again and again while the blocks' answers
    // travel: the window stays, and says in it that the upload goes on to its end.
    int numRefused = 0;
    juce::StringArray noticesBeforeAClose;
    std::vector<int> secondsLeft;

    // Acts only while installing. The notice is recorded as it is before the first close, and as a
    // dash after that.
    rig.onWait = [&] {
        if (wizard.getStatusText() != "Installing...")
            return;

        noticesBeforeAClose.addIfNotAlreadyThere (numRefused == 0 ? wizard.getNoticeText() : juce::String ("-"));

        window.closeButtonPressed();
        EXPECT_TRUE (window.escapeKeyPressed());
        numRefused += window.isVisible() ? 1 : 0;

        const auto notice = wizard.getNoticeText();
        EXPECT_TRUE (notice.startsWith ("The firmware upload goes on until it is done,\nin about ")) << notice;
        EXPECT_TRUE (notice.endsWith (" s; this window can be closed then.\n"
                                      "The upload can't be stopped safely: a device cut off half-way holds no firmware that starts."))
            << notice;
        // The seconds left are the number right after "in about ".
        secondsLeft.push_back (notice.fromFirstOccurrenceOf ("in about ", false, false).getIntValue());
    };

    click (upgrade);
    rig.onWait = nullptr;

    // Before any close the notice is empty, and every later sample records only the dash; the
    // close must be refused at least three times.
    EXPECT_EQ (noticesBeforeAClose, (juce::StringArray { "", "-" }));
    EXPECT_GE (numRefused, 3);
    ASSERT_FALSE (secondsLeft.empty());
    EXPECT_GE (*std::min_element (secondsLeft.begin(), secondsLeft.end()), 1);

    // Once the step has ended there is nothing to wait for, and nothing to say.
    EXPECT_EQ (wizard.getNoticeText(), "");
    expectAlerts (rig.dialogs.alerts, { { AlertKind::info, "Firmware Upgrade Success", "Your firmware has been upgraded!" } });
    EXPECT_EQ (rig.bootloader().getImage(), paddedToBlocks (rig.image));
    EXPECT_FALSE (rig.device->isInUpgradeMode());

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
}

namespace
{
/** Says, as the program does when it is asked to end during an upload, that the
    process ends once the upload is done; takes it back at the end.
*/
struct ScopedProcessEnd
{
    // The destructor withdraws the announcement, so no later test sees the process marked to end.
    ScopedProcessEnd() = default;
    ~ScopedProcessEnd() { zorvane::UncutWork::setProcessEndsAfterWork (false); }

    void announce() { zorvane::UncutWork::setProcessEndsAfterWork (true); }
};
} // namespace

TEST (FirmwareUpgradeWindowOnTheDeliveryThread, AnEndOfTheProgramDuringTheUpgradeIsSaidInTheWizard)
{
    // The program was asked to end (the main window closed, a quit, a signal)
    // and waits for the upload: the wizard says so in its window, with the time
    // left, until the upload is done.
    Rig rig;
    rig.answerLikeHardware (10, 5, 33);
    zorvane::FirmwareUpgradeWindow window (std::move (rig.wizard), nullptr, false);
    auto& wizard = window.getWizard();
    window.setVisible (true);
    ScopedProcessEnd processEnd;

    rig.dialogs.portChoices = { dalviPort, bootPort };
    rig.dialogs.versionChoices = { 0 };

    for (auto step : { connect, erase, activate, getImage })
        wizard.buttonClicked (&wizard.getStepButton (step));

    ASSERT_EQ (wizard.getCurrentStep(), 3);

    juce::StringArray notices;
    std::vector<int> secondsLeft;
    bool announced = false;

    // Until the status reaches Installing the notice must stay empty. The first Installing wait
    // announces the process end, and later waits check the notice and collect the seconds left.
    rig.onWait = [&] {
        const auto notice = wizard.getNoticeText();

        if (! announced)
        {
            EXPECT_EQ (notice, "");

            if (wizard.getStatusText() == "Installing...")
            {
                processEnd.announce();
                announced = true;
            }

            return;
        }

        if (notice.startsWith ("The program ends once the firmware upload is done,\nin about "))
        {
            EXPECT_TRUE (notice.endsWith (" s.\nThe upload can't be stopped safely: a device cut off half-way holds no firmware that starts."))
                << notice;
            EXPECT_TRUE (wizard.getNoticeLabel().isVisible());
            secondsLeft.push_back (notice.fromFirstOccurrenceOf ("in about ", false, false).getIntValue());
        }

        // Until the notice has caught up with the announcement it is empty.
        if (notice.isNotEmpty() || ! notices.isEmpty())
            notices.addIfNotAlreadyThere (notice.upToFirstOccurrenceOf (",\nin about", false, false));
    };

    wizard.buttonClicked (&wizard.getStepButton (upgrade));
    rig.onWait = nullptr;

    EXPECT_TRUE (announced);
    expectAlerts (rig.dialogs.alerts, { { AlertKind::info, "Firmware Upgrade Success", "Your firmware has been upgraded!" } });
    EXPECT_EQ (rig.bootloader().getImage(), paddedToBlocks (rig.image));
    // The notice moves from the waiting text to the one saying the upload has ended, in that
    // order, with nothing else between.
    EXPECT_EQ (notices, (juce::StringArray { "The program ends once the firmware upload is done",
                                             "The firmware upload has ended: the program ends now." }));
    ASSERT_FALSE (secondsLeft.empty());
    EXPECT_GE (*std::min_element (secondsLeft.begin(), secondsLeft.end()), 1);
}

TEST (FirmwareUpgradeWizard, TheNoticeFitsItsPlace)
{
    // The longest notices, with a long time left, fit the box over the first
    // instructions whole: nothing of them is cut off.
    Rig rig;
    auto& label = rig.wizard->getNoticeLabel();
    // The area text can use is the label's bounds less its border.
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    ASSERT_TRUE (rig.wizard->getLocalBounds().contains (label.getBounds()));

    // Three notice variants with 999 seconds left, laid out in the label's font and justification
    // at the area's width; each must fit the area in both height and width.
    for (const auto& text : { zorvane::UpgradeSteps::getUploadNotice (true, false, 999),
                              zorvane::UpgradeSteps::getUploadNotice (false, true, 999),
                              zorvane::UpgradeSteps::getUploadNotice (true, true, 999) })
    {
        juce::AttributedString attributed (text);
        attributed.setFont (label.getFont());
        attributed.setJustification (label.getJustificationType());

        juce::TextLayout layout;
        layout.createLayout (attributed, (float) area.getWidth());

        EXPECT_LE (layout.getHeight(), (float) area.getHeight()) << text;
        EXPECT_LE (layout.getWidth(), (float) area.getWidth()) << text;
    }
}
