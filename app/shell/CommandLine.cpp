/*
 * Reads the editor's arguments into one action plus the files to open, and builds the texts
 * printed for help, version and a missing display. Parsing stops at the first unknown option. Help
 * and version only replace runEditor, so the first one given wins.
 */
#include "app/shell/CommandLine.h"

#include "TravikVersion.h"

namespace
{
constexpr auto programFile = "DalviVPlusTravik";
} // namespace

//==============================================================================
CommandLine CommandLine::parse (const juce::StringArray& arguments)
{
    CommandLine result;
    bool optionsEnded = false;

    for (const auto& argument : arguments)
    {
        // A lone "-" is kept as a file name and empty arguments are dropped. After "--", every
        // argument is a file: {"--", "-x.travik"} gives one file, "-x.travik".
        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            if (argument.isNotEmpty())
                result.files.add (argument);

            continue;
        }

        // Only the first "--" ends the options and is not kept. A later "--" goes through the
        // branch above and becomes a file.
        if (argument == "--")
        {
            optionsEnded = true;
        }
        else if (argument == "--help" || argument == "-h")
        {
            // The first answer asked for wins; a usage error found before it stands.
            if (result.action == Action::runEditor)
                result.action = Action::printHelp;
        }
        else if (argument == "--version" || argument == "-V")
        {
            // As with help, {"-V", "-h"} prints the version.
            if (result.action == Action::runEditor)
                result.action = Action::printVersion;
        }
        else
        {
            // The parser returns at once, so later arguments are not read. {"a.travik", "-x",
            // "b.travik"} gives usageError with only a.travik in files.
            result.action = Action::usageError;
            result.problem = "unknown option " + argument.quoted();
            return result;
        }
    }

    return result;
}

juce::String CommandLine::usage()
{
    const juce::String program (programFile);
    const juce::StringArray lines {
        "Usage: " + program + " [FILE.travik...]",
        "       " + program + " --help | --version",
        "",
        "Opens the Dalvi V+ Travik editor, which edits the button maps of a Dalvi V+,",
        "sends them to the device and upgrades its firmware. Each map file named is",
        "loaded as \"Load File\" loads it. When the editor runs already, the files go",
        "to that window instead, and this start ends.",
        "",
        "Options:",
        "  -h, --help     show this text and exit",
        "  -V, --version  show the name and version and exit",
        "",
        "The editor needs a graphical display; the command-line tool travik does the",
        "same work without one.",
        "",
        "The manual: man " + program + " (and man travik).",
    };

    // The trailing newline makes the printed text end with a line break.
    return lines.joinIntoString ("\n") + "\n";
}

juce::String CommandLine::versionLine()
{
    return juce::String ("Dalvi V+ Travik ") + TravikVersion::number + "\n";
}

juce::String CommandLine::noDisplayMessage (const juce::String& displayName)
{
    // The name is quoted, so ":1" gives "cannot open the display ":1" (DISPLAY)".
    const auto which = displayName.isEmpty() ? juce::String ("no display is set (DISPLAY is empty)")
                                             : "cannot open the display " + displayName.quoted() + " (DISPLAY)";

    return juce::String (programFile) + ": " + which + ".\n"
           + "The editor needs a graphical display; the command-line tool travik works without one"
             " (see man travik).\n";
}
