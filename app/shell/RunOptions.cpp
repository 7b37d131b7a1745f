/*
 * Builds RunOptions from named variables. fromEnvironment hands the process environment to
 * fromVariables, which reads each switch through a lookup function. A value that cannot be parsed
 * leaves its default in place and adds its refusal to `problem`. The simulation variables are read
 * only once simulated MIDI has been chosen.
 */
#include "app/shell/RunOptions.h"

#include "app/shell/FirstPaintProbe.h"
#include "sim/SimulatedMidi.h"
#include "zorvane_core/Network.h"

namespace
{
juce::File fileFrom (const juce::String& text)
{
    // A blank or whitespace-only value gives juce::File(). Any other value is trimmed and resolved
    // against the working directory, so " maps/a " becomes <cwd>/maps/a.
    if (text.trim().isEmpty())
        return {};

    return juce::File::getCurrentWorkingDirectory().getChildFile (text.trim());
}
} // namespace

//==============================================================================
RunOptions RunOptions::fromEnvironment()
{
    return fromVariables ([] (const char* name) {
        return juce::SystemStats::getEnvironmentVariable (name, {});
    });
}

RunOptions RunOptions::fromVariables (const std::function<juce::String (const char*)>& lookup)
{
    RunOptions options;
    const auto midi = lookup (SimulatedMidi::variableName);

    if (const auto simulated = SimulatedMidi::parse (midi))
        options.simulatedMidi = *simulated;
    else
        options.problem = SimulatedMidi::describeRefusal (midi);

    options.settingsFolder = fileFrom (lookup ("TRAVIK_SETTINGS_DIR"));
    options.connectTo = lookup ("TRAVIK_CONNECT");
    // Only a trimmed "0" turns watching off. An unset variable reads as empty and keeps it on.
    options.watchPorts = lookup ("TRAVIK_WATCH_PORTS").trim() != "0";
    options.quitAfterFirstPaint = FirstPaintProbe::isAskedForBy (lookup (FirstPaintProbe::variableName));
    options.firmwareServer = lookup (zorvane::Network::serverVariableName);

    // A log without the simulated device would have nothing to record.
    if (options.simulatedMidi)
    {
        options.simulationLog = fileFrom (lookup ("TRAVIK_SIM_LOG"));
        options.simulationPresses = fileFrom (lookup ("TRAVIK_SIM_PRESSES"));

        const auto latency = lookup (SimulatedLatency::variableName);

        if (const auto delivery = SimulatedLatency::parse (latency))
            options.simulationDelivery = *delivery;
        else
            options.problem << (options.problem.isEmpty() ? "" : "\n") << SimulatedLatency::describeRefusal (latency);

        const auto faults = lookup (SimulatedFaults::variableName);

        if (const auto parsed = SimulatedFaults::parse (faults))
            options.simulationFaults = *parsed;
        else
            options.problem << (options.problem.isEmpty() ? "" : "\n") << SimulatedFaults::describeRefusal (faults);
    }

    return options;
}
