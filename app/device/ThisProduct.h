#pragma once

#include "app/device/RecentMapFiles.h"
#include "app/model/ControllerMap.h"
#include "app/model/MapHistory.h"
#include "zorvane_core/Services.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

//==============================================================================
/** The Dalvi V+ as the program knows it: one map per control mode, the current
    mode, the MIDI output port the user chose, and the settings storage.

    There is one per process, reached through singletonHolder.get(); the
    application creates it at start-up and deletes it at shutdown, which is when
    the settings file is written.
*/
class DalviPlus
{
public:
    /** Where the settings go and what the transfer talks to. The program fills
        them from its services; tests point them at a temporary folder, a virtual
        MIDI bus and instant waits.
    */
    struct Environment
    {
        /** The ports and waits of `services`, and its settings folder. */
        explicit Environment (zorvane::Services& services);

        /** These ports and waits, the system's settings folders. */
        Environment (zorvane::MidiBackend& midiPorts, zorvane::Waits& transferWaits);

        /** Empty: the system's application-support folders. Otherwise the folder
            that holds the settings file (both the common and the user's).
        */
        juce::File settingsFolder;

        /** False: no settings storage at all, so nothing is written anywhere (the
            command-line tool, which has no settings of its own to keep).
        */
        bool keepsSettings = true;

        /** What the transfer lists and opens ports with, and pauses with. */
        zorvane::MidiBackend& midi;
        zorvane::Waits& waits;
    };

    /** The one singletonHolder.get() makes when createInstance has handed it no
        environment (nothing in the programs does: they create the instance
        first): the operating system's ports, real waits and settings folders.
    */
    DalviPlus();
    explicit DalviPlus (const Environment& environment);
    virtual ~DalviPlus();

    //==============================================================================
    CtMode getCurrentCtMode() const;
    void setCtMode (CtMode mode);
    void setCurrentOutputDevice (const juce::String& name);
    CtMap getCurrentMap() const;

    juce::Result openFile (const juce::File& file);

    /** The same, and `notes` says what of the file was not taken as it stood (a
        control of a mode whose buttons are fixed that asked for something else, a
        mode text that names no mode), one line each; empty when all of it was.
    */
    juce::Result openFile (const juce::File& file, juce::StringArray& notes);
    juce::Result saveCurrentMapping (const juce::File& file);
    juce::Result sendCurrentMapping();

    //==============================================================================
    // The editor's changes to the maps, each one step of the undo history (see
    // MapHistory); nothing of it is sent to the device.

    /** Changes control `id` of the current map (CtMap::assign). */
    juce::Result assignControl (int id, const CtAssignment& change);

    /** The current map back to its factory values (the R key). */
    void resetCurrentMap();

    /** Takes back the last change to a map, or does it again, and makes its mode
        current; nothing when there is none.
    */
    std::optional<MapHistory::Change> undo();
    std::optional<MapHistory::Change> redo();

    MapHistory& getHistory();

    //==============================================================================
    // What of the maps is not in a file. A map counts as changed when it differs
    // from what it was when it was last loaded from or saved to a file (from the
    // factory map when neither has happened), so taking the edits back makes it
    // unchanged again.

    /** The file the map of `mode` was last loaded from or saved to; juce::File()
        when none.
    */
    juce::File getSourceFile (CtMode mode) const;

    /** Whether the map of `mode` holds changes not saved to a file. */
    bool isModified (CtMode mode) const;

    /** The modes whose maps hold unsaved changes, in mode order. */
    juce::Array<CtMode> getModifiedModes() const;

    /** Writes the map of `mode` (current or not) to a map file, as
        saveCurrentMapping does for the current one.
    */
    juce::Result saveMapping (CtMode mode, const juce::File& file);

    /** Writes the maps with unsaved changes, and their files' names, to a
        recovery file, beside what an earlier run left there
        (RecoveryFile::keep); nothing when there are none.
    */
    juce::Result keepUnsavedMaps (const juce::File& recoveryFile) const;

    /** Brings back the maps of a recovery file, each in place of its mode's map
        as a change not yet saved (one step of the undo history each), and makes
        the last one's mode current.
    */
    juce::Result restoreUnsavedMaps (const juce::File& recoveryFile);

    /** Writes the settings now, as the destructor does at the end of the run, and
        says why a file could not be written (the destructor cannot); the
        destructor then writes only what changed since.
    */
    juce::Result writeSettings();

    //==============================================================================
    /** The folder of the last map file loaded or saved, this run or one before
        (kept in the user's settings); juce::File() when none is known.
    */
    juce::File getMapFolder() const;

    /** The map files loaded or saved last, newest first; kept in the settings. */
    const RecentMapFiles& getRecentFiles() const;

    /** Before a recent file is opened: fails, saying so, when it has gone, and
        takes it off the list.
    */
    juce::Result checkRecentFile (const juce::File& file);

    /** The port chosen with setCurrentOutputDevice (empty until one is chosen). */
    juce::String getCurrentOutputDevice() const;

    /** The stored map of `mode` (shared, as getCurrentMap's), or an invalid tree. */
    juce::ValueTree getMapOf (CtMode mode) const;

    /** The store of the four maps (type "modes"), for inspection. */
    juce::ValueTree getModesTree() const;

    //==============================================================================
    static juce::SingletonHolder<DalviPlus, juce::CriticalSection, true> singletonHolder;

    /** Creates the instance with this environment instead of the defaults; the
        command-line tool and the tests use it before anything asks for the
        instance. An instance that exists already is deleted first.

        Like one made by get(), an instance made here is never made again by
        get() once it has been deleted; only another call of this makes a new one.
    */
    static DalviPlus& createInstance (const Environment& environment);

    /** The MIDI output ports, each once, those whose names contain "Dalvi" (in any
        letter case) first: what to offer when the chosen port was not found.
    */
    static juce::StringArray getOutputPortsDalviFirst (zorvane::MidiBackend& midi);

    /** The settings file the program writes by default (the common one). */
    static juce::PropertiesFile::Options getSettingsOptions();

    class Impl;

private:
    std::unique_ptr<Impl> pimpl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DalviPlus)
};
