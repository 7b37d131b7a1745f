#pragma once

#include "app/device/ThisProduct.h"
#include "app/shell/RunOptions.h"
#include "app/shell/SimulationMode.h"
#include "app/ui/JuceEditorDialogs.h"
#include "zorvane_core/Services.h"
#include "zorvane_firmware/window/JuceFirmwareUpgradeDialogs.h"

#include <memory>

//==============================================================================
/** Everything the editor reaches the outside world through, built once at start
    from the run options and passed down: the MIDI ports (the simulated Dalvi V+'s
    bus when the options ask for it, the system's otherwise), the waits, the
    firmware server, the settings folder, and the dialogs.

    The application object owns it; it has to outlive the window and the device
    model, which hold on to its parts.
*/
class AppServices
{
public:
    explicit AppServices (const RunOptions& options);
    ~AppServices();

    //==============================================================================
    zorvane::Services& getServices() noexcept { return services; }
    EditorDialogs& getEditorDialogs() noexcept { return editorDialogs; }

    /** The simulated device's bus and device, or nullptr when MIDI is the system's. */
    SimulationMode* getSimulation() noexcept { return simulation.get(); }

    /** Where unsaved maps are kept when a signal ends the program: in the user's
        data folder, or in the settings folder the run options name.
    */
    juce::File getRecoveryFile() const;

    /** What the device model talks to and where it keeps its settings. */
    DalviPlus::Environment getDeviceEnvironment();

private:
    //==============================================================================
    std::unique_ptr<SimulationMode> simulation;
    zorvane::JuceMidiBackend systemMidi;
    zorvane::Services services;
    zorvane::JuceFirmwareUpgradeDialogs firmwareDialogs;
    JuceEditorDialogs editorDialogs { services, firmwareDialogs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppServices)
};
