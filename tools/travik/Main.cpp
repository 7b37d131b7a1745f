// travik: the command-line front of the Dalvi V+ editor's own code. Everything it
// prints comes from the same model, file, transfer and device code the editor
// uses; this file only reads arguments and prints.

#include "tools/travik/CommandLine.h"
#include "tools/travik/Console.h"
#include "zorvane_core/CommandLineSignals.h"
#include "zorvane_core/MidiPorts.h"

#include "TravikVersion.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

using namespace Travik;

namespace
{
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

        if (sub == "list" || sub == "upgrade" || sub == "download")
        {
            name << " " << sub;
            args.remove (0);
        }
        else if (! askedForHelpOrVersion (args))
        {
            throw UsageError { sub.isEmpty() ? "firmware needs list, upgrade or download" : "unknown firmware command: " + sub,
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

    if (const auto asked = askedForHelpOrVersion (args, findCommand (name)))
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
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT end the run at once, but not in the
    // middle of a firmware upload, which they let finish, nor of a save, which
    // they let finish first so that nothing is left half-written.
    const zorvane::CommandLineSignals signals ("travik");
    zorvane::MidiPorts::keepSystemErrorsOffTheTerminal();

    Console::useUtf8Streams();

    juce::ScopedJuceInitialiser_GUI juce;
    const auto args = Console::arguments (argc, argv);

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
