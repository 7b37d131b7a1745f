#include "tools/travik/FirmwareDownloadCommands.h"

#include "tools/travik/FirmwareCommands.h"
#include "tools/travik/TerminalText.h"
#include "zorvane_core/CheckedFileWriter.h"
#include "zorvane_core/Product.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"
#include "zorvane_firmware/transfer/FirmwareVersions.h"

#include <juce_cryptography/juce_cryptography.h>

#include <iostream>

namespace Travik
{

DownloadedFirmware downloadFirmware (const Arguments& args, int pid)
{
    const auto settings = firmwareServerSettings (args);
    const auto safe = TerminalText::escapeControlCharacters;
    const auto firmwares = fetchFirmwareList (pid, settings);

    // The highest version, by dotted numbers (FirmwareVersions says how a part
    // that is no number compares), whatever the list's order; --version picks
    // another. The wizard leaves the choice to the user, with the list's first
    // entry offered.
    auto entry = zorvane::FirmwareVersions::findLatest (firmwares);

    if (args.has ("--version"))
    {
        entry = {};

        for (const auto& candidate : firmwares)
            if (candidate["version"].toString() == args.get ("--version"))
            {
                entry = candidate;
                break;
            }

        if (! entry.isValid())
            throw Failure { safe ("no firmware version " + args.get ("--version") + " for "
                                  + zorvane::Product::getName ((zorvane::Product::PID) pid) + " on " + settings.serverBase) };
    }

    const auto version = entry["version"].toString();
    const auto url = zorvane::FirmwareImage::getDownloadUrl (entry, settings.serverBase);

    DownloadedFirmware downloaded { version, {} };
    juce::String reason;
    const auto fetched = zorvane::FirmwareImage::download (url, downloaded.image, settings, &reason);

    if (fetched.failed())
        throw failureAbout (safe (url.isEmpty() ? "version " + version : url.toString (true)),
                            safe (fetched.getErrorMessage() + (reason.isNotEmpty() ? ": " + reason : juce::String())));

    return downloaded;
}

int runFirmwareDownload (const Arguments& args)
{
    const auto pid = pidArgument (args, "firmware download");

    if (! args.has ("-o") || args.get ("-o").isEmpty())
        throw UsageError { "firmware download needs -o FILE", "firmware download" };

    // Standard output carries what was downloaded (version, size, SHA-256), for
    // scripts to read; an image in between would spoil both.
    if (args.get ("-o") == "-")
        throw UsageError { "firmware download does not write the image to standard output (-o -): that carries the "
                           "version, size and SHA-256; name a file (./- for a file called -)",
                           "firmware download" };

    const auto path = args.get ("-o");
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto downloaded = downloadFirmware (args, pid);

    // Through the writer the map save uses: a failure (a full disk, a folder, a
    // device, a read-only file) leaves whatever was there, and nothing beside it.
    if (const auto written = zorvane::CheckedFileWriter::replace (target, downloaded.image); written.failed())
        throw failureAbout (path, "could not be written: " + written.getErrorMessage());

    std::cout << "version " << TerminalText::escapeControlCharacters (downloaded.version) << "\n"
              << "size " << (juce::int64) downloaded.image.getSize() << "\n"
              << "sha256 " << juce::SHA256 (downloaded.image).toHexString() << "\n";

    return exitOk;
}

} // namespace Travik
