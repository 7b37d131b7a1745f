#include "zorvane_firmware/steps/UpgradeSteps.h"

#include "zorvane_core/PortNames.h"
#include "zorvane_core/Product.h"
#include "zorvane_core/UncutWork.h"
#include "zorvane_firmware/transfer/DeviceHelpers.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"

namespace zorvane
{

bool bTest = false;

namespace
{
    constexpr auto wizardTitle = "Firmware Upgrade";

    constexpr int maxInputAttempts = 5;

    using AlertKind = UpgradeStepDialogs::AlertKind;

    juce::String productName (int productId)
    {
        return Product::getName (static_cast<Product::PID> (productId));
    }

    bool namesBootloader (const juce::String& portName)
    {
        return DeviceHelpers::namesBootloader (portName);
    }
} // namespace

//==============================================================================
UpgradeSteps::UpgradeSteps (int productId, bool serverMode, UpgradeStepDialogs& d, MidiBackend& m, Waits& w,
                            Network::Settings n, juce::Component* centre)
    : dialogs (d),
      midi (m),
      waits (w),
      network (std::move (n)),
      dialogCentre (centre),
      autoMode (serverMode),
      initialAutoMode (serverMode),
      pid (productId),
      title (wizardTitle),
      initialPid (productId),
      currentPid (productId)
{
    // The download keeps the message loop going through the same waits as the rest.
    if (network.waits == nullptr)
        network.waits = &waits;

    if (autoMode)
        firmwares = juce::ValueTree ("firmwares");

    updateButtonEnablement();
}

UpgradeSteps::~UpgradeSteps()
{
    // A device left in its bootloader would sit there until it is switched off
    // and on again; the reset packet sends it back to its normal firmware.
    resetDevicesNotLeftHalfWritten();
    midiHandler.reset();
}

//==============================================================================
void UpgradeSteps::updateButtonEnablement()
{
    const auto numEnabled = currentStep < 0          ? 1
                            : currentStep < numSteps ? currentStep + 2
                                                     : 0;

    for (size_t i = 0; i < (size_t) numSteps; ++i)
        enabled[i] = (int) i < numEnabled;

    tell (&Observer::stepsEnabledChanged);
}

void UpgradeSteps::updateProgress (int step)
{
    {
        const juce::ScopedLock sl (progressLock);

        if (step < 0)
        {
            currentStep = -1;
            progress = 0.0;
        }
        else
        {
            currentStep = step;
            progress = (step + 1) / (double) numSteps;
        }
    }

    tell (&Observer::progressChanged);
    updateButtonEnablement();
}

void UpgradeSteps::protectUI (bool shouldProtect)
{
    enabled.fill (! shouldProtect);
    tell (&Observer::stepsEnabledChanged);
}

void UpgradeSteps::SetTitle (const juce::String& text)
{
    setTitleText (text.isEmpty() ? juce::String (wizardTitle) : juce::String (wizardTitle) + ": " + text);
}

void UpgradeSteps::switchServerMode()
{
    autoMode = ! autoMode;
    setTitleText (juce::String (wizardTitle) + (bTest ? "." : "") + (autoMode ? "" : " [M]"));
}

void UpgradeSteps::switchTestMode()
{
    bTest = ! bTest;
    setTitleText (juce::String (wizardTitle) + (bTest ? "." : ""));
}

bool UpgradeSteps::isStepEnabled (int step) const noexcept
{
    return juce::isPositiveAndBelow (step, numSteps) && enabled[(size_t) step];
}

double UpgradeSteps::getProgress() const
{
    const juce::ScopedLock sl (progressLock);
    return progress;
}

void UpgradeSteps::setProgress (double newProgress)
{
    // The bar ends at 1.0, whatever the transfer counts.
    {
        const juce::ScopedLock sl (progressLock);
        progress = juce::jlimit (0.0, 1.0, newProgress);
    }

    tell (&Observer::progressChanged);

    // The time left goes down with every block.
    if (uploading)
        updateNotice();
}

void UpgradeSteps::setStatusText (const juce::String& newText)
{
    statusText = newText;
    tell (&Observer::statusTextChanged);
}

//==============================================================================
juce::String UpgradeSteps::getServerFallbackText()
{
    return "Please choose a firmware file you have downloaded instead.";
}

void UpgradeSteps::closeRefused()
{
    closeWasRefused = true;
    updateNotice();
}

void UpgradeSteps::stepsEnded()
{
    closeWasRefused = false;
    updateNotice();
}

void UpgradeSteps::updateNotice()
{
    const auto programEnds = UncutWork::processEndsAfterWork();

    if (uploading)
        setNotice (getUploadNotice (programEnds, closeWasRefused, UncutWork::estimateSecondsLeft()));
    else if (programEnds)
        setNotice ("The firmware upload has ended: the program ends now.");
    else if (closeWasRefused)
        setNotice ("A step is still running: this window can be closed once it has ended.");
    else
        setNotice ({});
}

juce::String UpgradeSteps::getUploadNotice (bool programEnds, bool closeWasRefused, std::optional<int> secondsLeft)
{
    const juce::String whyNot ("The upload can't be stopped safely: a device cut off half-way holds no firmware that starts.");
    const auto inAbout = secondsLeft.has_value() ? ",\nin about " + juce::String (*secondsLeft) + " s" : juce::String();

    if (programEnds)
        return "The program ends once the firmware upload is done" + inAbout + ".\n" + whyNot;

    if (closeWasRefused)
        return "The firmware upload goes on until it is done" + inAbout + "; this window can be closed then.\n" + whyNot;

    return {};
}

void UpgradeSteps::setNotice (const juce::String& newNotice)
{
    if (newNotice == notice)
        return;

    notice = newNotice;
    tell (&Observer::noticeChanged);
}

//==============================================================================
juce::String UpgradeSteps::getImageStepName() const
{
    return initialAutoMode ? "Select Version" : "Load File";
}

juce::String UpgradeSteps::getContinueInUpgradeModeText()
{
    return "Continue Upgrade";
}

juce::String UpgradeSteps::getHalfWrittenNote() const
{
    return "The device holds no complete firmware now and stays in its firmware upgrade mode, "
           "also when this window closes.\n\n"
           "To finish the upgrade, click \"Connect\", choose \"Zorvane firmware upgrade\" and \""
           + getContinueInUpgradeModeText() + "\", then \"Activate\", \"" + getImageStepName() + "\" and \"Upgrade\".";
}

//==============================================================================
void UpgradeSteps::doStep1()
{
    autoMode = initialAutoMode;
    selectedDeviceName.clear();
    updateProgress (-1);

    // A device that has just been plugged in may take a moment to show up.
    for (int attempt = 1; attempt <= maxInputAttempts; ++attempt)
    {
        if (! DeviceHelpers::getDeviceNames (false, midi).isEmpty())
            break;

        waits.sleep (1000);
        SetTitle ("(" + juce::String (attempt) + ")");
    }

    const auto choice = dialogs.choosePort (dialogCentre, midi, waits);

    if (! choice.has_value())
    {
        SetTitle ({});
        return;
    }

    selectedDeviceName = *choice;
    const auto recognised = Product::fromDeviceName (selectedDeviceName).getPID();
    setPidFromConnect (recognised);

    if (recognised != Product::unknown)
    {
        SetTitle (productName (recognised));
        updateProgress (0);
    }
    else if (bTest)
    {
        setPidFromConnect (initialPid);
        SetTitle (Product::validPID (initialPid) ? productName (initialPid) : juce::String ("Unknown"));
        updateProgress (0);
    }
    else if (namesBootloader (selectedDeviceName))
    {
        const juce::String text ("It looks like your device is already in firmware upgrade mode. \n"
                                 "Please turn off and turn on the device and try again.");

        // A device whose upgrade did not finish waits in its bootloader with half
        // an image; switching it off and on leaves it there. It can be finished
        // as the product the wizard was opened for.
        if (! Product::validPID (initialPid))
            dialogs.showAlert (AlertKind::info, wizardTitle, text);
        else if (dialogs.askAlert (AlertKind::info, wizardTitle, text, getContinueInUpgradeModeText(), "OK"))
            continueInUpgradeMode();
    }
    else
    {
        dialogs.showAlert (AlertKind::info, wizardTitle, "This device is not able to be upgraded by this software.");
    }
}

void UpgradeSteps::continueUpgradeOf (const juce::String& bootloaderPort)
{
    selectedDeviceName = bootloaderPort;
    continueInUpgradeMode();
}

void UpgradeSteps::continueInUpgradeMode()
{
    setPidFromConnect (initialPid);
    SetTitle (productName (initialPid));

    // The device runs its bootloader already: Activate comes next, and there is
    // no upgrade request to send to a bootloader.
    updateProgress (1);
    setStepEnabled (erase, false);
}

void UpgradeSteps::doStep2()
{
    updateProgress (0);

    auto output = MidiPorts::openOutputNamed (midi, selectedDeviceName);

    if (output == nullptr)
        return;

    sendUpgradeModeEntry (*output, pid);
    updateProgress (1);

    // The device restarts into its bootloader and shows up under its new name.
    waits.sleep (1300);
    output.reset();
}

void UpgradeSteps::doStep3()
{
    updateProgress (1);
    waits.sleep (500);

    auto& handler = getOrCreateMidiHandler();
    setConnectAndEraseEnabled (false);

    const auto choice = dialogs.choosePort (dialogCentre, midi, waits);

    if (choice.has_value())
    {
        bootDeviceName = *choice;

        if (bTest || namesBootloader (bootDeviceName))
        {
            handler.start (bootDeviceName);

            if (handler.hasInput() && handler.hasOutput())
            {
                updateProgress (2);
                setStepEnabled (connect, false);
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

    updateProgress (1);
    setStepEnabled (connect, true);
}

void UpgradeSteps::doStep4()
{
    if (recursionCheck)
        return;

    const juce::ScopedValueSetter<bool> guard (recursionCheck, true);

    updateProgress (2);
    setConnectAndEraseEnabled (false);
    getOrCreateMidiHandler();

    if (autoMode)
    {
        firmwares = juce::ValueTree ("firmwares");

        // Whatever went wrong, an empty list means the user picks a file instead;
        // a server that could not be asked, or whose list could not be read, is
        // named first, so the file chooser doesn't come without a word.
        juce::String reason;
        const auto fetched = Product::fetchAvailableFirmwares (currentPid, firmwares, network, &reason);

        if (firmwares.getNumChildren() > 0)
        {
            loadFromServer();
            return;
        }

        if (reason.isNotEmpty())
            dialogs.showAlert (AlertKind::warning, getImageStepName(),
                               fetched.getErrorMessage() + "\n" + reason + (reason.endsWithChar ('.') ? "" : ".")
                                   + "\n\n" + getServerFallbackText());
    }

    loadFromFile();
}

void UpgradeSteps::loadFromServer()
{
    const auto url = dialogs.chooseFirmwareVersion (firmwares, network.serverBase, dialogCentre);

    if (! url.has_value())
        return;

    // An error page or a cut-off image must never reach the bootloader: only an
    // image that arrived whole and has a size the bootloader takes is loaded. An
    // entry that names no file has an empty address and downloads nothing. The
    // image goes from the download to the device in memory: no disk, full or
    // not, and no other program can change it on the way.
    juce::MemoryBlock image;

    if (! url->isEmpty() && FirmwareImage::download (*url, image, network).wasOk())
    {
        midiHandler->openProgram (image, {});
        imageLoaded();
        return;
    }

    dialogs.showAlert (AlertKind::warning, "Firmware Donwload", "Could not download firmware file");
}

void UpgradeSteps::loadFromFile()
{
    const auto chosen = dialogs.chooseFirmwareFile (firmwareFile);

    if (! chosen.has_value())
        return;

    firmwareFile = *chosen;

    // The same decision as the command line's: a file named for another product,
    // or one the bootloader can't take (a FIFO, a folder, the wrong size), is
    // refused here rather than at the upgrade.
    // The file is read once: the bytes checked are the bytes sent, whatever
    // happens to the file afterwards.
    juce::MemoryBlock image;
    const auto verdict = FirmwareImage::loadFileFor (firmwareFile, midiHandler->getPid(), image);

    if (verdict.failed())
    {
        dialogs.showAlert (AlertKind::warning, "Load File", verdict.getErrorMessage());
        return;
    }

    midiHandler->openProgram (image, firmwareFile);
    imageLoaded();
}

void UpgradeSteps::imageLoaded()
{
    updateProgress (3);
    setConnectAndEraseEnabled (false);
}

void UpgradeSteps::doStep5()
{
    updateProgress (3);
    setConnectAndEraseEnabled (false);
    auto& handler = getOrCreateMidiHandler();

    protectUI (true);

    // While it runs, the window and the program wait for it to end, and say so.
    const auto result = [this, &handler] {
        const juce::ScopedValueSetter<bool> running (uploading, true);
        updateNotice();
        return handler.sendProgram();
    }();

    updateNotice();

    // Half an image doesn't start: a reset would leave the device with nothing
    // that runs. In its bootloader it can still be written again.
    const auto leftHalfWritten = handler.leftDeviceHalfWritten();

    if (leftHalfWritten)
        halfWrittenPorts.addIfNotAlreadyThere (bootDeviceName);
    else
        halfWrittenPorts.removeString (bootDeviceName);

    handler.stop();
    waits.sleep (800);
    setStatusText (wizardTitle);

    if (result.wasOk())
    {
        dialogs.showAlert (AlertKind::info, "Firmware Upgrade Success", "Your firmware has been upgraded!");
        waits.sleep (600);
        updateProgress (4);
    }
    else
    {
        dialogs.showAlert (AlertKind::warning, "Firmware Upgrade Error", result.getErrorMessage());

        if (leftHalfWritten)
            dialogs.showAlert (AlertKind::info, wizardTitle, getHalfWrittenNote());
    }

    waits.sleep (300);
    protectUI (false);
    updateProgress (-1);
    waits.sleep (600);

    selectedDeviceName.clear();
    bootDeviceName.clear();
    setStatusText (wizardTitle);
}

//==============================================================================
void UpgradeSteps::setStepEnabled (int step, bool shouldBeEnabled)
{
    enabled[(size_t) step] = shouldBeEnabled;
    tell (&Observer::stepsEnabledChanged);
}

void UpgradeSteps::setConnectAndEraseEnabled (bool shouldBeEnabled)
{
    enabled[connect] = shouldBeEnabled;
    enabled[erase] = shouldBeEnabled;
    tell (&Observer::stepsEnabledChanged);
}

MidiInputHandler& UpgradeSteps::getOrCreateMidiHandler()
{
    if (midiHandler == nullptr)
        midiHandler = std::make_unique<MidiInputHandler> (static_cast<TransferObserver&> (*this), pid, midi, waits);

    return *midiHandler;
}

void UpgradeSteps::setPidFromConnect (int newPid)
{
    pid = currentPid = newPid;

    // The erase parameter and the file check follow the device connected now,
    // not the one the handler was first made for.
    if (midiHandler != nullptr)
        midiHandler->setPid (newPid);
}

void UpgradeSteps::setTitleText (const juce::String& newTitle)
{
    title = newTitle;
    tell (&Observer::titleChanged);
}

void UpgradeSteps::resetDevicesNotLeftHalfWritten()
{
    const auto names = midi.getOutputNames();
    const auto reset = makeResetPacket();

    for (int i = 0; i < names.size(); ++i)
    {
        if (! (names[i].contains (bootloaderPortName) || PortNames::endsWithCutBootloaderName (names[i]))
            || halfWrittenPorts.contains (names[i]))
            continue;

        if (auto output = midi.openOutput (i))
        {
            sendPacket (*output, reset.data(), reset.size(), waits, 2, 0);
            waits.sleep (10);
        }
    }
}

} // namespace zorvane
