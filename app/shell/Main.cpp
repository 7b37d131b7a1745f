// The process entry. The command line's own answers (--help, --version, a usage
// error) and the check for a display come first, before JUCE starts anything of
// the window system; a start while the editor runs hands its files over and
// ends; otherwise the framework creates MainApp and runs its message loop.

#include "app/platform/DisplayCheck.h"
#include "app/shell/CommandLine.h"
#include "app/shell/InstanceHandover.h"
#include "app/shell/MainApp.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (MainApp)

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

#if JUCE_WINDOWS
    // argv holds the arguments in the ANSI code page, which loses every
    // character outside it: JUCE takes them from the UTF-16 command line.
    arguments = juce::JUCEApplicationBase::getCommandLineParameterArray();
    juce::ignoreUnused (argc, argv);
#else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
#endif

    const auto command = CommandLine::parse (arguments);

    switch (command.action)
    {
        case CommandLine::Action::printVersion:
            std::cout << CommandLine::versionLine() << std::flush;
            return 0;

        case CommandLine::Action::printHelp:
            std::cout << CommandLine::usage() << std::flush;
            return 0;

        case CommandLine::Action::usageError:
            std::cerr << "DalviVPlusTravik: " << command.problem << "\n"
                      << CommandLine::usage() << std::flush;
            return CommandLine::exitUsageError;

        case CommandLine::Action::runEditor:
            break;
    }

    if (! DisplayCheck::canOpenDisplay())
    {
        std::cerr << CommandLine::noDisplayMessage (DisplayCheck::displayName()) << std::flush;
        return CommandLine::exitNoDisplay;
    }

    // An editor that is still starting takes a moment before it listens.
    switch (InstanceHandover::handOver (command.files, juce::RelativeTime::seconds (15)))
    {
        case InstanceHandover::Start::handedOver:
            return 0;

        case InstanceHandover::Start::noAnswer:
            std::cerr << "DalviVPlusTravik: Dalvi V+ Travik runs already but does not answer;"
                         " the files were not opened\n"
                      << std::flush;
            return 1;

        case InstanceHandover::Start::first:
            break;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
#if JUCE_WINDOWS
    // JUCE reads the command line from Windows itself there.
    return juce::JUCEApplicationBase::main();
#else
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
#endif
}
