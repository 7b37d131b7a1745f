#include "app/files/MapFile.h"
#include "app/files/RecoveryFile.h"
#include "app/ui/ContentComponent.h"
#include "tests/support/FakeEditorDialogs.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using testsupport::FakeEditorDialogs;
using testsupport::ScopedDeviceModel;
using testsupport::TempFolder;
using Answer = EditorDialogs::UnsavedMapsAnswer;

/** The main view on a fresh device model, with scripted dialogs. */
struct View
{
    View() : view (dialogs, model.midi) {}

    void command (const juce::String& text)
    {
        auto* button = view.findCommandButton (text);
        ASSERT_NE (button, nullptr) << text;
        button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    void chooseMode (CtMode mode)
    {
        view.getModeComboBox().setSelectedItemIndex ((int) mode, juce::sendNotificationSync);
    }

    /** Changes control 1 of the current map, as the value box does. */
    void editControl1()
    {
        auto& button = view.getControlSection().getButton (0);
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        auto& box = view.getValueComboBox();
        box.setSelectedItemIndex ((box.getSelectedItemIndex() + 1) % box.getNumItems(), juce::sendNotificationSync);
    }

    juce::String label() { return view.getFileStatus(); }

    ScopedDeviceModel model;
    FakeEditorDialogs dialogs;
    TempFolder folder;
    ContentComponent view;
};

juce::File documentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

//==============================================================================
TEST (UnsavedMapsView, NothingUnsavedEndsWithoutAQuestion)
{
    View v;
    EXPECT_TRUE (v.view.settleUnsavedMapsBeforeQuit());
    EXPECT_TRUE (v.dialogs.unsavedMapsQuestions.empty());
}

TEST (UnsavedMapsView, TheQuestionNamesTheChangedMapsAndItsAnswerDecides)
{
    struct Case
    {
        const char* name;
        std::optional<Answer> answer;
        bool mayQuit;
    };

    const Case cases[] {
        { "stay", Answer::stay, false },
        { "closed (Escape)", std::nullopt, false },
        { "discard", Answer::discard, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        View v;
        v.chooseMode (CtMode::UserDefined);
        v.editControl1();
        v.dialogs.unsavedMapsAnswers.push_back (c.answer);

        EXPECT_EQ (v.view.settleUnsavedMapsBeforeQuit(), c.mayQuit);
        ASSERT_EQ (v.dialogs.unsavedMapsQuestions.size(), 1u);
        EXPECT_TRUE (v.dialogs.unsavedMapsQuestions[0].contains ("User Defined (MCP)"));
        EXPECT_EQ (v.dialogs.numSaveChoosers, 0);
        EXPECT_TRUE (v.model->isModified (CtMode::UserDefined));
    }
}

TEST (UnsavedMapsView, SaveWritesAMapToItsFileAndAsksAFileForOneWithout)
{
    for (const bool hasFile : { true, false })
    {
        SCOPED_TRACE (hasFile ? "from a file" : "without a file");
        View v;
        const auto own = v.folder / "ud.travik";
        v.chooseMode (CtMode::UserDefined);

        if (hasFile)
        {
            v.dialogs.filesToSave.push_back (own);
            v.command ("Save File");
        }

        v.editControl1();
        v.chooseMode (CtMode::Logic);

        v.dialogs.unsavedMapsAnswers.push_back (Answer::save);
        v.dialogs.filesToSave.push_back (v.folder / "mine");
        const auto choosersBefore = v.dialogs.proposedSaveFiles.size();

        EXPECT_TRUE (v.view.settleUnsavedMapsBeforeQuit());
        EXPECT_TRUE (v.model->getModifiedModes().isEmpty());

        // The map being saved is the one on show.
        EXPECT_EQ (v.view.getModeComboBox().getSelectedItemIndex(), (int) CtMode::UserDefined);

        const auto written = hasFile ? own : v.folder / "mine.travik";
        EXPECT_EQ (v.model->getSourceFile (CtMode::UserDefined), written);
        EXPECT_EQ (written.loadFileAsString(), MapFile::toText (v.model->getCurrentMap().getTree()));

        if (hasFile)
        {
            EXPECT_EQ (v.dialogs.proposedSaveFiles.size(), choosersBefore);
        }
        else
        {
            // The mode's name in the documents folder, where no map has gone yet.
            ASSERT_EQ (v.dialogs.proposedSaveFiles.size(), choosersBefore + 1);
            EXPECT_EQ (v.dialogs.proposedSaveFiles.back(), documentsFolder().getChildFile ("User Defined.travik"));
        }
    }
}

TEST (UnsavedMapsView, ACancelledChooserOrAFailedSaveStays)
{
    for (const bool failing : { false, true })
    {
        SCOPED_TRACE (failing ? "failed save" : "cancelled chooser");
        View v;
        v.chooseMode (CtMode::UserDefined);
        v.editControl1();
        v.dialogs.unsavedMapsAnswers.push_back (Answer::save);

        if (failing)
            v.dialogs.filesToSave.push_back ((v.folder / "no-such-folder").getChildFile ("x.travik"));

        EXPECT_FALSE (v.view.settleUnsavedMapsBeforeQuit());
        EXPECT_TRUE (v.model->isModified (CtMode::UserDefined));
        EXPECT_EQ (v.dialogs.alerts.size(), failing ? 1u : 0u);
    }
}

//==============================================================================
// What the line says is MapSessionTest's; the view keeps it current.
TEST (UnsavedMapsView, TheFileLabelFollowsEditsSavesAndTheMode)
{
    View v;
    EXPECT_EQ (v.label(), "No file, unchanged");

    v.chooseMode (CtMode::UserDefined);
    v.editControl1();
    EXPECT_EQ (v.label(), "No file, changed");

    v.dialogs.filesToSave.push_back (v.folder / "my map.travik");
    v.command ("Save File");
    EXPECT_EQ (v.label(), "my map.travik, unchanged");

    v.editControl1();
    EXPECT_EQ (v.label(), "my map.travik, changed");

    // Another mode shows its own state.
    v.chooseMode (CtMode::Logic);
    EXPECT_EQ (v.label(), "No file, unchanged");
}

TEST (UnsavedMapsView, ALongFileNameGivesWayToTheStateAndTheWindowHearsOfBoth)
{
    View v;
    std::vector<std::pair<juce::String, bool>> heard;
    v.view.onFileStatusChanged = [&] (const juce::String& fileName, bool changed) { heard.emplace_back (fileName, changed); };

    const juce::String name (juce::CharPointer_UTF8 ("Drums \xc3\x9c"
                                                     "berblick B\xc3\xa4sse \xc3\xb1 \xe9\xbc\x93 Live Set for the long tour.travik"));
    v.chooseMode (CtMode::UserDefined);
    v.dialogs.filesToSave.push_back (v.folder / name);
    v.command ("Save File");
    v.editControl1();

    ASSERT_EQ (v.label(), name + ", changed");
    ASSERT_FALSE (heard.empty());
    EXPECT_EQ (heard.back(), std::make_pair (name, true));

    const juce::Font font (13.0f);
    const auto width = (float) v.view.fileStatusArea().getWidth();
    ASSERT_GT (font.getStringWidthFloat (v.label()), width) << "the name must be too long for the line";

    const auto shown = v.view.fileStatusFitting (font, width);
    EXPECT_LE (font.getStringWidthFloat (shown), width) << shown;
    EXPECT_TRUE (shown.endsWith (".travik, changed")) << shown;
    EXPECT_TRUE (shown.startsWith ("Drums")) << shown;

    // Another mode has no file and no changes: the window hears that too.
    v.chooseMode (CtMode::Logic);
    EXPECT_EQ (heard.back(), std::make_pair (juce::String(), false));
}

TEST (UnsavedMapsView, TheFileLabelCoversNothingElseOfTheView)
{
    View v;
    const auto label = v.view.fileStatusArea();

    EXPECT_TRUE (v.view.getLocalBounds().contains (label));

    for (auto* child : v.view.getChildren())
    {
        if (child != &v.view.getControlSection())
        {
            EXPECT_FALSE (child->getBounds().intersects (label)) << child->getTitle();
        }
    }

    // Below the panel's rounded grey area.
    EXPECT_GE (label.getY(), 467);
}

//==============================================================================
// Where they open is MapSessionTest's; the view opens them there.
TEST (UnsavedMapsView, TheChoosersOpenWhereTheSessionSays)
{
    View v;
    TempFolder other;
    const auto saved = other / "kept.travik";

    v.command ("Load File");
    ASSERT_EQ (v.dialogs.loadFolders.size(), 1u);
    EXPECT_EQ (v.dialogs.loadFolders[0], documentsFolder());

    v.command ("Save File");
    ASSERT_EQ (v.dialogs.proposedSaveFiles.size(), 1u);
    EXPECT_EQ (v.dialogs.proposedSaveFiles[0], documentsFolder().getChildFile ("Mackie.travik"));

    v.dialogs.filesToSave.push_back (saved);
    v.command ("Save File");

    v.command ("Load File");
    EXPECT_EQ (v.dialogs.loadFolders.back(), v.view.getSession().folderForChoosers());
    EXPECT_EQ (v.dialogs.loadFolders.back(), other.get());

    v.command ("Save File");
    EXPECT_EQ (v.dialogs.proposedSaveFiles.back(), saved);
}

//==============================================================================
TEST (UnsavedMapsView, TheRecoveryFileIsOfferedAtStartAndKeptUntilRestoredOrDiscarded)
{
    using Answer = EditorDialogs::RestoreAnswer;

    for (const auto answer : { Answer::restore, Answer::discard, Answer::later })
    {
        const auto restore = answer == Answer::restore;
        SCOPED_TRACE ((int) answer);
        TempFolder data;
        const auto recovery = data / RecoveryFile::fileName;

        {
            ScopedDeviceModel before;
            before->setCtMode (CtMode::UserDefined);
            CtAssignment change;
            change.value = 21;
            before->assignControl (6, change);
            ASSERT_TRUE (before->keepUnsavedMaps (recovery).wasOk());
        }

        View v;
        v.dialogs.restoreAnswers.push_back (answer);
        v.view.offerRecovery (recovery);

        EXPECT_EQ (v.dialogs.restoreQuestions.size(), 1u);
        EXPECT_EQ (recovery.exists(), answer == Answer::later);
        EXPECT_EQ (v.model->isModified (CtMode::UserDefined), restore);
        EXPECT_EQ (v.view.getModeComboBox().getSelectedItemIndex(), restore ? (int) CtMode::UserDefined : (int) CtMode::Mackie);
        EXPECT_EQ (v.label(), restore ? "No file, changed" : "No file, unchanged");
    }
}

TEST (UnsavedMapsView, ADamagedRecoveryFileIsReportedAndKept)
{
    View v;
    const auto recovery = v.folder / RecoveryFile::fileName;
    ASSERT_TRUE (recovery.replaceWithText ("<recovery><unsaved"));

    v.dialogs.restoreAnswers.push_back (EditorDialogs::RestoreAnswer::restore);
    v.view.offerRecovery (recovery);

    ASSERT_EQ (v.dialogs.alerts.size(), 1u);
    EXPECT_EQ (v.dialogs.alerts[0].title, "Restore Unsaved Maps");
    EXPECT_TRUE (recovery.exists());
    EXPECT_TRUE (v.model->getModifiedModes().isEmpty());
}

TEST (UnsavedMapsView, NoRecoveryFileAsksNothing)
{
    View v;
    v.view.offerRecovery (v.folder / RecoveryFile::fileName);
    EXPECT_TRUE (v.dialogs.restoreQuestions.empty());
}
