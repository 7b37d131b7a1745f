/*
 * Lets the user pick a device by name from a drop-down filled once, at construction, with the
 * names DeviceHelpers reports, and ends the enclosing modal dialog. Select exits the modal run
 * with 1; cancel pauses 300 ms through the shared Waits, then closes through the window's own
 * close path. selectedName follows the list's text from construction on and after each change, so
 * a caller can read it once the dialog ends.
 */
#include "zorvane_firmware/window/DeviceSelectComponent.h"

#include "zorvane_firmware/transfer/DeviceHelpers.h"

namespace zorvane
{

DeviceSelectComponent::DeviceSelectComponent (MidiBackend& midi, Waits& w)
    : juce::Component ("DeviceSelectComponent"),
      waits (w)
{
    addAndMakeVisible (selectButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (deviceList);

    // Item IDs start at 1, because a ComboBox reserves ID 0 for "nothing selected".
    deviceList.addItemList (DeviceHelpers::getDeviceNames (false, midi), 1);

    if (deviceList.getNumItems() > 0)
        deviceList.setSelectedItemIndex (0, juce::dontSendNotification);

    // With no devices nothing is selected, so getText() gives an empty name.
    selectedName = deviceList.getText();

    selectButton.addListener (this);
    cancelButton.addListener (this);
    deviceList.addListener (this);

    setSize (300, 200);
}

DeviceSelectComponent::~DeviceSelectComponent()
{
    selectButton.removeListener (this);
    cancelButton.removeListener (this);
    deviceList.removeListener (this);
}

//==============================================================================
void DeviceSelectComponent::paint (juce::Graphics&)
{
    // The dialog window's background shows through.
}

void DeviceSelectComponent::layOutPicker (juce::Component& list, juce::Component& confirmButton,
                                          juce::Component& cancelButton, int w, int h)
{
    // Worked with the 300 by 200 default: the list sits at (8, 76, 284, 24), cancel at (190, 160,
    // 100, 30), and confirm directly to its left at (90, 160, 100, 30).
    list.setBounds (8, h / 2 - 24, w - 16, 24);

    const auto cancelWidth = juce::jmin (w, 100);
    const auto buttonHeight = juce::jmin (h, 30);
    cancelButton.setBounds (w - 10 - cancelWidth, h - 10 - buttonHeight, cancelWidth, buttonHeight);

    // Confirm is capped by the width cancel leaves, so the two never overlap.
    const auto confirmWidth = juce::jmin (w - cancelWidth, 100);
    confirmButton.setBounds (cancelButton.getX() - confirmWidth, cancelButton.getY(), confirmWidth, buttonHeight);
}

void DeviceSelectComponent::resized()
{
    layOutPicker (deviceList, selectButton, cancelButton, getWidth(), getHeight());
}

void DeviceSelectComponent::buttonClicked (juce::Button* button)
{
    if (button == &selectButton)
    {
        // An empty list still confirms (an empty name), which no step accepts.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (1);
    }
    else if (button == &cancelButton)
    {
        waits.sleep (300);

        // The window's own close path hides it, which ends the modal run with 0.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->closeButtonPressed();
    }
}

void DeviceSelectComponent::comboBoxChanged (juce::ComboBox* box)
{
    // Only the device list updates selectedName; other boxes are ignored.
    if (box == &deviceList)
        selectedName = deviceList.getText();
}

} // namespace zorvane
