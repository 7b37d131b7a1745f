#pragma once

#include "tools/travik/CommandLine.h"

/** The command that listens to the device: monitor. */
namespace Travik
{
int runMonitor (const Arguments& args);
} // namespace Travik
