#pragma once

#include "tools/travik/CommandLine.h"

/** The commands about MIDI ports and sending to them: ports, send and recognise. */
namespace Travik
{
int runPorts (const Arguments& args);
int runSend (const Arguments& args);
int runRecognise (const Arguments& args);
} // namespace Travik
