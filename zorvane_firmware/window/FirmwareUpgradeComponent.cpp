/*
 * Draws the upgrade wizard and relays between its widgets and UpgradeSteps, which does the actual
 * work. The constructor builds five columns of caption and button, plus instruction rows, from the
 * steps' names. It then registers as the steps' observer, and each observer callback copies one
 * piece of step state (enabled buttons, progress, status, title, notice) into a widget. Button
 * clicks and F1 run inside a RunningScope that counts nested runs; isBusy() reads that count so
 * the window can refuse to close. The outermost click stops the notice timer and tells the steps
 * they have ended. Static helpers build the About text and the per-system device-name help for the
 * dialogs object.
 */
#include "zorvane_firmware/window/FirmwareUpgradeComponent.h"

#include "zorvane_core/Maker.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"

namespace zorvane
{

namespace
{
    // Wraps a button name in double quotes for the instruction sentences, e.g. Connect becomes
    // "Connect".
    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // Some systems report a letter key as its capital, X11 as the character typed.
    bool isLetterKey (const juce::KeyPress& key, char capital)
    {
        // For 'M', both key code 77 ('M') and 109 ('m') count as a match.
        const auto code = key.getKeyCode();
        return code == capital || code == capital - 'A' + 'a';
    }

    /** Counts a running step (or a box it opened) for as long as it is in scope. */
    struct RunningScope
    {
        // Increments on entry and decrements in the destructor, so the count drops even if the
        // step throws. A click made from inside another step's wait raises the count to 2.
        explicit RunningScope (int& c) : count (c) { ++count; }
        ~RunningScope() { --count; }

        int& count;
    };
} // namespace

//==============================================================================
FirmwareUpgradeComponent::FirmwareUpgradeComponent (int productId, bool serverMode, FirmwareUpgradeDialogs& d,
                                                    Services& services)
    : FirmwareUpgradeComponent (productId, serverMode, d, services.midi, services.waits, services.network)
{
}

// The steps receive `this` as well as the dialogs and the services.
FirmwareUpgradeComponent::FirmwareUpgradeComponent (int productId, bool serverMode, FirmwareUpgradeDialogs& d,
                                                    MidiBackend& m, Waits& w, Network::Settings n)
    : dialogs (d),
      steps (productId, serverMode, d, m, w, std::move (n), this)
{
    // The mode at construction fixes the fourth instruction; switching modes later with M does not
    // rewrite it.
    const auto initialAutoMode = steps.startedInServerMode();

    // The fourth name comes from the steps because it depends on the mode ("Select Version" or
    // "Load File").
    const juce::String buttonTexts[numSteps] { "Connect", "Erase", "Activate",
                                               steps.getImageStepName(),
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
        // Steps are numbered from 1 for display, so index 0 shows "Step 1".
        const auto stepText = "Step " + juce::String ((int) i + 1);

        stepCaptions[i].setText (stepText, juce::dontSendNotification);
        stepCaptions[i].setJustificationType (juce::Justification::centred);

        stepLabels[i].setText (stepText + ":", juce::dontSendNotification);
        stepLabels[i].setJustificationType (juce::Justification::topLeft);

        stepDescriptions[i].setText (descriptions[i], juce::dontSendNotification);
        stepDescriptions[i].setJustificationType (juce::Justification::topLeft);
        // Keeps the glyphs at full width rather than squeezing them horizontally to make the text
        // fit.
        stepDescriptions[i].setMinimumHorizontalScale (1.0f);

        stepButtons[i].setButtonText (buttonTexts[i]);
        stepButtons[i].addListener (this);

        // Each step adds four children: its caption, label, description and button.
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

    // Shows the steps' current status before any callback has fired.
    statusLabel.setText (steps.getStatusText(), juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centred);

    progressBar.setPercentageDisplay (true);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::skyblue);

    updateNameButton.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &updateNameButton, &noteCaption, &noteText,
                                                                 &statusLabel, &progressBar })
        addAndMakeVisible (child);

    // Colours only the Label children added so far; TextButtons fail the cast, and noticeLabel is
    // added later with its own colours.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, juce::Colours::black);

    noticeLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    noticeLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xfffff0b3));
    noticeLabel.setColour (juce::Label::outlineColourId, juce::Colour (0xffd08a00));
    noticeLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    noticeLabel.setJustificationType (juce::Justification::centred);
    noticeLabel.setMinimumHorizontalScale (1.0f);
    noticeLabel.setBorderSize ({ 6, 10, 6, 10 });
    // Added hidden; noticeChanged() shows it once there is a notice.
    addChildComponent (noticeLabel);

    // The window passes its keyboard focus on to the wizard, for M, T and F1.
    setWantsKeyboardFocus (true);

    // No window exists yet to take the title, so it is only stored; the window's constructor reads
    // it through getWindowTitle().
    windowTitle = steps.getTitle();
    // The observer is set only once every widget exists, so no callback reaches a half-built
    // label. The next call pulls the button state once, since no callback has fired yet.
    steps.setObserver (this);
    stepsEnabledChanged();
    // The dialog window takes this size when the component is set as its content.
    setSize (514, 491);
}

FirmwareUpgradeComponent::~FirmwareUpgradeComponent()
{
    // No notice update may run while the members are being torn down.
    noticeTimer.stopTimer();

    // The steps go after this body, resetting the devices on their way out.
    steps.setObserver (nullptr);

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
    // With the initial width of 514, half is 257.
    const auto w = getWidth();
    const auto half = w / 2;

    statusLabel.setBounds (0, 10, w, 20);
    progressBar.setBounds (40, 36, w - 80, 24);

    for (size_t i = 0; i < (size_t) numSteps; ++i)
    {
        // Columns are 96 apart and 90 wide, leaving 6-pixel gaps: x = 17, 113, 209, 305, 401, and
        // the last column ends at 491.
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

    // Rows start 56 apart at 130, 186, 242, 298, 354 and 410; each text is 50 high.
    auto y = 130;

    for (const auto& [caption, text] : rows)
    {
        caption->setBounds (half - 240, y, 70, 20);
        text->setBounds (half - 164, y, half + 150, 50);
        y += 56;
    }

    // After the loop y is 466, so the button sits at 446, 20 pixels above where a seventh row
    // would start.
    updateNameButton.setBounds (half - 48, y - 20, 90, 20);

    // Over the first step's row and the note, from just below the step buttons.
    noticeLabel.setBounds (half - 240, 122, 480, 116);
    updateNameButton.setTooltip ("Click here to update the displaying name of your device.");
}

bool FirmwareUpgradeComponent::keyPressed (const juce::KeyPress& key)
{
    if (isLetterKey (key, 'M'))
    {
        // M and T are taken even while a step runs; only F1 checks isBusy().
        steps.switchServerMode();
    }
    else if (isLetterKey (key, 'T'))
    {
        steps.switchTestMode();
    }
    else if (key.isKeyCode (juce::KeyPress::F1Key) && ! isBusy())
    {
        // Not while a step runs: the step waits in the message loop, and a modal
        // box would hold it there for as long as the box stays open.
        const RunningScope running (numRunning);
        // The scope marks the wizard busy, so the window stays open as long as the About box is
        // showing.
        showAboutDlg();
    }

    // The window sees every key as well: Escape closes it.
    return false;
}

void FirmwareUpgradeComponent::buttonClicked (juce::Button* button)
{
    // Counts the whole click, including the device-name help box, so the window can't be closed
    // under either.
    const RunningScope running (numRunning);

    if (button == &updateNameButton)
    {
        // The help opens only from here and never starts a step, so the notice timer and
        // stepsEnded() are left alone.
        showDeviceNameHelp();
        return;
    }

    // A step waits in the message loop (for the device, for the download), and a
    // modal box would hold it there for as long as the box stays open: while a
    // step runs, the device-name help can't be opened.
    updateNameButton.setEnabled (false);

    // While a step runs, the notice follows the upload and the program's end.
    noticeTimer.startTimer (250);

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

    if (numRunning == 1)
    {
        noticeTimer.stopTimer();
        // Only the outermost click reports the end, after every nested step has returned.
        steps.stepsEnded();
    }
}

void FirmwareUpgradeComponent::closeRefused()
{
    steps.closeRefused();
}

//==============================================================================
void FirmwareUpgradeComponent::updateButtonEnablement()
{
    steps.updateButtonEnablement();
}

void FirmwareUpgradeComponent::updateProgress (int step)
{
    steps.updateProgress (step);
}

void FirmwareUpgradeComponent::protectUI (bool shouldProtect)
{
    steps.protectUI (shouldProtect);
}

void FirmwareUpgradeComponent::SetTitle (const juce::String& text)
{
    steps.SetTitle (text);
}

void FirmwareUpgradeComponent::stepsEnabledChanged()
{
    // Asks the steps about each index 0 to 4 in turn; the steps alone decide which buttons are
    // enabled.
    for (int i = 0; i < numSteps; ++i)
        stepButtons[(size_t) i].setEnabled (steps.isStepEnabled (i));
}

void FirmwareUpgradeComponent::progressChanged()
{
    // The ProgressBar holds a reference to this member and reads it on its own timer, so the value
    // is copied here rather than pushed to the bar.
    progress = steps.getProgress();
}

void FirmwareUpgradeComponent::statusTextChanged()
{
    statusLabel.setText (steps.getStatusText(), juce::dontSendNotification);
}

void FirmwareUpgradeComponent::titleChanged()
{
    setWindowTitle (steps.getTitle());
}

void FirmwareUpgradeComponent::noticeChanged()
{
    // An empty notice hides the label and uncovers the instructions it lies over.
    const auto& notice = steps.getNotice();
    noticeLabel.setText (notice, juce::dontSendNotification);
    noticeLabel.setVisible (notice.isNotEmpty());

    if (notice.isNotEmpty())
        noticeLabel.toFront (false);
}

//==============================================================================
bool FirmwareUpgradeComponent::isValidFmwName (const juce::String& fileName, int productId)
{
    // The same check the command line uses, so the wizard and the command line agree on file
    // names.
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

juce::String FirmwareUpgradeComponent::getDeviceNameHelpText (juce::SystemStats::OperatingSystemType os)
{
    // A bit test, so the match covers every macOS version value JUCE reports, not just the bare
    // MacOSX value.
    if ((os & juce::SystemStats::MacOSX) != 0)
        return "After \"Audio MIDI Setup\" opened.\n\n"
               "1. Check \"Show MIDI Window\" \non \"Window\" pull-down menu, \nat the top task-bar.\n\n"
               "2. Turn off your device, drag \nthe sroll-bar to find out your device, \nand select it.\n\n"
               "3. Click \"Remove Device\".\n\n"
               "Then turn on your device. \nThe displaying name of your device \nwill be refreshed!";

    // Windows keeps the name a device had when it was first installed; only a
    // device it installs anew comes with its new name.
    if ((os & juce::SystemStats::Windows) != 0)
        return "To show the new name of your device:\n\n"
               "1. Turn off your device, or unplug its USB cable.\n\n"
               "2. Wait a few seconds, then turn it on \nor plug it in again.\n\n"
               "If the old name still shows, open \"Device Manager\", \n"
               "find your device under \n\"Sound, video and game controllers\", \n"
               "choose \"Uninstall device\", \nthen unplug it and plug it in again.\n\n"
               "The displaying name of your device \nwill be refreshed!";

    // Linux names the MIDI ports after the device each time it is plugged in.
    return "To show the new name of your device:\n\n"
           "1. Turn off your device, or unplug its USB cable.\n\n"
           "2. Wait a few seconds, then turn it on \nor plug it in again.\n\n"
           "3. If the old name still shows in the list of ports, \nclose this program and start it again.\n\n"
           "The displaying name of your device \nwill be refreshed!";
}

juce::String FirmwareUpgradeComponent::getDeviceNameHelpTitle (juce::SystemStats::OperatingSystemType os)
{
    // An empty title here means no title, since the macOS help follows "Audio MIDI Setup".
    if ((os & juce::SystemStats::MacOSX) != 0)
        return {};

    return "Update Device Name";
}

juce::String FirmwareUpgradeComponent::getDeviceNameHelpCommand (juce::SystemStats::OperatingSystemType os)
{
    if ((os & juce::SystemStats::MacOSX) == 0)
        return {};

    // JUCE's macOS values are MacOSX plus the minor number, so MacOSX_10_15 gives 15 (the /System
    // path) and MacOSX_10_14 gives 14.
    return getAudioMidiSetupCommand ((int) os - juce::SystemStats::MacOSX);
}

void FirmwareUpgradeComponent::showAboutDlg() const
{
    dialogs.showAbout (getAboutTitle(), getAboutMessage());
}

void FirmwareUpgradeComponent::showDeviceNameHelp()
{
    // The command, title and text all come from the same `os`, so they always describe one system.
    const auto os = juce::SystemStats::getOperatingSystemType();
    dialogs.showDeviceNameHelp (getDeviceNameHelpCommand (os), getDeviceNameHelpTitle (os), getDeviceNameHelpText (os));
}

//==============================================================================
void FirmwareUpgradeComponent::doStep1()
{
    // Each doStepN only forwards to the steps; the click handling around the call is the same for
    // every step.
    steps.doStep1();
}

void FirmwareUpgradeComponent::doStep2()
{
    steps.doStep2();
}

void FirmwareUpgradeComponent::doStep3()
{
    steps.doStep3();
}

void FirmwareUpgradeComponent::doStep4()
{
    steps.doStep4();
}

void FirmwareUpgradeComponent::doStep5()
{
    steps.doStep5();
}

//==============================================================================
void FirmwareUpgradeComponent::setWindowTitle (const juce::String& title)
{
    // Stored even when there is no window yet. A DialogWindow is also a DocumentWindow, so the
    // second lookup only matters for a plain document window.
    windowTitle = title;

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->setName (title);
    else if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (title);
}

} // namespace zorvane
