#pragma once

#include "tools/travik/CommandLine.h"

/** The firmware commands: firmware list and firmware upgrade. */
namespace Travik
{
int runFirmwareList (const Arguments& args);
int runFirmwareUpgrade (const Arguments& args);
} // namespace Travik
