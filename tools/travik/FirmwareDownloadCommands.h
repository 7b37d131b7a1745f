#pragma once

#include "tools/travik/CommandLine.h"

/** The firmware download: the highest version on the server, fetched under
    every check the wizard makes, for "firmware download" and for "firmware
    upgrade --latest".
*/
namespace Travik
{
int runFirmwareDownload (const Arguments& args);

/** A firmware image taken from the server, and the version it is. */
struct DownloadedFirmware
{
    juce::String version;
    juce::MemoryBlock image;
};

/** The image of the version --version names, or else of the highest version
    (FirmwareVersions), for the product; --server replaces the server's base
    address (an http:// or https:// address, else a usage error).
    Throws a Failure when there is no such entry or its download is refused.
*/
DownloadedFirmware downloadFirmware (const Arguments& args, int pid);
} // namespace Travik
