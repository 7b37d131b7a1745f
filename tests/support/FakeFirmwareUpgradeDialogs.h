#pragma once

#include "tests/support/FakeUpgradeStepDialogs.h"

#include "zorvane_firmware/window/FirmwareSelectComponent.h"
#include "zorvane_firmware/window/FirmwareUpgradeComponent.h"
#include "zorvane_firmware/window/FirmwareUpgradeDialogs.h"

namespace testsupport
{

/** Answers the upgrader's dialogs from a script and records what was asked: the
    steps' (FakeStepDialogsFor), the hub warning and the wizard's own dialog.
*/
class FakeFirmwareUpgradeDialogs final : public FakeStepDialogsFor<zorvane::FirmwareUpgradeDialogs>
{
public:
    bool confirmHubWarning (const juce::String& title, const juce::String& message) override
    {
        hubWarnings.push_back ({ AlertKind::info, title, message });
        return acceptHubWarning;
    }

    int runWizardDialog (std::unique_ptr<zorvane::FirmwareUpgradeComponent> wizard, juce::Component* centreAround) override
    {
        ++numWizardDialogs;
        wizardCentre = centreAround;
        return onRunWizard != nullptr ? onRunWizard (*wizard) : 0;
    }

    //==============================================================================
    bool acceptHubWarning = true;
    std::function<int (zorvane::FirmwareUpgradeComponent&)> onRunWizard;

    std::vector<Alert> hubWarnings;
    int numWizardDialogs = 0;
    juce::Component* wizardCentre = nullptr;

protected:
    /** Picks the entry in a real version picker, so the address is the one the
        program would download.
    */
    juce::URL urlOfChoice (const juce::ValueTree& firmwares, const juce::String& serverBase, int index) override
    {
        zorvane::FirmwareSelectComponent picker (firmwares, serverBase);

        for (auto* child : picker.getChildren())
            if (auto* list = dynamic_cast<juce::ComboBox*> (child))
                list->setSelectedItemIndex (index, juce::dontSendNotification);

        return picker.getDownloadUrl();
    }
};

} // namespace testsupport
