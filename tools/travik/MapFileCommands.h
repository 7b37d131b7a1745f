#pragma once

#include "tools/travik/CommandLine.h"

/** The commands about maps and map files: factory, bytes, show, check, set and diff. */
namespace Travik
{
int runFactory (const Arguments& args);
int runBytes (const Arguments& args);
int runShow (const Arguments& args);
int runCheck (const Arguments& args);
int runSet (const Arguments& args);
int runDiff (const Arguments& args);
} // namespace Travik
