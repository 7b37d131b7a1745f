/*
 * Checks CommandLine::parse against a table of argument lists; each case gives the action chosen,
 * the files kept in order, and the problem text, which stays empty unless an argument is refused.
 */
#include "app/shell/CommandLine.h"

#include <gtest/gtest.h>

TEST (CommandLine, TellsTheEditorFromTheAnswersAndTheErrors)
{
    using Action = CommandLine::Action;

    struct Case
    {
        juce::StringArray arguments;
        Action action;
        juce::StringArray files;
        const char* problem;
    };

    // Plain arguments stay files even beside --version. An unknown option outranks --help, and -h
    // before --version gives help. Everything after -- is a file, and an empty argument is
    // dropped.
    const Case cases[] {
        { {}, Action::runEditor, {}, "" },
        { { "a.travik", "b c.travik" }, Action::runEditor, { "a.travik", "b c.travik" }, "" },
        { { "--version" }, Action::printVersion, {}, "" },
        { { "-V" }, Action::printVersion, {}, "" },
        { { "--help" }, Action::printHelp, {}, "" },
        { { "-h", "--version" }, Action::printHelp, {}, "" },
        { { "a.travik", "--version" }, Action::printVersion, { "a.travik" }, "" },
        { { "--bogus" }, Action::usageError, {}, "unknown option \"--bogus\"" },
        { { "--help", "-x" }, Action::usageError, {}, "unknown option \"-x\"" },
        { { "--", "--version", "-" }, Action::runEditor, { "--version", "-" }, "" },
        { { "" }, Action::runEditor, {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" ").toStdString());
        const auto parsed = CommandLine::parse (c.arguments);

        EXPECT_EQ (parsed.action, c.action);
        EXPECT_EQ (parsed.files, c.files);
        EXPECT_EQ (parsed.problem, c.problem);
    }
}
