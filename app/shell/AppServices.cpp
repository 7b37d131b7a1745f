/*
 * Builds the editor's outside-world services from the run options. The simulation member is
 * declared before the system backend and the services, so it exists when the constructor picks
 * which MIDI bus the services get. When a settings folder is named, it is created at start.
 */
#include "app/shell/AppServices.h"

#include "app/device/Settings.h"
#include "app/files/RecoveryFile.h"

namespace
{
// Returns null unless simulated MIDI is asked for, so getSimulation() gives nullptr and the
// system's ports are used.
std::unique_ptr<SimulationMode> simulationFor (const RunOptions& options)
{
    if (! options.simulatedMidi)
        return {};

    return std::make_unique<SimulationMode> (options.simulationLog, options.simulationDelivery,
                                             options.simulationFaults, options.simulationPresses);
}

zorvane::MidiBackend& midiFor (SimulationMode* simulation, zorvane::MidiBackend& system)
{
    if (simulation != nullptr)
        return simulation->getBus();

    return system;
}
} // namespace

//==============================================================================
AppServices::AppServices (const RunOptions& options)
    : simulation (simulationFor (options)),
      services (midiFor (simulation.get(), systemMidi), zorvane::Waits::real(),
                zorvane::Network::Settings::forServer (options.firmwareServer), options.settingsFolder)
{
    // An empty File means no folder was named. Nothing is created then, and getRecoveryFile()
    // falls back to the system data folder.
    if (services.settingsFolder != juce::File())
        services.settingsFolder.createDirectory();
}

AppServices::~AppServices() = default;

DalviPlus::Environment AppServices::getDeviceEnvironment()
{
    return DalviPlus::Environment (services);
}

juce::File AppServices::getRecoveryFile() const
{
    const auto folder = services.settingsFolder != juce::File() ? services.settingsFolder
                                                                : Settings::findSystemDataFolder();
    return folder.getChildFile (RecoveryFile::fileName);
}
