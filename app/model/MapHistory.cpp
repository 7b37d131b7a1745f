/*
 * Records each map change as a juce::UndoableAction held by the history's UndoManager: EditStep
 * for one control, ResetStep for a whole map back to its factory values, and LoadStep for a map
 * put in place of its mode's map. Each step writes through the Store and CtMap, makes its mode
 * current first, and leaves what it touched in lastChange. undo() and redo() clear lastChange
 * beforehand and return it only when the manager reports success. EditStep also leaves CtMap's
 * answer in lastResult, which assign() resets before performing and reads back afterwards. Steps
 * keep a reference to the history, which owns the manager that owns them.
 */
#include "app/model/MapHistory.h"

namespace
{
constexpr int numControls = 50;

// A field of the change that tests false is left out. The change counts only if some set field
// differs from the control's present one, so setting a value to the value already there is no
// step.
bool changesSomething (const CtAssignment& change, const CtAssignment& now)
{
    return (change.type && change.type != now.type)
           || (change.chan && change.chan != now.chan)
           || (change.value && change.value != now.value);
}
} // namespace

//==============================================================================
/** One control of one mode's map changed. */
class MapHistory::EditStep : public juce::UndoableAction
{
public:
    EditStep (MapHistory& h, CtMode m, int controlId, CtAssignment before, CtAssignment after)
        : history (h), mode (m), id (controlId), previous (before), next (after)
    {
    }

    bool perform() override { return write (next); }
    bool undo() override { return write (previous); }

private:
    // perform and undo share this writer. The mode is made current before the control is written,
    // so undoing an edit made in another mode brings that mode back to the screen.
    bool write (const CtAssignment& assignment)
    {
        history.store.setCurrentMode (mode);
        // CtMap's answer is kept on the history because the UndoManager deletes a refused step,
        // and assign() can only read the answer from here.
        history.lastResult = CtMap (history.store.findMode (mode)).assign (id, assignment);
        history.lastChange = Change { mode, id };
        return history.lastResult.wasOk();
    }

    MapHistory& history;
    const CtMode mode;
    const int id;
    const CtAssignment previous, next;
};

//==============================================================================
/** One mode's map back to its factory values. */
class MapHistory::ResetStep : public juce::UndoableAction
{
public:
    // The copy is taken when the step is made, before perform runs. Later edits to the live tree
    // therefore leave the values that undo restores as they were before the reset.
    ResetStep (MapHistory& h, CtMode m)
        : history (h), mode (m), before (history.store.findMode (m).createCopy())
    {
    }

    bool perform() override
    {
        history.store.setCurrentMode (mode);
        CtMap (history.store.findMode (mode)).reset();
        // Control id 0 marks a change of the whole map.
        history.lastChange = Change { mode, 0 };
        return true;
    }

    bool undo() override
    {
        history.store.setCurrentMode (mode);

        // Control by control through the one writer, so the code table comes back
        // with the properties; the stored tree stays the one the editor is bound to.
        CtMap map (history.store.findMode (mode));
        const CtMap old (before);
        bool ok = true;

        // The assign call is evaluated before `&& ok`, so a refused control still lets every later
        // control be restored, and ok only records that something failed. Controls missing from
        // the copy are skipped.
        for (int id = 1; id <= numControls; ++id)
            if (old.getControlById (id).isValid())
                ok = map.assign (id, old.getAssignment (id)).wasOk() && ok;

        history.lastChange = Change { mode, 0 };
        return ok;
    }

private:
    MapHistory& history;
    const CtMode mode;
    const juce::ValueTree before;
};

//==============================================================================
/** A map read from a file stored in place of its mode's map, and made current. */
class MapHistory::LoadStep : public juce::UndoableAction
{
public:
    // The mode is read from the loaded tree itself. The tree it replaces and the mode current now
    // are captured here, when the step is made, as the targets of undo.
    LoadStep (MapHistory& h, const juce::ValueTree& loaded)
        : history (h),
          loadedMap (loaded),
          loadedMode (CtMap (loaded).getCtMode()),
          replacedMap (history.store.findMode (loadedMode)),
          modeBefore (history.store.getCurrentMode())
    {
    }

    bool perform() override
    {
        // The map is stored before its mode is made current. Its code table is then rebuilt from
        // the new tree so that the table and the tree agree.
        history.store.replaceMap (loadedMap);
        history.store.setCurrentMode (loadedMode);
        CtMap (loadedMap).rebuildUserDefinedTable();
        history.lastChange = Change { loadedMode, 0 };
        return true;
    }

    bool undo() override
    {
        // When the mode had no stored map before the load, there is nothing to put back, and the
        // undo reports failure.
        if (! replacedMap.isValid())
            return false;

        history.store.replaceMap (replacedMap);
        history.store.setCurrentMode (modeBefore);
        CtMap (replacedMap).rebuildUserDefinedTable();
        history.lastChange = Change { modeBefore, 0 };
        return true;
    }

private:
    MapHistory& history;
    const juce::ValueTree loadedMap;
    const CtMode loadedMode;
    const juce::ValueTree replacedMap;
    const CtMode modeBefore;
};

//==============================================================================
MapHistory::MapHistory (Store& s)
    : store (s)
{
}

MapHistory::~MapHistory() = default;

// Each call starts its own transaction, so one undo takes back each step on its own.
bool MapHistory::perform (juce::UndoableAction* step)
{
    undoManager.beginNewTransaction();
    return undoManager.perform (step);
}

juce::Result MapHistory::assign (int id, const CtAssignment& change)
{
    const auto mode = store.getCurrentMode();
    CtMap map (store.findMode (mode));
    const auto before = map.getAssignment (id);

    // A change that alters nothing still goes to CtMap::assign for its answer, but it records no
    // step.
    if (! changesSomething (change, before))
        return map.assign (id, change);

    // A refused step is deleted at once; it leaves its answer here.
    lastResult = juce::Result::ok();
    perform (new EditStep (*this, mode, id, before, change));
    return lastResult;
}

juce::Result MapHistory::assignAll (const juce::Array<int>& ids, const CtAssignment& change)
{
    const auto mode = store.getCurrentMode();
    CtMap map (store.findMode (mode));

    // All checked first, so a refusal leaves no half-made step behind.
    for (auto id : ids)
        if (const auto result = map.check (id, change); result.failed())
            return result;

    // One transaction holds all the EditSteps below. They are performed directly on the manager
    // rather than through perform(), so one undo takes back the whole group. When no control
    // changes, the transaction holds nothing.
    undoManager.beginNewTransaction();

    for (auto id : ids)
    {
        const auto before = map.getAssignment (id);

        // The old assignment is read per control, so on undo each control gets back its own
        // earlier value even when they differed.
        if (changesSomething (change, before))
            undoManager.perform (new EditStep (*this, mode, id, before, change));
    }

    // Once every control has passed the checks above, ok is returned.
    return juce::Result::ok();
}

void MapHistory::resetCurrentMap()
{
    perform (new ResetStep (*this, store.getCurrentMode()));
}

void MapHistory::load (const juce::ValueTree& map)
{
    perform (new LoadStep (*this, map));
}

//==============================================================================
std::optional<MapHistory::Change> MapHistory::undo()
{
    // lastChange is cleared first, so a call that does nothing returns empty rather than an older
    // change.
    lastChange.reset();
    return undoManager.undo() ? lastChange : std::nullopt;
}

std::optional<MapHistory::Change> MapHistory::redo()
{
    lastChange.reset();
    return undoManager.redo() ? lastChange : std::nullopt;
}

bool MapHistory::canUndo() const { return undoManager.canUndo(); }
bool MapHistory::canRedo() const { return undoManager.canRedo(); }
void MapHistory::clear() { undoManager.clearUndoHistory(); }
