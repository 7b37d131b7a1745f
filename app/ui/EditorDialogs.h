#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

//==============================================================================
/** The modal pieces of the editor: file choosers, the port dialog, alerts, the
    About box and the firmware upgrader.

    The main view asks these instead of opening JUCE's dialogs itself, so a test
    can answer them without a person; the program passes JuceEditorDialogs.
*/
class EditorDialogs
{
public:
    virtual ~EditorDialogs() = default;

    /** "Load File": a file to open, or nothing when the user cancelled. The
        chooser opens in `folder`.
    */
    virtual std::optional<juce::File> chooseFileToLoad (const juce::File& folder) = 0;

    /** "Save File": a file to save to, or nothing when the user cancelled. The
        chooser opens in the folder of `proposed` and offers its name. It asks
        itself before its answer replaces a file.
    */
    virtual std::optional<juce::File> chooseFileToSave (const juce::File& proposed) = 0;

    /** The answers to "save the unsaved maps before quitting?". */
    enum class UnsavedMapsAnswer
    {
        save,
        discard,
        stay
    };

    /** Asks before the program ends with unsaved maps (`message` names them);
        Escape and closing the box mean stay.
    */
    virtual UnsavedMapsAnswer askAboutUnsavedMaps (const juce::String& message) = 0;

    /** The answers to "bring back the maps a signal ended the last run with?". */
    enum class RestoreAnswer
    {
        restore,
        discard,
        later
    };

    /** Asks at start whether to bring back the maps a signal ended the last run
        with. Escape and closing the box mean later: the maps stay kept and are
        offered again at the next start, so no key throws them away unasked.
    */
    virtual RestoreAnswer askToRestoreMaps (const juce::String& message) = 0;

    /** Whether the user wants this existing file replaced; asked when "Save File"
        writes to another file than the one the chooser answered (the name with
        the map extension added), which the chooser has not asked about.
    */
    virtual bool confirmReplace (const juce::File& file) = 0;

    /** The recent map files as a menu at `target` (Load File's right click,
        Ctrl+Shift+O): the one chosen, or nothing.
    */
    virtual std::optional<juce::File> chooseRecentFile (const juce::Array<juce::File>& files,
                                                        juce::Component& target) = 0;

    /** "Connect": the output port the user chose, or nothing when the dialog was closed. */
    virtual std::optional<juce::String> chooseOutputPort (juce::Component& centreAround) = 0;

    /** A message box with the warning symbol and one button; returns at once. */
    virtual void showAlert (const juce::String& title, const juce::String& message) = 0;

    /** The same with the information symbol, for news that is good ("Done!"). */
    virtual void showInformation (const juce::String& title, const juce::String& message) = 0;

    /** The About box; returns at once. */
    virtual void showAbout() = 0;

    /** The firmware upgrade wizard for the Dalvi V+; returns when it closes. */
    virtual void runFirmwareUpgrade (juce::Component& centreAround) = 0;

    /** Asks whether to finish now the upgrade of a device found in its upgrade
        mode (`message` says where); true when the user wants to. Escape and
        closing the box mean not now.
    */
    virtual bool offerToFinishUpgrade (const juce::String& message) = 0;

    /** The firmware upgrade wizard opened where Connect's "Continue Upgrade"
        leads, for the device waiting in its upgrade mode at `bootloaderPort`;
        returns when it closes.
    */
    virtual void finishFirmwareUpgrade (juce::Component& centreAround, const juce::String& bootloaderPort) = 0;
};
