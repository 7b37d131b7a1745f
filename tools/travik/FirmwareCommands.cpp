#include "tools/travik/FirmwareCommands.h"

#include "tools/travik/FirmwareDownloadCommands.h"

#include "sim/SimulatedDalvi.h"
#include "tools/travik/Session.h"
#include "tools/travik/LoadFailure.h"
#include "tools/travik/ProgressReport.h"
#include "tools/travik/TerminalText.h"
#include "zorvane_core/Product.h"
#include "zorvane_core/Services.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/transfer/DeviceHelpers.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <juce_cryptography/juce_cryptography.h>

#include <iostream>
#include <memory>

using namespace Travik;

namespace
{
/** The bootloader port to write to: the one named, when it is a bootloader's;
    otherwise the only one there is. A device's normal port named while no
    device is in its upgrade mode is first sent the upgrade request, as the
    wizard's Erase sends it, and the device's bootloader is waited for.
*/
juce::String findBootloaderPort (zorvane::MidiBackend& midi, const juce::String& named, int pid)
{
    if (zorvane::DeviceHelpers::namesBootloader (named))
        return named;

    auto bootPorts = zorvane::DeviceHelpers::getBootloaderPortNames (midi);

    if (bootPorts.isEmpty() && named.isNotEmpty())
    {
        if (auto output = zorvane::MidiPorts::openOutputNamed (midi, named))
        {
            zorvane::sendUpgradeModeEntry (*output, pid);
            output.reset();

            // The device restarts and shows up under its bootloader's name, on a
            // busy system a while after the wizard's 1.3 s.
            for (int attempt = 0; attempt < 50 && bootPorts.isEmpty(); ++attempt)
            {
                zorvane::Waits::real().sleep (100);
                bootPorts = zorvane::DeviceHelpers::getBootloaderPortNames (midi);
            }
        }
        else
        {
            // Neither a device nor a bootloader: the upload says it can't open it.
            return named;
        }
    }

    if (bootPorts.size() == 1)
        return bootPorts[0];

    if (bootPorts.isEmpty())
        throw Failure { "no device is in its firmware upgrade mode (no \"" + juce::String (zorvane::bootloaderPortName)
                        + "\" port); name the device's port with --port to put it there" };

    // Which of them holds which device, no name tells.
    throw Failure { "more than one device is in its firmware upgrade mode (" + bootPorts.joinIntoString (", ")
                    + "); name the one to write to with --port" };
}

/** What the simulated device holds, said so that it can be compared with the
    image's file: its SHA-256 and size as sha256sum and ls give them, and the
    fill bytes that completed the last block, if any. Anything else on the
    device than the image and its fill is a failure.
*/
void reportWrittenImage (const juce::MemoryBlock& written, const juce::MemoryBlock& image)
{
    const auto blockSize = (size_t) zorvane::FirmwareLimits::blockSize;
    const auto numFill = (blockSize - image.getSize() % blockSize) % blockSize;
    auto expected = image;
    const juce::MemoryBlock fill (numFill);
    expected.append (fill.getData(), numFill);

    for (auto i = image.getSize(); i < expected.getSize(); ++i)
        expected[i] = (char) 0xff;

    if (written != expected)
        throw Failure { "the device holds " + juce::String ((juce::int64) written.getSize())
                        + " bytes that are not the image and its fill" };

    std::cout << "sha256 " << juce::SHA256 (image).toHexString() << " " << (juce::int64) image.getSize() << "\n";

    if (numFill > 0)
        std::cout << "fill " << (juce::int64) numFill << (numFill == 1 ? " byte" : " bytes")
                  << " of 0xFF after the image, to the end of its last block\n";
}
} // namespace

namespace Travik
{
int pidArgument (const Arguments& args, const juce::String& command)
{
    if (! args.has ("--pid"))
        return zorvane::Product::dalviVPlus;

    const auto text = args.get ("--pid");

    if (! text.containsOnly ("0123456789") || text.length() > 6)
        throw UsageError { "--pid needs a product id, not " + text, command };

    return text.getIntValue();
}

zorvane::Network::Settings firmwareServerSettings (const Arguments& args)
{
    auto settings = zorvane::Network::Settings::forServer (
        juce::SystemStats::getEnvironmentVariable (zorvane::Network::serverVariableName, {}));

    if (args.has ("--server"))
    {
        const auto server = args.get ("--server");
        const juce::URL url (server);

        // What the server's answers may redirect to is checked as they come; what
        // the user names must be an address the transfer can ask at all.
        if (! (server.startsWithIgnoreCase ("http://") || server.startsWithIgnoreCase ("https://"))
            || url.getDomain().isEmpty() || server.containsAnyOf (" \t\r\n\\?#"))
            throw UsageError { "--server needs an http:// or https:// address of the firmware server's folder "
                               "(such as https://mirror.example.org/zorvane/), not \""
                               + TerminalText::escapeControlCharacters (server) + "\"" };

        settings.serverBase = server.endsWithChar ('/') ? server : server + "/";
    }

    return settings;
}

juce::ValueTree fetchFirmwareList (int pid, const zorvane::Network::Settings& settings)
{
    const auto safe = TerminalText::escapeControlCharacters;

    juce::ValueTree firmwares ("firmwares");
    juce::String reason;
    const auto result = zorvane::Product::fetchAvailableFirmwares (pid, firmwares, settings, &reason);

    if (result.failed())
    {
        // The wizard's own words first; why, where we know it, after them: on a
        // line of its own for a server that could not be asked at all (a status,
        // a refused connection, a time-out), else after a colon.
        const auto unavailable = result.getErrorMessage() == "The firmware server is currently unavailable.";
        const auto why = reason.isEmpty() ? juce::String()
                                          : (unavailable ? "\ntravik: " : ": ") + safe (reason);

        // No server is asked about a product that is not known.
        throw failureAbout (pid == zorvane::Product::unknown ? "product " + juce::String (pid) : safe (settings.serverBase),
                            safe (result.getErrorMessage()) + why);
    }

    return firmwares;
}

int runFirmwareList (const Arguments& args)
{
    const auto pid = pidArgument (args, "firmware list");
    const auto settings = firmwareServerSettings (args);
    const auto firmwares = fetchFirmwareList (pid, settings);

    // Everything below comes from the server: printed escaped, it can't forge
    // lines or reach the terminal as escape sequences.
    const auto safe = TerminalText::escapeControlCharacters;

    // An entry that names no file has no image: its address stays empty.
    for (const auto& entry : firmwares)
        std::cout << safe (entry["name"].toString() + " v" + entry["version"].toString()) << "\t"
                  << safe (zorvane::FirmwareImage::getDownloadUrl (entry, settings.serverBase).toString (true)) << "\n";

    return exitOk;
}

int runFirmwareUpgrade (const Arguments& args)
{
    const auto pid = pidArgument (args, "firmware upgrade");

    // Its erase parameter and its file names are known only for our products.
    if (! zorvane::Product::isKnown (pid))
        throw UsageError { "--pid " + juce::String (pid) + " is not a Zorvane product", "firmware upgrade" };

    const auto simulate = args.has ("--simulate");

    if (simulate && args.has ("--port"))
        throw UsageError { "firmware upgrade takes --port NAME or --simulate, not both", "firmware upgrade" };

    const auto latest = args.has ("--latest");

    if (latest == ! args.operands.isEmpty())
        throw UsageError { "firmware upgrade needs either IMAGE or --latest", "firmware upgrade" };

    if (! latest && args.has ("--server"))
        throw UsageError { "--server goes with --latest", "firmware upgrade" };

    // One image, in memory from here on: --latest's download as it arrived, a
    // file as it was read, once, for the wizard's checks. Whatever happens to
    // the disk or the file afterwards, these bytes are what the device gets.
    juce::MemoryBlock image;

    if (latest)
    {
        image = downloadFirmware (args, pid).image;
    }
    else
    {
        const auto file = inputFile (args.operands[0]);
        const auto verdict = zorvane::FirmwareImage::loadFileFor (file, pid, image);

        if (verdict.failed())
        {
            const auto reason = zorvane::FirmwareImage::isValidFileName (file.getFileNameWithoutExtension(), pid)
                                    ? LoadFailure::imageReason (file)
                                    : "name is not that of a firmware file for product " + juce::String (pid) + " ("
                                          + zorvane::Product::getName ((zorvane::Product::PID) pid) + ")";
            throw failureAbout (args.operands[0], LoadFailure::explained (verdict.getErrorMessage(), reason));
        }
    }

    zorvane::VirtualMidiBackend bus;
    std::unique_ptr<SimulatedDalvi> device;
    auto* midi = &zorvane::Services::system().midi;
    auto bootPort = args.get ("--port");

    if (simulate)
    {
        // The device's normal port gets the upgrade request, as the wizard's
        // second step sends it; the device comes back as its bootloader.
        bus.setDelivery (simulatedDelivery());
        device = std::make_unique<SimulatedDalvi> (bus);
        giveSimulatedFaults (*device);
        midi = &bus;
        bootPort = zorvane::bootloaderPortName;

        if (auto out = zorvane::MidiPorts::openOutputNamed (bus, device->getPortName()))
            zorvane::sendUpgradeModeEntry (*out, pid);
    }
    else
    {
        // TRAVIK_MIDI=simulated: the simulated Dalvi V+ under its normal name.
        if (simulatedMidiRequested())
        {
            bus.setDelivery (simulatedDelivery());
            device = std::make_unique<SimulatedDalvi> (bus);
            midi = &bus;
        }

        // Without a MIDI service no port can be opened: that is the reason to
        // give, not the port that would not open or a device not in its upgrade mode.
        if (const auto problem = midi->getServiceProblem(); problem.isNotEmpty())
            throw Failure { "no MIDI service: " + problem };

        bootPort = findBootloaderPort (*midi, bootPort, pid);
    }

    // The same upload, with the same pacing, as the wizard's.
    ProgressReport progress;
    const auto result = zorvane::uploadFirmwareImage (image, bootPort, pid, progress, *midi, zorvane::Waits::real());
    progress.finish();

    if (result.failed())
        throw failureAbout (bootPort, result.getErrorMessage());

    std::cout << "Your firmware has been upgraded!\n";

    if (device != nullptr)
        reportWrittenImage (device->getBootloader().getImage(), image);

    return exitOk;
}
} // namespace Travik
