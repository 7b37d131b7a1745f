#pragma once

#include "tests/support/ScriptedAnswers.h"

#include "zorvane_firmware/transfer/DeviceHelpers.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"
#include "zorvane_firmware/steps/UpgradeStepDialogs.h"

#include <deque>
#include <functional>
#include <vector>

namespace testsupport
{

/** Answers what the upgrade wizard's steps ask from a script and records what was
    asked. An unscripted picker, chooser or question answers as if the user had
    cancelled. Needs no window: it runs in the core tests as well.

    Base is the dialogs interface it implements (the steps' own, or the wizard's,
    which adds the entry point's boxes).
*/
template <typename Base = zorvane::UpgradeStepDialogs>
class FakeStepDialogsFor : public Base
{
public:
    using AlertKind = zorvane::UpgradeStepDialogs::AlertKind;

    struct Alert
    {
        AlertKind kind;
        juce::String title, message;
    };

    struct Question
    {
        Alert alert;
        juce::String confirmText, dismissText;
    };

    //==============================================================================
    std::optional<juce::String> choosePort (juce::Component* centreAround, zorvane::MidiBackend& midi,
                                            zorvane::Waits&) override
    {
        offeredPorts.push_back (zorvane::DeviceHelpers::getDeviceNames (false, midi));
        pickerCentre = centreAround;

        if (onChoosePort != nullptr)
            onChoosePort();

        return nextScriptedAnswer (portChoices);
    }

    /** The address of the scripted entry, as the version picker gives it. */
    std::optional<juce::URL> chooseFirmwareVersion (const juce::ValueTree& firmwares, const juce::String& serverBase,
                                                    juce::Component*) override
    {
        offeredFirmwares.push_back (firmwares.createCopy());

        const auto choice = nextScriptedAnswer (versionChoices);

        if (! choice.has_value())
            return std::nullopt;

        return urlOfChoice (firmwares, serverBase, *choice);
    }

    std::optional<juce::File> chooseFirmwareFile (const juce::File& startingPoint) override
    {
        chooserStarts.push_back (startingPoint);
        return nextScriptedAnswer (files);
    }

    void showAlert (AlertKind kind, const juce::String& title, const juce::String& message) override
    {
        alerts.push_back ({ kind, title, message });
    }

    /** Recorded among the alerts as well, and as a question with its buttons. */
    bool askAlert (AlertKind kind, const juce::String& title, const juce::String& message,
                   const juce::String& confirmText, const juce::String& dismissText) override
    {
        alerts.push_back ({ kind, title, message });
        questions.push_back ({ { kind, title, message }, confirmText, dismissText });
        return nextScriptedAnswer (confirmations).value_or (false);
    }

    void showAbout (const juce::String& title, const juce::String& message) override
    {
        aboutBoxes.push_back ({ AlertKind::info, title, message });
    }

    void showDeviceNameHelp (const juce::String& command, const juce::String& title,
                             const juce::String& helpText) override
    {
        helpCommands.add (command);
        helpTitles.add (title);
        helpTexts.add (helpText);
    }

    //==============================================================================
    std::deque<std::optional<juce::String>> portChoices;
    std::deque<std::optional<int>> versionChoices;
    std::deque<std::optional<juce::File>> files;
    std::deque<std::optional<bool>> confirmations;

    std::function<void()> onChoosePort;

    std::vector<juce::StringArray> offeredPorts;
    std::vector<juce::ValueTree> offeredFirmwares;
    std::vector<juce::File> chooserStarts;
    std::vector<Alert> alerts, aboutBoxes;
    std::vector<Question> questions;
    juce::StringArray helpTexts;
    juce::StringArray helpCommands;
    juce::StringArray helpTitles;
    juce::Component* pickerCentre = nullptr;

protected:
    virtual juce::URL urlOfChoice (const juce::ValueTree& firmwares, const juce::String& serverBase, int index)
    {
        if (! juce::isPositiveAndBelow (index, firmwares.getNumChildren()))
            return {};

        return zorvane::FirmwareImage::getDownloadUrl (firmwares.getChild (index), serverBase);
    }
};

using FakeUpgradeStepDialogs = FakeStepDialogsFor<>;

} // namespace testsupport
