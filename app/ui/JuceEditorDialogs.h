#pragma once

#include "app/ui/EditorDialogs.h"
#include "zorvane_core/Services.h"
#include "zorvane_firmware/window/FirmwareUpgradeDialogs.h"

//==============================================================================
/** The editor's dialogs as the program shows them: native file choosers, the
    "Select your device" dialog, JUCE alert windows and the About box. The port
    dialog and the firmware upgrader work on the program's services, the upgrader
    with its own dialogs; both are kept alive by the caller.
*/
class JuceEditorDialogs : public EditorDialogs
{
public:
    JuceEditorDialogs (zorvane::Services& services, zorvane::FirmwareUpgradeDialogs& firmwareDialogs);
    ~JuceEditorDialogs() override;

    //==============================================================================
    std::optional<juce::File> chooseFileToLoad (const juce::File& folder) override;
    std::optional<juce::File> chooseRecentFile (const juce::Array<juce::File>& files, juce::Component& target) override;
    std::optional<juce::File> chooseFileToSave (const juce::File& proposed) override;
    UnsavedMapsAnswer askAboutUnsavedMaps (const juce::String& message) override;
    RestoreAnswer askToRestoreMaps (const juce::String& message) override;
    bool confirmReplace (const juce::File& file) override;
    std::optional<juce::String> chooseOutputPort (juce::Component& centreAround) override;
    void showAlert (const juce::String& title, const juce::String& message) override;
    void showInformation (const juce::String& title, const juce::String& message) override;
    void showAbout() override;
    void runFirmwareUpgrade (juce::Component& centreAround) override;
    bool offerToFinishUpgrade (const juce::String& message) override;
    void finishFirmwareUpgrade (juce::Component& centreAround, const juce::String& bootloaderPort) override;

private:
    zorvane::Services& services;
    zorvane::FirmwareUpgradeDialogs& firmwareDialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceEditorDialogs)
};
