#pragma once

#include "zorvane_core/MidiPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The content of the "Select your device" dialog: a list of the MIDI outputs that
    look like a Dalvi V+, with Connect and Cancel.

    The dialog runs modally; it ends with 1 from Connect and 0 from Cancel, and the
    caller then reads `selectedName`. The port list is read once, when the dialog is
    built. With nothing to list, the dialog says that no Dalvi V+ is connected and
    what to do, and Connect is greyed out.
*/
class DeviceSelectComponent : public juce::Component,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener
{
public:
    explicit DeviceSelectComponent (zorvane::MidiBackend& midi);
    ~DeviceSelectComponent() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    //==============================================================================
    /** True when the list shows a port that Connect would accept. */
    bool canConnect() const;

    /** What the dialog says above an empty list: that no Dalvi V+ is connected
        and what to do; empty when the list has a port.
    */
    juce::String getNoDeviceNote() const;

    /** The note's text. */
    static const char* const noDeviceText;

    /** The output names the dialog offers, in the order the system lists them:
        duplicates and blank names dropped, then only those with "Dalvi" in them.
    */
    static juce::StringArray findDalviOutputs (const juce::StringArray& outputNames);

    /** The port name the list shows now; empty when there is none. */
    juce::String selectedName;

private:
    //==============================================================================
    juce::ComboBox deviceList;
    juce::Label noDeviceNote;
    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton connectButton { "Connect" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSelectComponent)
};
