#pragma once

#include "zorvane_firmware/window/FirmwareUpgradeDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zorvane
{

//==============================================================================
/** The upgrader's dialogs as the program shows them: modal JUCE dialog windows,
    alert windows and the native file chooser.
*/
class JuceFirmwareUpgradeDialogs final : public FirmwareUpgradeDialogs
{
public:
    JuceFirmwareUpgradeDialogs() = default;

    /** What every dialog of the upgrader shares: Escape closes it, native title bar,
        fixed size, the default background.
    */
    static void applyCommonSettings (juce::DialogWindow::LaunchOptions& options);

    //==============================================================================
    std::optional<juce::String> choosePort (juce::Component* centreAround, MidiBackend& midi, Waits& waits) override;
    std::optional<juce::URL> chooseFirmwareVersion (const juce::ValueTree& firmwares, const juce::String& serverBase,
                                                    juce::Component* centreAround) override;
    std::optional<juce::File> chooseFirmwareFile (const juce::File& startingPoint) override;
    void showAlert (AlertKind kind, const juce::String& title, const juce::String& message) override;
    bool askAlert (AlertKind kind, const juce::String& title, const juce::String& message,
                   const juce::String& confirmText, const juce::String& dismissText) override;
    void showAbout (const juce::String& title, const juce::String& message) override;
    void showDeviceNameHelp (const juce::String& command, const juce::String& title,
                             const juce::String& helpText) override;
    bool confirmHubWarning (const juce::String& title, const juce::String& message) override;
    int runWizardDialog (std::unique_ptr<FirmwareUpgradeComponent> wizard, juce::Component* centreAround) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceFirmwareUpgradeDialogs)
};

} // namespace zorvane
