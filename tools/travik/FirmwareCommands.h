#pragma once

#include "tools/travik/CommandLine.h"
#include "zorvane_core/Network.h"

#include <juce_data_structures/juce_data_structures.h>

/** The firmware commands: firmware list and firmware upgrade. */
namespace Travik
{
int runFirmwareList (const Arguments& args);
int runFirmwareUpgrade (const Arguments& args);

/** The product --pid names (default 170); a usage error of `command` otherwise. */
int pidArgument (const Arguments& args, const juce::String& command);

/** The firmware server, at the base address --server names if it is given. */
zorvane::Network::Settings firmwareServerSettings (const Arguments& args);

/** The firmware list of product `pid` on the server of `settings`; a failure of
    the list, escaped for the terminal, otherwise.
*/
juce::ValueTree fetchFirmwareList (int pid, const zorvane::Network::Settings& settings);
} // namespace Travik
