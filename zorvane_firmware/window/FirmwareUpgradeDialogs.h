#pragma once

#include "zorvane_firmware/steps/UpgradeStepDialogs.h"

#include <memory>

namespace zorvane
{

class FirmwareUpgradeComponent;

//==============================================================================
/** Everything modal around the firmware upgrade: what the steps ask, and the USB
    hub warning and the wizard's own dialog, which the entry point opens.

    The program uses JuceFirmwareUpgradeDialogs; tests answer them from a script.
*/
class FirmwareUpgradeDialogs : public UpgradeStepDialogs
{
public:
    /** The OK/Cancel warning before the wizard opens: true when the user pressed OK. */
    virtual bool confirmHubWarning (const juce::String& title, const juce::String& message) = 0;

    /** Runs the wizard in its modal dialog, which owns and deletes it; returns the
        dialog's modal result.
    */
    virtual int runWizardDialog (std::unique_ptr<FirmwareUpgradeComponent> wizard,
                                 juce::Component* centreAround) = 0;
};

} // namespace zorvane
