/*
 * A five-step wizard that upgrades a device's firmware over MIDI, with each step run from its own
 * button. buttonClicked sends each click to doStep1 to doStep5. Each step records its result
 * through updateProgress, which sets currentStep and the progress value under progressLock and
 * then enables the buttons up to the next step. The steps pass state forward in a fixed order:
 * selectedDeviceName and pid from Connect, bootDeviceName and the lazily created midiHandler from
 * Activate, and firmwareFile and the loaded image before Upgrade. Steps and the modal boxes they
 * open wait inside the message loop, so numRunning and recursionCheck track clicks that arrive
 * while another step is still running.
 */
#include "zorvane_firmware/FirmwareUpgradeComponent.h"

#include "zorvane_core/Maker.h"
#include "zorvane_core/PortNames.h"

#include "zorvane_core/Product.h"
#include "zorvane_firmware/DeviceHelpers.h"
#include "zorvane_firmware/FirmwareImage.h"
#include "zorvane_firmware/FirmwareMessages.h"

namespace zorvane
{

// One flag for every wizard in the program, not one per instance. The T key flips it, doStep1 and
// doStep3 read it, and it adds a trailing dot to the window title.
bool bTest = false;

namespace
{
    constexpr auto wizardTitle = "Firmware Upgrade";

    // doStep1 sleeps one second after each empty check, so it waits at most about five seconds for
    // a device before it opens the picker anyway.
    constexpr int maxInputAttempts = 5;

    using AlertKind = FirmwareUpgradeDialogs::AlertKind;

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    juce::String productName (int productId)
    {
        return Product::getName (static_cast<Product::PID> (productId));
    }

    bool namesBootloader (const juce::String& portName)
    {
        // A port counts as the bootloader when its name contains bootloaderPortName as a whole
        // word in any case, or when PortNames::endsWithCutBootloaderName accepts it.
        return portName.containsWholeWordIgnoreCase (bootloaderPortName)
               || PortNames::endsWithCutBootloaderName (portName);
    }

    // Some systems report a letter key as its capital, X11 as the character typed.
    bool isLetterKey (const juce::KeyPress& key, char capital)
    {
        const auto code = key.getKeyCode();
        // Both cases are accepted. For 'M' the key code may be 77 or 'M' - 'A' + 'a' = 12 + 97 =
        // 109, which is 'm'.
        return code == capital || code == capital - 'A' + 'a';
    }

    /** Counts a running step (or a box it opened) for as long as it is in scope. */
    struct RunningScope
    {
        // Increments the counter on construction and decrements it on destruction, so isBusy stays
        // true until the scope ends, including an early return.
        explicit RunningScope (int& c) : count (c) { ++count; }
        ~RunningScope() { --count; }

        int& count;
    };
} // namespace

//==============================================================================
FirmwareUpgradeComponent::FirmwareUpgradeComponent (int productId, bool serverMode)
    : FirmwareUpgradeComponent (productId, serverMode, JuceFirmwareUpgradeDialogs::getInstance(),
                                Services::ofApplication())
{
}

FirmwareUpgradeComponent::FirmwareUpgradeComponent (int productId, bool serverMode, FirmwareUpgradeDialogs& d,
                                                    Services& services)
    : FirmwareUpgradeComponent (productId, serverMode, d, services.midi, services.waits, services.network)
{
}

// pid, initialPid and currentPid all start at the product the wizard was opened for. autoMode and
// initialAutoMode both start at serverMode, and only autoMode is changed later, by the M key.
FirmwareUpgradeComponent::FirmwareUpgradeComponent (int productId, bool serverMode, FirmwareUpgradeDialogs& d,
                                                    MidiBackend& m, Waits& w, Network::Settings n)
    : dialogs (d),
      midi (m),
      waits (w),
      network (std::move (n)),
      autoMode (serverMode),
      initialAutoMode (serverMode),
      pid (productId),
      initialPid (productId),
      currentPid (productId),
      windowTitle (wizardTitle)
{
    // The download keeps the message loop going through the same waits as the rest.
    if (network.waits == nullptr)
        network.waits = &waits;

    // The fourth button and its description are chosen once from initialAutoMode. Toggling M later
    // changes how step 4 behaves, but not this text.
    const juce::String buttonTexts[numSteps] { "Connect", "Erase", "Activate",
                                               initialAutoMode ? "Select Version" : "Load File",
                                               "Upgrade" };

    const juce::String descriptions[numSteps] {
        "Please connect your Zorvane device and click " + quoted (buttonTexts[0]) + " button to create the connection.",
        "Click " + quoted (buttonTexts[1]) + " button to enter into \"Firmware upgrade mode\".",
        "Click " + quoted (buttonTexts[2]) + " button to activate the \"Firmware upgrade mode\".",
        initialAutoMode
            ? juce::String ("Click \"Select Version\", the process will automatically search for the most up to date firmware for your device at our website.")
            : "Please download the latest firmware for your device from our website " + juce::String (Maker::webSite)
                  + ", then click \"Load File\" button to browse the firmware file.",
        "Click " + quoted (buttonTexts[4]) + " to start the file upload process."
    };

    for (size_t i = 0; i < (size_t) numSteps; ++i)
    {
        const auto stepText = "Step " + juce::String ((int) i + 1);

        stepCaptions[i].setText (stepText, juce::dontSendNotification);
        stepCaptions[i].setJustificationType (juce::Justification::centred);

        stepLabels[i].setText (stepText + ":", juce::dontSendNotification);
        stepLabels[i].setJustificationType (juce::Justification::topLeft);

        stepDescriptions[i].setText (descriptions[i], juce::dontSendNotification);
        stepDescriptions[i].setJustificationType (juce::Justification::topLeft);
        stepDescriptions[i].setMinimumHorizontalScale (1.0f);

        stepButtons[i].setButtonText (buttonTexts[i]);
        stepButtons[i].addListener (this);

        for (auto* child : std::initializer_list<juce::Component*> { &stepCaptions[i], &stepLabels[i],
                                                                     &stepDescriptions[i], &stepButtons[i] })
            addAndMakeVisible (child);
    }

    noteCaption.setText ("Note:", juce::dontSendNotification);
    noteText.setText ("If your connected Zorvane product model name does not appear on the pull-down menu, "
                      "select \"USB Audio Device\" as the MIDI In/Out device",
                      juce::dontSendNotification);

    for (auto* label : { &noteCaption, &noteText })
        label->setJustificationType (juce::Justification::topLeft);

    statusLabel.setText ("Upgrade Progress", juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centred);

    progressBar.setPercentageDisplay (true);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::skyblue);

    updateNameButton.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &updateNameButton, &noteCaption, &noteText,
                                                                 &statusLabel, &progressBar })
        addAndMakeVisible (child);

    // Runs after every child has been added, so every Label gets black text. Buttons and the
    // progress bar keep their own colours.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, juce::Colours::black);

    // doStep4 builds a fresh list before each fetch in any case. This only gives the tree a type
    // from the start in server mode.
    if (autoMode)
        firmwares = juce::ValueTree ("firmwares");

    // The window passes its keyboard focus on to the wizard, for M, T and F1.
    setWantsKeyboardFocus (true);

    // currentStep is still -1 here, so only Connect starts enabled.
    updateButtonEnablement();
    setSize (514, 491);
}

FirmwareUpgradeComponent::~FirmwareUpgradeComponent()
{
    // A device left in its bootloader would sit there until it is switched off
    // and on again; the reset packet sends it back to its normal firmware.
    resetDevicesInUpgradeMode (midi, waits);
    // The handler is destroyed only after the reset, so its ports are still open while devices are
    // sent back to normal firmware.
    midiHandler.reset();

    for (auto& button : stepButtons)
        button.removeListener (this);

    updateNameButton.removeListener (this);
}

//==============================================================================
void FirmwareUpgradeComponent::paint (juce::Graphics&)
{
    // The dialog window's background shows through.
}

void FirmwareUpgradeComponent::resized()
{
    const auto w = getWidth();
    const auto half = w / 2;

    statusLabel.setBounds (0, 10, w, 20);
    progressBar.setBounds (40, 36, w - 80, 24);

    for (size_t i = 0; i < (size_t) numSteps; ++i)
    {
        // Five 90-pixel buttons placed 96 pixels apart around the centre. At the default width of
        // 514, half is 257, so x runs 17, 113, 209, 305, 401 and the last button ends at 491.
        const auto x = half - 240 + 96 * (int) i;
        stepCaptions[i].setBounds (x, 66, 90, 20);
        stepButtons[i].setBounds (x, 92, 90, 20);
    }

    // The instruction rows, the note between the first and the second step.
    const std::pair<juce::Label*, juce::Label*> rows[] {
        { &stepLabels[0], &stepDescriptions[0] },
        { &noteCaption, &noteText },
        { &stepLabels[1], &stepDescriptions[1] },
        { &stepLabels[2], &stepDescriptions[2] },
        { &stepLabels[3], &stepDescriptions[3] },
        { &stepLabels[4], &stepDescriptions[4] }
    };

    // The loop advances y by 56 for each of the six rows, so it ends at 130 + 6 * 56 = 466 and the
    // name button is placed at y - 20 = 446.
    auto y = 130;

    for (const auto& [caption, text] : rows)
    {
        caption->setBounds (half - 240, y, 70, 20);
        text->setBounds (half - 164, y, half + 150, 50);
        y += 56;
    }

    updateNameButton.setBounds (half - 48, y - 20, 90, 20);
    updateNameButton.setTooltip ("Click here to update the displaying name of your device.");
}

bool FirmwareUpgradeComponent::keyPressed (const juce::KeyPress& key)
{
    if (isLetterKey (key, 'M'))
    {
        // This toggle lasts only until the next Connect, because doStep1 restores initialAutoMode.
        autoMode = ! autoMode;
        // The title gets a dot in test mode and " [M]" in manual mode. For example, test mode plus
        // manual mode gives "Firmware Upgrade. [M]".
        setWindowTitle (juce::String (wizardTitle) + (bTest ? "." : "") + (autoMode ? "" : " [M]"));
    }
    else if (isLetterKey (key, 'T'))
    {
        bTest = ! bTest;
        // This title is rebuilt from the test flag alone, so no " [M]" mark is written here.
        setWindowTitle (juce::String (wizardTitle) + (bTest ? "." : ""));
    }
    else if (key.isKeyCode (juce::KeyPress::F1Key) && ! isBusy())
    {
        // Not while a step runs: the step waits in the message loop, and a modal
        // box would hold it there for as long as the box stays open.
        const RunningScope running (numRunning);
        // The scope raises numRunning while the About box is open, so isBusy reports true and the
        // window waits before closing.
        showAboutDlg();
    }

    // The window sees every key as well: Escape closes it.
    return false;
}

void FirmwareUpgradeComponent::buttonClicked (juce::Button* button)
{
    // Every click is counted for as long as its handler runs. A click taken from inside another
    // step's wait raises the count to 2 or more.
    const RunningScope running (numRunning);

    if (button == &updateNameButton)
    {
        showDeviceNameHelp();
        return;
    }

    // A step waits in the message loop (for the device, for the download), and a
    // modal box would hold it there for as long as the box stays open: while a
    // step runs, the device-name help can't be opened.
    updateNameButton.setEnabled (false);

    if (button == &stepButtons[0])
        doStep1();
    else if (button == &stepButtons[1])
        doStep2();
    else if (button == &stepButtons[2])
        doStep3();
    else if (button == &stepButtons[3])
        doStep4();
    else if (button == &stepButtons[4])
        doStep5();

    // A step started from inside another's wait ends before the other one does.
    updateNameButton.setEnabled (numRunning == 1);
}

//==============================================================================
void FirmwareUpgradeComponent::updateButtonEnablement()
{
    // With no completed step, only Connect is enabled. After step k, buttons 0 to k+1 are enabled:
    // currentStep 0 enables Connect and Erase, and 3 or 4 enables all five. Any value of numSteps
    // or more enables none.
    const auto numEnabled = currentStep < 0          ? 1
                            : currentStep < numSteps ? currentStep + 2
                                                     : 0;

    for (size_t i = 0; i < (size_t) numSteps; ++i)
        stepButtons[i].setEnabled ((int) i < numEnabled);
}

void FirmwareUpgradeComponent::updateProgress (int step)
{
    // The same lock guards progress in getProgress and setProgress, which the transfer writes
    // through while Upgrade runs.
    const juce::ScopedLock sl (progressLock);

    if (step < 0)
    {
        currentStep = -1;
        progress = 0.0;
    }
    else
    {
        currentStep = step;
        // Completed step k fills (k + 1) / 5 of the bar. For example, step 2 gives 0.6 and step 4
        // gives 1.0.
        progress = (step + 1) / (double) numSteps;
    }

    updateButtonEnablement();
}

void FirmwareUpgradeComponent::protectUI (bool shouldProtect)
{
    // Releasing enables all five buttons whatever the step, so doStep5 follows protectUI(false)
    // with updateProgress(-1) to bring the enablement back to Connect only.
    for (auto& button : stepButtons)
        button.setEnabled (! shouldProtect);
}

void FirmwareUpgradeComponent::SetTitle (const juce::String& text)
{
    // An empty text leaves the bare wizard title. "(3)" gives "Firmware Upgrade: (3)".
    setWindowTitle (text.isEmpty() ? juce::String (wizardTitle) : juce::String (wizardTitle) + ": " + text);
}

double FirmwareUpgradeComponent::getProgress() const
{
    const juce::ScopedLock sl (progressLock);
    return progress;
}

void FirmwareUpgradeComponent::setProgress (double newProgress)
{
    // The bar ends at 1.0, whatever the transfer counts.
    const juce::ScopedLock sl (progressLock);
    // Out-of-range values are clamped rather than refused. For example, 1.2 becomes 1.0 and -0.1
    // becomes 0.0.
    progress = juce::jlimit (0.0, 1.0, newProgress);
}

void FirmwareUpgradeComponent::setStatusText (const juce::String& newText)
{
    statusLabel.setText (newText, juce::dontSendNotification);
}

//==============================================================================
bool FirmwareUpgradeComponent::isValidFmwName (const juce::String& fileName, int productId)
{
    return FirmwareImage::isValidFileName (fileName, productId);
}

//==============================================================================
juce::String FirmwareUpgradeComponent::getAudioMidiSetupCommand (int macMinor)
{
    // From 10.15 on, Apple keeps its utilities under /System.
    if (macMinor > 14)
        return "open /System/Applications/Utilities/Audio\\ MIDI\\ Setup.app";

    return "open /Applications/Utilities/Audio\\ MIDI\\ Setup.app";
}

juce::String FirmwareUpgradeComponent::getAboutTitle()
{
    return "\n \nZorvane Firmware Upgrader\n\nV1.19  Build 57";
}

juce::String FirmwareUpgradeComponent::getAboutMessage()
{
    return "\n\n \n" + juce::String (Maker::copyrightNotice);
}

juce::String FirmwareUpgradeComponent::getDeviceNameHelpText()
{
    return "After \"Audio MIDI Setup\" opened.\n\n"
           "1. Check \"Show MIDI Window\" \non \"Window\" pull-down menu, \nat the top task-bar.\n\n"
           "2. Turn off your device, drag \nthe sroll-bar to find out your device, \nand select it.\n\n"
           "3. Click \"Remove Device\".\n\n"
           "Then turn on your device. \nThe displaying name of your device \nwill be refreshed!";
}

void FirmwareUpgradeComponent::showAboutDlg() const
{
    dialogs.showAbout (getAboutTitle(), getAboutMessage());
}

void FirmwareUpgradeComponent::showDeviceNameHelp()
{
    dialogs.showDeviceNameHelp (getDeviceNameHelpText());
}

//==============================================================================
void FirmwareUpgradeComponent::doStep1()
{
    // Starts a fresh run: M-key changes are undone, the old device is forgotten, and the buttons
    // fall back to Connect only.
    autoMode = initialAutoMode;
    selectedDeviceName.clear();
    updateProgress (-1);

    // A device that has just been plugged in may take a moment to show up.
    for (int attempt = 1; attempt <= maxInputAttempts; ++attempt)
    {
        // Checks for device names before each pause. After the second empty check and pause, the
        // title reads "Firmware Upgrade: (2)". After five empty checks the picker opens anyway.
        if (! DeviceHelpers::getDeviceNames (false, midi).isEmpty())
            break;

        waits.sleep (1000);
        SetTitle ("(" + juce::String (attempt) + ")");
    }

    const auto choice = dialogs.choosePort (*this, midi, waits);

    if (! choice.has_value())
    {
        // Cancelling clears the attempt counter from the title and leaves the wizard at Connect
        // only.
        SetTitle ({});
        return;
    }

    selectedDeviceName = *choice;
    const auto recognised = Product::fromDeviceName (selectedDeviceName).getPID();
    // Both pids take the recognised value even when it is unknown. Test mode then puts back the
    // product the wizard was opened for.
    pid = currentPid = recognised;

    if (recognised != Product::unknown)
    {
        SetTitle (productName (recognised));
        updateProgress (0);
    }
    else if (bTest)
    {
        pid = currentPid = initialPid;
        // In test mode the title names the opening product when Product::validPID accepts it, and
        // reads "Unknown" when it does not.
        SetTitle (Product::validPID (initialPid) ? productName (initialPid) : juce::String ("Unknown"));
        updateProgress (0);
    }
    else if (namesBootloader (selectedDeviceName))
    {
        dialogs.showAlert (AlertKind::info, wizardTitle,
                           "It looks like your device is already in firmware upgrade mode. \n"
                           "Please turn off and turn on the device and try again.");
    }
    else
    {
        dialogs.showAlert (AlertKind::info, wizardTitle, "This device is not able to be upgraded by this software.");
    }
}

void FirmwareUpgradeComponent::doStep2()
{
    updateProgress (0);

    auto output = MidiPorts::openOutputNamed (midi, selectedDeviceName);

    // If the port can't be opened, the step returns at progress 0, which leaves Connect and Erase
    // enabled so Erase can be tried again.
    if (output == nullptr)
        return;

    sendUpgradeModeEntry (*output, pid);
    updateProgress (1);

    // The device restarts into its bootloader and shows up under its new name.
    waits.sleep (1300);
    // The output is closed only after the pause, once the device has had time to restart under its
    // bootloader name.
    output.reset();
}

void FirmwareUpgradeComponent::doStep3()
{
    updateProgress (1);
    waits.sleep (500);

    // The handler is created on the first step that needs it and then kept, with the pid that was
    // current at that moment.
    auto& handler = getOrCreateMidiHandler();
    setConnectAndEraseEnabled (false);

    const auto choice = dialogs.choosePort (*this, midi, waits);

    if (choice.has_value())
    {
        bootDeviceName = *choice;

        // In test mode any chosen port is opened as the bootloader.
        if (bTest || namesBootloader (bootDeviceName))
        {
            handler.start (bootDeviceName);

            // The step succeeds only when both directions of the bootloader port opened. Connect
            // is then kept disabled, because a new Connect would discard the bootloader port.
            if (handler.hasInput() && handler.hasOutput())
            {
                updateProgress (2);
                stepButtons[0].setEnabled (false);
                return;
            }

            dialogs.showAlert (AlertKind::info, "Midi Device",
                               "Could not open the selected MIDI input device: " + bootDeviceName);
        }
        else
        {
            dialogs.showAlert (AlertKind::warning, "Step 3", "Please select the unit \"Zorvane firmware upgrade\"");
        }
    }

    // Every failure path, including a cancelled picker, falls back to progress 1, so Connect,
    // Erase and Activate can all be tried again.
    updateProgress (1);
    stepButtons[0].setEnabled (true);
}

void FirmwareUpgradeComponent::doStep4()
{
    // Step 4 waits in the message loop while it downloads, so a second click on its button from
    // inside that wait is dropped. The setter below puts the flag back to false on every return.
    if (recursionCheck)
        return;

    const juce::ScopedValueSetter<bool> guard (recursionCheck, true);

    updateProgress (2);
    setConnectAndEraseEnabled (false);
    getOrCreateMidiHandler();

    if (autoMode)
    {
        // A fresh tree for each attempt, so a repeated fetch doesn't add to the entries of an
        // earlier one.
        firmwares = juce::ValueTree ("firmwares");

        // Whatever went wrong, an empty list means the user picks a file instead.
        Product::fetchAvailableFirmwares (currentPid, firmwares, network);

        // Only a non-empty list leads to the version picker. Otherwise, and in manual mode, the
        // user chooses a file.
        if (firmwares.getNumChildren() > 0)
        {
            loadFromServer();
            return;
        }
    }

    loadFromFile();
}

void FirmwareUpgradeComponent::loadFromServer()
{
    const auto url = dialogs.chooseFirmwareVersion (firmwares, network.serverBase, *this);

    // Cancelling the picker leaves the wizard at progress 2, with no alert.
    if (! url.has_value())
        return;

    // The image only passes through this file on its way into memory.
    const juce::TemporaryFile download;
    // The temporary file is deleted when this method returns, and firmwareFile keeps that path
    // afterwards.
    firmwareFile = download.getFile();

    // An error page or a cut-off image must never reach the bootloader: only an
    // image that arrived whole and has a size the bootloader takes is loaded. An
    // entry that names no file has an empty address and downloads nothing.
    const auto downloaded = ! url->isEmpty()
                            && FirmwareImage::download (*url, firmwareFile, network).wasOk();

    if (downloaded)
    {
        midiHandler->openProgram (firmwareFile);

        // The size check runs on what openProgram read, not on the file, so a download that
        // arrived short fails here.
        if (FirmwareImage::hasPossibleSize ((juce::int64) midiHandler->getProgramSize()))
        {
            imageLoaded();
            return;
        }
    }

    // Every failure after a version was chosen ends here with progress still at 2.
    dialogs.showAlert (AlertKind::warning, "Firmware Donwload", "Could not download firmware file");
}

void FirmwareUpgradeComponent::loadFromFile()
{
    // The file chooser opens at the last firmware file, or the last download's temporary path,
    // when there was one.
    const auto chosen = dialogs.chooseFirmwareFile (firmwareFile);

    if (! chosen.has_value())
        return;

    firmwareFile = *chosen;

    // The same decision as the command line's: a file named for another product,
    // or one the bootloader can't take (a FIFO, a folder, the wrong size), is
    // refused here rather than at the upgrade.
    const auto verdict = FirmwareImage::checkFileFor (firmwareFile, midiHandler->getPid());

    if (verdict.failed())
    {
        dialogs.showAlert (AlertKind::warning, "Load File", verdict.getErrorMessage());
        return;
    }

    midiHandler->openProgram (firmwareFile);
    imageLoaded();
}

void FirmwareUpgradeComponent::imageLoaded()
{
    // Progress 3 first enables all five buttons. Connect and Erase are then disabled again,
    // leaving Activate, Load and Upgrade.
    updateProgress (3);
    setConnectAndEraseEnabled (false);
}

void FirmwareUpgradeComponent::doStep5()
{
    updateProgress (3);
    setConnectAndEraseEnabled (false);
    auto& handler = getOrCreateMidiHandler();

    // All step buttons stay disabled while the program is sent, because the transfer's progress
    // updates run while another click could still arrive.
    protectUI (true);

    const auto result = handler.sendProgram();
    // The ports are closed whatever the transfer returned.
    handler.stop();
    waits.sleep (800);
    statusLabel.setText (wizardTitle, juce::dontSendNotification);

    if (result.wasOk())
    {
        dialogs.showAlert (AlertKind::info, "Firmware Upgrade Success", "Your firmware has been upgraded!");
        waits.sleep (600);
        // Success fills the bar to 1.0 before the wizard resets.
        updateProgress (4);
    }
    else
    {
        dialogs.showAlert (AlertKind::warning, "Firmware Upgrade Error", result.getErrorMessage());
    }

    waits.sleep (300);
    protectUI (false);
    // Returns to Connect only, with the bar at 0. Together with the cleared names, the next
    // upgrade has to start again from step 1, while firmwareFile is kept as the chooser's starting
    // point.
    updateProgress (-1);
    waits.sleep (600);

    selectedDeviceName.clear();
    bootDeviceName.clear();
    statusLabel.setText (wizardTitle, juce::dontSendNotification);
}

//==============================================================================
void FirmwareUpgradeComponent::setConnectAndEraseEnabled (bool shouldBeEnabled)
{
    // Only the first two steps are touched. The enablement of the others is left as updateProgress
    // set it.
    stepButtons[0].setEnabled (shouldBeEnabled);
    stepButtons[1].setEnabled (shouldBeEnabled);
}

FirmwareUpgradeComponent::MidiInputHandler& FirmwareUpgradeComponent::getOrCreateMidiHandler()
{
    // Created at most once for the wizard's lifetime. Later steps and the destructor share this
    // one instance.
    if (midiHandler == nullptr)
        midiHandler = std::make_unique<MidiInputHandler> (*this, pid, midi, waits);

    return *midiHandler;
}

void FirmwareUpgradeComponent::setWindowTitle (const juce::String& title)
{
    // The title is kept even when there is no window yet, so getWindowTitle reports it either way.
    // A dialog window is looked for before a document window.
    windowTitle = title;

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->setName (title);
    else if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (title);
}

} // namespace zorvane
