/*
 * Builds the version picker from a firmware list and maps the user's choice back to a download
 * address. The constructor copies the list tree and fills the combo box with one "<name>
 * v<version>" item per child, in child order, so a list index is also a child index.
 * getDownloadUrl() relies on that match and passes the chosen child, with the server base, to
 * FirmwareImage. The buttons only end or close the enclosing DialogWindow, and the caller reads
 * the choice once the dialog has ended.
 */
#include "zorvane_firmware/window/FirmwareSelectComponent.h"

#include "zorvane_firmware/window/DeviceSelectComponent.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"

namespace zorvane
{

namespace
{
    // Keys read from each child entry; a child without them gives empty text, so its item still
    // shows, as " v".
    const juce::Identifier nameProperty ("name");
    const juce::Identifier versionProperty ("version");
} // namespace

//==============================================================================
FirmwareSelectComponent::FirmwareSelectComponent (const juce::ValueTree& firmwares, juce::String serverBase)
    : juce::Component ("DeviceSelectComponent"),
      entries (firmwares.createCopy()),
      base (std::move (serverBase))
{
    addAndMakeVisible (loadButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (versionList);

    // Item IDs are index + 1 because a ComboBox keeps ID 0 for "nothing selected"; the third
    // child, for example, gets ID 3.
    for (int i = 0; i < entries.getNumChildren(); ++i)
    {
        const auto entry = entries.getChild (i);
        versionList.addItem (entry[nameProperty].toString() + " v" + entry[versionProperty].toString(), i + 1);
    }

    // The first entry is preselected so "Load" works without touching the list; an empty list
    // leaves the index at -1.
    if (versionList.getNumItems() > 0)
        versionList.setSelectedItemIndex (0, juce::sendNotificationAsync);

    loadButton.addListener (this);
    cancelButton.addListener (this);
    versionList.addListener (this);

    setSize (300, 200);
}

FirmwareSelectComponent::~FirmwareSelectComponent()
{
    loadButton.removeListener (this);
    cancelButton.removeListener (this);
    versionList.removeListener (this);
}

//==============================================================================
juce::URL FirmwareSelectComponent::getDownloadUrl() const
{
    // No selection is index -1, which as unsigned is out of range too.
    const auto index = versionList.getSelectedItemIndex();

    // One unsigned comparison rejects both cases: with 3 children, index 3 fails, and -1 becomes a
    // huge value that fails too.
    if ((unsigned int) index >= (unsigned int) entries.getNumChildren())
        return {};

    return FirmwareImage::getDownloadUrl (entries.getChild (index), base);
}

//==============================================================================
void FirmwareSelectComponent::paint (juce::Graphics&)
{
    // The dialog window's background shows through.
}

void FirmwareSelectComponent::resized()
{
    // The same layout as the port picker, so both dialogs look alike.
    DeviceSelectComponent::layOutPicker (versionList, loadButton, cancelButton, getWidth(), getHeight());
}

void FirmwareSelectComponent::buttonClicked (juce::Button* button)
{
    // Outside a DialogWindow the buttons have nothing to end and do nothing.
    auto* dialog = findParentComponentOfClass<juce::DialogWindow>();

    if (dialog == nullptr)
        return;

    // The caller tests for 1; "Cancel" leaves the closing to the dialog, which then ends with 0.
    if (button == &loadButton)
        dialog->exitModalState (1);
    else if (button == &cancelButton)
        dialog->closeButtonPressed();
}

void FirmwareSelectComponent::comboBoxChanged (juce::ComboBox*)
{
    // The choice is read from the list when the dialog has ended.
}

} // namespace zorvane
