/*
 * Implements the editor's dialogs with JUCE: native file choosers restricted to the mapping
 * pattern, a popup menu of recent files, alert boxes whose button numbers become answer values, a
 * modal device picker, an About box and the firmware upgrade wizard. Each method that picks
 * something returns nullopt when the user cancels or dismisses it. The services and firmware
 * dialogs are held by reference, so they must outlive this object. Most calls block until
 * answered; showAlert, showInformation and showAbout return at once.
 */
#include "app/ui/JuceEditorDialogs.h"

#include "app/ui/AboutComponent.h"
#include "app/ui/DeviceSelectComponent.h"
#include "zorvane_firmware/steps/UpgradeSteps.h"
#include "zorvane_firmware/window/FirmwareUpgrade.h"

#include <memory>

namespace
{
// The one filter given to both the load and the save chooser.
constexpr auto mapFilePattern = "*.travik";
}

//==============================================================================
JuceEditorDialogs::JuceEditorDialogs (zorvane::Services& s, zorvane::FirmwareUpgradeDialogs& f)
    : services (s), firmwareDialogs (f)
{
}

JuceEditorDialogs::~JuceEditorDialogs() = default;

//==============================================================================
std::optional<juce::File> JuceEditorDialogs::chooseFileToLoad (const juce::File& folder)
{
    // Arguments are title, starting folder, pattern, use the native dialog, do not browse into
    // file packages, and no parent component.
    juce::FileChooser chooser ("Load Mapping", folder, mapFilePattern, true, false, nullptr);

    // Returns false when the chooser is cancelled, which becomes nullopt.
    if (! chooser.browseForFileToOpen (nullptr))
        return std::nullopt;

    return chooser.getResult();
}

std::optional<juce::File> JuceEditorDialogs::chooseRecentFile (const juce::Array<juce::File>& files,
                                                               juce::Component& target)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Recent Files");

    // Item ids are index + 1 because PopupMenu reports a dismissed menu as 0; the third file gets
    // id 3.
    for (int i = 0; i < files.size(); ++i)
        menu.addItem (i + 1, files.getReference (i).getFileName() + "   (" + files.getReference (i).getParentDirectory().getFullPathName() + ")");

    // A disabled placeholder whose id, -1, can never be returned as a selection.
    if (files.isEmpty())
        menu.addItem (-1, "(none yet)", false);

    // Blocks until an item is picked or the menu is dismissed.
    const auto chosen = menu.showMenu (juce::PopupMenu::Options().withTargetComponent (&target));

    // Accepts only ids 1 to files.size(); with three files, id 3 gives files[2], while 0 or -1
    // give nullopt.
    if (! juce::isPositiveAndNotGreaterThan (chosen, files.size()) || chosen == 0)
        return std::nullopt;

    return files[chosen - 1];
}

std::optional<juce::File> JuceEditorDialogs::chooseFileToSave (const juce::File& proposed)
{
    juce::FileChooser chooser ("Save Mapping", proposed, mapFilePattern, true, false, nullptr);

    // Passing true makes the chooser ask about overwriting by itself, in the wording that
    // confirmReplace copies.
    if (! chooser.browseForFileToSave (true))
        return std::nullopt;

    return chooser.getResult();
}

bool JuceEditorDialogs::confirmReplace (const juce::File& file)
{
    // The question and buttons of JUCE's own file chooser, so that it reads the
    // same whichever of the two asks.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                               juce::translate ("File already exists"),
                                               juce::translate ("There's already a file called: FLNM")
                                                       .replace ("FLNM", file.getFullPathName())
                                                   + "\n\n"
                                                   + juce::translate ("Are you sure you want to overwrite it?"),
                                               juce::translate ("Overwrite"), juce::translate ("Cancel"),
                                               nullptr, nullptr);
}

EditorDialogs::UnsavedMapsAnswer JuceEditorDialogs::askAboutUnsavedMaps (const juce::String& message)
{
    // The last button is the one Escape presses, so Escape stays.
    const auto answer = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::WarningIcon,
                                                               "Unsaved Changes", message,
                                                               "Save", "Discard", "Cancel", nullptr, nullptr);
    // showYesNoCancelBox returns 1 for the first button, 2 for the second and 0 for the third or
    // Escape.
    switch (answer)
    {
        case 1:
            return UnsavedMapsAnswer::save;
        case 2:
            return UnsavedMapsAnswer::discard;
        default:
            return UnsavedMapsAnswer::stay;
    }
}

EditorDialogs::RestoreAnswer JuceEditorDialogs::askToRestoreMaps (const juce::String& message)
{
    // The last button is the one Escape presses, so Escape keeps the maps.
    const auto answer = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                                               "Restore Unsaved Maps", message,
                                                               "Restore", "Discard", "Later", nullptr, nullptr);
    switch (answer)
    {
        case 1:
            return RestoreAnswer::restore;
        case 2:
            return RestoreAnswer::discard;
        default:
            return RestoreAnswer::later;
    }
}

std::optional<juce::String> JuceEditorDialogs::chooseOutputPort (juce::Component& centreAround)
{
    // The dialog does not own its content: the chosen name is read from it after
    // the window has gone.
    auto content = std::make_unique<DeviceSelectComponent> (services.midi);

    juce::DialogWindow::LaunchOptions options;
    // The unique_ptr keeps the content alive past runModal, so selectedName can still be read
    // afterwards.
    options.content.setNonOwned (content.get());
    options.dialogTitle = "Select your device";
    options.componentToCentreAround = &centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Closing with the title bar button or Escape gives 0, so only a positive result reads the
    // chosen name.
    if (options.runModal() > 0)
        return content->selectedName;

    return std::nullopt;
}

void JuceEditorDialogs::showAlert (const juce::String& title, const juce::String& message)
{
    // Shows the box without waiting, so the caller carries on before it is dismissed.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void JuceEditorDialogs::showInformation (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message);
}

void JuceEditorDialogs::showAbout()
{
    juce::DialogWindow::LaunchOptions options;
    // The window owns and deletes the AboutComponent, so nothing has to outlive this call.
    options.content.setOwned (new AboutComponent());
    options.dialogTitle = "About Dalvi V+ Travik";
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    // Returns at once; the dialog window lives on by itself until it is closed.
    options.launchAsync();
}

void JuceEditorDialogs::runFirmwareUpgrade (juce::Component& centreAround)
{
    // Product 170 is the Dalvi V+; the USB hub warning comes first, and the
    // firmware comes from the server's list.
    zorvane::FirmwareUpgrade::runWizardDialogModal (170, &centreAround, true, true, firmwareDialogs, services);
}

bool JuceEditorDialogs::offerToFinishUpgrade (const juce::String& message)
{
    // The second button is the one Escape presses: not now.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Unfinished Firmware Upgrade",
                                               message,
                                               zorvane::UpgradeSteps::getContinueInUpgradeModeText(), "Not Now",
                                               nullptr, nullptr);
}

void JuceEditorDialogs::finishFirmwareUpgrade (juce::Component& centreAround, const juce::String& bootloaderPort)
{
    // Uses the same product number as runFirmwareUpgrade and passes on the bootloader port the
    // caller found.
    zorvane::FirmwareUpgrade::runWizardToFinishUpgrade (170, &centreAround, bootloaderPort, firmwareDialogs, services);
}
