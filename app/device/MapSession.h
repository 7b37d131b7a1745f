#pragma once

#include "app/model/ControllerMap.h"

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/** The maps' files as the editor keeps them: which file each mode's map came
    from and whether it has changed since, loading and saving, the unsaved maps
    at quit and the maps a signal ended the last run with.

    It holds no component and asks nothing: the view asks the user what the
    session says is to be asked, and shows what its operations report. Works
    on the device model's maps; without a device model it does nothing.
*/
class MapSession
{
public:
    MapSession() = default;

    //==============================================================================
    /** What a load or a save did: whether it worked, and what the user is to be
        told (the reason of a failure, or what a load did not take); empty when
        there is nothing to tell.
    */
    struct Outcome
    {
        juce::Result result = juce::Result::ok();
        juce::String message;

        bool wasOk() const noexcept { return result.wasOk(); }
    };

    /** Loads a map file: its mode becomes current. */
    Outcome load (const juce::File& file);

    /** Saves the map of `mode` to `file` as it stands (see fileToSaveFor). */
    Outcome save (CtMode mode, const juce::File& file);

    /** Saves the map of `mode` to the file it came from or was last saved to. */
    Outcome saveToItsFile (CtMode mode);

    /** The file a map is saved to when the user typed `chosen`: a name without
        an extension gets the map files' one, so that a load, which shows only
        those, offers the file again. A name with any other extension is the
        user's choice and stays.
    */
    static juce::File fileToSaveFor (const juce::File& chosen);

    /** True when saving to `chosen` would replace a file the chooser has not
        asked about (the name with the extension added exists).
    */
    static bool needsReplaceQuestion (const juce::File& chosen);

    //==============================================================================
    /** Where the choosers open: the folder of the last map file loaded or saved,
        else the user's documents folder (else the home folder).
    */
    juce::File folderForChoosers() const;

    /** What the save chooser proposes for the map of `mode`: its file's name, or
        the mode's name as a map file, in folderForChoosers().
    */
    juce::File proposedSaveFile (CtMode mode) const;

    /** The file the current mode's map came from or was last saved to, or none. */
    juce::File getCurrentFile() const;

    /** True when the current mode's map has changed since it was loaded or saved. */
    bool isCurrentModified() const;

    /** The current map's file and whether it has changed: "my map.travik,
        changed", "No file, unchanged".
    */
    juce::String describeCurrentFile() const;

    /** Looks again at the current map's file and state; calls onStateChanged when
        describeCurrentFile() says something new. The session does so itself after
        its own operations; the view after anything else that may change them (an
        edit, another mode).
    */
    void refresh();

    /** Called when the current file or its modified state has changed. */
    std::function<void()> onStateChanged;

    //==============================================================================
    /** The modes whose maps have unsaved changes. */
    juce::Array<CtMode> getUnsavedModes() const;

    /** The question to ask before the program ends, naming the unsaved maps and
        their files; empty when nothing is unsaved.
    */
    juce::String describeUnsavedMaps() const;

    //==============================================================================
    /** The question to ask at start when the last run left a recovery file. */
    static juce::String describeRecovery();

    /** Whether `recoveryFile` is there to offer (and a device model to take it). */
    bool canRecoverFrom (const juce::File& recoveryFile) const;

    /** Brings back the maps of a recovery file as unsaved changes, then deletes
        it. A failure leaves the file where it is, so nothing of it is lost, and
        its message says where it stays.
    */
    juce::Result restore (const juce::File& recoveryFile);

    /** Throws the recovered maps away for good. */
    static void discard (const juce::File& recoveryFile);

private:
    juce::String lastState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapSession)
};
