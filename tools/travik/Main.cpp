// travik: the command-line front of the Dalvi V+ editor's own code. Everything it
// prints comes from the same model, file, transfer and device code the editor
// uses; this file only reads arguments and prints.

#include "app/device/ThisProduct.h"
#include "app/files/MapFile.h"
#include "app/files/PendingFiles.h"
#include "app/model/Arrays.h"
#include "sim/SimulatedDalvi.h"
#include "sim/SimulatedLatency.h"
#include "tools/travik/TerminalText.h"
#include "zorvane_core/Product.h"
#include "zorvane_core/Services.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/FirmwareImage.h"
#include "zorvane_firmware/FirmwareMessages.h"
#include "zorvane_firmware/MidiInputHandler.h"

#include "TravikVersion.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace
{
constexpr int exitOk = 0, exitFailed = 1, exitUsage = 2;

/** A command line the program can't make sense of: status 2, the message and
    the usage of the command it was for (empty: none in particular).
*/
struct UsageError
{
    juce::String message;
    juce::String command {};
};

/** An operation that failed: status 1, the message after "travik: ". */
struct Failure
{
    juce::String message;
};

/** A failure about a file or a port, which the message names first unless the
    text names it already ("Dalvi: device does not exist").
*/
Failure failureAbout (const juce::String& subject, const juce::String& text)
{
    if (subject.isEmpty() || text.startsWith (subject + ": ") || text.endsWith (": " + subject))
        return { text };

    return { subject + ": " + text };
}

//==============================================================================
// The commands and their usage. The overview (travik --help) is made from the
// synopses and summaries; COMMAND --help shows the synopses and the details.

struct Usage
{
    const char* synopsis; // what follows the command's name
    const char* summary;  // for the overview, its lines as they are shown
};

struct OptionSpec
{
    const char* name;
    bool takesValue;
};

/** A command line taken apart: its operands and the options it gave. */
struct Arguments
{
    juce::StringArray operands;
    std::map<juce::String, juce::String> values;

    bool has (const juce::String& option) const { return values.count (option) > 0; }

    juce::String get (const juce::String& option) const
    {
        const auto found = values.find (option);
        return found != values.end() ? found->second : juce::String();
    }
};

/** A command: how it is called, what its help says, what it takes, and the
    function that runs it with the arguments taken apart.
*/
struct Command
{
    juce::String name;
    std::vector<Usage> usages;
    const char* details;
    std::vector<OptionSpec> options;
    int minOperands, maxOperands;
    std::function<int (const Arguments&)> run;
    const char* exitStatus = nullptr; // nullptr: the usual meaning of 0, 1 and 2
};

const char* const modeNote =
    "MODE is 0 to 3 or a mode name: Mackie, Logic, \"Pro Tools\", \"User Defined\"\n"
    "(any letter case). An argument that is no mode is taken as a map file.\n";

const char* const exitNote =
    "Exit status: 0 success, 1 the operation failed (the reason on standard error),\n"
    "2 a usage error.\n";

/** How the simulated device of --simulate answers: as TRAVIK_SIM_LATENCY says. */
zorvane::VirtualMidiBackend::Delivery simulatedDelivery()
{
    if (const auto delivery = SimulatedLatency::fromEnvironment())
        return *delivery;

    throw UsageError { SimulatedLatency::describeRefusal (
        juce::SystemStats::getEnvironmentVariable (SimulatedLatency::variableName, {})) };
}

//==============================================================================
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

/** Refuses, naming it, a file that can't be what a command reads: one that is
    not there, a folder, or one that may not be read. Anything else is left to
    the reader, which knows what it takes.
*/
juce::File inputFile (const juce::String& path, const juce::String& orElse = {})
{
    const auto file = fileNamed (path);

    if (! file.exists())
        throw failureAbout (path, "no such file" + orElse);

    if (file.isDirectory())
        throw failureAbout (path, "is a folder, not a file");

    if (! file.hasReadAccess())
        throw failureAbout (path, "may not be read (permission denied)");

    return file;
}

/** TRAVIK_MIDI=simulated, as for the editor: the ports are those of the
    in-process virtual bus with the simulated Dalvi V+ instead of the system's.
*/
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

/** A device model of its own, without settings (so the tool never touches the
    editor's and leaves nothing behind), and the simulated device on a virtual
    bus, so it needs no hardware.
*/
class Session
{
public:
    explicit Session (zorvane::MidiBackend* realMidi = nullptr, bool realWaits = false)
    {
        Defa::fillPitchNames();

        DalviPlus::Environment env;
        env.keepsSettings = false;
        env.midi = realMidi != nullptr ? realMidi : &bus;
        env.waits = realWaits ? &zorvane::Waits::real() : &noWaits;
        DalviPlus::createInstance (env);
        midi = env.midi;
    }

    ~Session()
    {
        DalviPlus::singletonHolder.deleteInstance();
    }

    DalviPlus& model() const { return *DalviPlus::singletonHolder.instance.load(); }

    /** The ports the model sends to. */
    zorvane::MidiBackend& getMidi() const { return *midi; }

    /** Makes MODE current, or loads FILE (which makes its mode current); what
        of the file was not taken as it stood goes to standard error, after the
        file's name when `nameFile` is set.
    */
    void select (const juce::String& modeOrFile, bool nameFile = false)
    {
        if (const auto mode = parseMode (modeOrFile))
        {
            model().setCtMode (*mode);
            return;
        }

        load (modeOrFile, ", and not a mode", nameFile);
    }

    /** Loads a map file, which makes its mode current. */
    void load (const juce::String& path, const juce::String& orElse = {}, bool nameFile = false)
    {
        const auto file = inputFile (path, orElse);
        juce::StringArray notes;
        const auto result = model().openFile (file, notes);

        if (result.failed())
            throw failureAbout (path, result.getErrorMessage());

        for (const auto& note : notes)
            std::cerr << "warning: " << (nameFile ? path + ": " : juce::String()) << note << "\n";
    }

    void sendToSimulator()
    {
        model().setCurrentOutputDevice (simulator.getPortName());
        const auto result = model().sendCurrentMapping();

        if (result.failed())
            throw failureAbout (simulator.getPortName(), result.getErrorMessage());
    }

    /** Writes the current map as a map file to `target`, "-" being standard output. */
    void writeCurrentMap (const juce::String& target) const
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

    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi simulator { bus };

private:
    struct NoWaits final : zorvane::Waits
    {
        void sleep (int) override {}
        void runMessageLoop (int) override {}
    };

    NoWaits noWaits;
    zorvane::MidiBackend* midi = nullptr;
};

juce::String hexBytes (const juce::uint8* bytes, size_t size)
{
    juce::StringArray parts;

    for (size_t i = 0; i < size; ++i)
        parts.add (juce::String::toHexString (bytes[i]).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}

/** A whole number given on the command line; anything else is a usage error. */
int numberArgument (const juce::String& text, const juce::String& what)
{
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        throw UsageError { what + " must be a whole number, not \"" + text + "\"", "set" };

    return text.getIntValue();
}

//==============================================================================
int runFactory (const Arguments& args)
{
    const auto mode = parseMode (args.operands[0]);

    if (! mode)
        throw UsageError { "not a mode: " + args.operands[0], "factory" };

    Session session;
    session.model().setCtMode (*mode);
    session.writeCurrentMap (args.has ("-o") ? args.get ("-o") : "-");
    return exitOk;
}

int runBytes (const Arguments& args)
{
    Session session;
    session.select (args.operands[0]);
    session.sendToSimulator();

    for (const auto& message : session.simulator.getReceivedMessages())
        std::cout << hexBytes (message.data(), message.size()) << "\n";

    return exitOk;
}

int runShow (const Arguments& args)
{
    const auto format = args.has ("--format") ? args.get ("--format") : juce::String ("text");

    if (format != "text" && format != "tsv")
        throw UsageError { "--format is text or tsv, not \"" + format + "\"", "show" };

    const auto tsv = format == "tsv";

    Session session;
    session.select (args.operands[0]);
    session.sendToSimulator();

    const auto map = session.model().getCurrentMap();
    const int mode = map.getCtMode();
    const auto received = session.simulator.getMapping();

    if (tsv)
    {
        std::cout << "id\taid\ttype\tchan\tvalue\tname\tbytes\n";
    }
    else
    {
        std::cout << "mode: " << CtMode::slugForType (mode) << " (" << CtMode::nameForType (mode) << ")\n";
        std::cout << juce::String ("id").paddedRight (' ', 4) << juce::String ("aid").paddedRight (' ', 5)
                  << juce::String ("type").paddedRight (' ', 7) << juce::String ("chan").paddedRight (' ', 6)
                  << juce::String ("value").paddedRight (' ', 7) << juce::String ("name").paddedRight (' ', 28)
                  << "bytes\n";
    }

    for (int id = 1; id <= 50; ++id)
    {
        const auto control = map.getControlById (id);
        const auto aid = Arrays::aids[id - 1];
        const int value = control[Tags::value];
        const auto code = Defa::getMsgType (mode, id);
        const auto sel = Defa::selForval2 (mode, 0, value);
        const juce::String name (sel >= 0 ? Defa::getName3 (mode, 0, sel, code) : "");
        const auto& entry = received.entries[(size_t) aid];
        const auto bytes = hexBytes (entry.data(), entry.size());

        if (tsv)
        {
            const juce::StringArray fields { juce::String (id), juce::String (aid), control[Tags::type].toString(),
                                             control[Tags::chan].toString(), juce::String (value), name.trim(), bytes };
            std::cout << fields.joinIntoString ("\t") << "\n";
            continue;
        }

        std::cout << juce::String (id).paddedRight (' ', 4) << juce::String (aid).paddedRight (' ', 5)
                  << control[Tags::type].toString().paddedRight (' ', 7)
                  << control[Tags::chan].toString().paddedRight (' ', 6)
                  << juce::String (value).paddedRight (' ', 7)
                  << name.trimStart().paddedRight (' ', 28)
                  << bytes << "\n";
    }

    return exitOk;
}

int runCheck (const Arguments& args)
{
    const auto file = inputFile (args.operands[0]);
    juce::StringArray notes;
    const auto problems = MapFile::checkFile (file, &notes);

    if (problems.isEmpty())
    {
        // The file loads; these are what loading does not take as it stands.
        for (const auto& note : notes)
            std::cout << "warning: " << note << "\n";

        std::cout << "OK\n";
        return exitOk;
    }

    for (const auto& problem : problems)
        std::cout << problem << "\n";

    return exitFailed;
}

int runSet (const Arguments& args)
{
    const auto& path = args.operands[0];
    const auto id = numberArgument (args.operands[1], "ID");
    const auto& type = args.operands[2];
    const auto chan = numberArgument (args.operands[3], "CHANNEL");
    const auto value = numberArgument (args.operands[4], "VALUE");

    Session session;
    session.load (path);

    // The map decides what it takes, as it does for the editor's combo boxes.
    const auto result = session.model().getCurrentMap().setAssignment (id, type, chan, value);

    if (result.failed())
        throw failureAbout (path, result.getErrorMessage());

    session.writeCurrentMap (args.has ("-o") ? args.get ("-o") : path);
    return exitOk;
}

/** The map of MODE, or of a map file, as the model holds it after loading. */
juce::ValueTree loadedMap (const juce::String& modeOrFile)
{
    Session session;
    session.select (modeOrFile, true);
    return session.model().getCurrentMap().getTree().createCopy();
}

juce::String describeControl (const juce::ValueTree& control)
{
    if (! control.isValid())
        return "none";

    return control[Tags::type].toString() + ", channel " + control[Tags::chan].toString()
           + ", value " + control[Tags::value].toString();
}

int runDiff (const Arguments& args)
{
    const CtMap first (loadedMap (args.operands[0]));
    const CtMap second (loadedMap (args.operands[1]));
    int differences = 0;

    if (first.getCtMode() != second.getCtMode())
    {
        std::cout << "mode: " << CtMode::slugForType (first.getCtMode()) << " -> "
                  << CtMode::slugForType (second.getCtMode()) << "\n";
        ++differences;
    }

    for (int id = 1; id <= 50; ++id)
    {
        const auto a = first.getControlById (id);
        const auto b = second.getControlById (id);

        // As the model reads them: the text "7" is the number 7.
        if (a[Tags::type].toString() == b[Tags::type].toString()
            && (int) a[Tags::chan] == (int) b[Tags::chan]
            && (int) a[Tags::value] == (int) b[Tags::value])
            continue;

        std::cout << "control " << id << ": " << describeControl (a) << " -> " << describeControl (b) << "\n";
        ++differences;
    }

    return differences == 0 ? exitOk : exitFailed;
}

/** What the user is told, on standard error, when the ports of `midi` give
    nothing to choose from; false when there are ports.
*/
bool explainMissingPorts (zorvane::MidiBackend& midi)
{
    const auto problem = midi.getServiceProblem();

    if (problem.isNotEmpty())
    {
        std::cerr << "There is no MIDI service: " << problem << "\n";
        return true;
    }

    if (midi.getOutputNames().isEmpty())
    {
        std::cerr << "There is no MIDI output port.\n";
        return true;
    }

    return false;
}

int runPorts (const Arguments&)
{
    if (simulatedMidiRequested())
    {
        Session session;
        explainMissingPorts (session.getMidi());

        for (const auto& name : session.getMidi().getOutputNames())
            std::cout << name << "\n";

        return exitOk;
    }

    auto& midi = zorvane::Services::system().midi;
    explainMissingPorts (midi);

    for (const auto& name : midi.getOutputNames())
        std::cout << name << "\n";

    return exitOk;
}

int runSend (const Arguments& args)
{
    const auto simulate = args.has ("--simulate");

    if (simulate == args.has ("--port"))
        throw UsageError { "send needs either --port NAME or --simulate", "send" };

    if (simulate)
    {
        Session session;
        session.bus.setDelivery (simulatedDelivery());
        session.select (args.operands[0]);
        session.sendToSimulator();

        const auto mapping = session.simulator.getMapping();
        std::cout << "Done!\n";
        std::cout << "device decoded mode " << mapping.mode << " (" << CtMode::slugForType (mapping.mode) << ")"
                  << (mapping.hui ? ", HUI" : "") << "\n";

        for (int aid = 0; aid < SimulatedDalvi::numControls; ++aid)
        {
            const auto& entry = mapping.entries[(size_t) aid];
            std::cout << "control " << juce::String (Arrays::cids[aid]).paddedLeft (' ', 2) << " (aid "
                      << juce::String (aid).paddedLeft (' ', 2) << "): " << hexBytes (entry.data(), entry.size()) << "\n";
        }

        return exitOk;
    }

    const auto port = args.get ("--port");
    Session session (simulatedMidiRequested() ? nullptr : &zorvane::Services::system().midi, true);
    session.select (args.operands[0]);
    session.model().setCurrentOutputDevice (port);
    const auto result = session.model().sendCurrentMapping();

    if (result.failed())
    {
        std::cerr << "travik: " << failureAbout (port, result.getErrorMessage()).message << "\n";

        // The name has to match a port exactly, so show what there is to match.
        if (result.getErrorMessage().endsWith (": device does not exist") && ! explainMissingPorts (session.getMidi()))
        {
            std::cerr << "The MIDI output ports are:\n";

            for (const auto& name : DalviPlus::getOutputPortsDalviFirst (session.getMidi()))
                std::cerr << "  " << name << "\n";
        }

        return exitFailed;
    }

    std::cout << "Done!\n";
    return exitOk;
}

//==============================================================================
int pidArgument (const Arguments& args, const juce::String& command)
{
    if (! args.has ("--pid"))
        return zorvane::Product::dalviVPlus;

    const auto text = args.get ("--pid");

    if (! text.containsOnly ("0123456789") || text.length() > 6)
        throw UsageError { "--pid needs a product id, not " + text, command };

    return text.getIntValue();
}

int runRecognise (const Arguments& args)
{
    const auto product = zorvane::Product::fromDeviceName (args.operands[0]);
    std::cout << (int) product.getPID() << " " << zorvane::Product::getName (product.getPID()) << "\n";
    return exitOk;
}

int runFirmwareList (const Arguments& args)
{
    const auto pid = pidArgument (args, "firmware list");
    auto settings = zorvane::Network::Settings::standard();

    if (args.has ("--server"))
    {
        const auto server = args.get ("--server");
        settings.serverBase = server.endsWithChar ('/') ? server : server + "/";
    }

    // Everything below comes from the server: printed escaped, it can't forge
    // lines or reach the terminal as escape sequences.
    const auto safe = TerminalText::escapeControlCharacters;

    juce::ValueTree firmwares ("firmwares");
    juce::String reason;
    const auto result = zorvane::Product::fetchAvailableFirmwares (pid, firmwares, settings, &reason);

    // No server is asked about a product that is not known.
    if (result.failed())
        throw failureAbout (pid == zorvane::Product::unknown ? "product " + juce::String (pid) : safe (settings.serverBase),
                            safe (result.getErrorMessage() + (reason.isNotEmpty() ? ": " + reason : juce::String())));

    // An entry that names no file has no image: its address stays empty.
    for (const auto& entry : firmwares)
        std::cout << safe (entry["name"].toString() + " v" + entry["version"].toString()) << "\t"
                  << safe (zorvane::FirmwareImage::getDownloadUrl (entry, settings.serverBase).toString (true)) << "\n";

    return exitOk;
}

/** The transfer's progress on standard error: a bar drawn over itself on a
    terminal; elsewhere (a log, a pipe) one line per phase, without the carriage
    returns a bar needs.
*/
struct ProgressReport final : zorvane::TransferObserver
{
    void setProgress (double p) override
    {
        progress = p;

        if (onTerminal)
            draw();
    }

    void setStatusText (const juce::String& text) override
    {
        if (text == status)
            return;

        status = text;

        if (onTerminal)
            draw();
        else
            std::cerr << status << "\n";
    }

    /** Ends the bar's line, so that what follows starts on a line of its own. */
    void finish() const
    {
        if (onTerminal && status.isNotEmpty())
            std::cerr << "\n";
    }

    void draw() const
    {
        const auto filled = juce::jlimit (0, width, juce::roundToInt (progress * width));
        std::cerr << "\r[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (" ", width - filled)
                  << "] " << juce::String (juce::roundToInt (progress * 100)).paddedLeft (' ', 3) << "% "
                  << status.paddedRight (' ', 16) << std::flush;
    }

    static constexpr int width = 40;
    const bool onTerminal = standardErrorIsTerminal();
    double progress = 0;
    juce::String status;
};

int runFirmwareUpgrade (const Arguments& args)
{
    const auto pid = pidArgument (args, "firmware upgrade");
    const auto simulate = args.has ("--simulate");

    if (simulate == args.has ("--port"))
        throw UsageError { "firmware upgrade needs either --port NAME or --simulate", "firmware upgrade" };

    const auto& path = args.operands[0];
    const auto image = inputFile (path);

    // The wizard's decision, before anything is sent to a device.
    const auto verdict = zorvane::FirmwareImage::checkFileFor (image, pid);

    if (verdict.failed())
        throw failureAbout (path, verdict.getErrorMessage());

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
        midi = &bus;
        bootPort = zorvane::bootloaderPortName;

        if (auto out = zorvane::MidiPorts::openOutputNamed (bus, device->getPortName()))
            zorvane::sendUpgradeModeEntry (*out, pid);
    }

    // The same upload, with the same pacing, as the wizard's.
    ProgressReport progress;
    const auto result = zorvane::uploadFirmwareImage (image, bootPort, pid, progress, *midi, zorvane::Waits::real());
    progress.finish();

    if (result.failed())
        throw failureAbout (bootPort, result.getErrorMessage());

    std::cout << "Your firmware has been upgraded!\n";

    if (device != nullptr)
    {
        const auto written = device->getBootloader().getImage();
        std::cout << "sha256 " << SimulatedBootloader::sha256 (written.getData(), written.getSize())
                  << " " << (int) written.getSize() << "\n";
    }

    return exitOk;
}

int runHelp (const Arguments& args);

//==============================================================================
const std::vector<Command>& commands()
{
    static const std::vector<Command> all {
        { "factory",
          { { "MODE [-o FILE]", "the factory map of MODE as a map file (\"Save File\"),\n"
                                "to FILE or standard output" } },
          R"(Writes the factory map of MODE as a map file, byte for byte what the editor's
"Save File" writes for it, to standard output.

  -o FILE   writes it to FILE instead ("-" is standard output); FILE is replaced
            as a whole, and left as it was when it can't be
)",
          { { "-o", true } },
          1,
          1,
          runFactory },

        { "bytes",
          { { "MODE|FILE", "the exact transfer of the factory map of MODE, or of a\n"
                           "map file: one MIDI message per line, bytes in hex" } },
          R"(Prints the exact transfer of the factory map of MODE, or of the map in FILE, as
"Send Data" sends it: one MIDI message a line, its bytes in hexadecimal (the
start message, two messages per button in the device's order, the end message).
)",
          {},
          1,
          1,
          runBytes },

        { "show",
          { { "MODE|FILE [--format text|tsv]", "the 50 controls in panel order: id, aid, type, channel,\n"
                                               "value, name and the two bytes the device receives;\n"
                                               "tsv: tab-separated, with a header line" } },
          R"(Prints the 50 controls of the factory map of MODE, or of the map in FILE, in
panel order: id, aid (the place in the device's order), message type, channel,
value, the name the editor shows for the value, and the two bytes the device
receives.

  --format text   columns lined up with blanks, after a line naming the mode
                  (the default)
  --format tsv    one row per control, fields separated by tabs, after a header
                  line "id aid type chan value name bytes" (names may hold blanks)
)",
          { { "--format", true } },
          1,
          1,
          runShow },

        { "check",
          { { "FILE", "\"OK\" for a proper map file, else one line per problem;\n"
                      "\"warning: ...\" lines before the OK name what loading\n"
                      "does not take as it stands" } },
          R"(Prints "OK" when FILE is a proper map file; otherwise one line per problem (a
missing control, a value out of range, a file that is not a map) and ends with
status 1. Before the "OK", "warning: ..." lines name what loading does not take
as it stands: a "mode" that names no mode, or a button of the Mackie, Logic or
Pro Tools mode asked for another code than the one it sends.
)",
          {},
          1,
          1,
          runCheck },

        { "set",
          { { "FILE ID TYPE CHANNEL VALUE [-o OUT]", "changes what control ID of a User Defined map file\n"
                                                     "sends, as the editor does: TYPE note, cc or pitch,\n"
                                                     "CHANNEL 1 to 16, VALUE 0 to 127" } },
          R"(Changes what control ID (1 to 50, its place on the panel: row by row, left to
right) of the User Defined map in FILE sends, as the editor's message-type,
channel and value boxes do, and writes the map back to FILE.

  TYPE      note, cc or pitch
  CHANNEL   the MIDI channel, 1 to 16
  VALUE     the note or controller number, 0 to 127
  -o OUT    writes the changed map to OUT instead ("-" is standard output)
            and leaves FILE as it is

Only a User Defined map can be changed; a change the editor would not make is
refused with the reason, status 1, and nothing is written.
)",
          { { "-o", true } },
          5,
          5,
          runSet },

        { "diff",
          { { "MODE|FILE MODE|FILE", "the controls that differ between two maps, one a line;\n"
                                     "status 0 when they are equal, 1 when they differ" } },
          R"(Compares two maps, each the factory map of a MODE or the map in a FILE, as the
editor loads them, and prints what differs, one line each: "mode: A -> B" when
the modes differ, and "control ID: TYPE, channel C, value V -> TYPE, channel C,
value V" for every control that sends something else.
)",
          {},
          2,
          2,
          runDiff,
          "Exit status: 0 the maps are equal, 1 they differ (or a map could not be\n"
          "loaded: the reason is on standard error), 2 a usage error.\n" },

        { "ports",
          { { "", "the MIDI output ports, one per line (when there are\n"
                  "none, standard error says why)" } },
          R"(Prints the names of the system's MIDI output ports, one a line. When there are
none, standard error says why: no MIDI service, or no port.
)",
          {},
          0,
          0,
          runPorts },

        { "send",
          { { "MODE|FILE --port NAME", "sends the map to a MIDI output port" },
            { "MODE|FILE --simulate", "sends it to a simulated Dalvi V+ and prints what the\n"
                                      "device decoded" } },
          R"(Sends the factory map of MODE, or the map in FILE, as the editor's "Send Data"
does, and prints "Done!".

  --port NAME   to the MIDI output port NAME (exactly as "travik ports" lists
                it); when no port has that name, the ports there are follow
                the failure
  --simulate    to a simulated Dalvi V+ instead, and prints what it decoded
)",
          { { "--port", true }, { "--simulate", false } },
          1,
          1,
          runSend },

        { "recognise",
          { { "NAME", "the product a MIDI port name belongs to: id and name" } },
          R"(Prints the product a MIDI port name belongs to, as the firmware upgrader
recognises it: its id and name ("2000 Unknown" for none). A NAME that starts
with "-" follows "--".
)",
          {},
          1,
          1,
          runRecognise },

        { "firmware list",
          { { "[--pid N] [--server URL]", "the firmware versions the server offers for product N\n"
                                          "(default 170): \"name vVERSION\", a tab, the file's URL\n"
                                          "(empty for an entry without a file); control\n"
                                          "characters from the server are printed escaped" } },
          R"(Prints the firmware versions the maker's firmware server offers for a product,
one a line: "NAME vVERSION", a tab, and the address of the image (empty for an
entry without one). Control characters from the server are printed escaped.

  --pid N        the product (default 170, the Dalvi V+)
  --server URL   the server's base address (http or https) instead of the
                 built-in one
)",
          { { "--pid", true }, { "--server", true } },
          0,
          0,
          runFirmwareList },

        { "firmware upgrade",
          { { "IMAGE (--port NAME | --simulate) [--pid N]",
              "uploads a firmware image to a device's bootloader port,\n"
              "if the upgrade wizard would take it for product N\n"
              "(default 170); --simulate puts a simulated Dalvi V+\n"
              "into its upgrade mode first and prints\n"
              "\"sha256 HEX SIZE\" of what its bootloader wrote" } },
          R"(Uploads the firmware image IMAGE, if the upgrade wizard would take it for the
product, and prints "Your firmware has been upgraded!". The progress goes to
standard error: a bar on a terminal, otherwise one line per phase.

  --port NAME   the bootloader's MIDI port (the device must be in its upgrade
                mode already)
  --simulate    puts a simulated Dalvi V+ into its upgrade mode, uploads to
                its bootloader and prints "sha256 HEX SIZE" of what it wrote;
                it answers as hardware does, on a thread of its own, after
                TRAVIK_SIM_LATENCY=MS or MS+-JITTER milliseconds (default 3+-1)
  --pid N       the product the image is for (default 170, the Dalvi V+)
)",
          { { "--port", true }, { "--simulate", false }, { "--pid", true } },
          1,
          1,
          runFirmwareUpgrade },

        { "help",
          { { "[COMMAND]", "the usage of COMMAND, or this text" } },
          R"(Prints the usage of COMMAND ("firmware list", "firmware upgrade" or any other),
or of every command; "travik COMMAND --help" does the same.
)",
          {},
          0,
          2,
          runHelp },
    };

    return all;
}

const Command* findCommand (const juce::String& name)
{
    for (const auto& command : commands())
        if (command.name == name)
            return &command;

    return nullptr;
}

//==============================================================================
juce::String overview()
{
    constexpr int column = 30;
    juce::String text;
    text << "usage: travik COMMAND [ARGUMENT...]\n"
            "       travik help [COMMAND]\n"
            "       travik --version\n"
            "\n"
            "Commands:\n";

    for (const auto& command : commands())
    {
        for (const auto& usage : command.usages)
        {
            const auto synopsis = ("  " + command.name + " " + usage.synopsis).trimEnd();
            auto lines = juce::StringArray::fromLines (usage.summary);

            if (synopsis.length() < column)
            {
                text << synopsis.paddedRight (' ', column) << lines[0] << "\n";
                lines.remove (0);
            }
            else
            {
                text << synopsis << "\n";
            }

            for (const auto& line : lines)
                text << juce::String::repeatedString (" ", column) << line << "\n";
        }
    }

    text << "\n"
            "Options of every command:\n"
            "  --help, -h                  the command's usage\n"
            "  --version                   the version\n"
            "\n"
         << modeNote
         << "\"-o -\" writes to standard output. Failures are reported on standard error,\n"
            "after \"travik: \" and the name of the file or port they are about.\n"
         << exitNote;

    return text;
}

juce::String helpFor (const Command& command)
{
    juce::String text;
    auto prefix = juce::String ("usage: ");

    for (const auto& usage : command.usages)
    {
        text << prefix << ("travik " + command.name + " " + usage.synopsis).trimEnd() << "\n";
        prefix = "       ";
    }

    text << "\n"
         << command.details;

    if (juce::String (command.details).contains ("MODE"))
        text << "\n"
             << modeNote;

    text << "\n"
         << (command.exitStatus != nullptr ? command.exitStatus : exitNote);
    return text;
}

/** The help of one command, or of both firmware commands for "firmware". */
juce::String helpFor (const juce::String& name)
{
    if (name == "firmware")
        return helpFor (*findCommand ("firmware list")) + "\n" + helpFor (*findCommand ("firmware upgrade"));

    if (const auto* command = findCommand (name))
        return helpFor (*command);

    throw UsageError { "no such command: " + name + " (try travik --help)" };
}

int runHelp (const Arguments& args)
{
    if (args.operands.isEmpty())
        std::cout << overview();
    else
        std::cout << helpFor (args.operands.joinIntoString (" "));

    return exitOk;
}

//==============================================================================
/** An option, as opposed to an operand: "-" alone is a file name (standard
    output after -o), and "-5" a number.
*/
bool looksLikeOption (const juce::String& arg)
{
    return arg.startsWithChar ('-') && arg.length() > 1 && ! arg.substring (1).containsOnly ("0123456789");
}

Arguments parse (const Command& command, const juce::StringArray& args)
{
    Arguments parsed;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (optionsEnded || ! looksLikeOption (arg))
        {
            parsed.operands.add (arg);
            continue;
        }

        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--name=value" as well as "--name value".
        const auto attached = arg.startsWith ("--") && arg.containsChar ('=');
        const auto name = attached ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
        const OptionSpec* spec = nullptr;

        for (const auto& option : command.options)
            if (name == option.name)
                spec = &option;

        if (spec == nullptr)
            throw UsageError { "unknown option for " + command.name + ": " + name, command.name };

        if (parsed.has (name))
            throw UsageError { name + " is given twice", command.name };

        juce::String value;

        if (spec->takesValue)
        {
            if (attached)
                value = arg.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < args.size())
                value = args[++i];

            if (value.isEmpty())
                throw UsageError { name + " needs a value", command.name };
        }
        else if (attached)
        {
            throw UsageError { name + " takes no value", command.name };
        }

        parsed.values[name] = value;
    }

    const auto count = parsed.operands.size();

    if (count < command.minOperands)
        throw UsageError { command.name + " needs more arguments", command.name };

    if (count > command.maxOperands)
        throw UsageError { "too many arguments for " + command.name + ": " + parsed.operands[command.maxOperands],
                           command.name };

    return parsed;
}

/** --help, -h or --version among the arguments before "--": they win over
    anything else on the line, as they ask for no work.
*/
std::optional<juce::String> askedForHelpOrVersion (const juce::StringArray& args)
{
    for (const auto& arg : args)
    {
        if (arg == "--")
            break;

        if (arg == "--help" || arg == "-h" || arg == "--version")
            return arg == "-h" ? juce::String ("--help") : arg;
    }

    return std::nullopt;
}

int run (const juce::StringArray& argv)
{
    if (argv.isEmpty())
        throw UsageError { "no command given (try travik --help)" };

    juce::StringArray args (argv);
    auto name = args[0];
    args.remove (0);

    if (name == "firmware")
    {
        const auto sub = args[0];

        if (sub == "list" || sub == "upgrade")
        {
            name << " " << sub;
            args.remove (0);
        }
        else if (! askedForHelpOrVersion (args))
        {
            throw UsageError { sub.isEmpty() ? "firmware needs list or upgrade" : "unknown firmware command: " + sub,
                               "firmware" };
        }
    }

    if (name == "--help" || name == "-h")
        name = "help";

    if (name == "--version")
    {
        std::cout << "travik " << TravikVersion::number << "\n";
        return exitOk;
    }

    if (name != "firmware" && findCommand (name) == nullptr)
        throw UsageError { (looksLikeOption (name) ? "unknown option: " : "unknown command: ") + name
                           + " (try travik --help)" };

    if (const auto asked = askedForHelpOrVersion (args))
    {
        if (*asked == "--version")
            std::cout << "travik " << TravikVersion::number << "\n";
        else
            std::cout << helpFor (name);

        return exitOk;
    }

    const auto& command = *findCommand (name);
    return command.run (parse (command, args));
}

/** The synopsis of a command, for a usage error about it. */
juce::String usageLinesFor (const juce::String& name)
{
    const auto matches = [&name] (const Command& command) {
        return command.name == name || command.name.startsWith (name + " ");
    };

    juce::String text;
    auto prefix = juce::String ("usage: ");

    for (const auto& command : commands())
    {
        if (! matches (command))
            continue;

        for (const auto& usage : command.usages)
        {
            text << prefix << ("travik " + command.name + " " + usage.synopsis).trimEnd() << "\n";
            prefix = "       ";
        }
    }

    return text;
}
} // namespace

namespace
{
/** Output that never arrived (a full disk, a closed pipe) is a failure, not a
    success: standard output is flushed and checked before the status is given.
*/
int checkOutputWritten (int status)
{
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush (stdout) == 0;
    const auto error = errno;

    if (flushed && std::cout.good() && ! std::ferror (stdout))
        return status;

    std::cerr << "travik: could not write to standard output"
              << (error != 0 ? juce::String (": ") + juce::String (std::strerror (error)) : juce::String()) << "\n";
    return status == exitUsage ? exitUsage : exitFailed;
}
} // namespace

int main (int argc, char* argv[])
{
    // A run killed on the way leaves nothing half-written behind.
    PendingFiles::removeOnSignal();
    zorvane::MidiPorts::keepSystemErrorsOffTheTerminal();

    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    int status = exitOk;

    try
    {
        status = run (args);
    }
    catch (const UsageError& e)
    {
        std::cerr << "travik: " << e.message << "\n";

        if (e.command.isNotEmpty())
            std::cerr << usageLinesFor (e.command) << "(travik help " << e.command << " tells more)\n";

        status = exitUsage;
    }
    catch (const Failure& e)
    {
        std::cerr << "travik: " << e.message << "\n";
        status = exitFailed;
    }

    return checkOutputWritten (status);
}
