#pragma once

#include "zorvane_core/Services.h"
#include "zorvane_firmware/steps/UpgradeStepDialogs.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <array>
#include <memory>
#include <optional>

namespace zorvane
{

/** Test mode: the wizard takes a port it doesn't recognise for the product it was
    opened for, and opens any port as the bootloader. Switched with the T key,
    cleared whenever the wizard opens.
*/
extern bool bTest;

//==============================================================================
/** What the upgrade wizard does, without its window: the five steps, which of
    them the user may start next, the progress, the status line and the title.

    Connect (recognise the device from its port), Erase (restart it into its
    bootloader), Activate (open the bootloader's port), Select Version or Load File
    (get the image) and Upgrade (write it). Everything modal is asked of the
    dialogs; what changed is told to the observer, which draws it. The MIDI ports,
    the pauses and the firmware server are handed in, so the steps run headless.
*/
class UpgradeSteps final : private TransferObserver
{
public:
    static constexpr int numSteps = 5;

    enum Step
    {
        connect,
        erase,
        activate,
        getImage,
        upgrade
    };

    /** Told whenever something the user sees has changed. Called on the message thread. */
    struct Observer
    {
        virtual ~Observer() = default;

        /** isStepEnabled() has changed for one or more steps. */
        virtual void stepsEnabledChanged() = 0;
        virtual void progressChanged() = 0;
        virtual void statusTextChanged() = 0;
        virtual void titleChanged() = 0;

        /** getNotice() has changed. */
        virtual void noticeChanged() {}
    };

    /** The collaborators are the caller's, who keeps them alive for as long as
        the steps live. `dialogCentre`, when given, is where the pickers show.
    */
    UpgradeSteps (int productId, bool serverMode, UpgradeStepDialogs& dialogs,
                  MidiBackend& midi, Waits& waits, Network::Settings network,
                  juce::Component* dialogCentre = nullptr);

    /** Resets every device still waiting in its upgrade mode, except one that a
        failed transfer left half-written, then closes the ports.
    */
    ~UpgradeSteps() override;

    void setObserver (Observer* newObserver) noexcept { observer = newObserver; }

    //==============================================================================
    void doStep1();
    void doStep2();
    void doStep3();
    void doStep4();
    void doStep5();

    //==============================================================================
    /** Starts where Connect's "Continue Upgrade" leads, for the device found
        waiting in its upgrade mode at `bootloaderPort` before the wizard opened
        (an upgrade that was cut off): Activate comes next.
    */
    void continueUpgradeOf (const juce::String& bootloaderPort);

    /** Enables the steps up to the one after the last completed step. */
    void updateButtonEnablement();

    /** Records step s as completed (s < 0: none) and moves the progress to it. */
    void updateProgress (int step);

    /** Disables every step while `shouldProtect` is true. */
    void protectUI (bool shouldProtect);

    /** "Firmware Upgrade", followed by ": " and `text` when there is any. */
    void SetTitle (const juce::String& text);

    /** The M key: step 4 takes the server's list or a local file, until the next Connect. */
    void switchServerMode();

    /** The T key: test mode on or off. */
    void switchTestMode();

    //==============================================================================
    bool isStepEnabled (int step) const noexcept;
    int getCurrentStep() const noexcept { return currentStep; }
    double getProgress() const;
    const juce::String& getStatusText() const noexcept { return statusText; }
    const juce::String& getTitle() const noexcept { return title; }
    int getPid() const noexcept { return pid; }
    int getCurrentPid() const noexcept { return currentPid; }
    bool isServerMode() const noexcept { return autoMode; }
    bool startedInServerMode() const noexcept { return initialAutoMode; }
    const juce::String& getSelectedDeviceName() const noexcept { return selectedDeviceName; }
    const juce::String& getBootDeviceName() const noexcept { return bootDeviceName; }
    const juce::File& getFirmwareFile() const noexcept { return firmwareFile; }

    /** Null until a step first needs it. */
    const MidiInputHandler* getMidiHandler() const noexcept { return midiHandler.get(); }

    /** The bootloader ports a failed transfer left half-written: closing the wizard
        doesn't reset them, so the device waits in its upgrade mode to be finished.
    */
    const juce::StringArray& getPortsLeftHalfWritten() const noexcept { return halfWrittenPorts; }

    //==============================================================================
    /** What the wizard says in its window while a close of the window, or the end
        of the program, waits for the running step: the upload can't be stopped
        safely. Empty when there is nothing to say.
    */
    const juce::String& getNotice() const noexcept { return notice; }

    /** The window was asked to close while a step runs, and stays: the notice
        says why, and when it can be closed.
    */
    void closeRefused();

    /** Brings the notice up to date: the time the upload still takes, and whether
        the program ends once it is done (UncutWork::processEndsAfterWork). The
        window calls it while a step runs; the upload's progress does as well.
    */
    void updateNotice();

    /** The steps that ran have all ended: a refused close needs no notice now. */
    void stepsEnded();

    /** True while the upload of step 5 runs. */
    bool isUploading() const noexcept { return uploading; }

    /** The notice while the upload runs: `programEnds` when the program ends once
        it is done, `closeWasRefused` when the window was asked to close;
        `secondsLeft` is about how long it still takes, when known.
    */
    static juce::String getUploadNotice (bool programEnds, bool closeWasRefused, std::optional<int> secondsLeft);

    //==============================================================================
    /** What the wizard says after a transfer that left the device half-written. */
    juce::String getHalfWrittenNote() const;

    /** The text of the step 4 button: "Select Version" or "Load File". */
    juce::String getImageStepName() const;

    /** What follows why the server's list could not be had, before the file chooser. */
    static juce::String getServerFallbackText();

    /** The choice offered beside "already in firmware upgrade mode" in Connect. */
    static juce::String getContinueInUpgradeModeText();

    /** Sets the progress, which never passes 1.0 (the transfer reports it). */
    void setProgress (double newProgress) override;
    void setStatusText (const juce::String& newText) override;

private:
    //==============================================================================
    void continueInUpgradeMode();
    void loadFromServer();
    void loadFromFile();
    void imageLoaded();
    void setStepEnabled (int step, bool shouldBeEnabled);
    void setConnectAndEraseEnabled (bool shouldBeEnabled);
    MidiInputHandler& getOrCreateMidiHandler();
    void setPidFromConnect (int newPid);
    void setTitleText (const juce::String& newTitle);
    void resetDevicesNotLeftHalfWritten();
    void setNotice (const juce::String& newNotice);

    template <typename Member>
    void tell (Member member)
    {
        if (observer != nullptr)
            (observer->*member)();
    }

    //==============================================================================
    UpgradeStepDialogs& dialogs;
    MidiBackend& midi;
    Waits& waits;
    Network::Settings network;
    juce::Component* const dialogCentre;
    Observer* observer = nullptr;

    bool autoMode;
    const bool initialAutoMode;
    int pid;

    std::array<bool, numSteps> enabled {};
    juce::String statusText { "Upgrade Progress" };
    juce::String title;

    juce::CriticalSection progressLock;
    int currentStep = -1;
    double progress = 0.0;

    juce::String selectedDeviceName, bootDeviceName;
    juce::File firmwareFile;
    const int initialPid;
    juce::ValueTree firmwares;
    std::unique_ptr<MidiInputHandler> midiHandler;
    int currentPid;

    juce::StringArray halfWrittenPorts;

    bool uploading = false;
    bool closeWasRefused = false;
    juce::String notice;

    // Step 4 runs the message loop while it downloads, so its own button could
    // start it again from inside.
    bool recursionCheck = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpgradeSteps)
};

} // namespace zorvane
