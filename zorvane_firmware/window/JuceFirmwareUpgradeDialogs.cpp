#include "zorvane_firmware/window/JuceFirmwareUpgradeDialogs.h"

#include "zorvane_firmware/window/DeviceSelectComponent.h"
#include "zorvane_firmware/window/FirmwareSelectComponent.h"
#include "zorvane_firmware/window/FirmwareUpgrade.h"
#include "zorvane_firmware/window/FirmwareUpgradeComponent.h"

#include <cstdlib>

namespace zorvane
{

namespace
{
    constexpr int confirmed = 1;

    /** Runs a picker modally; the picker stays with the caller, who reads the choice afterwards. */
    bool runPicker (juce::Component& content, const juce::String& title, juce::Component* centreAround)
    {
        juce::DialogWindow::LaunchOptions options;
        options.content.setNonOwned (&content);
        options.dialogTitle = title;
        options.componentToCentreAround = centreAround;
        JuceFirmwareUpgradeDialogs::applyCommonSettings (options);

        // As options.runModal(), but the window never outlives the run: see runWizardDialog().
        juce::Component::SafePointer<juce::DialogWindow> window (options.launchAsync());
        const auto result = window->runModalLoop();
        window.deleteAndZero();
        return result == confirmed;
    }
} // namespace

//==============================================================================
void JuceFirmwareUpgradeDialogs::applyCommonSettings (juce::DialogWindow::LaunchOptions& options)
{
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
}

//==============================================================================
std::optional<juce::String> JuceFirmwareUpgradeDialogs::choosePort (juce::Component* centreAround,
                                                                    MidiBackend& midi, Waits& waits)
{
    DeviceSelectComponent picker (midi, waits);

    if (! runPicker (picker, "Choose Your Zorvane Device", centreAround))
        return std::nullopt;

    return picker.selectedName;
}

std::optional<juce::URL> JuceFirmwareUpgradeDialogs::chooseFirmwareVersion (const juce::ValueTree& firmwares,
                                                                            const juce::String& serverBase,
                                                                            juce::Component* centreAround)
{
    FirmwareSelectComponent picker (firmwares, serverBase);

    if (! runPicker (picker, "Firmware Version", centreAround))
        return std::nullopt;

    return picker.getDownloadUrl();
}

std::optional<juce::File> JuceFirmwareUpgradeDialogs::chooseFirmwareFile (const juce::File& startingPoint)
{
    juce::FileChooser chooser ("Choose The Firmware File", startingPoint, "*.bin", true);

    if (! chooser.browseForFileToOpen())
        return std::nullopt;

    return chooser.getResult();
}

void JuceFirmwareUpgradeDialogs::showAlert (AlertKind kind, const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBox (kind == AlertKind::info ? juce::MessageBoxIconType::InfoIcon
                                                               : juce::MessageBoxIconType::WarningIcon,
                                       title, message);
}

bool JuceFirmwareUpgradeDialogs::askAlert (AlertKind kind, const juce::String& title, const juce::String& message,
                                           const juce::String& confirmText, const juce::String& dismissText)
{
    return juce::AlertWindow::showOkCancelBox (kind == AlertKind::info ? juce::MessageBoxIconType::InfoIcon
                                                                       : juce::MessageBoxIconType::WarningIcon,
                                               title, message, confirmText, dismissText, nullptr, nullptr);
}

void JuceFirmwareUpgradeDialogs::showAbout (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::NoIcon, title, message);
}

void JuceFirmwareUpgradeDialogs::showDeviceNameHelp (const juce::String& command, const juce::String& title,
                                                     const juce::String& helpText)
{
    // What the command reports doesn't matter: the help below says what to do either way.
    if (command.isNotEmpty())
    {
        [[maybe_unused]] const auto status = std::system (command.toRawUTF8());
    }

    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::NoIcon, title, helpText);
}

// clang-format off
bool JuceFirmwareUpgradeDialogs::confirmHubWarning (const juce::String& title, const juce::String& message)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title, message,
                                               {}, {}, nullptr, nullptr);
}
// clang-format on

int JuceFirmwareUpgradeDialogs::runWizardDialog (std::unique_ptr<FirmwareUpgradeComponent> wizard,
                                                 juce::Component* centreAround)
{
    // The window deletes itself, and the wizard with it, when it is closed.
    juce::Component::SafePointer<FirmwareUpgradeWindow> window (new FirmwareUpgradeWindow (std::move (wizard), centreAround));
    window->enterModalState (true, nullptr, true);
    const auto result = window->runModalLoop();

    // A quit ends the run without closing the window, which JUCE would then delete
    // only at its own shutdown, after the program has taken down what the wizard
    // still uses (its MIDI ports, for the reset on its way out). So it goes now.
    window.deleteAndZero();
    return result;
}

} // namespace zorvane
