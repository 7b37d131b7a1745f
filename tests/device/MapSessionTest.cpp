/*
 * Checks MapSession, which keeps for each mode the file its map was saved to or loaded from and
 * whether the map changed since. It proposes where file choosers open, saves and loads map files
 * with messages on failure, words the quit question about unsaved maps, and restores maps from a
 * recovery file. The Session fixture refreshes once at construction and counts each
 * onStateChanged. Each test edits the model and refreshes, as the editor does, before reading the
 * session.
 */
#include "app/device/MapSession.h"
#include "app/files/MapFile.h"
#include "app/files/RecoveryFile.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ScopedDeviceModel;
using testsupport::TempFolder;

/** The map session on a fresh device model. */
struct Session
{
    Session()
    {
        session.onStateChanged = [this] { ++numStateChanges; };
        // This first refresh reports the starting state, so the change count starts at 1.
        session.refresh();
    }

    /** Changes control 1 of the current map, as the value box does. */
    void editControl1()
    {
        const auto value = (int) model->getCurrentMap().getControlById (1).getProperty (Tags::value);
        CtAssignment change;
        // Toggling between 20 and 21 makes every call a real change, whatever value the control
        // had.
        change.value = value == 20 ? 21 : 20;
        ASSERT_TRUE (model->assignControl (1, change).wasOk());
        session.refresh();
    }

    // The type reads back as text, such as "note" or "cc".
    juce::String typeOfControl (int id) const
    {
        return model->getCurrentMap().getControlById (id).getProperty (Tags::type).toString();
    }

    ScopedDeviceModel model;
    TempFolder folder;
    MapSession session;
    int numStateChanges = 0;
};

// The choosers' default folder is the user's documents folder, or the home folder where no
// documents folder exists.
juce::File documentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

//==============================================================================
TEST (MapSession, TheCurrentFileAndWhetherTheMapChangedAreToldAsTheyChange)
{
    Session s;
    EXPECT_EQ (s.session.describeCurrentFile(), "No file, unchanged");
    EXPECT_EQ (s.numStateChanges, 1);

    s.model->setCtMode (CtMode::UserDefined);
    s.editControl1();
    EXPECT_EQ (s.session.describeCurrentFile(), "No file, changed");
    EXPECT_TRUE (s.session.isCurrentModified());
    EXPECT_EQ (s.numStateChanges, 2);

    const auto file = s.folder / "my map.travik";
    EXPECT_TRUE (s.session.save (CtMode::UserDefined, file).wasOk());
    EXPECT_EQ (s.session.describeCurrentFile(), "my map.travik, unchanged");
    EXPECT_EQ (s.session.getCurrentFile(), file);
    EXPECT_EQ (s.numStateChanges, 3);

    s.editControl1();
    EXPECT_EQ (s.session.describeCurrentFile(), "my map.travik, changed");

    // Nothing new, nothing told.
    s.session.refresh();
    // Count: 1 at construction, 2 after the first edit, 3 after the save, 4 after the second edit;
    // the extra refresh adds none.
    EXPECT_EQ (s.numStateChanges, 4);

    // Another mode has its own state.
    s.model->setCtMode (CtMode::Logic);
    // Logic has neither a file nor an edit of its own, whatever User Defined has.
    EXPECT_EQ (s.session.describeCurrentFile(), "No file, unchanged");
    EXPECT_EQ (s.session.getCurrentFile(), juce::File());
}

TEST (MapSession, TheChoosersOpenWhereTheLastMapWentOrInTheDocumentsFolder)
{
    Session s;
    TempFolder other;
    const auto saved = other / "kept.travik";

    EXPECT_EQ (s.session.folderForChoosers(), documentsFolder());
    // With no map saved yet, the proposed file is the mode's name plus ".travik" in the default
    // folder.
    EXPECT_EQ (s.session.proposedSaveFile (CtMode::Mackie), documentsFolder().getChildFile ("Mackie.travik"));

    ASSERT_TRUE (s.session.save (CtMode::Mackie, saved).wasOk());
    EXPECT_EQ (s.session.folderForChoosers(), other.get());

    // The map's file's name is proposed again; another map proposes its mode's.
    EXPECT_EQ (s.session.proposedSaveFile (CtMode::Mackie), saved);
    // User Defined has no file of its own, so its name is proposed in the folder the last save
    // used.
    EXPECT_EQ (s.session.proposedSaveFile (CtMode::UserDefined), other / "User Defined.travik");

    // A load moves the choosers to the loaded file's folder.
    const auto elsewhere = s.folder / "loaded.travik";
    ASSERT_TRUE (saved.copyFileTo (elsewhere));
    EXPECT_TRUE (s.session.load (elsewhere).wasOk());
    // A load moves the choosers just as a save does.
    EXPECT_EQ (s.session.folderForChoosers(), s.folder.get());
}

//==============================================================================
TEST (MapSession, SavingAddsTheExtensionOnlyToANameWithout)
{
    struct Case
    {
        const char* typed;
        const char* written;
    };

    // The extension is added only to a name that has none. A trailing dot gets "travik" after it,
    // not a second dot, while "other.xml" and "two.dots.map" stay as typed.
    const Case cases[] {
        { "plain", "plain.travik" },
        { "ends with a dot.", "ends with a dot.travik" },
        { "already.travik", "already.travik" },
        { "other.xml", "other.xml" },
        { "two.dots.map", "two.dots.map" },
    };

    Session s;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto typed = s.folder / c.typed;
        EXPECT_EQ (MapSession::fileToSaveFor (typed), s.folder / c.written);
        EXPECT_FALSE (MapSession::needsReplaceQuestion (typed)) << "nothing is there yet";

        // Saving to fileToSaveFor's result writes the name with the extension, and a good save has
        // an empty message.
        const auto outcome = s.session.save (CtMode::Mackie, MapSession::fileToSaveFor (typed));
        EXPECT_TRUE (outcome.wasOk());
        EXPECT_EQ (outcome.message, "");
        EXPECT_TRUE ((s.folder / c.written).existsAsFile());

        // Saved once, the file with the extension is there to be replaced.
        EXPECT_EQ (MapSession::needsReplaceQuestion (typed), juce::String (c.typed) != c.written);
    }

    // Every case wrote its own file, so there is one file per case.
    EXPECT_EQ (s.folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) std::size (cases));
}

// Fault: a map saved as "mymap" was written without an extension, and the
// editor's own load chooser, which shows "*.travik", could not show it.
TEST (MapSession, AMapSavedUnderANameWithoutExtensionLoadsAgain)
{
    // The filter is built as the load chooser builds it, so this checks what the user would be
    // shown.
    const juce::WildcardFileFilter loadChooserFilter ("*.travik", "*", "Map files");

    Session s;
    s.model->setCtMode (CtMode::UserDefined);
    CtAssignment change;
    change.type = CtType::Cc;
    // A default CtAssignment with only the type set turns control 9 from a note into a cc.
    ASSERT_TRUE (s.model->assignControl (9, change).wasOk());
    ASSERT_EQ (s.typeOfControl (9), "cc");

    const auto saved = s.folder / "mymap.travik";
    EXPECT_TRUE (s.session.save (CtMode::UserDefined, MapSession::fileToSaveFor (s.folder / "mymap")).wasOk());

    // Only the name with the extension was written.
    EXPECT_FALSE ((s.folder / "mymap").exists());
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (loadChooserFilter.isFileSuitable (saved));

    // What the load chooser offers loads back into the same map.
    s.model->resetCurrentMap();
    ASSERT_EQ (s.typeOfControl (9), "note");
    const auto loaded = s.session.load (saved);
    EXPECT_TRUE (loaded.wasOk());
    EXPECT_EQ (loaded.message, "");
    EXPECT_EQ (s.typeOfControl (9), "cc");
}

// Fault: saving onto an empty folder deleted the folder and put the map in its
// place; onto a read-only file it replaced the file. Both reported nothing.
TEST (MapSession, ASaveLeavesATargetItMayNotReplaceAndSaysWhy)
{
    Session s;
    // A folder named like a map file, which a save must not replace.
    const auto emptyFolder = s.folder / "folder.travik";
    ASSERT_TRUE (emptyFolder.createDirectory());
    const auto readOnly = s.folder / "read-only.travik";
    ASSERT_TRUE (readOnly.replaceWithText ("old content"));
    ASSERT_TRUE (readOnly.setReadOnly (true));

    const struct
    {
        juce::File target;
        const char* reason;
    } cases[] {
        { emptyFolder, "it is a folder" },
        { readOnly, "the file is read-only" },
        { (s.folder / "no-such-folder").getChildFile ("x.travik"), "the folder does not exist" },
    };

    for (const auto& [target, reason] : cases)
    {
        SCOPED_TRACE (target.getFullPathName());
        const auto outcome = s.session.save (CtMode::Mackie, target);
        EXPECT_FALSE (outcome.wasOk());

        // The program's text, then which file and why.
        EXPECT_EQ (outcome.message, "Failed to write mapping file\n" + target.getFullPathName() + ": " + reason);
        // A failed save does not become the mode's current file.
        EXPECT_EQ (s.session.getCurrentFile(), juce::File());
    }

    EXPECT_TRUE (emptyFolder.isDirectory());
    EXPECT_EQ (readOnly.loadFileAsString(), "old content");
    // Only the two entries made above remain: no map was written, and the missing folder was not
    // created.
    EXPECT_EQ (s.folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (MapSession, ALoadSaysWhyItFailedOrWhatItDidNotTake)
{
    Session s;
    const auto garbage = s.folder / "garbage.travik";
    // The XML is cut off after its opening elements.
    ASSERT_TRUE (garbage.replaceWithText ("<map mode=\"Logic\"><controls>"));

    s.model->setCtMode (CtMode::UserDefined);
    const auto failed = s.session.load (garbage);
    EXPECT_FALSE (failed.wasOk());
    // The text is 28 characters long, so byte 28 is where it ends.
    EXPECT_EQ (failed.message, "Could not load mapping data\n" + garbage.getFullPathName()
                                   + ": the file is not a map file: no element found (at byte 28)");
    // A failed load leaves the current mode as it was.
    EXPECT_EQ (s.model->getCurrentCtMode(), CtMode::UserDefined);

    // A Mackie file whose control 1 says what the Mackie map cannot send.
    const auto file = s.folder / "mackie.travik";
    ASSERT_TRUE (s.session.save (CtMode::Mackie, file).wasOk());
    const auto factoryLine = juce::String ("<control id=\"1\" kind=\"button\" type=\"note\" chan=\"1\" value=\"40\"/>");
    ASSERT_TRUE (file.loadFileAsString().contains (factoryLine));
    // Control 1 of the saved Mackie map is rewritten to a cc on channel 3 with value 20, which the
    // Mackie map cannot send.
    ASSERT_TRUE (file.replaceWithText (file.loadFileAsString().replace (factoryLine, "<control id=\"1\" kind=\"button\" type=\"cc\" chan=\"3\" value=\"20\"/>"),
                                       false, false, nullptr));

    const auto partly = s.session.load (file);
    // The load still succeeds and switches to the file's mode, but its message names the control
    // it did not take.
    EXPECT_TRUE (partly.wasOk());
    EXPECT_EQ (s.model->getCurrentCtMode(), CtMode::Mackie);
    EXPECT_TRUE (partly.message.startsWith ("The file was loaded, but not all of it as it stands:")) << partly.message;
    EXPECT_TRUE (partly.message.contains ("control 1: cc, channel 3, value 20 not taken")) << partly.message;
}

//==============================================================================
TEST (MapSession, TheQuitQuestionNamesTheUnsavedMapsAndTheirFiles)
{
    Session s;
    EXPECT_EQ (s.session.describeUnsavedMaps(), "") << "nothing to ask";

    s.model->setCtMode (CtMode::UserDefined);
    s.editControl1();
    // With one map unsaved, the question uses the singular wording and names the map with its
    // "(MCP)" label.
    EXPECT_EQ (s.session.describeUnsavedMaps(),
               "This map has changes that are not saved:\n  User Defined (MCP)\n\nSave them before quitting?");

    ASSERT_TRUE (s.session.save (CtMode::UserDefined, s.folder / "ud.travik").wasOk());
    s.editControl1();
    s.model->setCtMode (CtMode::Logic);
    s.editControl1();

    EXPECT_EQ (s.session.getUnsavedModes(), (juce::Array<CtMode> { CtMode::Logic, CtMode::UserDefined }));
    const auto question = s.session.describeUnsavedMaps();
    EXPECT_TRUE (question.startsWith ("These maps have changes that are not saved:")) << question;
    // A map that has a file is named with that file's name in brackets; Logic has none.
    EXPECT_TRUE (question.contains ("  User Defined (MCP) (ud.travik)")) << question;
    EXPECT_TRUE (question.contains ("  Logic Pro\n")) << question;

    // A map with a file is saved to it; one without has none to go to.
    EXPECT_TRUE (s.session.saveToItsFile (CtMode::UserDefined).wasOk());
    // Saving to its file writes exactly the map's text from MapFile::toText.
    EXPECT_EQ ((s.folder / "ud.travik").loadFileAsString(), MapFile::toText (s.model->getMapOf (CtMode::UserDefined)));
    // Logic has no file, so its save fails and it stays unsaved.
    EXPECT_FALSE (s.session.saveToItsFile (CtMode::Logic).wasOk());
    EXPECT_EQ (s.session.getUnsavedModes(), (juce::Array<CtMode> { CtMode::Logic }));
}

//==============================================================================
TEST (MapSession, RecoveredMapsComeBackAsUnsavedChangesAndTheFileIsUsedUp)
{
    TempFolder data;
    const auto recovery = data / RecoveryFile::fileName;

    {
        ScopedDeviceModel before;
        before->setCtMode (CtMode::UserDefined);
        CtAssignment change;
        change.value = 21;
        // Control 6 of User Defined now has value 21, so that map is modified.
        before->assignControl (6, change);
        // keepUnsavedMaps writes the modified maps to the recovery file before this model goes.
        ASSERT_TRUE (before->keepUnsavedMaps (recovery).wasOk());
    }

    Session s;
    EXPECT_TRUE (s.session.canRecoverFrom (recovery));
    EXPECT_TRUE (MapSession::describeRecovery().contains ("Restore them as unsaved changes?"));

    // The new model starts fresh; the restore brings the map back as a change, with no file, and
    // switches to its mode.
    EXPECT_TRUE (s.session.restore (recovery).wasOk());
    // A restore that works deletes the recovery file.
    EXPECT_FALSE (recovery.exists());
    EXPECT_TRUE (s.model->isModified (CtMode::UserDefined));
    EXPECT_EQ (s.model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ (s.session.describeCurrentFile(), "No file, changed");
    EXPECT_FALSE (s.session.canRecoverFrom (recovery)) << "used up";
}

TEST (MapSession, ADamagedRecoveryFileIsReportedAndKept)
{
    Session s;
    const auto recovery = s.folder / RecoveryFile::fileName;
    // The text is cut off inside the recovery data.
    ASSERT_TRUE (recovery.replaceWithText ("<recovery><unsaved"));

    const auto result = s.session.restore (recovery);
    EXPECT_TRUE (result.failed());
    // The message ends by saying where the file stays.
    EXPECT_TRUE (result.getErrorMessage().endsWith ("\nThe file stays at " + recovery.getFullPathName()))
        << result.getErrorMessage();
    EXPECT_TRUE (recovery.exists());
    // A failed restore leaves no map modified.
    EXPECT_TRUE (s.model->getModifiedModes().isEmpty());
}

TEST (MapSession, NoRecoveryFileIsNothingToOfferAndDiscardDeletesOne)
{
    Session s;
    const auto recovery = s.folder / RecoveryFile::fileName;
    EXPECT_FALSE (s.session.canRecoverFrom (recovery));

    // Any file at that path counts as something to offer, even text that is not recovery data.
    ASSERT_TRUE (recovery.replaceWithText ("kept maps"));
    EXPECT_TRUE (s.session.canRecoverFrom (recovery));
    MapSession::discard (recovery);
    EXPECT_FALSE (recovery.exists());
}

TEST (MapSession, WithoutADeviceModelNothingIsLoadedSavedOrAsked)
{
    // With the singleton deleted, the session below has no device model.
    DalviPlus::singletonHolder.deleteInstance();
    TempFolder folder;
    MapSession session;
    auto told = 0;
    session.onStateChanged = [&] { ++told; };

    session.refresh();
    // Without a model, refresh reports no state at all.
    EXPECT_EQ (told, 0);
    EXPECT_FALSE (session.save (CtMode::Mackie, folder / "x.travik").wasOk());
    // A save without a model writes nothing.
    EXPECT_FALSE ((folder / "x.travik").exists());
    EXPECT_FALSE (session.load (folder / "x.travik").wasOk());
    EXPECT_EQ (session.describeUnsavedMaps(), "");
    EXPECT_FALSE (session.canRecoverFrom (folder / "x.travik"));
}
