/*
 * Checks that RecoveryFile::write and RecoveryFile::read round-trip a list of maps with their
 * source files, and that read refuses each damaged file without touching the caller's list.
 */
#include "app/files/MapFile.h"
#include "app/files/RecoveryFile.h"
#include "app/model/ControllerMap.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using testsupport::TempFolder;

TEST (RecoveryFile, KeepsMapsAndTheirFilesAndReadsThemBack)
{
    TempFolder folder;
    // The file sits two folders down that nothing here creates, so a successful write must make
    // them itself.
    const auto file = (folder / "deep").getChildFile ("folder").getChildFile (RecoveryFile::fileName);

    CtMap userDefined (CtMode::UserDefined);
    CtAssignment change;
    change.value = 33;
    ASSERT_TRUE (userDefined.assign (9, change).wasOk());

    juce::Array<RecoveryFile::Entry> written;
    written.add ({ userDefined.getTree(), juce::File ("/maps/my map.travik") });
    // An entry with an empty File as its source checks that having no source also survives the
    // round trip.
    written.add ({ CtMap (CtMode::Logic).getTree(), juce::File() });

    ASSERT_TRUE (RecoveryFile::write (written, file).wasOk());

    juce::Array<RecoveryFile::Entry> read;
    ASSERT_TRUE (RecoveryFile::read (file, read).wasOk());
    ASSERT_EQ (read.size(), 2);

    for (int i = 0; i < 2; ++i)
    {
        // Maps are compared by their MapFile::toText output.
        EXPECT_EQ (MapFile::toText (read[i].map), MapFile::toText (written[i].map));
        EXPECT_EQ (read[i].source, written[i].source);
    }

    // Nothing but the file itself is left in its folder.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (RecoveryFile, ADamagedFileIsRefusedAndChangesNothing)
{
    TempFolder folder;
    const auto file = folder / RecoveryFile::fileName;

    struct Case
    {
        const char* name;
        const char* text;
    };

    const Case cases[] {
        { "empty", "" },
        { "truncated", "<recovery><unsaved source=\"\"><map mode=\"Logic\"" },
        { "another document", "<modes current=\"Logic\"/>" },
        { "a map that is no map", "<recovery><unsaved source=\"\"><map mode=\"Logic\" name=\"x\"/></unsaved></recovery>" },
        { "no map", "<recovery><unsaved source=\"\"/></recovery>" },
    };

    for (const auto& c : cases)
    {
        // Adds the case's name to any failure reported inside this loop.
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));

        juce::Array<RecoveryFile::Entry> entries;
        // The list already holds one map, so size 1 afterwards shows that a failed read neither
        // cleared it nor appended to it.
        entries.add ({ CtMap (CtMode::Mackie).getTree(), {} });
        EXPECT_TRUE (RecoveryFile::read (file, entries).failed());
        EXPECT_EQ (entries.size(), 1);
    }
}
