/*
 * Tests ContentComponent, the main editor view, through fixtures that build it over a fresh device
 * model and FakeEditorDialogs, which answer choosers, alerts and port dialogs from queues and
 * record what was shown. Tests click buttons, pick combo-box items with synchronous notifications
 * and send key presses. They then check the model's mode and map, ud entries, button labels,
 * raised dialogs, and what a SimulatedDalvi on the model's bus received. The later fixture puts
 * CountingPorts between the view and the bus to check when the lamps read the port list. Snapshots
 * check the painted lamps and the about hint.
 */
#include "app/ui/ContentComponent.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/ViewParts.h"
#include "tests/support/TempFolder.h"
#include "tests/support/FakeEditorDialogs.h"
#include "sim/SimulatedDalvi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <utility>

using namespace Arrays;

namespace
{

using testsupport::FakeEditorDialogs;
using testsupport::ScopedDeviceModel;
using testsupport::TempFolder;

/** Control id 9 is aid 40, so its code table entry is 41. */
constexpr int entryOfControl9 = 41;

void pumpMessages()
{
    // Runs the message loop for 20 ms, so work the view or a click queued on the message thread
    // finishes before the test checks any state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** The main view on a fresh device model, with scripted dialogs. */
struct Editor
{
    // Members are built in declaration order: the model, then the dialogs, then the view. The view
    // therefore receives both fully built and is destroyed before them.
    Editor() : view (dialogs, model.midi) {}

    MappableButton& control (int id) { return testsupport::controlOf (view, id); }
    CommandButton& command (const juce::String& text) { return testsupport::commandOf (view, text); }

    /** A click as the framework delivers it, through the button's listeners. */
    void click (juce::Button& button)
    {
        // triggerClick delivers the click asynchronously, so the pump that follows is what makes
        // the listeners run before the caller checks anything.
        button.triggerClick();
        pumpMessages();
    }

    void chooseMode (CtMode mode)
    {
        // sendNotificationSync runs the view's comboBoxChanged before this returns, so the model
        // has switched by the next line. The cast relies on item index i being CtMode value i
        // (checked in ModeComboBoxListsTheFourModes).
        view.getModeComboBox().setSelectedItemIndex ((int) mode, juce::sendNotificationSync);
    }

    void choose (juce::ComboBox& box, int itemIndex)
    {
        box.setSelectedItemIndex (itemIndex, juce::sendNotificationSync);
    }

    int numSelectedControls()
    {
        int n = 0;

        // Control ids run from 1 to 50, so this counts the toggled buttons across the whole panel.
        for (int id = 1; id <= 50; ++id)
            n += control (id).getToggleState() ? 1 : 0;

        return n;
    }

    ScopedDeviceModel model;
    FakeEditorDialogs dialogs;
    ContentComponent view;
};

juce::MouseEvent mouseAt (juce::Component& component, float x, float y)
{
    // The position is in the component's own coordinates and also serves as the mouse-down
    // position. The event has the main mouse source, default pressure, orientation, rotation and
    // tilt, a click count of one, and no modifiers, so the view's mouse handlers can be called
    // directly.
    const juce::Point<float> position (x, y);
    const auto now = juce::Time::getCurrentTime();

    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false };
}

juce::String describe (juce::Component* child, ContentComponent& view)
{
    // Known boxes and the control section are matched by identity. Labels are matched as "caption
    // " plus their text, and command buttons by their text. Anything else is "?", which shows up
    // in the order string as an unexpected child.
    if (child == &view.getControlSection())
        return "panel";
    if (child == &view.getModeComboBox())
        return "mode box";
    if (child == &view.getValueComboBox())
        return "value box";
    if (child == &view.getChannelComboBox())
        return "channel box";
    if (child == &view.getMsgTypeComboBox())
        return "msg type box";

    if (auto* label = dynamic_cast<juce::Label*> (child))
        return "caption " + label->getText();

    if (auto* command = dynamic_cast<CommandButton*> (child))
        return command->getButtonText();

    return "?";
}

juce::Component* childDescribedAs (ContentComponent& view, const juce::String& description)
{
    // Returns the first match. The throw makes gtest report a missing child as a failure, instead
    // of a null dereference at the call site.
    for (auto* child : view.getChildren())
        if (describe (child, view) == description)
            return child;

    throw std::runtime_error ("no child " + description.toStdString());
}

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

/** Counts the changes a combo box reports to its listeners. */
struct ChangeCounter final : public juce::ComboBox::Listener
{
    // Registering here and removing in the destructor keeps the box from calling a destroyed
    // counter.
    explicit ChangeCounter (juce::ComboBox& b) : box (b) { box.addListener (this); }
    ~ChangeCounter() override { box.removeListener (this); }
    // Counts notifying changes only. A selection made with dontSendNotification does not reach
    // this callback.
    void comboBoxChanged (juce::ComboBox*) override { ++count; }

    juce::ComboBox& box;
    int count = 0;
};

//==============================================================================
TEST (ContentComponent, ChildrenInOrderAndTheirPlacesAt1000By576)
{
    Editor editor;
    auto& view = editor.view;

    // The view sizes itself on construction. All positions below are for this size.
    EXPECT_EQ (view.getWidth(), 1000);
    EXPECT_EQ (view.getHeight(), 576);

    juce::StringArray order;

    // getChildren is in z-order, so the joined string checks the order in which the children were
    // added.
    for (auto* child : view.getChildren())
        order.add (describe (child, view));

    EXPECT_EQ (order.joinIntoString ("|"),
               "panel|caption Control Mode|mode box|caption Message|value box|caption Channel|channel box"
               "|caption Msg Type|msg type box|Save File|Load File|Send Data|Firmware Upgrade|Connect");

    struct Case
    {
        const char* child;
        juce::Rectangle<int> bounds;
    };

    // Boxes sit 20 below their captions. Their widths of 200, 110, 110 and 200 are separated by
    // 30: 45+200+30=275, 275+110+30=415, 415+110+30=555. The commands from Connect on step 94+12:
    // 343, 449, 555, 661. Firmware Upgrade stands alone at 65. The panel starts at y 64 and keeps
    // the view's full 576 height.
    const Case cases[] {
        { "caption Control Mode", { 45, 491, 200, 22 } },
        { "mode box", { 45, 511, 200, 22 } },
        { "caption Msg Type", { 275, 491, 110, 22 } },
        { "msg type box", { 275, 511, 110, 22 } },
        { "caption Channel", { 415, 491, 110, 22 } },
        { "channel box", { 415, 511, 110, 22 } },
        { "caption Message", { 555, 491, 200, 22 } },
        { "value box", { 555, 511, 200, 22 } },
        { "Firmware Upgrade", { 65, 543, 94, 23 } },
        { "Connect", { 343, 543, 94, 23 } },
        { "Send Data", { 449, 543, 94, 23 } },
        { "Load File", { 555, 543, 94, 23 } },
        { "Save File", { 661, 543, 94, 23 } },
        { "panel", { 0, 64, 1000, 576 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (childDescribedAs (view, c.child)->getBounds(), c.bounds) << c.child;

    // prodLogoArea spans x 201..630 and y 24..63, and logoArea spans x 34..111 and y 24..48. The
    // hover and click tests below probe exactly these edges.
    EXPECT_EQ (view.prodLogoArea(), juce::Rectangle<int> (201, 24, 430, 40));
    EXPECT_EQ (view.logoArea(), juce::Rectangle<int> (34, 24, 78, 25));
}

TEST (ContentComponent, CaptionsBoxesAndCommandsCarryTheirLooksAndTitles)
{
    Editor editor;
    auto& view = editor.view;

    for (auto* child : view.getChildren())
    {
        // Every label must be black and centred. Every command's accessible title must equal its
        // text and carry no tooltip.
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            SCOPED_TRACE (label->getText());
            EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xff000000u);
            EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        }
        else if (auto* command = dynamic_cast<CommandButton*> (child))
        {
            EXPECT_EQ (command->getTitle(), command->getButtonText());
            EXPECT_TRUE (command->getTooltip().isEmpty());
        }
    }

    EXPECT_EQ (view.getModeComboBox().getTitle(), "Control Mode");
    EXPECT_EQ (view.getValueComboBox().getTitle(), "Message");
    EXPECT_EQ (view.getChannelComboBox().getTitle(), "Channel");
    EXPECT_EQ (view.getMsgTypeComboBox().getTitle(), "Msg Type");

    // Keys on the mode box reach its item list.
    EXPECT_TRUE (view.getModeComboBox().getWantsKeyboardFocus());
    // The value box takes typed values and step keys; the keys it leaves go on
    // to the view.
    EXPECT_TRUE (view.getValueComboBox().getWantsKeyboardFocus());
    // The channel and msg type boxes never take focus, so keys typed while they are clicked stay
    // with the view.
    EXPECT_FALSE (view.getChannelComboBox().getWantsKeyboardFocus());
    EXPECT_FALSE (view.getMsgTypeComboBox().getWantsKeyboardFocus());
}

TEST (ContentComponent, StartsWithNothingSelectedAndEmptyAttributeBoxes)
{
    Editor editor;
    auto& view = editor.view;

    // Nothing is selected, so the three attribute boxes are empty and the mapped value falls back
    // to 0.
    EXPECT_EQ (view.findSelectedControl(), nullptr);
    EXPECT_EQ (editor.numSelectedControls(), 0);
    EXPECT_EQ (view.getValueComboBox().getNumItems(), 0);
    EXPECT_EQ (view.getChannelComboBox().getNumItems(), 0);
    EXPECT_EQ (view.getMsgTypeComboBox().getNumItems(), 0);
    EXPECT_EQ (view.getValueComboBox().getMappedValue(), 0);
    EXPECT_EQ (view.getModeComboBox().getSelectedItemIndex(), 0);
    // The default mode is the first item (MCP). Control 1's factory note 40 is labelled " E(2)",
    // leading space included, as in LoadedFileShowsWhatTheDeviceIsSent.
    EXPECT_EQ (editor.control (1).getButtonText(), " E(2)");
    EXPECT_FALSE (view.isLogoHovered());
}

TEST (ContentComponent, ModeComboBoxListsTheFourModes)
{
    Editor editor;
    auto& box = editor.view.getModeComboBox();

    EXPECT_EQ (itemTexts (box).joinIntoString ("|"), "1) MCP|2) Logic Pro|3) HUI|4) User Defined (MCP)");

    // Modes in item order. Each item id is its index plus one, because a ComboBox item id cannot
    // be 0.
    const CtMode modes[] { CtMode::Mackie, CtMode::Logic, CtMode::ProTools, CtMode::UserDefined };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (box.getItemId (i), i + 1);
        box.setSelectedItemIndex (i, juce::dontSendNotification);
        EXPECT_EQ (box.getSelectedMode(), modes[i]);
    }
}

TEST (ContentComponent, ModeComboBoxShowsTheModeCurrentWhenBuilt)
{
    ScopedDeviceModel model;
    model->setCtMode (CtMode::ProTools);
    // Built with no arguments, the box reads the mode current in the scoped model. ProTools is the
    // third item, so index 2.
    CtModeComboBox box;

    EXPECT_EQ (box.getSelectedItemIndex(), 2);

    box.setSelectedItemIndex (-1, juce::dontSendNotification);
    // With no item selected (index -1), getSelectedMode falls back to Mackie, the first mode.
    EXPECT_EQ (box.getSelectedMode(), CtMode::Mackie);
}

TEST (ContentComponent, PickingAModeSwitchesTheModelAndRelabelsThePanel)
{
    Editor editor;

    editor.chooseMode (CtMode::ProTools);
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::ProTools);
    // The same control 24 shows the ProTools function "Undo" in that mode and the note label "
    // A(5)" in User Defined, so a mode switch relabels every button.
    EXPECT_EQ (editor.control (24).getButtonText(), "Undo");

    editor.chooseMode (CtMode::UserDefined);
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ (editor.control (24).getButtonText(), " A(5)");
}

TEST (ContentComponent, AttributeBoxesForAControlInEachMode)
{
    struct Case
    {
        CtMode mode;
        int id;
        const char* caption;
        int numValues;
        int selectedValue;
        const char* selectedValueText;
        const char* firstValueText;
        const char* lastValueText;
        int selectedChannel, selectedMsgType;
        bool enabled;
    };

    // Only User Defined enables the boxes. The other modes show the factory assignment read-only.
    // ProTools lists 50 functions with no channel or message type selected (-1). The last Logic
    // function has an empty name, hence "127) ". In note modes the value text is number plus note
    // name, for example "60)  C(4)".
    const Case cases[] {
        { CtMode::Mackie, 9, "Message", 128, 60, "60)  C(4)", "0)  C(-1)", "127)  G(9)", 0, 0, false },
        { CtMode::Logic, 1, "Function", 128, 40, "40) Track", "0) REC.1", "127) ", 0, 0, false },
        { CtMode::Logic, 29, "Function", 128, 96, "96) Up", "0) REC.1", "127) ", 0, 0, false },
        { CtMode::ProTools, 20, "Function", 50, 43, "43) Default", "0) Pan", "49) Cmd/Alt", -1, -1, false },
        { CtMode::UserDefined, 9, "Message", 128, 60, "60)  C(4)", "0)  C(-1)", "127)  G(9)", 0, 0, true },
        { CtMode::UserDefined, 12, "Message", 128, 43, "43)  G(2)", "0)  C(-1)", "127)  G(9)", 0, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selectedValueText);
        Editor editor;
        auto& view = editor.view;

        editor.chooseMode (c.mode);
        // A real click, not setToggleState, so the view's button listener both selects the control
        // and fills the boxes.
        editor.click (editor.control (c.id));

        ASSERT_EQ (view.findSelectedControl(), &editor.control (c.id));
        EXPECT_EQ (view.getValueCaption().getText(), c.caption);
        EXPECT_EQ (view.getValueComboBox().getTitle(), c.caption);

        auto& values = view.getValueComboBox();
        ASSERT_EQ (values.getNumItems(), c.numValues);
        ASSERT_EQ (values.get_values().size(), c.numValues);
        EXPECT_EQ (values.getSelectedItemIndex(), c.selectedValue);
        EXPECT_EQ (values.getText(), c.selectedValueText);
        EXPECT_EQ (values.getItemText (0), c.firstValueText);
        EXPECT_EQ (values.getItemText (c.numValues - 1), c.lastValueText);
        EXPECT_EQ (values.getMappedValue(), c.selectedValue);

        // Item ids are index plus one and get_values maps index i to value i, so for these boxes
        // getMappedValue equals the selected index, as checked above.
        for (int i = 0; i < c.numValues; ++i)
        {
            EXPECT_EQ (values.getItemId (i), i + 1);
            EXPECT_EQ (values.get_values()[i], i);
        }

        auto& channels = view.getChannelComboBox();
        EXPECT_EQ (itemTexts (channels).joinIntoString (" "), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
        EXPECT_EQ (channels.getItemId (15), 16);
        EXPECT_EQ (channels.getSelectedItemIndex(), c.selectedChannel);
        // The channel box has no value table. Item index 15 is channel 16, so the index is channel
        // minus one.
        EXPECT_TRUE (channels.get_values().isEmpty());

        auto& msgTypes = view.getMsgTypeComboBox();
        EXPECT_EQ (itemTexts (msgTypes).joinIntoString ("|"), "1) Note|2) CC|3) Pitch");
        EXPECT_EQ (msgTypes.getItemId (2), 3);
        EXPECT_EQ (msgTypes.getSelectedItemIndex(), c.selectedMsgType);

        EXPECT_EQ (values.isEnabled(), c.enabled);
        EXPECT_EQ (channels.isEnabled(), c.enabled);
        EXPECT_EQ (msgTypes.isEnabled(), c.enabled);
    }
}

TEST (ContentComponent, UserDefinedEditsReachTheCodeTableTheTreeAndTheLabel)
{
    Editor editor;
    auto& view = editor.view;
    editor.chooseMode (CtMode::UserDefined);
    editor.click (editor.control (9));

    const auto control = editor.model->getCurrentMap().getControlById (9);
    auto& values = view.getValueComboBox();

    // 2) CC
    editor.choose (view.getMsgTypeComboBox(), 1);
    // Msg type item 1 is CC, so the first byte's high nibble becomes 11. The value stays 60 but is
    // now listed with controller names: 60 has none ("--") and 7 is "Volume*(GM)". The button
    // reads "CC60".
    EXPECT_EQ (ud[entryOfControl9][0] >> 4, 11);
    EXPECT_EQ (control[Tags::type].toString(), "cc");
    EXPECT_EQ (values.getNumItems(), 128);
    EXPECT_EQ (values.getSelectedItemIndex(), 60);
    EXPECT_EQ (values.getText(), "60) --");
    EXPECT_EQ (values.getItemText (7), "7) Volume*(GM)");
    EXPECT_EQ (editor.control (9).getButtonText(), "CC60");

    // channel 10
    editor.choose (view.getChannelComboBox(), 9);
    // Channel item 9 is channel 10. It is stored as 9 in the low nibble of the entry's first byte
    // and as 10 in the tree.
    EXPECT_EQ (ud[entryOfControl9][0] & 0x0f, 9);
    EXPECT_EQ ((int) control[Tags::chan], 10);

    // value item 7
    editor.choose (values, 7);
    EXPECT_EQ (ud[entryOfControl9][1], 7);
    EXPECT_EQ ((int) control[Tags::value], 7);
    EXPECT_EQ (editor.control (9).getButtonText(), "CC7");
    EXPECT_EQ (editor.control (9).getDescription(), "Control Change, channel 10, controller 7");

    // Both edits combined: (11 << 4) | 9 = 0xb9. That is the CC code with channel 10 minus one.
    EXPECT_EQ (ud[entryOfControl9][0], 0xb9);

    // 3) Pitch: the values lose their names but keep their numbers.
    editor.choose (view.getMsgTypeComboBox(), 2);
    // Pitch puts 14 in the high nibble (0xe9) and leaves the channel bits alone. The label shows
    // the channel instead of the value: "PB.10".
    EXPECT_EQ (ud[entryOfControl9][0], 0xe9);
    EXPECT_EQ (control[Tags::type].toString(), "pitch");
    EXPECT_EQ (values.getText(), "7) --");
    EXPECT_EQ (editor.control (9).getButtonText(), "PB.10");
}

TEST (ContentComponent, AttributeChangesWithoutASelectedControlDoNothing)
{
    Editor editor;
    editor.chooseMode (CtMode::UserDefined);

    juce::uint8 before[numCodeEntries][2];
    // Copies the first numCodeEntries byte pairs of ud. Calling comboBoxChanged directly with no
    // selected control must leave every byte as it was.
    std::memcpy (before, ud, sizeof (before));

    for (auto* box : { &editor.view.getValueComboBox(), &editor.view.getChannelComboBox(), &editor.view.getMsgTypeComboBox() })
        editor.view.comboBoxChanged (box);

    EXPECT_EQ (std::memcmp (before, ud, sizeof (before)), 0);
}

TEST (ContentComponent, ClickingAControlMovesTheSelection)
{
    Editor editor;

    editor.click (editor.control (12));
    EXPECT_TRUE (editor.control (12).getToggleState());

    // Clicking another control moves the single selection.
    editor.click (editor.control (13));
    EXPECT_FALSE (editor.control (12).getToggleState());
    EXPECT_TRUE (editor.control (13).getToggleState());

    // Clicking the selected control again leaves it selected rather than toggling it off, so
    // exactly one stays toggled.
    editor.click (editor.control (13));
    EXPECT_TRUE (editor.control (13).getToggleState());
    EXPECT_EQ (editor.numSelectedControls(), 1);
    EXPECT_EQ (editor.view.findSelectedControl(), &editor.control (13));

    // clearToggleStates unselects every control, and findSelectedControl then returns null.
    editor.view.clearToggleStates();
    EXPECT_EQ (editor.view.findSelectedControl(), nullptr);
}

TEST (ContentComponent, SelectionSurvivesAModeChange)
{
    Editor editor;
    auto& view = editor.view;

    editor.click (editor.control (12));
    // A mode switch keeps control 12 selected and refills the boxes with its function in the new
    // mode: 43 "Plug-in" under Logic, 9 "Send" under ProTools. ProTools selects no channel, so the
    // index is -1.
    editor.chooseMode (CtMode::Logic);

    EXPECT_EQ (view.findSelectedControl(), &editor.control (12));
    EXPECT_EQ (editor.numSelectedControls(), 1);
    EXPECT_EQ (view.getValueCaption().getText(), "Function");
    EXPECT_EQ (view.getValueComboBox().getText(), "43) Plug-in");

    editor.chooseMode (CtMode::ProTools);

    EXPECT_EQ (view.findSelectedControl(), &editor.control (12));
    EXPECT_EQ (view.getValueComboBox().getText(), "9) Send");
    EXPECT_EQ (view.getChannelComboBox().getSelectedItemIndex(), -1);
}

TEST (ContentComponent, RRestoresTheFactoryMapAndFOneOpensAbout)
{
    Editor editor;
    auto& view = editor.view;
    editor.chooseMode (CtMode::ProTools);
    editor.click (editor.control (24));

    // setValue moves two controls off their factory functions (19 and 0), so R has something to
    // restore. The labels follow at once.
    editor.control (24).setValue (20);
    editor.control (1).setValue (24);
    ASSERT_EQ (editor.control (24).getButtonText(), "Esc/ Cancel");
    ASSERT_EQ (editor.control (1).getButtonText(), "Fader");

    // R restores the current mode's factory map for every control, not just the selected one: 24
    // back to 19 and 1 back to 0. It keeps the selection, refreshes the value box, and returns
    // false, so the key is reported as not consumed.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('R')));

    const auto map = editor.model->getCurrentMap();
    EXPECT_EQ ((int) map.getControlById (24)[Tags::value], 19);
    EXPECT_EQ ((int) map.getControlById (1)[Tags::value], 0);
    EXPECT_EQ (editor.control (24).getButtonText(), "Undo");
    EXPECT_EQ (editor.control (1).getButtonText(), "Pan");
    EXPECT_EQ (view.findSelectedControl(), &editor.control (24));
    EXPECT_EQ (view.getValueComboBox().getText(), "19) Undo");

    // The letter as some platforms report it, with and without Shift.
    editor.control (1).setValue (24);
    // A lowercase 'r' with Shift and 'R' as its text character resets the same way.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('r', juce::ModifierKeys::shiftModifier, 'R')));
    EXPECT_EQ (editor.control (1).getButtonText(), "Pan");

    EXPECT_EQ (editor.dialogs.numAboutBoxes, 0);
    // F1 opens the about box, with or without a selected control, and also returns false.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::F1Key)));
    EXPECT_EQ (editor.dialogs.numAboutBoxes, 1);

    view.clearToggleStates();
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::F1Key)));
    EXPECT_EQ (editor.dialogs.numAboutBoxes, 2);

    editor.control (1).setValue (24);
    // An unbound key leaves the changed value in place and opens nothing.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('X')));
    EXPECT_EQ (editor.control (1).getButtonText(), "Fader");
    EXPECT_EQ (editor.dialogs.numAboutBoxes, 2);
}

TEST (ContentComponent, RInUserDefinedModeUndoesTheEdits)
{
    Editor editor;
    editor.chooseMode (CtMode::UserDefined);
    editor.click (editor.control (9));
    editor.choose (editor.view.getMsgTypeComboBox(), 1);
    ASSERT_EQ (editor.control (9).getButtonText(), "CC60");

    EXPECT_FALSE (editor.view.keyPressed (juce::KeyPress ('R')));

    // User Defined's factory entry for control 9 is note 60 on channel 1: 0x90, the note code 9
    // with channel 0. The boxes and label follow.
    EXPECT_EQ (ud[entryOfControl9][0], 0x90);
    EXPECT_EQ (editor.model->getCurrentMap().getControlById (9)[Tags::type].toString(), "note");
    EXPECT_EQ (editor.control (9).getButtonText(), " C(4)");
    EXPECT_EQ (editor.view.getMsgTypeComboBox().getText(), "1) Note");
}

TEST (ContentComponent, CtrlZAndCtrlShiftZTakeBackAndRedoEditsResetsAndLoadsAndTheViewFollows)
{
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the same presses work on
    // each platform.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const juce::KeyPress undo ('Z', ctrl, 0), redo ('Z', ctrl | juce::ModifierKeys::shiftModifier, 0), redoY ('Y', ctrl, 0);

    TempFolder folder;
    Editor editor;
    auto& view = editor.view;
    SimulatedDalvi device (editor.model.midi);
    // With a port set, any transfer could reach the device. The checks at the end show that undo
    // and redo send nothing.
    editor.model->setCurrentOutputDevice (SimulatedDalvi::defaultPortName);

    // A Logic map on disk, to load later.
    editor.chooseMode (CtMode::Logic);
    editor.dialogs.filesToSave.push_back (folder / "logic.travik");
    // The chooser answers with the queued file, so this writes a Logic map to load back later.
    editor.click (editor.command ("Save File"));

    editor.chooseMode (CtMode::UserDefined);
    editor.click (editor.control (9));
    editor.choose (view.getMsgTypeComboBox(), 1);
    ASSERT_EQ (editor.control (9).getButtonText(), "CC60");

    // Elsewhere now: another control selected, another mode.
    editor.click (editor.control (1));
    editor.chooseMode (CtMode::Mackie);

    // The edit comes back into view: its mode, its control selected, its boxes.
    EXPECT_TRUE (view.keyPressed (undo));
    EXPECT_EQ (view.getModeComboBox().getSelectedItemIndex(), (int) CtMode::UserDefined);
    EXPECT_EQ (view.findSelectedControl(), &editor.control (9));
    EXPECT_EQ (editor.numSelectedControls(), 1);
    EXPECT_EQ (editor.control (9).getButtonText(), " C(4)");
    EXPECT_EQ (view.getMsgTypeComboBox().getText(), "1) Note");
    EXPECT_EQ (ud[entryOfControl9][0], 0x90);

    EXPECT_TRUE (view.keyPressed (redo));
    EXPECT_EQ (editor.control (9).getButtonText(), "CC60");
    EXPECT_EQ (view.getMsgTypeComboBox().getText(), "2) CC");
    // Redo applies CC again on channel 1: 0xb0.
    EXPECT_EQ (ud[entryOfControl9][0], 0xb0);

    // R, then Ctrl+Z: the edit is back; Ctrl+Y takes the reset again.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('R')));
    ASSERT_EQ (editor.control (9).getButtonText(), " C(4)");
    EXPECT_TRUE (view.keyPressed (undo));
    EXPECT_EQ (editor.control (9).getButtonText(), "CC60");
    EXPECT_EQ (editor.model->getCurrentMap().getControlById (9)[Tags::type].toString(), "cc");
    EXPECT_EQ (view.findSelectedControl(), &editor.control (9));
    EXPECT_TRUE (view.keyPressed (redoY));
    EXPECT_EQ (editor.control (9).getButtonText(), " C(4)");
    // Undoing the reset again leaves CC60 in place before the load.
    EXPECT_TRUE (view.keyPressed (undo));

    // A load switches the mode; undoing it switches back.
    editor.dialogs.filesToLoad.push_back (folder / "logic.travik");
    editor.click (editor.command ("Load File"));
    // Loading the Logic file switched the mode box to Logic.
    ASSERT_EQ (view.getModeComboBox().getSelectedItemIndex(), (int) CtMode::Logic);
    // Undoing the load restores the mode, the Message caption and the CC60 edit from before it.
    EXPECT_TRUE (view.keyPressed (undo));
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ (view.getModeComboBox().getSelectedItemIndex(), (int) CtMode::UserDefined);
    EXPECT_EQ (view.getValueCaption().getText(), "Message");
    EXPECT_EQ (editor.control (9).getButtonText(), "CC60");

    // Z alone, or with Alt, is no undo.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('Z')));
    // Both return false and change nothing: only Ctrl or Cmd alone, or with Shift, counts.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('Z', ctrl | juce::ModifierKeys::altModifier, 0)));
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ (editor.control (9).getButtonText(), "CC60");

    // None of it went to the device.
    pumpMessages();
    EXPECT_TRUE (device.getReceivedMessages().empty());
    EXPECT_TRUE (editor.dialogs.alerts.empty());
}

TEST (ContentComponent, CtrlOAndCtrlSOpenLoadAndSave)
{
    struct Case
    {
        juce::KeyPress key;
        int loads, saves;
        bool consumed;
    };

    const auto ctrl = juce::ModifierKeys::commandModifier;

    // No file is queued, so each chooser is answered as cancelled. The counts only show which
    // chooser opened. Ctrl+O in either case, and Ctrl+S with or without Shift, are consumed. O
    // alone, Shift+S and Ctrl+Alt+O are not.
    const Case cases[] {
        { juce::KeyPress ('O', ctrl, 0), 1, 0, true },
        { juce::KeyPress ('o', ctrl, 'o'), 1, 0, true },
        { juce::KeyPress ('S', ctrl, 0), 0, 1, true },
        { juce::KeyPress ('S', ctrl | juce::ModifierKeys::shiftModifier, 0), 0, 1, true },
        { juce::KeyPress ('O'), 0, 0, false },
        { juce::KeyPress ('S', juce::ModifierKeys::shiftModifier, 'S'), 0, 0, false },
        { juce::KeyPress ('O', ctrl | juce::ModifierKeys::altModifier, 0), 0, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        Editor editor;
        editor.chooseMode (CtMode::Logic);

        EXPECT_EQ (editor.view.keyPressed (c.key), c.consumed);
        EXPECT_EQ (editor.dialogs.numLoadChoosers, c.loads);
        EXPECT_EQ (editor.dialogs.numSaveChoosers, c.saves);
        EXPECT_TRUE (editor.dialogs.alerts.empty());
        EXPECT_EQ (editor.dialogs.numAboutBoxes, 0);
    }

    // They do what the buttons do: Ctrl+S saves, Ctrl+O loads what was saved.
    TempFolder folder;
    Editor editor;
    editor.chooseMode (CtMode::Logic);
    editor.dialogs.filesToSave.push_back (folder / "by-keys");
    // The answer "by-keys" is saved with ".travik" added, as the check below shows.
    editor.view.keyPressed (juce::KeyPress ('S', ctrl, 0));
    ASSERT_TRUE ((folder / "by-keys.travik").existsAsFile());

    editor.chooseMode (CtMode::Mackie);
    editor.dialogs.filesToLoad.push_back (folder / "by-keys.travik");
    // Ctrl+O loads the Logic file and switches both the model and the mode box back to Logic
    // (index 1).
    editor.view.keyPressed (juce::KeyPress ('O', ctrl, 0));
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::Logic);
    EXPECT_EQ (editor.view.getModeComboBox().getSelectedItemIndex(), 1);
}

//==============================================================================
TEST (ContentComponent, SaveAndLoadAFileOfAnotherModeWithoutSwitchingTwice)
{
    TempFolder folder;
    const auto file = folder / "logic.travik";

    Editor editor;
    auto& view = editor.view;

    editor.chooseMode (CtMode::Logic);
    editor.dialogs.filesToSave.push_back (file);
    editor.click (editor.command ("Save File"));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (editor.dialogs.alerts.empty());

    editor.chooseMode (CtMode::Mackie);
    editor.click (editor.control (1));

    // Counts mode box notifications from here on. The load must set the box without notifying, or
    // comboBoxChanged would switch the model a second time.
    ChangeCounter modeChanges (view.getModeComboBox());
    editor.dialogs.filesToLoad.push_back (file);
    editor.click (editor.command ("Load File"));
    pumpMessages();

    // The box shows Logic with no notification sent. Control 1 stays selected and shows its Logic
    // function 40 "Track" under the Function caption.
    EXPECT_EQ (modeChanges.count, 0);
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::Logic);
    EXPECT_EQ (view.getModeComboBox().getSelectedItemIndex(), 1);
    EXPECT_EQ (view.findSelectedControl(), &editor.control (1));
    EXPECT_EQ (view.getValueCaption().getText(), "Function");
    EXPECT_EQ (view.getValueComboBox().getText(), "40) Track");
    EXPECT_TRUE (editor.dialogs.alerts.empty());
}

TEST (ContentComponent, CancelledChoosersChangeNothing)
{
    Editor editor;
    editor.chooseMode (CtMode::ProTools);

    // Nothing queued, so both choosers are cancelled: each opened once, no alert, and the mode
    // unchanged.
    editor.click (editor.command ("Load File"));
    editor.click (editor.command ("Save File"));

    EXPECT_EQ (editor.dialogs.numLoadChoosers, 1);
    EXPECT_EQ (editor.dialogs.numSaveChoosers, 1);
    EXPECT_TRUE (editor.dialogs.alerts.empty());
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::ProTools);
}

TEST (ContentComponent, FailedLoadOrSaveIsShownAndTheViewStaysCurrent)
{
    TempFolder folder;
    const auto garbage = folder / "garbage.travik";
    // An unclosed element, so parsing fails, and the message reports the byte where it failed.
    ASSERT_TRUE (garbage.replaceWithText ("<map mode=\"Logic\"><controls>"));
    const auto unwritable = (folder / "not-a-folder").getChildFile ("x.travik");
    // A plain file stands where the folder should be, so writing x.travik under it fails.
    ASSERT_TRUE ((folder / "not-a-folder").replaceWithText ("a file"));

    Editor editor;
    auto& view = editor.view;
    editor.chooseMode (CtMode::UserDefined);
    editor.click (editor.control (9));
    editor.choose (view.getMsgTypeComboBox(), 1);

    ChangeCounter modeChanges (view.getModeComboBox());
    editor.dialogs.filesToLoad.push_back (garbage);
    editor.click (editor.command ("Load File"));

    // The program's text first, then which file and why.
    ASSERT_EQ (editor.dialogs.alerts.size(), 1u);
    EXPECT_EQ (editor.dialogs.alerts[0].title, "Load Mapping");
    EXPECT_EQ (editor.dialogs.alerts[0].message, "Could not load mapping data\n" + garbage.getFullPathName()
                                                     + ": the file is not a map file: no element found (at byte 28)");
    // The failed load sent no mode change.
    EXPECT_EQ (modeChanges.count, 0);

    const auto missing = folder / "missing.travik";
    editor.dialogs.filesToLoad.push_back (missing);
    editor.click (editor.command ("Load File"));

    ASSERT_EQ (editor.dialogs.alerts.size(), 2u);
    EXPECT_EQ (editor.dialogs.alerts[1].message,
               "Could not load mapping data\n" + missing.getFullPathName() + ": the file does not exist");
    // Cleared so the save's alert is checked at index 0.
    editor.dialogs.alerts.clear();
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::UserDefined);
    // After both failed loads, the mode (index 3), the box and the CC60 edit are as before.
    EXPECT_EQ (view.getModeComboBox().getSelectedItemIndex(), 3);
    EXPECT_EQ (editor.control (9).getButtonText(), "CC60");

    editor.dialogs.filesToSave.push_back (unwritable);
    editor.click (editor.command ("Save File"));

    ASSERT_EQ (editor.dialogs.alerts.size(), 1u);
    EXPECT_EQ (editor.dialogs.alerts[0].title, "Save Mapping");
#if JUCE_WINDOWS
    // Windows gives one error for a missing folder and for a file in its place.
    const juce::String reason ("the folder does not exist");
#else
    const juce::String reason ("a part of the path is not a folder");
#endif
    EXPECT_EQ (editor.dialogs.alerts[0].message,
               "Failed to write mapping file\n" + unwritable.getFullPathName() + ": " + reason);
}

//==============================================================================
TEST (ContentComponent, SendDataWithoutAPortSaysSo)
{
    Editor editor;
    // No Connect has chosen a port, so Send Data warns instead of sending.
    editor.click (editor.command ("Send Data"));

    ASSERT_EQ (editor.dialogs.alerts.size(), 1u);
    EXPECT_EQ (editor.dialogs.alerts[0].title, "Send Mapping");
    EXPECT_EQ (editor.dialogs.alerts[0].message, "No device selected");
    EXPECT_EQ (editor.dialogs.alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
}

TEST (ContentComponent, SendDataDeliversTheEditedMapAndSaysDone)
{
    Editor editor;
    auto& view = editor.view;
    SimulatedDalvi device (editor.model.midi);

    editor.dialogs.portChoices.push_back (juce::String ("Dalvi V+"));
    // Connect takes the queued port name, which the model then uses for Send Data.
    editor.click (editor.command ("Connect"));

    editor.chooseMode (CtMode::UserDefined);
    editor.click (editor.control (9));
    editor.choose (view.getMsgTypeComboBox(), 1);
    editor.choose (view.getChannelComboBox(), 9);
    editor.choose (view.getValueComboBox(), 7);

    editor.click (editor.command ("Send Data"));

    ASSERT_EQ (editor.dialogs.alerts.size(), 1u);
    EXPECT_EQ (editor.dialogs.alerts[0].title, "Send Mapping");
    EXPECT_EQ (editor.dialogs.alerts[0].message, "Done!");
    // A success once came with the warning triangle.
    EXPECT_EQ (editor.dialogs.alerts[0].icon, juce::MessageBoxIconType::InfoIcon);
    ASSERT_TRUE (device.hasMapping()) << device.getError();

    const auto sent = device.getMapping();
    // The mode goes out as 3, User Defined's item index. Entry 40 belongs to control 9, carrying
    // the CC on channel 10 (0xb9) with controller 7.
    EXPECT_EQ (sent.mode, 3);
    EXPECT_EQ (sent.entries[40][0], 0xb9);
    EXPECT_EQ (sent.entries[40][1], 0x07);

    // Every control arrives as its tree says: type, channel and number.
    const auto map = editor.model->getCurrentMap();

    // For each aid, cids[aid] is the control id read from the tree. The first byte must be the
    // type code from Defa::getMstyForSel shifted into the high nibble, with the channel minus one
    // below it. The second byte must be the value.
    for (int aid = 0; aid < 50; ++aid)
    {
        const auto control = map.getControlById (cids[aid]);
        const auto code = Defa::getMstyForSel (CtType (control[Tags::type].toString()));
        const int chan = control[Tags::chan];
        const int value = control[Tags::value];

        EXPECT_EQ (sent.entries[(size_t) aid][0], (code << 4) | (chan - 1)) << "aid " << aid;
        EXPECT_EQ (sent.entries[(size_t) aid][1], value) << "aid " << aid;
    }
}

TEST (ContentComponent, ConnectStoresTheChosenPortAndCancelKeepsIt)
{
    Editor editor;

    editor.dialogs.portChoices.push_back (juce::String ("Dalvi V+ (2)"));
    editor.click (editor.command ("Connect"));
    EXPECT_EQ (editor.model->getCurrentOutputDevice(), "Dalvi V+ (2)");
    // Connect stores the answered name on the model and centres its dialog over the view.
    EXPECT_EQ (editor.dialogs.portDialogCentre, &editor.view);

    // Nothing queued for the second dialog counts as a cancel: it opened, but the stored port is
    // kept.
    editor.click (editor.command ("Connect"));
    EXPECT_EQ (editor.dialogs.numPortDialogs, 2);
    EXPECT_EQ (editor.model->getCurrentOutputDevice(), "Dalvi V+ (2)");
}

TEST (ContentComponent, FirmwareUpgradeRunsTheWizardOverTheView)
{
    Editor editor;
    editor.click (editor.command ("Firmware Upgrade"));

    // The wizard opened once, centred over the view.
    EXPECT_EQ (editor.dialogs.numFirmwareWizards, 1);
    EXPECT_EQ (editor.dialogs.firmwareCentre, &editor.view);
}

//==============================================================================
/** The device model's ports, counting how often the port list is read. */
struct CountingPorts final : public zorvane::MidiBackend
{
    // Holds a reference, so the wrapped backend must outlive this object. Every call is forwarded,
    // and only the two listings are counted.
    explicit CountingPorts (zorvane::MidiBackend& p) : ports (p) {}

    juce::StringArray getOutputNames() override
    {
        ++outputListings;
        return ports.getOutputNames();
    }
    juce::StringArray getInputNames() override
    {
        ++inputListings;
        return ports.getInputNames();
    }
    std::unique_ptr<zorvane::MidiOutputPort> openOutput (int index) override { return ports.openOutput (index); }

    std::unique_ptr<zorvane::MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override
    {
        return ports.openInput (index, callback);
    }

    zorvane::MidiBackend& ports;
    int outputListings = 0, inputListings = 0;
};

/** The view with a lamp-watching port list of its own, over the model's bus. */
struct LampEditor
{
    // Declared after the model and before the view, so the ports wrap the model's bus before the
    // view is built on them. Only this view's own use of the bus is counted.
    LampEditor() : ports (model.midi), view (dialogs, ports) {}

    CommandButton& command (const juce::String& text) { return testsupport::commandOf (view, text); }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages();
    }

    ScopedDeviceModel model;
    FakeEditorDialogs dialogs;
    CountingPorts ports;
    ContentComponent view;
};

/** Whether the view's pixel at `point` is mostly of the colour channel `channel` (0 red, 1 green). */
bool glowsAt (ContentComponent& view, juce::Point<float> point, int channel)
{
    // Renders the whole view and reads the pixel nearest to the point.
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const auto pixel = image.getPixelAt (juce::roundToInt (point.x), juce::roundToInt (point.y));
    const int levels[] { pixel.getRed(), pixel.getGreen(), pixel.getBlue() };

    // The channel must exceed 200, with the other two each more than 60 below it. For example,
    // green (90, 230, 80) passes, while (200, 230, 190) fails because red and blue are too close.
    return levels[channel] > 200 && levels[(channel + 1) % 3] < levels[channel] - 60
           && levels[(channel + 2) % 3] < levels[channel] - 60;
}

TEST (ContentComponent, UsbLampShowsWhetherTheChosenPortIsThereAsTheUserActs)
{
    LampEditor editor;
    auto& lamps = editor.view.getLamps();
    SimulatedDalvi device (editor.model.midi);

    EXPECT_FALSE (lamps.isUsbLit());
    EXPECT_FALSE (lamps.isMidiLit());
    // The USB lamp paints green when lit.
    EXPECT_FALSE (glowsAt (editor.view, ContentComponent::usbLampCentre(), 1));

    // Nothing is chosen: no key makes the view look for a port.
    editor.view.keyPressed (juce::KeyPress ('X'));
    EXPECT_EQ (editor.ports.outputListings, 0);

    editor.dialogs.portChoices.push_back (juce::String ("Dalvi V+"));
    editor.click (editor.command ("Connect"));
    EXPECT_TRUE (lamps.isUsbLit());
    EXPECT_TRUE (glowsAt (editor.view, ContentComponent::usbLampCentre(), 1));

    // Unplugged: the lamp says so once the user does something, not before.
    editor.model.midi.unplug ("Dalvi V+");
    const auto listings = editor.ports.outputListings;
    // 300 ms with no input and no new listing shows the lamp does not poll. It stays lit until
    // something the user does makes the view look.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (editor.ports.outputListings, listings) << "the port list was read while the user did nothing";
    EXPECT_TRUE (lamps.isUsbLit());

    // Any key press makes the view refresh the USB lamp, so it goes out and the green is gone from
    // the snapshot.
    editor.view.keyPressed (juce::KeyPress ('X'));
    EXPECT_FALSE (lamps.isUsbLit());
    EXPECT_FALSE (glowsAt (editor.view, ContentComponent::usbLampCentre(), 1));

    // Back, and noticed by Send Data.
    editor.model.midi.plugIn ("Dalvi V+", device);
    // Send Data also refreshes the lamp, so a replugged device is seen again.
    editor.click (editor.command ("Send Data"));
    EXPECT_TRUE (lamps.isUsbLit());

    // A cancelled port dialog looks again too.
    editor.model.midi.unplug ("Dalvi V+");
    // A cancelled Connect still refreshes the lamp, and the stored port stays.
    editor.click (editor.command ("Connect"));
    EXPECT_FALSE (lamps.isUsbLit());
    EXPECT_EQ (editor.model->getCurrentOutputDevice(), "Dalvi V+");
}

TEST (ContentComponent, MidiLampFlashesWhenAMapHasBeenSent)
{
    LampEditor editor;
    auto& lamps = editor.view.getLamps();
    SimulatedDalvi device (editor.model.midi);

    // Not for a transfer that failed.
    editor.click (editor.command ("Send Data"));
    ASSERT_EQ (editor.dialogs.alerts.back().message, "No device selected");
    EXPECT_FALSE (lamps.isMidiLit());

    editor.dialogs.portChoices.push_back (juce::String ("Dalvi V+"));
    editor.click (editor.command ("Connect"));
    editor.click (editor.command ("Send Data"));
    ASSERT_EQ (editor.dialogs.alerts.back().message, "Done!");
    ASSERT_TRUE (device.hasMapping());

    EXPECT_TRUE (lamps.isMidiLit());
    // The MIDI lamp paints red while flashing.
    EXPECT_TRUE (glowsAt (editor.view, ContentComponent::midiLampCentre(), 0));

    // Pumps for up to 5 s while the flash ends on its own timer. The checks after the loop catch a
    // flash that never ends.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (lamps.isMidiLit() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages();

    EXPECT_FALSE (lamps.isMidiLit());
    EXPECT_FALSE (glowsAt (editor.view, ContentComponent::midiLampCentre(), 0));
    // The end of the flash leaves the USB lamp as it was.
    EXPECT_TRUE (lamps.isUsbLit());
}

//==============================================================================
TEST (ContentComponent, AboutHintShowsWhileThePointerIsOnTheLogo)
{
    struct Case
    {
        float x, y;
        bool hovered;
    };

    // clang-format off
    const Case cases[] {
        { 40, 30, true }, { 112, 30, false }, { 34, 24, true }, { 34, 23, false },
        { 111, 48, true }, { 111, 49, false }, { 33, 30, false }, { 300, 40, false },
    };
    // clang-format on

    Editor editor;

    for (const auto& c : cases)
    {
        editor.view.mouseMove (mouseAt (editor.view, c.x, c.y));
        EXPECT_EQ (editor.view.isLogoHovered(), c.hovered) << c.x << ", " << c.y;
    }

    editor.view.mouseMove (mouseAt (editor.view, 40, 30));
    // Leaving the view clears the hover even though the last move was on the logo.
    editor.view.mouseExit (mouseAt (editor.view, 500, 300));
    EXPECT_FALSE (editor.view.isLogoHovered());
}

TEST (ContentComponent, AboutHintIsPaintedNextToThePointer)
{
    Editor editor;
    auto& view = editor.view;

    const auto brightnessAt = [&view] (int x, int y) {
        const auto image = view.createComponentSnapshot (view.getLocalBounds());
        return image.getPixelAt (x, y).getBrightness();
    };

    // Just inside the top edge of the hint box, clear of the logo and the text.
    const auto without = brightnessAt (60, 21);

    // Hovering the logo paints a bright hint box anchored at the pointer. A pixel inside its top
    // edge turns from below 0.85 to above 0.93 brightness.
    view.mouseMove (mouseAt (view, 40, 30));
    const auto with = brightnessAt (60, 21);

    EXPECT_LT (without, 0.85f);
    EXPECT_GT (with, 0.93f);

    // The box starts at the pointer: left of it nothing changed.
    EXPECT_NEAR (brightnessAt (38, 21), without, 0.02f);

    view.mouseExit (mouseAt (view, 500, 300));
    // Once the pointer leaves, the pixel is painted exactly as before the hover.
    EXPECT_NEAR (brightnessAt (60, 21), without, 0.001f);
}

TEST (ContentComponent, ClickOnTheLogoOpensAboutAndTheWordmarkDoesNothing)
{
    Editor editor;
    auto& view = editor.view;

    view.mouseMove (mouseAt (view, 300, 40));
    // A click on the wordmark, inside prodLogoArea, opens nothing.
    view.mouseDown (mouseAt (view, 300, 40));
    EXPECT_EQ (editor.dialogs.numAboutBoxes, 0);

    // A click left of the logo, with the hover already off, opens nothing either.
    view.mouseDown (mouseAt (view, 20, 30));
    EXPECT_EQ (editor.dialogs.numAboutBoxes, 0);

    view.mouseMove (mouseAt (view, 50, 30));
    ASSERT_TRUE (view.isLogoHovered());
    // A click on the hovered logo opens one about box and clears the hover, so the hint is gone
    // behind the box.
    view.mouseDown (mouseAt (view, 50, 30));

    EXPECT_EQ (editor.dialogs.numAboutBoxes, 1);
    EXPECT_FALSE (view.isLogoHovered());
}

//==============================================================================
// Fault: a Mackie file whose control 1 said cc, channel 3, value 20 loaded; the
// button kept its fixed label and the device got the fixed code, while the
// attribute boxes showed "Note", channel 1 and "20) G#(0)".
TEST (ContentComponent, LoadedFileShowsWhatTheDeviceIsSent)
{
    TempFolder folder;
    const auto file = folder / "mackie.travik";

    Editor editor;
    auto& view = editor.view;
    SimulatedDalvi device (editor.model.midi);

    // The default mode is Mackie, so this saves the factory map, where control 1 is note 40 on
    // channel 1. The replace below gives control 1 cc on channel 3 with value 20 in the file.
    ASSERT_TRUE (editor.model->saveCurrentMapping (file).wasOk());
    const auto factoryLine = juce::String ("<control id=\"1\" kind=\"button\" type=\"note\" chan=\"1\" value=\"40\"/>");
    ASSERT_TRUE (file.loadFileAsString().contains (factoryLine));
    ASSERT_TRUE (file.replaceWithText (file.loadFileAsString().replace (factoryLine, "<control id=\"1\" kind=\"button\" type=\"cc\" chan=\"3\" value=\"20\"/>"),
                                       false, false, nullptr));

    // Starting in User Defined with control 1 selected, the load must switch the mode and refill
    // the boxes for the selected control.
    editor.chooseMode (CtMode::UserDefined);
    editor.click (editor.control (1));
    editor.dialogs.filesToLoad.push_back (file);
    editor.click (editor.command ("Load File"));

    // In Mackie the fixed assignment wins: the boxes and the label show note 40 on channel 1, not
    // the file's cc entry.
    EXPECT_EQ (editor.model->getCurrentCtMode(), CtMode::Mackie);
    EXPECT_EQ (view.getMsgTypeComboBox().getText(), "1) Note");
    EXPECT_EQ (view.getChannelComboBox().getText(), "1");
    EXPECT_EQ (view.getValueComboBox().getText(), "40)  E(2)");
    EXPECT_EQ (editor.control (1).getButtonText(), " E(2)");

    // The device gets the same: Note On, channel 1, note 40.
    editor.dialogs.portChoices.push_back (juce::String ("Dalvi V+"));
    editor.click (editor.command ("Connect"));
    editor.click (editor.command ("Send Data"));
    // The device gets exactly what the view shows: 0x90 (note code, channel 1) and 40.
    EXPECT_EQ (device.getMapping().entries[0], (std::array<juce::uint8, 2> { 0x90, 40 }));

    // And the user was told what of the file was not taken.
    ASSERT_GE (editor.dialogs.alerts.size(), 1u);
    EXPECT_EQ (editor.dialogs.alerts[0].title, "Load Mapping");
    // The rejected entry is reported in the load alert in the form "control 1: cc, channel 3,
    // value 20 not taken".
    EXPECT_TRUE (editor.dialogs.alerts[0].message.contains ("control 1: cc, channel 3, value 20 not taken"))
        << editor.dialogs.alerts[0].message;
}

// What the chooser answered is saved with the map files' extension added
// (MapSessionTest has the names); the view loads it back and says nothing.
TEST (ContentComponent, SaveFileNamedWithoutExtensionLoadsAgain)
{
    TempFolder folder;

    Editor editor;
    editor.chooseMode (CtMode::UserDefined);
    editor.click (editor.control (9));
    editor.choose (editor.view.getMsgTypeComboBox(), 1);
    ASSERT_EQ (editor.control (9).getButtonText(), "CC60");

    // The chooser answers "mymap" without an extension. Nothing named mymap.travik exists yet, so
    // no replace question is asked.
    editor.dialogs.filesToSave.push_back (folder / "mymap");
    editor.click (editor.command ("Save File"));

    const auto saved = folder / "mymap.travik";
    EXPECT_TRUE (editor.dialogs.alerts.empty());
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (editor.dialogs.replaceQuestions.empty()) << "nothing was there to replace";

    // R resets control 9 to its note, so the load shows that the CC60 edit came back from the
    // file.
    editor.view.keyPressed (juce::KeyPress ('R'));
    ASSERT_EQ (editor.control (9).getButtonText(), " C(4)");
    editor.dialogs.filesToLoad.push_back (saved);
    editor.click (editor.command ("Load File"));
    EXPECT_TRUE (editor.dialogs.alerts.empty());
    EXPECT_EQ (editor.control (9).getButtonText(), "CC60");
}

// The chooser asks before replacing the file it answered, but that is not the
// file written once the extension is added: the editor asks about that one.
TEST (ContentComponent, SaveFileAsksBeforeReplacingTheFileWithTheExtension)
{
    TempFolder folder;
    const auto existing = folder / "mymap.travik";
    ASSERT_TRUE (existing.replaceWithText ("old content"));

    Editor editor;

    editor.dialogs.filesToSave.push_back (folder / "mymap");
    // The answer "no" to the replace question leaves the old file untouched. It also writes
    // nothing under the bare name and raises no alert.
    editor.dialogs.replaceAnswers.push_back (false);
    editor.click (editor.command ("Save File"));

    ASSERT_EQ (editor.dialogs.replaceQuestions.size(), 1u);
    EXPECT_EQ (editor.dialogs.replaceQuestions[0], existing);
    EXPECT_EQ (existing.loadFileAsString(), "old content");
    EXPECT_FALSE ((folder / "mymap").exists());
    EXPECT_TRUE (editor.dialogs.alerts.empty());

    editor.dialogs.filesToSave.push_back (folder / "mymap");
    editor.dialogs.replaceAnswers.push_back (true);
    // This time "yes" is answered, so the map overwrites the old content.
    editor.click (editor.command ("Save File"));

    EXPECT_EQ (editor.dialogs.replaceQuestions.size(), 2u);
    EXPECT_TRUE (existing.loadFileAsString().contains ("<map")) << existing.loadFileAsString();
    EXPECT_TRUE (editor.dialogs.alerts.empty());

    // A name typed with the extension was the chooser's to ask about.
    editor.dialogs.filesToSave.push_back (existing);
    // A name that already has the extension is written without a second question. The folder still
    // holds only that one file.
    editor.click (editor.command ("Save File"));
    EXPECT_EQ (editor.dialogs.replaceQuestions.size(), 2u);
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

} // namespace
