#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

/** travik's command line: what a command is, how its arguments are taken apart,
    and the one table of commands (commands()) that the dispatch, the help, the
    manual page and the bash completion follow. A new command is a function in
    the file of its family and one row in that table.
*/
namespace Travik
{
constexpr int exitOk = 0, exitFailed = 1, exitUsage = 2;

/** `check` only: the map loads, but not as the file has it (its warnings say how). */
constexpr int exitWarnings = 3;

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
Failure failureAbout (const juce::String& subject, const juce::String& text);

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

/** Every command, in the order the overview lists them. */
const std::vector<Command>& commands();

/** The command of that name ("firmware list"), or nullptr. */
const Command* findCommand (const juce::String& name);

/** The usage and details of a command, as "travik COMMAND --help" shows them. */
juce::String helpFor (const Command& command);

/** The help of one command, or of every firmware command for "firmware". */
juce::String helpFor (const juce::String& name);

/** The synopsis of a command, for a usage error about it. */
juce::String usageLinesFor (const juce::String& name);

//==============================================================================
/** An option, as opposed to an operand: "-" alone is a file name (standard
    output after -o), and "-5" a number.
*/
bool looksLikeOption (const juce::String& arg);

/** The arguments after a command's name taken apart as `command` takes them;
    what it doesn't take is a usage error.
*/
Arguments parse (const Command& command, const juce::StringArray& args);

/** --help, -h or --version among the arguments before "--": they win over
    anything else on the line, as they ask for no work. For a command whose own
    --version takes a value, only a --version without one counts.
*/
std::optional<juce::String> askedForHelpOrVersion (const juce::StringArray& args, const Command* command = nullptr);
} // namespace Travik
