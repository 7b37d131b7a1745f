#include "tools/travik/MapFileCommands.h"

#include "app/files/FileFailure.h"
#include "app/files/MapFile.h"
#include "app/model/Arrays.h"
#include "tools/travik/Session.h"

#include <iostream>

using namespace Travik;

namespace
{
/** A whole number given on the command line; anything else is a usage error. */
int numberArgument (const juce::String& text, const juce::String& what)
{
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
        throw UsageError { what + " must be a whole number, not \"" + text + "\"", "set" };

    return text.getIntValue();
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
} // namespace

namespace Travik
{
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

    // A file that is no map at all (unreadable, empty, not UTF-8, not XML, or
    // XML this program does not take) has nothing in it to report: the check
    // itself failed, and says why on standard error like every other failure.
    if (problems.size() == 1 && FileFailure::firstLine (problems[0]) == "Could not load mapping data")
        throw failureAbout (args.operands[0], loadFailureText (problems[0], file));

    // What is found in a map is what the command was asked for: all of it on
    // standard output, whether it is one problem or many, and the status says
    // which kind there was.
    for (const auto& problem : problems)
        std::cout << problem << "\n";

    if (! problems.isEmpty())
        return exitFailed;

    // The file loads; these are what loading does not take as it stands.
    for (const auto& note : notes)
        std::cout << "warning: " << note << "\n";

    std::cout << "OK\n";
    return notes.isEmpty() ? exitOk : exitWarnings;
}

int runSet (const Arguments& args)
{
    const auto& path = args.operands[0];
    const auto id = numberArgument (args.operands[1], "ID");
    const auto type = messageTypeSlug (args.operands[2]);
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
} // namespace Travik
