/*
 * Opens the firmware upgrade wizard and hosts it in its dialog window. Each entry point first
 * shows the hub warning through the passed dialogs, then builds a FirmwareUpgradeComponent and
 * hands it to dialogs.runWizardDialog, whose result it returns. The finishing entry point also
 * points the wizard's steps at a device already in its bootloader before the dialog runs.
 * FirmwareUpgradeWindow owns the wizard as its content and keeps a reference to it. It refuses
 * close and Escape while the wizard is busy and passes the keyboard focus on to the wizard
 * whenever the window gains focus or becomes active.
 */
#include "zorvane_firmware/window/FirmwareUpgrade.h"

#include "app/platform/FocusForwarding.h"
#include "zorvane_firmware/window/FirmwareUpgradeComponent.h"
#include "zorvane_firmware/window/JuceFirmwareUpgradeDialogs.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

namespace zorvane
{

//==============================================================================
int FirmwareUpgrade::runWizardDialogModal (int productId, juce::Component* centreAround, bool showWarning, bool serverMode,
                                           FirmwareUpgradeDialogs& dialogs, Services& services)
{
    // Only unpacks the services into the overload that takes each collaborator separately.
    return runWizardDialogModal (productId, centreAround, showWarning, serverMode,
                                 dialogs, services.midi, services.waits, services.network);
}

int FirmwareUpgrade::runWizardDialogModal (int productId, juce::Component* centreAround, bool showWarning, bool serverMode,
                                           FirmwareUpgradeDialogs& dialogs, MidiBackend& midi, Waits& waits,
                                           const Network::Settings& network)
{
    // Runs before any dialog is shown, in both entry points that open the wizard.
    setMacMajorForThisSystem();

    // The warning is asked only when requested. Declining returns 0, the same value a closed
    // dialog gives, so the caller can't tell the two apart.
    if (showWarning && ! dialogs.confirmHubWarning (getHubWarningTitle(), getHubWarningText()))
        return 0;

    // Cleared before every wizard run, so no earlier run's value carries over.
    bTest = false;

    // Ownership of the new wizard passes to the dialogs object, which decides how the window is
    // run.
    return dialogs.runWizardDialog (std::make_unique<FirmwareUpgradeComponent> (productId, serverMode, dialogs,
                                                                                midi, waits, network),
                                    centreAround);
}

int FirmwareUpgrade::runWizardToFinishUpgrade (int productId, juce::Component* centreAround,
                                               const juce::String& bootloaderPort, FirmwareUpgradeDialogs& dialogs,
                                               Services& services)
{
    // This entry point always shows the warning; it takes no flag to skip it.
    setMacMajorForThisSystem();

    // The upload that finishes the upgrade needs the same care as any other.
    if (! dialogs.confirmHubWarning (getHubWarningTitle(), getHubWarningText()))
        return 0;

    bTest = false;

    // Always in server mode here, whatever mode the caller last used.
    auto wizard = std::make_unique<FirmwareUpgradeComponent> (productId, true, dialogs, services.midi, services.waits,
                                                              services.network);
    // This must happen before the dialog runs, so the wizard already stands at the step after
    // Erase when it first shows.
    wizard->getSteps().continueUpgradeOf (bootloaderPort);
    return dialogs.runWizardDialog (std::move (wizard), centreAround);
}

bool FirmwareUpgrade::displayWarningAboutHUBs()
{
    // Uses the JUCE boxes directly rather than a dialogs object passed in by the caller.
    JuceFirmwareUpgradeDialogs dialogs;
    return dialogs.confirmHubWarning (getHubWarningTitle(), getHubWarningText());
}

juce::String FirmwareUpgrade::getHubWarningTitle()
{
    return "Firmware Upgrader about to start";
}

juce::String FirmwareUpgrade::getHubWarningText()
{
    return "\n* IMPORTANT WARNING! *\n\n"
           "FAILURE TO FOLLOW THESE INSTRUCTIONS COULD DAMAGE YOUR DEVICE!!\n\n"
           "- Connect ONLY the device you want to update\n"
           "- Make sure the power supply is connected (if any)\n"
           "- Connect device directly to computer (no hub)\n"
           "- Do not touch device during firmware update";
}

//==============================================================================
FirmwareUpgradeWindow::FirmwareUpgradeWindow (std::unique_ptr<FirmwareUpgradeComponent> content,
                                              juce::Component* centreAround, bool addToDesktop)
    // The wizard may have a title already (it was opened to finish an upgrade).
    : juce::DialogWindow (content->getWindowTitle(), juce::DialogWindow::LaunchOptions().dialogBackgroundColour,
                          true, addToDesktop,
                          centreAround != nullptr ? juce::Component::getApproximateScaleFactorForComponent (centreAround)
                                                  : 1.0f),
      wizard (*content)
{
    // The reference in `wizard` was bound before release() and stays valid while the window owns
    // the content. Passing true sizes the window to the wizard.
    setContentOwned (content.release(), true);

    // Only a window on the screen has a place to be centred in.
    if (addToDesktop)
        centreAroundComponent (centreAround, getWidth(), getHeight());

    setResizable (false, false);
    setUsingNativeTitleBar (true);
    // Records the size the content has just given the window; resized() asks the guard to restore
    // it.
    firstConfigureGuard.holdSize (*this);
}

FirmwareUpgradeWindow::~FirmwareUpgradeWindow() = default;

void FirmwareUpgradeWindow::closeButtonPressed()
{
    // Deleting the wizard now would pull it out from under the step that is waiting in the message
    // loop.
    if (wizard.isBusy())
    {
        wizard.closeRefused();
        return;
    }

    // Hiding is how this dialog closes; the window is not deleted here.
    setVisible (false);
}

bool FirmwareUpgradeWindow::escapeKeyPressed()
{
    if (wizard.isBusy())
    {
        wizard.closeRefused();
        // Returning true consumes the key, so the base class never gets the chance to close the
        // window.
        return true;
    }

    return juce::DialogWindow::escapeKeyPressed();
}

void FirmwareUpgradeWindow::resized()
{
    // The base class lays out the title bar and content first; the guard then puts the size back.
    juce::DialogWindow::resized();
    firstConfigureGuard.restoreSize (*this);
}

// Sends the keyboard focus to the wizard, since the window's own handling only covers Escape.
void FirmwareUpgradeWindow::focusGained (FocusChangeType)
{
    // The window gets the focus when it first shows and again whenever a box in
    // front of it closes: M, T and F1 have to arrive at the wizard from then on.
    FocusForwarding::toContent (wizard);
}

void FirmwareUpgradeWindow::activeWindowStatusChanged()
{
    // The base class updates its state first; the focus is then forwarded only when this window is
    // the one that became active.
    juce::DialogWindow::activeWindowStatusChanged();

    if (isActiveWindow())
        FocusForwarding::toContent (wizard);
}

} // namespace zorvane
