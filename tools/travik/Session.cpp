/*
 * Shared helpers for the travik commands. They read modes, message types, file paths and
 * environment variables, and turn refusals into usage errors or failures that name their cause.
 * `Session` creates the DalviPlus model in its singleton holder on construction and deletes it on
 * destruction. While it lives, `model()` reaches that instance. The model sends either to the
 * system's MIDI backend given to the constructor or to the session's own virtual bus, where the
 * simulated device listens. `select`, `load`, `sendToSimulator` and `writeCurrentMap` are the
 * steps commands combine on that model.
 */
#include "tools/travik/Session.h"

#include "app/files/MapFile.h"
#include "app/model/Arrays.h"
#include "sim/SimulatedFaults.h"
#include "sim/SimulatedLatency.h"
#include "sim/SimulatedMidi.h"
#include "tools/travik/CommandLine.h"
#include "tools/travik/LoadFailure.h"
#include "zorvane_core/WindowsFiles.h"

#include <iostream>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace Travik
{
zorvane::VirtualMidiBackend::Delivery simulatedDelivery()
{
    // An unreadable TRAVIK_SIM_LATENCY gives no delivery, and the usage error quotes the
    // variable's raw value.
    if (const auto delivery = SimulatedLatency::fromEnvironment())
        return *delivery;

    throw UsageError { SimulatedLatency::describeRefusal (
        juce::SystemStats::getEnvironmentVariable (SimulatedLatency::variableName, {})) };
}

void giveSimulatedFaults (SimulatedDalvi& device)
{
    const auto faults = SimulatedFaults::fromEnvironment();

    if (! faults.has_value())
        throw UsageError { SimulatedFaults::describeRefusal (
            juce::SystemStats::getEnvironmentVariable (SimulatedFaults::variableName, {})) };

    SimulatedFaults::apply (*faults, device);
}

namespace
{
    /** A name as typed, reduced to its letters and digits in lower case: "Pro Tools",
        "pro-tools" and "PROTOOLS" are one name.
    */
    juce::String nameKey (const juce::String& text)
    {
        // Example: "User Defined (MCP)" becomes "userdefinedmcp", which the table below matches.
        juce::String key;

        for (auto c : text.toLowerCase())
            if (juce::CharacterFunctions::isLetterOrDigit (c))
                key << juce::String::charToString (c);

        return key;
    }
} // namespace

std::optional<CtMode> parseMode (const juce::String& text)
{
    // Order matters. A single digit 1 to 4 is a mode. Any other all-digit text is an error when it
    // is zero, or when no file of that name exists, so "5" fails but an existing file "5" falls
    // through and is loaded by `select`.
    const auto t = text.trim();

    // As the editor's mode box numbers them: 1) MCP, 2) Logic Pro, 3) HUI, 4) User Defined (MCP).
    if (t.length() == 1 && t.containsOnly ("1234"))
        return CtMode ((CtMode::Type) (t.getIntValue() - 1));

    // A 0 was once the first mode: taking it for anything now would send the wrong map.
    if (t.isNotEmpty() && t.containsOnly ("0123456789") && (t.getLargeIntValue() == 0 || ! fileNamed (t).exists()))
        throw UsageError { "no mode " + t + ": modes are numbered 1 to 4 (1 MCP, 2 Logic Pro, 3 HUI, 4 User Defined)" };

    static const std::vector<std::pair<const char*, CtMode::Type>> names {
        { "mackie", CtMode::Mackie },
        { "mcp", CtMode::Mackie },
        { "mackiecontrol", CtMode::Mackie },
        { "logic", CtMode::Logic },
        { "logicpro", CtMode::Logic },
        { "lp", CtMode::Logic },
        { "protools", CtMode::ProTools },
        { "pt", CtMode::ProTools },
        { "hui", CtMode::ProTools },
        { "userdefined", CtMode::UserDefined },
        { "userdefinedmcp", CtMode::UserDefined },
        { "ud", CtMode::UserDefined },
        { "user", CtMode::UserDefined },
    };

    const auto key = nameKey (t);

    // CtMode's own slugs and display names are matched first, by key, before the short forms in
    // the table.
    for (int i = 0; i < CtMode::numTypes; ++i)
        if (key == nameKey (CtMode::slugForType (i)) || key == nameKey (CtMode::nameForType (i)))
            return CtMode ((CtMode::Type) i);

    for (const auto& [name, mode] : names)
        if (key == name)
            return CtMode (mode);

    // No mode, no error: `select` then takes the text as a file path.
    return std::nullopt;
}

juce::String messageTypeSlug (const juce::String& text)
{
    // The editor's message-type box says Note, CC and Pitch; the map file note, cc and pitch.
    static const std::vector<std::pair<const char*, CtType::Type>> names {
        { "note", CtType::Note },
        { "noteon", CtType::Note },
        { "cc", CtType::Cc },
        { "controlchange", CtType::Cc },
        { "controller", CtType::Cc },
        { "pitch", CtType::Pitch },
        { "pitchbend", CtType::Pitch },
        { "pb", CtType::Pitch },
    };

    // Example: "Pitch Bend" gives "pitchbend", so the Pitch slug. Unknown text is returned as
    // typed, not reduced to its key.
    const auto key = nameKey (text);

    for (const auto& [name, type] : names)
        if (key == name)
            return CtType::slugForType (type);

    return text;
}

juce::File fileNamed (const juce::String& path)
{
    // Relative paths are resolved against the current directory; JUCE's getChildFile returns an
    // absolute path as it is.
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

    // `orElse` extends the reason. From `select` it reads "no such file, and not a mode".
    if (! file.exists())
        throw failureAbout (path, "no such file" + orElse);

    if (file.isDirectory())
        throw failureAbout (path, "is a folder, not a file");

    if (! file.hasReadAccess())
        throw failureAbout (path, "may not be read (permission denied)");

    return file;
}

juce::String loadFailureText (const juce::String& message, const juce::File& file)
{
    // A failure of the file layer names its cause on its second line.
    if (message.containsChar ('\n'))
        return LoadFailure::oneLine (message, file);

    // A one-line message gets the reason LoadFailure finds for this file added to it.
    return LoadFailure::explained (message, LoadFailure::mapReason (file));
}

bool simulatedMidiRequested()
{
    const auto text = juce::SystemStats::getEnvironmentVariable (SimulatedMidi::variableName, {});

    // `parse` gives true for simulated and false for the system's service; any other value gives
    // nothing.
    if (const auto simulated = SimulatedMidi::parse (text))
        return *simulated;

    // A misspelt "simulated" would otherwise reach the system's real ports.
    throw UsageError { SimulatedMidi::describeRefusal (text) };
}

bool standardErrorIsTerminal()
{
#if JUCE_WINDOWS
    // A console has a screen buffer; a file or a pipe has none.
    CONSOLE_SCREEN_BUFFER_INFO info {};
    return ::GetConsoleScreenBufferInfo (::GetStdHandle (STD_ERROR_HANDLE), &info) != 0;
#else
    return ::isatty (STDERR_FILENO) != 0;
#endif
}

juce::String hexBytes (const juce::uint8* bytes, size_t size)
{
    juce::StringArray parts;

    // Each byte becomes two upper-case hex digits, separated by spaces: {0x90, 0x3C} gives "90
    // 3C".
    for (size_t i = 0; i < size; ++i)
        parts.add (juce::String::toHexString (bytes[i]).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}

//==============================================================================
Session::Session (zorvane::MidiBackend* realMidi, bool realWaits)
{
    Defa::fillPitchNames();

    // No backend given means the model sends to this session's own virtual bus, where `simulator`
    // listens.
    midi = realMidi != nullptr ? realMidi : &bus;
    // Without real waits, the NoWaits object makes the model's sleeps and message-loop runs return
    // at once.
    DalviPlus::Environment env (*midi, realWaits ? zorvane::Waits::real() : noWaits);
    // The model neither reads nor writes stored settings.
    env.keepsSettings = false;
    DalviPlus::createInstance (env);
}

Session::~Session()
{
    DalviPlus::singletonHolder.deleteInstance();
}

void Session::select (const juce::String& modeOrFile, bool nameFile)
{
    // A mode is tried first, so a mode name wins over a file of the same name; a number that is no
    // mode throws here.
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
    // `notes` collects what of the file was not taken as it stood; they are printed as warnings
    // after a successful load.
    const auto result = model().openFile (file, notes);

    if (result.failed())
        throw failureAbout (path, loadFailureText (result.getErrorMessage(), file));

    for (const auto& note : notes)
        std::cerr << "warning: " << (nameFile ? path + ": " : juce::String()) << note << "\n";
}

void Session::sendToSimulator()
{
    // The output device is pointed at the simulator's port before sending, so the mapping goes to
    // the simulated device.
    model().setCurrentOutputDevice (simulator.getPortName());
    const auto result = model().sendCurrentMapping();

    if (result.failed())
        throw failureAbout (simulator.getPortName(), result.getErrorMessage());
}

void Session::writeCurrentMap (const juce::String& target) const
{
    // "-" writes the map text to standard output, flushed so it is complete before any later error
    // output.
    if (target == "-")
    {
        std::cout << MapFile::toText (model().getCurrentMap().getTree()) << std::flush;
        return;
    }

    const auto file = fileNamed (target);
    const auto result = model().saveCurrentMapping (file);

    // The save error is reduced to one line naming the file.
    if (result.failed())
        throw failureAbout (target, LoadFailure::oneLine (result.getErrorMessage(), file));
}
} // namespace Travik
