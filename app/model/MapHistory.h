#pragma once

#include "app/model/ControllerMap.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

//==============================================================================
/** The undo history of the maps. Every change the editor makes to a map (an edit
    of one control, a reset to the factory values, a map loaded from a file) is
    one step here that can be taken back and done again.

    There is one history for all four modes, not one per mode: a load changes the
    mode as well as a map, and the user's last action is the one Ctrl+Z should
    take back wherever they are now. Undoing or redoing a step makes the mode it
    changed current again, so the user sees what came back.

    Every step writes through CtMap::assign (or CtMap::reset), so a map's tree and
    its code table come back together. Nothing here sends anything to the device.
*/
class MapHistory
{
public:
    /** The maps the history changes: the device model's store. */
    class Store
    {
    public:
        virtual ~Store() = default;

        /** The stored map of a mode, or an invalid tree. */
        virtual juce::ValueTree findMode (CtMode mode) const = 0;

        virtual CtMode getCurrentMode() const = 0;
        virtual void setCurrentMode (CtMode mode) = 0;

        /** Stores `map` in place of the stored map of its mode (appended when there
            is none), without making it current.
        */
        virtual void replaceMap (const juce::ValueTree& map) = 0;
    };

    /** What an undo or redo changed: the map of `mode`, which is current now, and
        in it the control `controlId`, or 0 when the step changed the whole map.
    */
    struct Change
    {
        CtMode mode;
        int controlId = 0;
    };

    explicit MapHistory (Store& store);
    ~MapHistory();

    //==============================================================================
    /** Changes control `id` of the current map (CtMap::assign) as one step. A
        change that is refused, or that changes nothing, is no step.
    */
    juce::Result assign (int id, const CtAssignment& change);

    /** Makes the same change to each of the controls `ids` of the current map as
        one step (the channel of several buttons, a pasted message). Controls it
        changes nothing in are left out; a change refused for one control is
        refused for all, and the map stays as it was.
    */
    juce::Result assignAll (const juce::Array<int>& ids, const CtAssignment& change);

    /** Returns the current map to its factory values as one step. */
    void resetCurrentMap();

    /** Stores a map read from a file in place of the map of its mode and makes
        that mode current, as one step.
    */
    void load (const juce::ValueTree& map);

    //==============================================================================
    /** Takes back the last step; nothing when there is none. */
    std::optional<Change> undo();

    /** Does the last step taken back again; nothing when there is none. */
    std::optional<Change> redo();

    bool canUndo() const;
    bool canRedo() const;

    /** Forgets every step. */
    void clear();

    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

private:
    class EditStep;
    class ResetStep;
    class LoadStep;

    bool perform (juce::UndoableAction* step);

    Store& store;
    juce::UndoManager undoManager;
    std::optional<Change> lastChange;
    juce::Result lastResult = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapHistory)
};
