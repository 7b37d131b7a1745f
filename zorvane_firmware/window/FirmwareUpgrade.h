#pragma once

#include "app/platform/FirstConfigureGuard.h"
#include "zorvane_core/Services.h"
#include "zorvane_firmware/window/FirmwareUpgradeDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace zorvane
{

class FirmwareUpgradeComponent;

//==============================================================================
/** How the program opens the firmware upgrader: the USB hub warning, then the
    wizard in a modal dialog until the user closes it.
*/
namespace FirmwareUpgrade
{
    /** Shows the hub warning (when asked to), then runs the wizard for the product
        in a modal "Firmware Upgrade" dialog centred on `centreAround` (which may be
        null). `serverMode` true takes the firmware from the server's list, false
        from a local file. Returns the dialog's result: 0 when it was closed, and
        when the warning was declined. The dialogs and the services are the ones
        the program passes down.
    */
    int runWizardDialogModal (int productId, juce::Component* centreAround, bool showWarning, bool serverMode,
                              FirmwareUpgradeDialogs& dialogs, Services& services);

    /** The same with the dialogs, the MIDI ports, the pauses and the server chosen
        by the caller.
    */
    int runWizardDialogModal (int productId, juce::Component* centreAround, bool showWarning, bool serverMode,
                              FirmwareUpgradeDialogs& dialogs, MidiBackend& midi, Waits& waits,
                              const Network::Settings& network);

    /** The same for a device found waiting in its upgrade mode at
        `bootloaderPort` (its upgrade was cut off): the wizard opens where
        Connect's "Continue Upgrade" leads, with Activate next.
    */
    int runWizardToFinishUpgrade (int productId, juce::Component* centreAround, const juce::String& bootloaderPort,
                                  FirmwareUpgradeDialogs& dialogs, Services& services);

    /** The warning about USB hubs and power: true when the user pressed OK. */
    bool displayWarningAboutHUBs();

    juce::String getHubWarningTitle();
    juce::String getHubWarningText();
} // namespace FirmwareUpgrade

//==============================================================================
/** The dialog window the wizard runs in, with the upgrader's common dialog
    settings. It owns the wizard.

    Closing the window deletes the wizard, and the wizard's steps run the message
    loop while they wait for the device or the server; a close (button or Escape)
    that arrives while a step runs is therefore refused, so the step is never
    pulled out from under itself and a transfer never stops half-way; the wizard
    then says in its window why it stays open.
*/
class FirmwareUpgradeWindow final : public juce::DialogWindow
{
public:
    FirmwareUpgradeWindow (std::unique_ptr<FirmwareUpgradeComponent> wizard, juce::Component* centreAround,
                           bool addToDesktop = true);
    ~FirmwareUpgradeWindow() override;

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;

    /** Keeps the window at the wizard's size. */
    void resized() override;

    /** Passes the keyboard focus on to the wizard whenever the window gets it:
        JUCE gives it to the window itself, which only knows Escape.
    */
    void focusGained (FocusChangeType cause) override;
    void activeWindowStatusChanged() override;

    FirmwareUpgradeComponent& getWizard() noexcept { return wizard; }

private:
    FirmwareUpgradeComponent& wizard;
    FirstConfigureGuard firstConfigureGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpgradeWindow)
};

} // namespace zorvane
