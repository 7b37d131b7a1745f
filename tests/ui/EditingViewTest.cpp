/*
 * Drives the main editing view against a scoped device model and fake dialogs, checking how keys,
 * wheel and typed text set the selected control's value, how multiple selection and copy and paste
 * write the map, and how recent files are offered and loaded. Each test builds a ValueBoxEditor,
 * which selects a mode and control 9 before anything is pressed. Edits are read back from the
 * model's current map, and undo() is called to count the steps each edit wrote: an empty result
 * means nothing is left to undo. Dialog answers are queued on the fake dialogs before the action
 * that asks for them.
 */
#include "app/ui/ContentComponent.h"
#include "tests/support/FakeEditorDialogs.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewParts.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::FakeEditorDialogs;
using testsupport::ScopedDeviceModel;

void pumpMessages()
{
    // Clicks and entry keys post their work to the message thread, so the loop runs for 20 ms to
    // let those updates land before a test reads the model.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** The main view in a mode with control 9 selected, its value box at hand. */
struct ValueBoxEditor
{
    // The view is built from dialogs and model.midi, so those two members must stay declared
    // before view; the initializer would otherwise use them before they exist.
    explicit ValueBoxEditor (CtMode mode = CtMode::UserDefined) : view (dialogs, model.midi)
    {
        // Sending the notification synchronously switches the mode before control 9 is clicked, so
        // the click selects the control in the requested mode's map.
        view.getModeComboBox().setSelectedItemIndex ((int) mode, juce::sendNotificationSync);
        testsupport::controlOf (view, 9).triggerClick();
        pumpMessages();
    }

    MapComboBox& box() { return view.getValueComboBox(); }
    // Gives -1 when control 9's assignment has no value, which no valid value in the box can be.
    int value() { return CtMap (model->getCurrentMap()).getAssignment (9).value.value_or (-1); }

    bool press (int keyCode, juce::juce_wchar character = 0)
    {
        // The result is whether the box took the key; false means the key was left for the view or
        // was refused by the mode.
        return box().keyPressed (juce::KeyPress (keyCode, {}, character));
    }

    /** Types into the box: the first character opens the entry, the rest go into it. */
    void type (const juce::String& text)
    {
        // Only the first character goes through keyPressed, which opens the entry. The rest is
        // inserted directly, as if typed into the open entry.
        press (static_cast<int> (text[0]), text[0]);
        box().getEntry().insertTextAtCaret (text.substring (1));
    }

    void pressInEntry (int keyCode)
    {
        box().getEntry().keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
    }

    ScopedDeviceModel model;
    FakeEditorDialogs dialogs;
    ContentComponent view;
};

//==============================================================================
TEST (ValueBox, StepKeysSelectAndWriteOneUndoStepEach)
{
    ValueBoxEditor editor;
    ASSERT_EQ (editor.value(), 60);

    struct Case
    {
        int key;
        int expectedValue;
    };

    // Each key's expected value follows from the one before, starting at 60: down gives 61, up
    // gives 60, page down adds 12 to give 72, end jumps to 127, home jumps to 0. Down at 127 and
    // page up at 0 change nothing.
    const Case cases[] {
        { juce::KeyPress::downKey, 61 },
        { juce::KeyPress::upKey, 60 },
        { juce::KeyPress::pageDownKey, 72 },
        { juce::KeyPress::endKey, 127 },
        { juce::KeyPress::downKey, 127 }, // past the end: nothing
        { juce::KeyPress::homeKey, 0 },
        { juce::KeyPress::pageUpKey, 0 },
    };

    for (const auto& c : cases)
    {
        // The value is also the box's item index, so the selected item always matches the stored
        // value.
        EXPECT_TRUE (editor.press (c.key));
        EXPECT_EQ (editor.value(), c.expectedValue) << "key " << c.key;
        EXPECT_EQ (editor.box().getSelectedItemIndex(), c.expectedValue);
    }

    // 61, 60, 72, 127, 0: five steps back to where it began.
    for (const int expected : { 127, 72, 60, 61, 60 })
    {
        editor.model->undo();
        EXPECT_EQ (editor.value(), expected);
    }
}

TEST (ValueBox, WheelStepsThroughTheValues)
{
    ValueBoxEditor editor;
    auto& box = editor.box();

    juce::MouseWheelDetails wheel {};
    // A negative deltaY moves down the list to the next higher value. The two positive notches
    // below go 61, 60, 59.
    wheel.deltaY = -0.25f; // one notch down: the next value

    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &box, &box, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 0, false);
    box.mouseWheelMove (event, wheel);
    pumpMessages();
    EXPECT_EQ (editor.value(), 61);

    wheel.deltaY = 0.25f;
    box.mouseWheelMove (event, wheel);
    box.mouseWheelMove (event, wheel);
    pumpMessages();
    EXPECT_EQ (editor.value(), 59);
}

TEST (ValueBox, TypedNoteNamesAndNumbersSelectTheirValue)
{
    struct Case
    {
        const char* typed;
        int expectedValue;
    };

    // These expectations fix the numbering: C#3 is 49, so C3 is 48 and C4 is 60. Then E2 is 40,
    // and Bb-1 is 10 because C-1 is 0. A plain number is taken as the value itself.
    const Case cases[] {
        { "C#3", 49 },
        { "e(2)", 40 },
        { "100", 100 },
        { "Bb-1", 10 },
    };

    for (const auto& c : cases)
    {
        ValueBoxEditor editor;
        editor.type (c.typed);
        EXPECT_TRUE (editor.box().getEntry().isVisible());
        // The map is only written on Return, so the value is still 60 while the entry is open.
        EXPECT_EQ (editor.value(), 60) << "nothing changes before Return";

        editor.pressInEntry (juce::KeyPress::returnKey);
        EXPECT_FALSE (editor.box().getEntry().isVisible());
        EXPECT_EQ (editor.value(), c.expectedValue) << c.typed;

        editor.model->undo();
        EXPECT_EQ (editor.value(), 60) << "one undo step";
    }
}

TEST (ValueBox, TextThatNamesNoValueChangesNothing)
{
    // "128" and "G#9" lie past 127 by the numbering above. "C#x" has no octave number, and "A" has
    // no octave at all.
    for (const auto* typed : { "C#x", "128", "G#9", "A" })
    {
        ValueBoxEditor editor;
        editor.type (typed);
        editor.pressInEntry (juce::KeyPress::returnKey);

        EXPECT_TRUE (editor.box().getEntry().isVisible()) << typed << ": stays to be mended";
        EXPECT_EQ (editor.value(), 60) << typed;
        // Rejected text writes no undo step, so undo() has nothing to return.
        EXPECT_FALSE (editor.model->undo().has_value()) << typed;

        editor.pressInEntry (juce::KeyPress::escapeKey);
        EXPECT_FALSE (editor.box().getEntry().isVisible()) << typed;
        EXPECT_EQ (editor.value(), 60) << typed;
    }
}

TEST (ValueBox, ControllerTakesNumbersNotNoteNames)
{
    ValueBoxEditor editor;
    // Item index 1 is the CC message type. In that type a note name like "C4" is refused, and only
    // a number is taken.
    editor.view.getMsgTypeComboBox().setSelectedItemIndex (1, juce::sendNotificationSync); // CC

    editor.type ("C4");
    editor.pressInEntry (juce::KeyPress::returnKey);
    EXPECT_EQ (editor.value(), 60);
    editor.pressInEntry (juce::KeyPress::escapeKey);

    editor.type ("7");
    editor.pressInEntry (juce::KeyPress::returnKey);
    EXPECT_EQ (editor.value(), 7);
    // The control's button text follows the new assignment at once, showing the type and number.
    EXPECT_EQ (testsupport::controlOf (editor.view, 9).getButtonText(), "CC7");
}

TEST (ValueBox, ModesThatCannotBeEditedIgnoreKeysAndOtherKeysGoOn)
{
    // In Mackie mode the value box takes neither step keys nor digits, and the selection stays as
    // it was.
    ValueBoxEditor editor (CtMode::Mackie);
    const auto before = editor.box().getSelectedItemIndex();

    EXPECT_FALSE (editor.press (juce::KeyPress::endKey));
    EXPECT_FALSE (editor.press ('4', '4'));
    EXPECT_FALSE (editor.box().getEntry().isVisible());
    EXPECT_EQ (editor.box().getSelectedItemIndex(), before);

    // R is the view's reset key, not the start of a value.
    ValueBoxEditor userDefined;
    // Even in an editable mode, 'R' is not taken by the box, so it stays free for the view.
    EXPECT_FALSE (userDefined.press ('R', 'r'));
    EXPECT_FALSE (userDefined.box().getEntry().isVisible());
}
//==============================================================================
CtAssignment assignmentOf (ValueBoxEditor& editor, int id)
{
    // Reads a control's assignment from a fresh copy of the current map, so each call sees edits
    // made since the last one.
    return CtMap (editor.model->getCurrentMap()).getAssignment (id);
}

TEST (SelectionEdits, ShiftClicksAndDragsSelectSeveralAndTheChannelBoxSetsAll)
{
    ValueBoxEditor editor;
    auto& view = editor.view;

    // Control 9 is still selected from the constructor, so extending by 1 and 20 gives three
    // controls. The last one extended becomes the control whose details are shown.
    view.extendSelection (1);
    view.extendSelection (20);
    EXPECT_EQ (view.getSelectedIds(), juce::Array<int> ({ 1, 9, 20 }));
    EXPECT_EQ (view.findSelectedControl()->id, 20);

    // Only the three selected controls show as toggled on, out of all 50.
    for (int id = 1; id <= 50; ++id)
        EXPECT_EQ (testsupport::controlOf (view, id).getToggleState(), id == 1 || id == 9 || id == 20) << id;

    // Channel 10 for all three, as one step.
    view.getChannelComboBox().setSelectedItemIndex (9, juce::sendNotificationSync);

    // Combo index 9 is channel 10, since channel indices start at 0.
    for (const int id : { 1, 9, 20 })
        EXPECT_EQ (assignmentOf (editor, id).chan, 10) << id;

    // Control 2 was not selected and keeps channel 1.
    EXPECT_EQ (assignmentOf (editor, 2).chan, 1);

    // One undo puts all three channels back, and a second undo finds nothing left.
    ASSERT_TRUE (editor.model->undo().has_value());

    for (const int id : { 1, 9, 20 })
        EXPECT_EQ (assignmentOf (editor, id).chan, 1) << id;

    EXPECT_FALSE (editor.model->undo().has_value());

    // A drag from 2 to 13 sweeps 2, 3, 12 and 13.
    view.dragSelect (2, 13);
    EXPECT_EQ (view.getSelectedIds(), juce::Array<int> ({ 2, 3, 12, 13 }));
    // Index 15 is channel 16.
    view.getChannelComboBox().setSelectedItemIndex (15, juce::sendNotificationSync);

    for (const int id : { 2, 3, 12, 13 })
        EXPECT_EQ (assignmentOf (editor, id).chan, 16) << id;

    // A plain click selects one again.
    testsupport::controlOf (view, 5).triggerClick();
    pumpMessages();
    EXPECT_EQ (view.getSelectedIds(), juce::Array<int> ({ 5 }));
}

TEST (SelectionEdits, CopyAndPasteAMessageFromAnotherModesMapAsOneStep)
{
    ValueBoxEditor editor (CtMode::Logic);
    auto& view = editor.view;

    // Copying works in Logic mode, but pasting into Logic's fixed buttons is refused and writes no
    // undo step.
    ASSERT_TRUE (view.copySelectedMessage());
    const auto copied = assignmentOf (editor, 9);

    // Logic's buttons send fixed codes: nothing is pasted there.
    EXPECT_FALSE (view.pasteMessage());
    EXPECT_FALSE (editor.model->undo().has_value());

    view.getModeComboBox().setSelectedItemIndex ((int) CtMode::UserDefined, juce::sendNotificationSync);
    testsupport::controlOf (view, 1).triggerClick();
    pumpMessages();
    view.extendSelection (2);
    const auto before1 = assignmentOf (editor, 1).value;
    const auto before2 = assignmentOf (editor, 2).value;
    // Control 1 must differ from the copied value, or the paste check below could not tell a paste
    // from no change.
    ASSERT_NE (before1, copied.value);

    ASSERT_TRUE (view.pasteMessage());

    for (const int id : { 1, 2 })
    {
        const auto pasted = assignmentOf (editor, id);
        EXPECT_EQ (pasted.type, copied.type) << id;
        EXPECT_EQ (pasted.chan, copied.chan) << id;
        EXPECT_EQ (pasted.value, copied.value) << id;
    }

    // After the paste, the value box shows the pasted value for the current control.
    EXPECT_EQ (view.getValueComboBox().getSelectedItemIndex(), *copied.value);

    // The paste onto controls 1 and 2 is one undo step.
    ASSERT_TRUE (editor.model->undo().has_value());
    EXPECT_EQ (assignmentOf (editor, 1).value, before1);
    EXPECT_EQ (assignmentOf (editor, 2).value, before2);
    EXPECT_FALSE (editor.model->undo().has_value());
}

TEST (SelectionEdits, CtrlCAndCtrlVAreTheViewsKeys)
{
    ValueBoxEditor editor;
    auto& view = editor.view;

    // Ctrl+C copies control 9 (value 60). The click then selects control 1, and Ctrl+V pastes onto
    // it.
    view.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 'c'));
    testsupport::controlOf (view, 1).triggerClick();
    pumpMessages();
    view.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 'v'));

    EXPECT_EQ (assignmentOf (editor, 1).value, 60);
    // The pasted assignment shows the same button text as its source.
    EXPECT_EQ (testsupport::controlOf (view, 1).getButtonText(), testsupport::controlOf (view, 9).getButtonText());
}

TEST (SelectionEdits, ProToolsFunctionsAreNotCopied)
{
    ValueBoxEditor editor (CtMode::ProTools);
    // Copying in ProTools mode is refused.
    EXPECT_FALSE (editor.view.copySelectedMessage());
}

//==============================================================================
TEST (RecentFiles, SavedAndLoadedFilesAreOfferedAndAFileThatHasGoneIsSaidSo)
{
    testsupport::TempFolder folder;
    ValueBoxEditor editor;
    auto& view = editor.view;
    const auto first = folder.get().getChildFile ("first.travik");
    const auto second = folder.get().getChildFile ("second.travik");

    for (const auto& file : { first, second })
    {
        // Each save takes its file from the fake dialogs' queue, so the two saves write
        // first.travik and then second.travik.
        editor.dialogs.filesToSave.push_back (file);
        testsupport::commandOf (view, "Save File").triggerClick();
        pumpMessages();
        ASSERT_TRUE (file.existsAsFile());
    }

    // Ctrl+Shift+O offers them, newest first; the one chosen is loaded.
    editor.dialogs.recentChoices.push_back (first);
    // Switching to Mackie first lets the check below see the load bring back UserDefined, the mode
    // the files were saved in.
    view.getModeComboBox().setSelectedItemIndex ((int) CtMode::Mackie, juce::sendNotificationSync);
    view.keyPressed (juce::KeyPress ('o', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'O'));

    ASSERT_EQ (editor.dialogs.recentMenus.size(), 1u);
    // The menu lists files newest first. After first is loaded, it moves to the front of the
    // model's recent list.
    EXPECT_EQ (editor.dialogs.recentMenus[0], juce::Array<juce::File> ({ second, first }));
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ (editor.model->getRecentFiles().getFiles(), juce::Array<juce::File> ({ first, second }));
    EXPECT_TRUE (editor.dialogs.alerts.empty());

    // A file that has gone: said so, taken off, nothing loaded.
    ASSERT_TRUE (second.deleteFile());
    view.getModeComboBox().setSelectedItemIndex ((int) CtMode::Mackie, juce::sendNotificationSync);
    editor.dialogs.recentChoices.push_back (second);
    // The deleted file raises one alert under the title "Load Mapping" and is taken off the list.
    // The mode stays Mackie because nothing was loaded.
    view.showRecentFiles();

    ASSERT_EQ (editor.dialogs.alerts.size(), 1u);
    EXPECT_EQ (editor.dialogs.alerts[0].title, "Load Mapping");
    EXPECT_TRUE (editor.dialogs.alerts[0].message.contains ("second.travik"));
    EXPECT_EQ (editor.model->getRecentFiles().getFiles(), juce::Array<juce::File> ({ first }));
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::Mackie);

    // Load File's right click offers the menu too; Escape on it loads nothing.
    editor.dialogs.recentChoices.push_back (std::nullopt);
    auto& load = testsupport::commandOf (view, "Load File");
    load.clicked (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // The view gets the click through buttonClicked right after the right-button click. It opens
    // the recent menu instead of the load chooser, making three menus shown in this test.
    view.buttonClicked (&load);
    EXPECT_EQ (editor.dialogs.recentMenus.size(), 3u);
    EXPECT_EQ (editor.dialogs.numLoadChoosers, 0);
}

} // namespace
