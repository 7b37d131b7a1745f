#include "tools/travik/Session.h"

#include "app/files/MapFile.h"
#include "app/model/Arrays.h"
#include "sim/SimulatedLatency.h"
#include "tools/travik/CommandLine.h"
#include "zorvane_core/WindowsFiles.h"

#include <iostream>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace Travik
{
zorvane::VirtualMidiBackend::Delivery simulatedDelivery()
{
    if (const auto delivery = SimulatedLatency::fromEnvironment())
        return *delivery;

    throw UsageError { SimulatedLatency::describeRefusal (
        juce::SystemStats::getEnvironmentVariable (SimulatedLatency::variableName, {})) };
}

std::optional<CtMode> parseMode (const juce::String& text)
{
    const auto t = text.trim();

    if (t.length() == 1 && t.containsOnly ("0123"))
        return CtMode ((CtMode::Type) t.getIntValue());

    for (int i = 0; i < CtMode::numTypes; ++i)
        if (t.equalsIgnoreCase (CtMode::slugForType (i)))
            return CtMode ((CtMode::Type) i);

    return std::nullopt;
}

juce::File fileNamed (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::File inputFile (const juce::String& path, const juce::String& orElse)
{
    const auto file = fileNamed (path);

#if JUCE_WINDOWS
    // A device's name (NUL, CON, COM1, nul.travik) is no file, whatever Windows
    // says of it; the reader refuses it unopened, in its own words.
    if (zorvane::WindowsFiles::namesDevice (file.getFullPathName()))
        return file;
#endif

    if (! file.exists())
        throw failureAbout (path, "no such file" + orElse);

    if (file.isDirectory())
        throw failureAbout (path, "is a folder, not a file");

    if (! file.hasReadAccess())
        throw failureAbout (path, "may not be read (permission denied)");

    return file;
}

bool simulatedMidiRequested()
{
    return juce::SystemStats::getEnvironmentVariable ("TRAVIK_MIDI", {}).trim().equalsIgnoreCase ("simulated");
}

bool standardErrorIsTerminal()
{
#if JUCE_WINDOWS
    return false;
#else
    return ::isatty (STDERR_FILENO) != 0;
#endif
}

juce::String hexBytes (const juce::uint8* bytes, size_t size)
{
    juce::StringArray parts;

    for (size_t i = 0; i < size; ++i)
        parts.add (juce::String::toHexString (bytes[i]).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}

//==============================================================================
Session::Session (zorvane::MidiBackend* realMidi, bool realWaits)
{
    Defa::fillPitchNames();

    DalviPlus::Environment env;
    env.keepsSettings = false;
    env.midi = realMidi != nullptr ? realMidi : &bus;
    env.waits = realWaits ? &zorvane::Waits::real() : &noWaits;
    DalviPlus::createInstance (env);
    midi = env.midi;
}

Session::~Session()
{
    DalviPlus::singletonHolder.deleteInstance();
}

void Session::select (const juce::String& modeOrFile, bool nameFile)
{
    if (const auto mode = parseMode (modeOrFile))
    {
        model().setCtMode (*mode);
        return;
    }

    load (modeOrFile, ", and not a mode", nameFile);
}

void Session::load (const juce::String& path, const juce::String& orElse, bool nameFile)
{
    const auto file = inputFile (path, orElse);
    juce::StringArray notes;
    const auto result = model().openFile (file, notes);

    if (result.failed())
        throw failureAbout (path, result.getErrorMessage());

    for (const auto& note : notes)
        std::cerr << "warning: " << (nameFile ? path + ": " : juce::String()) << note << "\n";
}

void Session::sendToSimulator()
{
    model().setCurrentOutputDevice (simulator.getPortName());
    const auto result = model().sendCurrentMapping();

    if (result.failed())
        throw failureAbout (simulator.getPortName(), result.getErrorMessage());
}

void Session::writeCurrentMap (const juce::String& target) const
{
    if (target == "-")
    {
        std::cout << MapFile::toText (model().getCurrentMap().getTree()) << std::flush;
        return;
    }

    const auto result = model().saveCurrentMapping (fileNamed (target));

    if (result.failed())
        throw failureAbout (target, result.getErrorMessage());
}
} // namespace Travik
