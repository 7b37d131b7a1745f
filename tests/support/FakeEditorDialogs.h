#pragma once

#include "tests/support/ScriptedAnswers.h"

#include "app/ui/EditorDialogs.h"

#include <deque>

namespace testsupport
{

/** Answers the editor's dialogs from a script and records what was asked. An
    unscripted chooser answers as if the user had cancelled.
*/
class FakeEditorDialogs final : public EditorDialogs
{
public:
    struct Alert
    {
        juce::String title, message;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
    };

    std::optional<juce::File> chooseFileToLoad (const juce::File& folder) override
    {
        ++numLoadChoosers;
        loadFolders.push_back (folder);
        return nextScriptedAnswer (filesToLoad);
    }

    std::optional<juce::File> chooseRecentFile (const juce::Array<juce::File>& files, juce::Component&) override
    {
        recentMenus.push_back (files);
        return nextScriptedAnswer (recentChoices);
    }

    std::optional<juce::File> chooseFileToSave (const juce::File& proposed) override
    {
        ++numSaveChoosers;
        proposedSaveFiles.push_back (proposed);
        return nextScriptedAnswer (filesToSave);
    }

    UnsavedMapsAnswer askAboutUnsavedMaps (const juce::String& message) override
    {
        unsavedMapsQuestions.push_back (message);
        return nextScriptedAnswer (unsavedMapsAnswers).value_or (UnsavedMapsAnswer::stay);
    }

    RestoreAnswer askToRestoreMaps (const juce::String& message) override
    {
        restoreQuestions.push_back (message);
        return nextScriptedAnswer (restoreAnswers).value_or (RestoreAnswer::later);
    }

    std::optional<juce::String> chooseOutputPort (juce::Component& centreAround) override
    {
        portDialogCentre = &centreAround;
        ++numPortDialogs;
        return nextScriptedAnswer (portChoices);
    }

    bool confirmReplace (const juce::File& file) override
    {
        replaceQuestions.push_back (file);
        return nextScriptedAnswer (replaceAnswers).value_or (false);
    }

    void showAlert (const juce::String& title, const juce::String& message) override
    {
        alerts.push_back ({ title, message, juce::MessageBoxIconType::WarningIcon });
    }

    void showInformation (const juce::String& title, const juce::String& message) override
    {
        alerts.push_back ({ title, message, juce::MessageBoxIconType::InfoIcon });
    }

    void showAbout() override
    {
        ++numAboutBoxes;
    }

    void runFirmwareUpgrade (juce::Component& centreAround) override
    {
        firmwareCentre = &centreAround;
        ++numFirmwareWizards;
    }

    bool offerToFinishUpgrade (const juce::String& message) override
    {
        finishUpgradeOffers.push_back (message);
        return nextScriptedAnswer (finishUpgradeAnswers).value_or (false);
    }

    void finishFirmwareUpgrade (juce::Component& centreAround, const juce::String& bootloaderPort) override
    {
        firmwareCentre = &centreAround;
        upgradesFinished.add (bootloaderPort);
    }

    //==============================================================================
    std::deque<std::optional<juce::File>> filesToLoad, filesToSave;

    /** The recent files' menus offered, and the answers to them. */
    std::deque<std::optional<juce::File>> recentChoices;
    std::vector<juce::Array<juce::File>> recentMenus;
    std::deque<std::optional<juce::String>> portChoices;

    /** Answers to "replace this file?"; an unscripted question is answered no. */
    std::deque<std::optional<bool>> replaceAnswers;
    std::vector<juce::File> replaceQuestions;

    /** Where the choosers opened: the load chooser's folder, the save chooser's
        proposed file.
    */
    std::vector<juce::File> loadFolders, proposedSaveFiles;

    /** Answers to "save before quitting?"; an unscripted one is answered stay. */
    std::deque<std::optional<UnsavedMapsAnswer>> unsavedMapsAnswers;
    std::vector<juce::String> unsavedMapsQuestions;

    /** Answers to "restore the recovered maps?"; an unscripted one is no. */
    std::deque<std::optional<RestoreAnswer>> restoreAnswers;
    std::vector<juce::String> restoreQuestions;

    /** Answers to "finish the cut-off upgrade now?"; an unscripted one is not now. */
    std::deque<std::optional<bool>> finishUpgradeAnswers;
    std::vector<juce::String> finishUpgradeOffers;

    /** The bootloader ports the wizard was opened to finish an upgrade on. */
    juce::StringArray upgradesFinished;

    /** Every message box shown, with the symbol it was shown with. */
    std::vector<Alert> alerts;
    int numLoadChoosers = 0, numSaveChoosers = 0, numPortDialogs = 0;
    int numAboutBoxes = 0, numFirmwareWizards = 0;
    juce::Component* portDialogCentre = nullptr;
    juce::Component* firmwareCentre = nullptr;
};

} // namespace testsupport
