#include "app/ui/DeviceSelectComponent.h"

#include "zorvane_firmware/transfer/DeviceHelpers.h"

namespace
{
bool namesDalvi (const juce::String& portName)
{
    return portName.containsIgnoreCase ("Dalvi");
}
} // namespace

//==============================================================================
const char* const DeviceSelectComponent::noDeviceText =
    "No Dalvi V+ is connected. Plug it in with its USB cable and switch it on, then close this window and "
    "press Connect again.";

//==============================================================================
DeviceSelectComponent::DeviceSelectComponent (zorvane::MidiBackend& midi)
    : juce::Component ("DeviceSelectComponent")
{
    addAndMakeVisible (connectButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (deviceList);

    deviceList.addItemList (findDalviOutputs (midi.getOutputNames()), 1);

    if (deviceList.getNumItems() > 0)
        deviceList.setSelectedItemIndex (0, juce::dontSendNotification);

    selectedName = deviceList.getText();

    // An empty list and a button that does nothing would leave the user guessing.
    if (! canConnect())
    {
        noDeviceNote.setText (noDeviceText, juce::dontSendNotification);
        noDeviceNote.setJustificationType (juce::Justification::centredLeft);
        noDeviceNote.setFont (juce::Font (14.0f));
        noDeviceNote.setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (noDeviceNote);
        connectButton.setEnabled (false);
    }

    connectButton.addListener (this);
    cancelButton.addListener (this);
    deviceList.addListener (this);

    setSize (300, 200);
}

DeviceSelectComponent::~DeviceSelectComponent()
{
    connectButton.removeListener (this);
    cancelButton.removeListener (this);
    deviceList.removeListener (this);
}

//==============================================================================
juce::StringArray DeviceSelectComponent::findDalviOutputs (const juce::StringArray& outputNames)
{
    // Some MIDI services list a port twice or list nameless ones; neither is worth offering.
    juce::StringArray dalvis;

    for (const auto& name : zorvane::DeviceHelpers::getDeviceNames (outputNames))
        if (namesDalvi (name))
            dalvis.add (name);

    return dalvis;
}

bool DeviceSelectComponent::canConnect() const
{
    return namesDalvi (deviceList.getText());
}

juce::String DeviceSelectComponent::getNoDeviceNote() const
{
    return noDeviceNote.isVisible() ? noDeviceNote.getText() : juce::String();
}

//==============================================================================
void DeviceSelectComponent::paint (juce::Graphics&)
{
    // The dialog window's background shows through.
}

void DeviceSelectComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    deviceList.setBounds (8, h / 2 - 24, w - 16, 24);

    // Above the list, in the space the dialog leaves empty there.
    noDeviceNote.setBounds (8, 4, w - 16, juce::jmax (0, h / 2 - 24 - 8));

    const auto bw = juce::jmin (w, 100);
    const auto bh = juce::jmin (h, 30);
    cancelButton.setBounds (w - 10 - bw, h - 10 - bh, bw, bh);

    const auto cw = juce::jmin (w - bw, 100);
    connectButton.setBounds (w - 10 - bw - cw, h - 10 - bh, cw, bh);
}

void DeviceSelectComponent::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        // The window's own close path hides it, which ends the modal run with 0.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->closeButtonPressed();
    }
    else if (button == &connectButton)
    {
        // With nothing to connect to, the dialog stays open until it is cancelled.
        if (! canConnect())
            return;

        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (1);
    }
}

void DeviceSelectComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &deviceList)
        selectedName = deviceList.getText();

    // An empty list and a button that does nothing would leave the user guessing.
    if (! canConnect())
    {
        noDeviceNote.setText (noDeviceText, juce::dontSendNotification);
        noDeviceNote.setJustificationType (juce::Justification::centredLeft);
        noDeviceNote.setFont (juce::Font (14.0f));
        noDeviceNote.setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (noDeviceNote);
        connectButton.setEnabled (false);
    }
}
