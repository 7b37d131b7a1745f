/*
 * Tests the device model's undo history: each change to a map is undone and redone together with
 * its code table and the current mode, and nothing is sent to the device. State snapshots the
 * stored maps tree, each mode's code table from Arrays::arrForMoid and the current mode, so whole
 * states can be compared. History gives a model whose port is the simulated Dalvi V+ and writes
 * edited copies of stored maps to numbered files for loading. Other tests cover one history across
 * all modes, refused or no-op edits that leave no step, redo being dropped after a new edit, and
 * several controls changed as one step.
 */
#include "app/device/ThisProduct.h"
#include "app/files/MapFile.h"
#include "tests/support/ScopedDeviceModel.h"
#include "tests/support/TempFolder.h"
#include "sim/SimulatedDalvi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{

using testsupport::ScopedDeviceModel;
using testsupport::TempFolder;

/** Everything a change to a map can touch: the four stored maps, the four code
    tables and the current mode.
*/
struct State
{
    // Takes a deep copy of the maps tree and byte copies of each mode's table, so later changes to
    // the model leave the snapshot as it was.
    explicit State (DalviPlus& model)
        : maps (model.getModesTree().createCopy()),
          mode (model.getCurrentCtMode())
    {
        for (int m = 0; m < CtMode::numTypes; ++m)
            std::memcpy (tables[m], Arrays::arrForMoid[m], sizeof (tables[m]));
    }

    bool operator== (const State& other) const
    {
        // Equal only when tree contents, mode and every table byte match; isEquivalentTo compares
        // properties and children, not whether the trees are the same object.
        return maps.isEquivalentTo (other.maps) && mode == other.mode
               && std::memcmp (tables, other.tables, sizeof (tables)) == 0;
    }

    juce::ValueTree maps;
    CtMode mode;
    // One table per mode, each entry two bytes, laid out as Arrays::arrForMoid is.
    juce::uint8 tables[CtMode::numTypes][Arrays::numCodeEntries][2];
};

/** A device model with the simulated Dalvi V+ chosen as its port, so anything
    sent would arrive there.
*/
struct History
{
    History()
    {
        model->setCurrentOutputDevice (SimulatedDalvi::defaultPortName);
    }

    /** A copy of the stored map of `mode` with control `id` changed, written to a file. */
    juce::File mapFile (CtMode mode, int id, const char* type, int chan, int value)
    {
        // The edit is made on a copy of the stored map, so the model's own tree is unchanged and
        // only the written file carries it.
        auto map = CtMap (model->getModesTree().getChildWithProperty (Tags::mode, CtMode::slugForType (mode))).getTree().createCopy();
        auto control = CtMap (map).getControlById (id);
        control.setProperty (Tags::type, type, nullptr);
        control.setProperty (Tags::chan, chan, nullptr);
        control.setProperty (Tags::value, value, nullptr);

        // The pre-increment gives map1.travik, map2.travik and so on, so files written in one
        // History never overwrite each other.
        const auto file = folder.get().getChildFile ("map" + juce::String (++numFiles) + ".travik");
        EXPECT_TRUE (MapFile::write (map, file).wasOk());
        return file;
    }

    ScopedDeviceModel model;
    SimulatedDalvi device { model.midi };
    TempFolder folder;
    int numFiles = 0;
};

//==============================================================================
TEST (UndoHistory, EveryChangeToAMapIsUndoneAndRedoneWithItsCodeTableAndNothingIsSent)
{
    struct Case
    {
        const char* what;
        std::function<void (History&)> before;
        std::function<void (History&)> change;
        CtMode modeAfterUndo;
        int controlId;
    };

    // For the case that starts from the model's initial state, which the expected undo mode shows
    // is Mackie.
    const auto none = [] (History&) {};

    // controlId is what undo reports: the edited control for a single assignment and 0 for a reset
    // or a load. modeAfterUndo is the mode that was current when the change was made, even when a
    // load switched to another mode.
    const Case cases[] {
        { "an edit in User Defined",
          [] (History& h) { h.model->setCtMode (CtMode::UserDefined); },
          [] (History& h) { ASSERT_TRUE (h.model->assignControl (9, { CtType::Cc, 10, 7 }).wasOk()); },
          CtMode::UserDefined, 9 },
        { "one attribute of an edited control",
          [] (History& h) { h.model->setCtMode (CtMode::UserDefined); h.model->assignControl (50, { CtType::Pitch, 3, 1 }); },
          [] (History& h) { ASSERT_TRUE (h.model->assignControl (50, { std::nullopt, 16, std::nullopt }).wasOk()); },
          CtMode::UserDefined, 50 },
        { "R in User Defined after edits",
          [] (History& h) {
              h.model->setCtMode (CtMode::UserDefined);
              h.model->assignControl (9, { CtType::Cc, 10, 7 });
              h.model->assignControl (1, { CtType::Note, 16, 127 });
          },
          [] (History& h) { h.model->resetCurrentMap(); },
          CtMode::UserDefined, 0 },
        { "R in Pro Tools after an edit",
          [] (History& h) { h.model->setCtMode (CtMode::ProTools); h.model->assignControl (24, { std::nullopt, std::nullopt, 20 }); },
          [] (History& h) { h.model->resetCurrentMap(); },
          CtMode::ProTools, 0 },
        { "loading a User Defined map",
          [] (History& h) { h.model->setCtMode (CtMode::UserDefined); h.model->assignControl (9, { CtType::Pitch, 2, 0 }); },
          [] (History& h) { ASSERT_TRUE (h.model->openFile (h.mapFile (CtMode::UserDefined, 5, "cc", 3, 20)).wasOk()); },
          CtMode::UserDefined, 0 },
        { "loading a Logic map while User Defined is current",
          [] (History& h) { h.model->setCtMode (CtMode::UserDefined); h.model->assignControl (9, { CtType::Cc, 1, 1 }); },
          [] (History& h) { ASSERT_TRUE (h.model->openFile (h.mapFile (CtMode::Logic, 1, "note", 1, 40)).wasOk()); },
          CtMode::UserDefined, 0 },
        { "loading a Pro Tools map from Mackie",
          none,
          [] (History& h) { ASSERT_TRUE (h.model->openFile (h.mapFile (CtMode::ProTools, 20, "cc", 1, 19)).wasOk()); },
          CtMode::Mackie, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        History h;
        c.before (h);
        const State before (*h.model);

        c.change (h);
        const State after (*h.model);
        // Makes sure the change did something, so the undo and redo comparisons cannot pass
        // trivially.
        ASSERT_FALSE (after == before);

        // Back and forth twice: each time the maps, the code tables and the
        // current mode are exactly as they were.
        for (int round = 0; round < 2; ++round)
        {
            // undo returns the mode and control id of the step it reversed.
            const auto undone = h.model->undo();
            ASSERT_TRUE (undone.has_value());
            EXPECT_EQ (undone->mode, c.modeAfterUndo);
            EXPECT_EQ (undone->controlId, c.controlId);
            EXPECT_TRUE (State (*h.model) == before) << "undo, round " << round;

            ASSERT_TRUE (h.model->redo().has_value());
            EXPECT_TRUE (State (*h.model) == after) << "redo, round " << round;
        }

        // A map handed out now is the stored one, so the editor edits what it shows.
        EXPECT_TRUE (h.model->getCurrentMap().getTree() == h.model->getModesTree().getChildWithProperty (Tags::mode, CtMode::slugForType (h.model->getCurrentCtMode())));

        // Undo and redo rewrote the code tables but opened no port and sent no message.
        EXPECT_EQ (h.model.midi.getNumOpenOutputs(), 0);
        EXPECT_TRUE (h.device.getReceivedMessages().empty());
    }
}

TEST (UndoHistory, OneHistoryForAllModesThatReturnsToTheModeOfEachStep)
{
    History h;
    h.model->setCtMode (CtMode::UserDefined);
    ASSERT_TRUE (h.model->assignControl (9, { CtType::Cc, 10, 7 }).wasOk());

    h.model->setCtMode (CtMode::ProTools);
    ASSERT_TRUE (h.model->assignControl (24, { std::nullopt, std::nullopt, 20 }).wasOk());

    h.model->setCtMode (CtMode::Logic);
    ASSERT_TRUE (h.model->openFile (h.mapFile (CtMode::Mackie, 1, "note", 1, 40)).wasOk());
    // Loading a Mackie map while Logic is current switches the current mode to Mackie.
    ASSERT_EQ (h.model->getCurrentCtMode(), CtMode::Mackie);

    // Control 9's slot in the code tables, used to read ud directly.
    const auto slot = Defa::slotForId (9);

    // The load: back to Logic, where the user was when they loaded.
    ASSERT_TRUE (h.model->undo().has_value());
    EXPECT_EQ (h.model->getCurrentCtMode(), CtMode::Logic);

    // The Pro Tools edit, though Logic is current.
    ASSERT_TRUE (h.model->undo().has_value());
    EXPECT_EQ (h.model->getCurrentCtMode(), CtMode::ProTools);
    // Undo restores 19, the value control 24 had before it was set to 20.
    EXPECT_EQ ((int) h.model->getCurrentMap().getControlById (24)[Tags::value], 19);

    // The User Defined edit: tree and code table together.
    ASSERT_TRUE (h.model->undo().has_value());
    EXPECT_EQ (h.model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ (h.model->getCurrentMap().getControlById (9)[Tags::type].toString(), "note");
    // Back to 0x90, 60: a Note On on channel 1, matching the restored type "note".
    EXPECT_EQ (Arrays::ud[slot][0], 0x90);
    EXPECT_EQ (Arrays::ud[slot][1], 60);

    // Three steps and three undos, so nothing is left to undo.
    EXPECT_FALSE (h.model->undo().has_value());

    // And forward again, in the same order.
    ASSERT_TRUE (h.model->redo().has_value());
    // 0xB9 is Control Change (0xB0) plus channel 10 minus one; the 7 is the value that was
    // assigned.
    EXPECT_EQ (Arrays::ud[slot][0], 0xB9);
    EXPECT_EQ (Arrays::ud[slot][1], 7);
    EXPECT_EQ (h.model->getCurrentMap().getControlById (9)[Tags::type].toString(), "cc");

    ASSERT_TRUE (h.model->redo().has_value());
    EXPECT_EQ (h.model->getCurrentCtMode(), CtMode::ProTools);
    ASSERT_TRUE (h.model->redo().has_value());
    EXPECT_EQ (h.model->getCurrentCtMode(), CtMode::Mackie);
    // Redo replays the steps in their original order and stops after the third.
    EXPECT_FALSE (h.model->redo().has_value());

    EXPECT_TRUE (h.device.getReceivedMessages().empty());
}

TEST (UndoHistory, RefusedOrEmptyChangesAreNoSteps)
{
    History h;
    h.model->setCtMode (CtMode::UserDefined);

    // Channel 17 would turn the Note On into a Poly Pressure.
    EXPECT_EQ (h.model->assignControl (9, { std::nullopt, 17, std::nullopt }).getErrorMessage(),
               "channel 17 is out of range (1 to 16)");
    EXPECT_EQ (h.model->assignControl (9, { std::nullopt, std::nullopt, 128 }).getErrorMessage(),
               "value 128 is out of range (0 to 127)");
    EXPECT_EQ (h.model->assignControl (51, { CtType::Cc, 1, 0 }).getErrorMessage(),
               "there is no control 51 (the controls are 1 to 50)");

    // What the control already sends.
    EXPECT_TRUE (h.model->assignControl (9, { CtType::Note, 1, 60 }).wasOk());

    // None of the three refused assignments, nor the one that changed nothing, added a step.
    EXPECT_FALSE (h.model->getHistory().canUndo());
    EXPECT_FALSE (h.model->undo().has_value());

    // A load that fails changes nothing, and is no step either.
    EXPECT_TRUE (h.model->openFile (h.folder.get().getChildFile ("missing.travik")).failed());
    // The failed open left no step either.
    EXPECT_FALSE (h.model->getHistory().canUndo());
}

TEST (UndoHistory, AnEditAfterAnUndoDropsWhatCouldBeRedone)
{
    History h;
    h.model->setCtMode (CtMode::UserDefined);
    h.model->assignControl (9, { CtType::Cc, std::nullopt, std::nullopt });
    ASSERT_TRUE (h.model->undo().has_value());
    ASSERT_TRUE (h.model->getHistory().canRedo());

    // A new step after an undo clears what could have been redone.
    h.model->assignControl (9, { CtType::Pitch, std::nullopt, std::nullopt });

    EXPECT_FALSE (h.model->getHistory().canRedo());
    // The type becomes Pitch while the channel stays 1, so the status is 0xE0.
    EXPECT_EQ (Arrays::ud[Defa::slotForId (9)][0], 0xE0);
}

TEST (UndoHistory, AChangeToSeveralControlsIsOneStepOrRefusedWhole)
{
    History h;
    h.model->setCtMode (CtMode::UserDefined);
    const State before (*h.model);
    auto& history = h.model->getHistory();

    // One control out of range refuses the lot, and leaves no step.
    EXPECT_EQ (history.assignAll ({ 1, 2, 51 }, { std::nullopt, 5, std::nullopt }).getErrorMessage(),
               "there is no control 51 (the controls are 1 to 50)");
    EXPECT_EQ (history.assignAll ({ 1, 2 }, { std::nullopt, 0, std::nullopt }).getErrorMessage(),
               "channel 0 is out of range (1 to 16)");
    // Both refused calls left every tree property and table byte as it was.
    EXPECT_TRUE (State (*h.model) == before);
    EXPECT_FALSE (history.canUndo());

    ASSERT_TRUE (history.assignAll ({ 1, 2, 9 }, { std::nullopt, 5, std::nullopt }).wasOk());

    for (const int id : { 1, 2, 9 })
    {
        EXPECT_EQ (CtMap (h.model->getCurrentMap()).getAssignment (id).chan, 5) << id;
        // Channels are counted from 1 in assignments and from 0 in the status nibble, so channel 5
        // stores 4.
        EXPECT_EQ (Arrays::ud[Defa::slotForId (id)][0] & 0x0f, 4) << id;
    }

    // A pasted message: type, channel and value at once.
    ASSERT_TRUE (history.assignAll ({ 1, 9 }, { CtType::Cc, 3, 7 }).wasOk());
    // Control Change on channel 3 gives 0xB2, and the value 7 goes in the second byte.
    EXPECT_EQ (Arrays::ud[Defa::slotForId (9)][0], 0xB2);
    EXPECT_EQ (Arrays::ud[Defa::slotForId (9)][1], 7);

    // Two undos reverse the two successful assignAll calls, so each was one step however many
    // controls it changed.
    ASSERT_TRUE (h.model->undo().has_value());
    ASSERT_TRUE (h.model->undo().has_value());
    EXPECT_TRUE (State (*h.model) == before);
    EXPECT_FALSE (history.canUndo());
}

} // namespace
