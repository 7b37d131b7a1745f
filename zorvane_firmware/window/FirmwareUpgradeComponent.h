#pragma once

#include "zorvane_core/Services.h"
#include "zorvane_firmware/window/FirmwareUpgradeDialogs.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"
#include "zorvane_firmware/steps/UpgradeSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace zorvane
{

//==============================================================================
/** The firmware upgrade wizard, the content of the "Firmware Upgrade" dialog.

    Five steps, each behind its own button: Connect (recognise the device from its
    port), Erase (restart it into its bootloader), Activate (open the bootloader's
    port), Select Version or Load File (get the image) and Upgrade (write it). The
    progress bar, the status line and the window title say where the user stands.

    What the steps do lives in UpgradeSteps, which this draws and whose steps its
    buttons start. Everything modal is asked of a FirmwareUpgradeDialogs; the MIDI
    ports, the pauses and the firmware server are handed in as well.
*/
class FirmwareUpgradeComponent final : public juce::Component,
                                       public juce::Button::Listener,
                                       private UpgradeSteps::Observer
{
public:
    using MidiInputHandler = zorvane::MidiInputHandler;

    static constexpr int numSteps = UpgradeSteps::numSteps;

    /** The wizard on these dialogs and services, which the caller keeps alive for
        as long as the wizard lives.
    */
    FirmwareUpgradeComponent (int productId, bool serverMode, FirmwareUpgradeDialogs& dialogs, Services& services);

    /** The same with its collaborators chosen by the caller, who keeps them alive
        for as long as the wizard lives.
    */
    FirmwareUpgradeComponent (int productId, bool serverMode, FirmwareUpgradeDialogs& dialogs,
                              MidiBackend& midi, Waits& waits, Network::Settings network);

    /** Resets any device still waiting in its upgrade mode (but none that a failed
        transfer left half-written), then closes the ports.
    */
    ~FirmwareUpgradeComponent() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    /** Enables the step buttons up to the one after the last completed step. */
    void updateButtonEnablement();

    /** Records step s as completed (s < 0: none) and moves the progress bar to it. */
    void updateProgress (int step);

    /** Disables every step button while `shouldProtect` is true. */
    void protectUI (bool shouldProtect);

    /** "Firmware Upgrade", followed by ": " and `text` when there is any. */
    void SetTitle (const juce::String& text);

    /** Whether a firmware file's name (without its extension) fits the product
        (FirmwareImage::isValidFileName, which the command line uses as well).
    */
    static bool isValidFmwName (const juce::String& fileName, int productId);

    void showAboutDlg() const;

    //==============================================================================
    /** The shell command that opens "Audio MIDI Setup" on this macOS version (the
        minor number of 10.x, or more for macOS 11 on).
    */
    static juce::String getAudioMidiSetupCommand (int macMinor);

    static juce::String getAboutTitle();
    static juce::String getAboutMessage();

    /** How to make the device show its new name on the system `os` (macOS through
        its "Audio MIDI Setup", elsewhere by plugging it in again).
    */
    static juce::String getDeviceNameHelpText (juce::SystemStats::OperatingSystemType os);

    /** The shell command "Update Device Name" runs first on the system `os`: the
        one that opens "Audio MIDI Setup" on macOS, none elsewhere.
    */
    static juce::String getDeviceNameHelpCommand (juce::SystemStats::OperatingSystemType os);

    /** The title of the device-name help on the system `os`: none on macOS, whose
        help follows "Audio MIDI Setup"; elsewhere the button's name.
    */
    static juce::String getDeviceNameHelpTitle (juce::SystemStats::OperatingSystemType os);

    //==============================================================================
    int getCurrentStep() const noexcept { return steps.getCurrentStep(); }
    double getProgress() const { return steps.getProgress(); }
    juce::String getStatusText() const { return statusLabel.getText(); }
    int getPid() const noexcept { return steps.getPid(); }
    int getCurrentPid() const noexcept { return steps.getCurrentPid(); }
    bool isServerMode() const noexcept { return steps.isServerMode(); }
    const juce::String& getSelectedDeviceName() const noexcept { return steps.getSelectedDeviceName(); }
    const juce::String& getBootDeviceName() const noexcept { return steps.getBootDeviceName(); }
    const juce::File& getFirmwareFile() const noexcept { return steps.getFirmwareFile(); }

    /** The title the wizard last gave its window (it keeps it when it has none). */
    const juce::String& getWindowTitle() const noexcept { return windowTitle; }

    /** Null until a step first needs it. */
    const MidiInputHandler* getMidiHandler() const noexcept { return steps.getMidiHandler(); }

    UpgradeSteps& getSteps() noexcept { return steps; }

    juce::TextButton& getStepButton (int index) { return stepButtons[(size_t) index]; }
    juce::TextButton& getUpdateNameButton() noexcept { return updateNameButton; }

    /** True while a step, or a box it opened, runs. Closing the wizard then would
        delete it under the running step, so its window waits.
    */
    bool isBusy() const noexcept { return numRunning > 0; }

    /** The window was asked to close while a step runs and stays open: the wizard
        says why in its notice.
    */
    void closeRefused();

    /** What the notice over the instructions says now; empty when it is hidden. */
    juce::String getNoticeText() const { return noticeLabel.isVisible() ? noticeLabel.getText() : juce::String(); }
    const juce::Label& getNoticeLabel() const noexcept { return noticeLabel; }

    //==============================================================================
    void setProgress (double newProgress) { steps.setProgress (newProgress); }
    void setStatusText (const juce::String& newText) { steps.setStatusText (newText); }

private:
    //==============================================================================
    void doStep1();
    void doStep2();
    void doStep3();
    void doStep4();
    void doStep5();

    void stepsEnabledChanged() override;
    void progressChanged() override;
    void statusTextChanged() override;
    void titleChanged() override;
    void noticeChanged() override;

    void setWindowTitle (const juce::String& title);
    void showDeviceNameHelp();

    //==============================================================================
    FirmwareUpgradeDialogs& dialogs;

    juce::TooltipWindow tooltipWindow { nullptr, 0 };

    std::array<juce::Label, numSteps> stepCaptions, stepLabels, stepDescriptions;
    std::array<juce::TextButton, numSteps> stepButtons;
    juce::TextButton updateNameButton { "Update Device Name" };
    juce::Label noteCaption, noteText;
    juce::Label statusLabel;

    // What the bar shows: the steps' progress, copied whenever it changes.
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };

    // Over the first instructions, which don't matter while a step runs: why the
    // window or the program waits for the step (the upload) to end.
    juce::Label noticeLabel;

    /** Keeps the notice's time left and the program's end up to date while a step runs. */
    struct NoticeTimer final : public juce::Timer
    {
        explicit NoticeTimer (UpgradeSteps& s) : steps (s) {}
        void timerCallback() override { steps.updateNotice(); }

        UpgradeSteps& steps;
    };

    juce::String windowTitle;
    int numRunning = 0;

    // Last, so it goes first: its destructor resets the devices with the
    // component still whole.
    UpgradeSteps steps;

    NoticeTimer noticeTimer { steps };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpgradeComponent)
};

} // namespace zorvane
