/*
 * Holds the table of travik's commands, builds the help text from it, and takes a command's
 * arguments apart. commands() builds one static vector on its first call. findCommand, helpFor,
 * usageLinesFor and overview all walk that vector in its order, so each row's name, usages,
 * details, options and operand bounds drive both the help and the parsing. parse checks arguments
 * against one row and throws UsageError on anything that row doesn't take. askedForHelpOrVersion
 * scans the raw arguments separately, so --help, -h and --version can win before parsing.
 * failureAbout puts the file or port a failure concerns in front of its message.
 */
#include "tools/travik/CommandLine.h"

#include "tools/travik/FirmwareCommands.h"
#include "tools/travik/FirmwareDownloadCommands.h"
#include "tools/travik/MapFileCommands.h"
#include "tools/travik/MonitorCommand.h"
#include "tools/travik/TransferCommands.h"

#include <iostream>

using namespace Travik;

namespace
{
// Shown after the overview's option list, and after a command's own help whenever that command's
// details mention "MODE".
const char* const modeNote =
    "MODE is 1 to 4, as the editor's Control Mode box numbers them, or a mode's\n"
    "name, in any letter case:\n"
    "  1  MCP, Mackie\n"
    "  2  \"Logic Pro\", Logic, lp\n"
    "  3  HUI, \"Pro Tools\", protools, pt\n"
    "  4  \"User Defined (MCP)\", \"User Defined\", ud, user\n"
    "An argument that is no mode is taken as a map file.\n";

// The default exit-status text; helpFor uses it for any command whose exitStatus is nullptr.
const char* const exitNote =
    "Exit status: 0 success, 1 the operation failed (the reason on standard error),\n"
    "2 a usage error.\n";

//==============================================================================
juce::String overview()
{
    // The summary column. A synopsis shorter than 30 characters is padded to it and shares its row
    // with the summary's first line; a longer one stands alone and every summary line is indented
    // by 30 blanks. For example, "  factory MODE [-o FILE]" (24 characters) is padded, while "
    // show MODE|FILE [--format text|tsv]" (36) goes on a line of its own.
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
            // trimEnd drops the blank left by an empty synopsis, so "ports", whose synopsis is "",
            // shows as "  ports".
            const auto synopsis = ("  " + command.name + " " + usage.synopsis).trimEnd();
            auto lines = juce::StringArray::fromLines (usage.summary);

            if (synopsis.length() < column)
            {
                text << synopsis.paddedRight (' ', column) << lines[0] << "\n";
                // The first summary line is already on the synopsis row, so it is removed to keep
                // the loop below from printing it twice.
                lines.remove (0);
            }
            else
            {
                text << synopsis << "\n";
            }

            // The summary lines still left, each indented to the column; this is all of them when
            // the synopsis was too long to share a row.
            for (const auto& line : lines)
                text << juce::String::repeatedString (" ", column) << line << "\n";
        }
    }

    // The footer is common to every command: the shared options, the mode note and the default
    // exit statuses.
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

// With no operand, prints the overview. Otherwise the operands are joined with a blank, so "help
// firmware list" (two operands, which is why help's maxOperands is 2) names a two-word command. An
// unknown name throws UsageError from helpFor before anything is printed.
int runHelp (const Arguments& args)
{
    if (args.operands.isEmpty())
        std::cout << overview();
    else
        std::cout << helpFor (args.operands.joinIntoString (" "));

    return exitOk;
}
} // namespace

namespace Travik
{
// Leaves the text as it is when there is no subject, or when the text already names it at its
// start ("subject: ...") or its end ("...: subject"). Otherwise it prefixes the subject. For
// example, subject "map.xml" with text "not XML" gives "map.xml: not XML".
Failure failureAbout (const juce::String& subject, const juce::String& text)
{
    if (subject.isEmpty() || text.startsWith (subject + ": ") || text.endsWith (": " + subject))
        return { text };

    return { subject + ": " + text };
}

//==============================================================================
const std::vector<Command>& commands()
{
    // Built once, on the first call; a function-local static is initialised only once even across
    // threads. Each row follows Command's field order: name, usages, details, options,
    // minOperands, maxOperands, run, and an optional exitStatus. A name may be two words
    // ("firmware list"); findCommand matches it whole, and usageLinesFor matches it by its first
    // word.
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
missing control, a value out of range, a file that is not a map). Before the
"OK", "warning: ..." lines name what loading does not take as it stands: a
"mode" that names no mode, or a button of the Mackie, Logic or Pro Tools mode
asked for another code (or Pro Tools function) than the one it sends. Problems
and warnings all go to standard output. A file that is no map file at all
(empty, a FIFO, too large, not UTF-8, not XML) fails with the reason on
standard error instead.
)",
          {},
          1,
          1,
          runCheck,
          "Exit status: 0 OK, nothing found; 1 problems found (the editor refuses the\n"
          "file), or the file could not be checked (the reason is on standard error);\n"
          "2 a usage error; 3 OK with warnings (the map loads, but not as it stands).\n" },

        { "set",
          { { "FILE ID TYPE CHANNEL VALUE [-o OUT]", "changes what control ID of a User Defined map file\n"
                                                     "sends, as the editor does: TYPE Note, CC or Pitch,\n"
                                                     "CHANNEL 1 to 16, VALUE 0 to 127" } },
          R"(Changes what control ID (1 to 50, its place on the panel: row by row, left to
right) of the User Defined map in FILE sends, as the editor's message-type,
channel and value boxes do, and writes the map back to FILE.

  TYPE      the message type as the editor's Msg Type box shows it: Note, CC
            or Pitch ("Pitch Bend"), in any letter case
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
none, standard error says why: no port (status 0), or no MIDI service at all
("travik: no MIDI service: ..." and status 1).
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

        { "monitor",
          { { "[--port NAME | --simulate] [--mode MODE|FILE] [--format text|tsv]",
              "prints what the device's buttons send as they are\n"
              "pressed: message, channel, number, value, and the\n"
              "button and its name; until Ctrl+C (--simulate: until\n"
              "the end of the button numbers read from standard input)" } },
          R"(Listens to the MIDI input of a Dalvi V+ and prints each message as it comes:
the message (Note On, Note Off, CC, Pitch Bend, or HUI for a HUI switch, whose
zone and port follow), its channel, number and value, and the button it comes
from with the name the editor gives its value, in the mode the messages match
(the mode is named after the name). A message of no button shows "-". It runs
until Ctrl+C, which ends it with status 0.

  --port NAME     the device's port (its input, or its output as "travik ports"
                  lists it); without --port, the one Dalvi V+ among the inputs
  --simulate      a simulated Dalvi V+ instead, pressed from standard input:
                  button numbers 1 to 50 (the editor's panel, rows of ten),
                  separated by blanks or lines, and "mode MODE" lines that
                  switch the device's mode; it ends at the end of the input once
                  every press has come back. Its answers come after
                  TRAVIK_SIM_LATENCY milliseconds, as in "send --simulate"
  --mode MODE     the buttons of MODE only (with --simulate, the device starts
                  in it); a map FILE instead decodes with that map's codes
  --format tsv    tab-separated, after the header line "message channel number
                  value button name mode bytes"
)",
          { { "--port", true }, { "--simulate", false }, { "--mode", true }, { "--format", true } },
          0,
          0,
          runMonitor,
          "Exit status: 0 stopped by Ctrl+C, or with --simulate at the end of the input;\n"
          "1 the port could not be opened or went away, or a line of standard input\n"
          "named no button; 2 a usage error.\n" },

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
          { { "IMAGE [--port NAME | --simulate] [--pid N]",
              "uploads a firmware image to a device's bootloader port,\n"
              "if the upgrade wizard would take it for product N\n"
              "(default 170); --simulate puts a simulated Dalvi V+\n"
              "into its upgrade mode first and prints\n"
              "\"sha256 HEX SIZE\" of the image its bootloader wrote" },
            { "--latest [--pid N] [--server URL] (--port NAME | --simulate)",
              "downloads the highest version, as\n"
              "\"firmware download\" does, and uploads it" } },
          R"(Uploads the firmware image IMAGE, if the upgrade wizard would take it for the
product, and prints "Your firmware has been upgraded!". The progress goes to
standard error: a bar on a terminal, otherwise one line per phase.

  --port NAME   the bootloader's MIDI port; or the device's normal port, which
                is sent the upgrade request unless a device is in its upgrade
                mode already. Without --port (or --simulate), the one device in
                its upgrade mode
  --simulate    puts a simulated Dalvi V+ into its upgrade mode, uploads to
                its bootloader and prints "sha256 HEX SIZE" of the image it
                wrote (as sha256sum gives it for IMAGE), then "fill N bytes..."
                when the last block was completed with 0xFF; it answers as hardware does, on a thread of its own, after
                TRAVIK_SIM_LATENCY=MS or MS+-JITTER milliseconds (default 3+-1)
  --pid N       the product the image is for (default 170, the Dalvi V+)
  --latest      downloads the image instead, as "firmware download" does, and
                uploads it if it was taken
  --server URL  with --latest, the server's base address instead of the
                built-in one
)",
          { { "--port", true }, { "--simulate", false }, { "--pid", true }, { "--latest", false }, { "--server", true } },
          0,
          1,
          runFirmwareUpgrade },

        { "firmware download",
          { { "[--pid N] [--server URL] [--version V] -o FILE",
              "downloads the image of version V, or of the highest\n"
              "version, for product N (default 170),\n"
              "writes it to FILE and prints its version, size and SHA-256" } },
          R"(Downloads a firmware image from the firmware server as the upgrade wizard
does, under the same checks: only a whole, plain image is taken (status 200,
no encoding, as long as its Content-Length or chunked up to its last chunk, no
text, markup or JSON, of a size the bootloader takes). It is written to FILE, which nothing changes on any
failure, and "version V", "size BYTES" and "sha256 HEX" are printed, a line
each. FILE is replaced only when it is a regular file that may be written, once
the whole image is on the disk; a link is followed to the file it names.

  --pid N        the product (default 170, the Dalvi V+)
  --server URL   the server's base address (http or https) instead of the
                 built-in one
  --version V    the entry of version V instead of the highest (by dotted
                 numbers; a part that is no number is below any number)
  -o FILE        where the image goes
)",
          { { "--pid", true }, { "--server", true }, { "--version", true }, { "-o", true } },
          0,
          0,
          runFirmwareDownload },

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

    // The vector is static, so the references and pointers handed out from it stay valid for the
    // rest of the program.
    return all;
}

// A linear search for an exact, case-sensitive match on the name. The first row with that name is
// returned, and nullptr when there is none.
const Command* findCommand (const juce::String& name)
{
    for (const auto& command : commands())
        if (command.name == name)
            return &command;

    return nullptr;
}

juce::String helpFor (const Command& command)
{
    juce::String text;
    // Only the first synopsis line carries "usage: ". The later ones get seven blanks, so that
    // each "travik" lines up under the first.
    auto prefix = juce::String ("usage: ");

    for (const auto& usage : command.usages)
    {
        text << prefix << ("travik " + command.name + " " + usage.synopsis).trimEnd() << "\n";
        prefix = "       ";
    }

    text << "\n"
         << command.details;

    // A plain, case-sensitive substring test, so any "MODE" in the details brings the note,
    // including one inside "--mode MODE".
    if (juce::String (command.details).contains ("MODE"))
        text << "\n"
             << modeNote;

    text << "\n"
         << (command.exitStatus != nullptr ? command.exitStatus : exitNote);
    return text;
}

/** The help of one command, or of every firmware command for "firmware". */
juce::String helpFor (const juce::String& name)
{
    // "firmware" is not itself a row, so its help is the help of its three rows, joined by blank
    // lines. The dereferences depend on those three names being in the table.
    if (name == "firmware")
        return helpFor (*findCommand ("firmware list")) + "\n" + helpFor (*findCommand ("firmware upgrade")) + "\n"
               + helpFor (*findCommand ("firmware download"));

    if (const auto* command = findCommand (name))
        return helpFor (*command);

    // The error carries no command, so no particular usage follows the message.
    throw UsageError { "no such command: " + name + " (try travik --help)" };
}

/** The synopsis of a command, for a usage error about it. */
juce::String usageLinesFor (const juce::String& name)
{
    // Matches the exact name, or a name that continues with a blank. So "firmware" matches all
    // three firmware rows, while "firm" matches none.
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

//==============================================================================
/** An option, as opposed to an operand: "-" alone is a file name (standard
    output after -o), and "-5" a number.
*/
bool looksLikeOption (const juce::String& arg)
{
    // The length test keeps "-" alone as an operand. The digit test keeps "-5" as one too, whereas
    // "-o" and "--" count as options. That is why parse must pick out "--" itself after this
    // check.
    return arg.startsWithChar ('-') && arg.length() > 1 && ! arg.substring (1).containsOnly ("0123456789");
}

// Walks the arguments once, left to right, so options and operands may come in any order. Operand
// counts are checked only at the end.
Arguments parse (const Command& command, const juce::StringArray& args)
{
    Arguments parsed;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // After "--", every argument is an operand, even one that starts with "-".
        if (optionsEnded || ! looksLikeOption (arg))
        {
            parsed.operands.add (arg);
            continue;
        }

        // The "--" marker itself is never stored, either as an option or as an operand.
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        // "--name=value" as well as "--name value".
        const auto attached = arg.startsWith ("--") && arg.containsChar ('=');
        // Only a "--" option is split at "=". For example, "--format=tsv" is looked up as
        // "--format", whereas "-o=x" is looked up whole and fails as unknown.
        const auto name = attached ? arg.upToFirstOccurrenceOf ("=", false, false) : arg;
        const OptionSpec* spec = nullptr;

        for (const auto& option : command.options)
            if (name == option.name)
                spec = &option;

        if (spec == nullptr)
            throw UsageError { "unknown option for " + command.name + ": " + name, command.name };

        // A repeated option is refused, with or without a value, since values keeps only one entry
        // per name.
        if (parsed.has (name))
            throw UsageError { name + " is given twice", command.name };

        juce::String value;

        // A value comes from after "=" or from the next argument. The next argument is taken even
        // if it looks like an option, so "-o --format" gives -o the value "--format", and "-o -"
        // gives "-". A missing next argument, or "--server=", leaves the value empty and is
        // refused.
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
            // A flag given with "=", as in "--simulate=1", is refused instead of having its value
            // dropped.
            throw UsageError { name + " takes no value", command.name };
        }

        // A flag is stored with an empty value; callers test it with has(), not with get().
        parsed.values[name] = value;
    }

    const auto count = parsed.operands.size();

    if (count < command.minOperands)
        throw UsageError { command.name + " needs more arguments", command.name };

    // The message names the first operand past the limit. For example, "factory a b" with
    // maxOperands 1 names "b".
    if (count > command.maxOperands)
        throw UsageError { "too many arguments for " + command.name + ": " + parsed.operands[command.maxOperands],
                           command.name };

    return parsed;
}

/** --help, -h or --version among the arguments before "--": they win over
    anything else on the line, as they ask for no work.
*/
std::optional<juce::String> askedForHelpOrVersion (const juce::StringArray& args, const Command* command)
{
    // A command whose own --version takes a value ("firmware download --version
    // 1.3") asks for the program's version only with --version on its own.
    auto versionTakesValue = false;

    // In the table as it stands, only "firmware download" has a "--version" option that takes a
    // value.
    if (command != nullptr)
        for (const auto& option : command->options)
            versionTakesValue = versionTakesValue || (juce::String (option.name) == "--version" && option.takesValue);

    // The scan stops at "--", so "travik send -- --help" is not a request for help.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--")
            break;

        // For such a command, "--version 1.3" is skipped together with its value. A "--version"
        // that comes last, or is followed by something that looks like an option ("--version -o
        // f"), still asks for the program's version.
        if (arg == "--version" && versionTakesValue && i + 1 < args.size() && ! looksLikeOption (args[i + 1]))
        {
            ++i;
            continue;
        }

        // The first match wins, so "--version --help" answers with the version. "-h" is returned
        // as "--help", so callers test for only one spelling.
        if (arg == "--help" || arg == "-h" || arg == "--version")
            return arg == "-h" ? juce::String ("--help") : arg;
    }

    return std::nullopt;
}
} // namespace Travik
