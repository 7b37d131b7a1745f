#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** What the editor's command line asks for, read before anything of the window
    system starts: the editor itself with the map files to load, or one of the
    answers a terminal expects (the version, the usage), or a usage error.
*/
struct CommandLine
{
    enum class Action
    {
        runEditor,
        printVersion,
        printHelp,
        usageError
    };

    Action action = Action::runEditor;

    /** The map files named, as given (relative to the working folder). */
    juce::StringArray files;

    /** For a usage error: what was wrong, one line. */
    juce::String problem;

    /** Reads the arguments after the program's name. "--" ends the options, so
        a file whose name starts with "-" can still be named.
    */
    static CommandLine parse (const juce::StringArray& arguments);

    /** The text of --help. */
    static juce::String usage();

    /** The text of --version: the name and the version number. */
    static juce::String versionLine();

    /** The lines printed on stderr when no display can be opened. */
    static juce::String noDisplayMessage (const juce::String& displayName);

    static constexpr int exitUsageError = 2;
    static constexpr int exitNoDisplay = 1;
};
