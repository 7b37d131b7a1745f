#pragma once

#include "sim/SimulatedFaults.h"
#include "sim/SimulatedLatency.h"

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/** The switches a run takes from its environment, read once at start-up.

    The program has no configuration, and its command line names only map
    files to load; these variables exist so that it can be demonstrated,
    tested and measured on a machine without a Dalvi V+ and without touching
    the user's settings:

    - TRAVIK_MIDI=simulated: MIDI goes to an in-process virtual bus with a
      simulated Dalvi V+ plugged in (output port "Dalvi V+") instead of the
      operating system's MIDI service. "system", or no value, means the
      system's service; any other value is reported, and the system's service
      is used.
    - TRAVIK_SIM_LOG=<file>: with the simulated device, every transfer it
      receives completely is appended to this file, one MIDI message a line in
      hex, as `travik bytes` prints it.
    - TRAVIK_SIM_LATENCY=MS or MS±JITTER: how long the simulated device takes
      to answer (SimulatedLatency); a value that is not understood is reported
      and the default is kept.
    - TRAVIK_SIM_FAULTS=WHAT@WHERE,...: faults the simulated device and its
      bootloader are given (SimulatedFaults), to rehearse a failed upgrade; a
      value that is not understood is reported and no fault is set.
    - TRAVIK_SIM_PRESSES=<file or FIFO>: with the simulated device, its buttons
      are pressed as the file says (SimulatedPresses): button numbers 1 to 50,
      and "mode MODE" lines.
    - TRAVIK_CONNECT=<port>: the editor starts connected to this output port,
      as if Connect had chosen it (and listens to its device), so that a script
      or a measurement needs no click.
    - TRAVIK_SETTINGS_DIR=<folder>: the settings file goes into this folder
      instead of the system's application-support folders.
    - TRAVIK_QUIT_AFTER_FIRST_PAINT=1: the program prints the time of its first
      painted frame and quits (start-up measurement, through FirstPaintProbe,
      which the minimal window program of the measurement shares).
    - ZORVANE_FIRMWARE_SERVER=<http(s) address>: the firmware server the
      upgrader talks to in place of the built-in one (zorvane::Network).

    - TRAVIK_WATCH_PORTS=0: the editor does not look at the MIDI ports on its
      own, so it connects only when the user does (for comparing the cost of
      the looks; any other value, or none, watches).

    Relative paths are taken from the working directory.
*/
struct RunOptions
{
    bool simulatedMidi = false;
    juce::File simulationLog; // juce::File() when not logging
    zorvane::VirtualMidiBackend::Delivery simulationDelivery = SimulatedLatency::standard();
    SimulatedFaults::Faults simulationFaults;
    juce::File simulationPresses; // juce::File() when nothing presses the device
    juce::String problem;         // why a variable's value was not taken, or empty
    juce::File settingsFolder;    // juce::File() for the system's folders
    juce::String connectTo;       // empty: not connected until the user connects
    bool watchPorts = true;       // whether the editor follows the device as it comes and goes
    bool quitAfterFirstPaint = false;
    juce::String firmwareServer; // empty: the built-in server

    /** Reads the process's environment. */
    static RunOptions fromEnvironment();

    /** Reads the variables through `lookup`, which returns an empty string for a
        variable that is not set.
    */
    static RunOptions fromVariables (const std::function<juce::String (const char* name)>& lookup);
};
