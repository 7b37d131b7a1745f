#pragma once

#include "zorvane_core/MidiPorts.h"
#include "zorvane_core/Waits.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace juce
{
class Component;
}

namespace zorvane
{

//==============================================================================
/** What the upgrade wizard's steps ask the user: the pickers, the file chooser,
    the alerts, the About box and the device-name help.

    The steps ask these instead of opening windows themselves, so a test can
    answer them without a person; the program shows JUCE's windows
    (JuceFirmwareUpgradeDialogs). Nothing here needs a window system: where a box
    shows is handed through as the component to centre it on, which is null
    where there is no window.
*/
class UpgradeStepDialogs
{
public:
    enum class AlertKind
    {
        info,
        warning
    };

    virtual ~UpgradeStepDialogs() = default;

    //==============================================================================
    /** The port picker, "Choose Your Zorvane Device", over the MIDI inputs of `midi`:
        the chosen port name, or nothing when it was cancelled or closed.
    */
    virtual std::optional<juce::String> choosePort (juce::Component* centreAround,
                                                    MidiBackend& midi, Waits& waits) = 0;

    /** The version picker, "Firmware Version", over a firmware list that has at
        least one entry: the download address of the chosen entry (which is empty
        when nothing was selected), or nothing when it was cancelled or closed.
    */
    virtual std::optional<juce::URL> chooseFirmwareVersion (const juce::ValueTree& firmwares,
                                                            const juce::String& serverBase,
                                                            juce::Component* centreAround) = 0;

    /** "Choose The Firmware File" for "*.bin", starting at `startingPoint`: the
        chosen file, or nothing.
    */
    virtual std::optional<juce::File> chooseFirmwareFile (const juce::File& startingPoint) = 0;

    /** A modal message box with one button. */
    virtual void showAlert (AlertKind kind, const juce::String& title, const juce::String& message) = 0;

    /** A modal message box with two buttons: true when the user pressed the one
        reading `confirmText`, false for `dismissText` or a close.
    */
    virtual bool askAlert (AlertKind kind, const juce::String& title, const juce::String& message,
                           const juce::String& confirmText, const juce::String& dismissText) = 0;

    /** The upgrader's About box: a modal message box without a symbol. */
    virtual void showAbout (const juce::String& title, const juce::String& message) = 0;

    /** Runs `command` when there is one (the shell command that opens the system's
        MIDI setup; what it reports is not looked at), then shows how to make the
        device show its name again: a modal message box without a symbol.
    */
    virtual void showDeviceNameHelp (const juce::String& command, const juce::String& title,
                                     const juce::String& helpText) = 0;
};

} // namespace zorvane
