/*
 * Tests how the device model tracks unsaved changes to its control maps. An edit marks only the
 * current mode as modified, and undo or redo follows it. Saving or opening a file clears the mark,
 * records the file and its folder, and makes that file the reference for later edits. A failed
 * save or open leaves all of this alone. Changed maps go through a recovery file to a fresh model,
 * and the last map folder comes back through the settings folder.
 */
#include "app/files/RecoveryFile.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ScopedDeviceModel;
using testsupport::TempFolder;

// Only the value is set; every other field of the assignment keeps its default.
CtAssignment valueOf (int value)
{
    CtAssignment change;
    change.value = value;
    return change;
}
} // namespace

TEST (UnsavedMaps, AnEditChangesAMapAndUndoingItMakesItUnchangedAgain)
{
    ScopedDeviceModel model;
    model->setCtMode (CtMode::UserDefined);

    EXPECT_TRUE (model->getModifiedModes().isEmpty());

    ASSERT_TRUE (model->assignControl (5, valueOf (99)).wasOk());
    EXPECT_TRUE (model->isModified (CtMode::UserDefined));
    EXPECT_FALSE (model->isModified (CtMode::Mackie));
    EXPECT_EQ (model->getModifiedModes(), juce::Array<CtMode> { CtMode::UserDefined });

    // Undo brings control 5 back to the factory map's value, so the mode counts as unchanged.
    model->undo();
    EXPECT_FALSE (model->isModified (CtMode::UserDefined));

    model->redo();
    EXPECT_TRUE (model->isModified (CtMode::UserDefined));
}

TEST (UnsavedMaps, SavingAndLoadingMakeAMapUnchangedAndNameItsFile)
{
    ScopedDeviceModel model;
    TempFolder folder;
    model->setCtMode (CtMode::UserDefined);
    model->assignControl (5, valueOf (99));

    const auto saved = folder / "mine.travik";
    ASSERT_TRUE (model->saveCurrentMapping (saved).wasOk());
    EXPECT_FALSE (model->isModified (CtMode::UserDefined));
    EXPECT_EQ (model->getSourceFile (CtMode::UserDefined), saved);
    EXPECT_EQ (model->getSourceFile (CtMode::Mackie), juce::File());
    EXPECT_EQ (model->getMapFolder(), folder.get());

    // Changed against the file now, not against the factory map.
    model->assignControl (5, valueOf (98));
    EXPECT_TRUE (model->isModified (CtMode::UserDefined));
    // Putting back the saved value clears the mark again, so modified is decided by comparing
    // content, not by whether an edit happened.
    model->assignControl (5, valueOf (99));
    EXPECT_FALSE (model->isModified (CtMode::UserDefined));

    // The factory map differs from the file's value of 99, so a reset now counts as a change.
    model->resetCurrentMap();
    EXPECT_TRUE (model->isModified (CtMode::UserDefined));

    ASSERT_TRUE (model->openFile (saved).wasOk());
    EXPECT_FALSE (model->isModified (CtMode::UserDefined));
    EXPECT_EQ (model->getSourceFile (CtMode::UserDefined), saved);
}

TEST (UnsavedMaps, AFailedSaveOrLoadChangesNothing)
{
    ScopedDeviceModel model;
    TempFolder folder;
    model->setCtMode (CtMode::UserDefined);
    model->assignControl (5, valueOf (99));

    // The path lies in a folder that does not exist, so the save must fail without creating it.
    EXPECT_TRUE (model->saveCurrentMapping ((folder / "no-such-folder").getChildFile ("x.travik")).failed());
    EXPECT_TRUE (model->openFile (folder / "missing.travik").failed());

    EXPECT_TRUE (model->isModified (CtMode::UserDefined));
    EXPECT_EQ (model->getSourceFile (CtMode::UserDefined), juce::File());
    EXPECT_EQ (model->getMapFolder(), juce::File());
}

TEST (UnsavedMaps, AMapThatIsNotCurrentIsSavedToItsOwnFile)
{
    ScopedDeviceModel model;
    TempFolder folder;
    model->setCtMode (CtMode::UserDefined);
    model->assignControl (3, valueOf (17));
    // Leaving UserDefined keeps its unsaved edit while another mode is current.
    model->setCtMode (CtMode::Logic);

    ASSERT_TRUE (model->saveMapping (CtMode::UserDefined, folder / "ud.travik").wasOk());

    EXPECT_FALSE (model->isModified (CtMode::UserDefined));
    EXPECT_EQ (model->getCurrentCtMode(), CtMode::Logic);
    // The written file names its own mode, not the current one.
    EXPECT_TRUE ((folder / "ud.travik").loadFileAsString().contains ("mode=\"User Defined\""));
}

TEST (UnsavedMaps, TheRecoveryFileBringsBackTheChangedMapsAsUnsavedChanges)
{
    TempFolder folder;
    // The data folder is never created here, so keepUnsavedMaps must create it for the file to
    // exist.
    const auto recovery = (folder / "data").getChildFile (RecoveryFile::fileName);
    const auto source = folder / "ud.travik";

    {
        ScopedDeviceModel model;
        model->setCtMode (CtMode::UserDefined);
        model->assignControl (3, valueOf (17));
        ASSERT_TRUE (model->saveCurrentMapping (source).wasOk());
        // Control 4 now differs from the saved file, so a recovery file is needed.
        model->assignControl (4, valueOf (18));

        ASSERT_TRUE (model->keepUnsavedMaps (recovery).wasOk());
        ASSERT_TRUE (recovery.existsAsFile());
    }

    // A fresh model with no history must get the mode, the edits and the source file from the
    // recovery file alone.
    ScopedDeviceModel model;
    ASSERT_TRUE (model->restoreUnsavedMaps (recovery).wasOk());

    EXPECT_EQ (model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ (model->getModifiedModes(), juce::Array<CtMode> { CtMode::UserDefined });
    EXPECT_EQ (model->getSourceFile (CtMode::UserDefined), source);
    EXPECT_EQ ((int) model->getCurrentMap().getControlById (3)[Tags::value], 17);
    EXPECT_EQ ((int) model->getCurrentMap().getControlById (4)[Tags::value], 18);

    // Saved, it is unchanged again.
    ASSERT_TRUE (model->saveCurrentMapping (source).wasOk());
    EXPECT_TRUE (model->getModifiedModes().isEmpty());
}

TEST (UnsavedMaps, NothingUnsavedWritesNoRecoveryFile)
{
    ScopedDeviceModel model;
    TempFolder folder;

    // With no edits, success means nothing is written.
    ASSERT_TRUE (model->keepUnsavedMaps (folder / RecoveryFile::fileName).wasOk());
    EXPECT_FALSE ((folder / RecoveryFile::fileName).exists());
}

TEST (UnsavedMaps, TheFolderOfTheLastMapFileIsReadBackAtTheNextStart)
{
    TempFolder settings, maps;

    zorvane::VirtualMidiBackend midi;
    DalviPlus::Environment env (midi, zorvane::Waits::real());
    env.settingsFolder = settings.get();

    {
        // The scope ends this model before the next one starts, so the folder can only reach it
        // through the settings folder.
        DalviPlus model (env);
        ASSERT_TRUE (model.saveCurrentMapping (maps / "m.travik").wasOk());
    }

    DalviPlus next (env);
    EXPECT_EQ (next.getMapFolder(), maps.get());
}
