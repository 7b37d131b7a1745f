/*
 * Tests the two pickers the upgrade wizard shows, plus the shared dialog settings.
 * DeviceSelectComponent lists the MIDI inputs of a VirtualPorts fake and keeps the chosen one in
 * selectedName. FirmwareSelectComponent lists the entries of a firmware ValueTree as name and
 * version, and builds a download URL from the base address and the chosen entry's fw property.
 * Tests find each picker's ComboBox and TextButtons among its children and call buttonClicked
 * directly, inside an OffscreenDialog that reports the modal exit code, close requests and
 * visibility. FakeWaits records how long a picker slept, and expectLayouts checks one bounds table
 * against both pickers.
 */
#include "tests/support/FakeWaits.h"
#include "tests/support/OffscreenDialog.h"
#include "tests/support/VirtualPorts.h"
#include "zorvane_firmware/window/DeviceSelectComponent.h"
#include "zorvane_firmware/window/FirmwareSelectComponent.h"
#include "zorvane_firmware/window/JuceFirmwareUpgradeDialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{
const juce::String base ("https://firmware.example.com/zorvane/");

using Ports = testsupport::VirtualPorts;

// Returns the first ComboBox among the picker's direct children; throwing when there is none makes
// the test fail with a message instead of dereferencing nothing.
juce::ComboBox& listOf (juce::Component& picker)
{
    for (auto* child : picker.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            return *box;

    throw std::runtime_error ("no list");
}

// Matches the exact button text, so the confirm button is found as "Select" or "Load" and the
// other as "Cancel".
juce::Button& buttonOf (juce::Component& picker, const juce::String& text)
{
    for (auto* child : picker.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return *button;

    throw std::runtime_error ("no button " + text.toStdString());
}

// Renders each item as text#id joined by bars, so ports A and B with ids 1 and 2 give "A#1|B#2";
// ids start at 1 because a ComboBox uses 0 for no selection.
juce::String itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "#" + juce::String (box.getItemId (i)));

    return items.joinIntoString ("|");
}

// Builds a "firmwares" tree with one "firmware" child per entry and each pair set as a property,
// so entries lacking fw, name or version can be made for the edge cases.
juce::ValueTree firmwareList (std::initializer_list<std::initializer_list<std::pair<const char*, const char*>>> entries)
{
    juce::ValueTree list ("firmwares");

    for (const auto& properties : entries)
    {
        juce::ValueTree entry ("firmware");

        for (const auto& [key, value] : properties)
            entry.setProperty (key, value, nullptr);

        list.appendChild (entry, nullptr);
    }

    return list;
}

//==============================================================================
using testsupport::OffscreenDialog;

struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> list, confirm, cancel;
};

// Expected bounds for three sizes. The list sits 8 pixels in from each side, at half the height
// less 24 (100 - 24 = 76, 150 - 24 = 126, 12 - 24 = -12). Cancel's left edge is the width less 110
// (190, 290, 40). In the 25-pixel-high case the buttons shrink to 25 high and reach above the top
// edge.
const LayoutCase layouts[] {
    { 300, 200, { 8, 76, 284, 24 }, { 90, 160, 100, 30 }, { 190, 160, 100, 30 } },
    { 400, 301, { 8, 126, 384, 24 }, { 190, 261, 100, 30 }, { 290, 261, 100, 30 } },
    { 150, 25, { 8, -12, 134, 24 }, { -10, -10, 50, 25 }, { 40, -10, 100, 25 } },
};

// setSize lays the children out again, so each row is checked right after resizing; SCOPED_TRACE
// names the size in any failure.
void expectLayouts (juce::Component& picker, const juce::String& confirmText)
{
    for (const auto& c : layouts)
    {
        picker.setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));

        EXPECT_EQ (listOf (picker).getBounds(), c.list);
        EXPECT_EQ (buttonOf (picker, confirmText).getBounds(), c.confirm);
        EXPECT_EQ (buttonOf (picker, "Cancel").getBounds(), c.cancel);
    }
}
} // namespace

//==============================================================================
TEST (UpgraderPortPicker, ListsTheInputsWithTheFirstChosen)
{
    Ports ports { "A", "B" };
    testsupport::FakeWaits waits;
    zorvane::DeviceSelectComponent picker (ports.midi, waits);

    // Both inputs are listed in order and the first is selected at once, so selectedName already
    // holds "A" before any user choice; the default size is 300 by 200.
    EXPECT_EQ (itemsOf (listOf (picker)), "A#1|B#2");
    EXPECT_EQ (listOf (picker).getSelectedItemIndex(), 0);
    EXPECT_EQ (picker.selectedName, "A");
    EXPECT_EQ (picker.getName(), "DeviceSelectComponent");
    EXPECT_EQ (picker.getWidth(), 300);
    EXPECT_EQ (picker.getHeight(), 200);
}

TEST (UpgraderPortPicker, SelectEndsWithOneAndKeepsTheChoice)
{
    Ports ports { "A", "B" };
    testsupport::FakeWaits waits;
    zorvane::DeviceSelectComponent picker (ports.midi, waits);
    OffscreenDialog window (picker);

    // The notification is sent synchronously, so the picker has updated selectedName before the
    // next line reads it.
    listOf (picker).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (picker.selectedName, "B");

    // Select ends the modal loop with 1, asks for no close, does not sleep and leaves the choice
    // in selectedName for the caller.
    picker.buttonClicked (&buttonOf (picker, "Select"));

    EXPECT_EQ (window.waitForExit(), 1);
    EXPECT_EQ (window.closeRequests, 0);
    EXPECT_EQ (picker.selectedName, "B");
    EXPECT_EQ (waits.sleptMs, 0);
}

TEST (UpgraderPortPicker, CancelPausesThenClosesTheWindow)
{
    Ports ports { "A", "B" };
    testsupport::FakeWaits waits;
    zorvane::DeviceSelectComponent picker (ports.midi, waits);
    OffscreenDialog window (picker, true);

    // Cancel pauses 300 ms through the fake waits, then requests one close, after which the window
    // is hidden.
    picker.buttonClicked (&buttonOf (picker, "Cancel"));

    EXPECT_EQ (waits.sleptMs, 300);
    EXPECT_EQ (window.closeRequests, 1);
    EXPECT_FALSE (window.isVisible());
}

TEST (UpgraderPortPicker, WithoutPortsSelectConfirmsAnEmptyName)
{
    Ports ports {};
    testsupport::FakeWaits waits;
    zorvane::DeviceSelectComponent picker (ports.midi, waits);
    OffscreenDialog window (picker);

    EXPECT_EQ (listOf (picker).getNumItems(), 0);
    EXPECT_TRUE (picker.selectedName.isEmpty());

    // With no inputs, Select still ends with 1 and hands back an empty name, so the caller has to
    // handle the empty case.
    picker.buttonClicked (&buttonOf (picker, "Select"));

    EXPECT_EQ (window.waitForExit(), 1);
    EXPECT_TRUE (picker.selectedName.isEmpty());
}

TEST (UpgraderPortPicker, EscapeClosesTheWindow)
{
    Ports ports { "A" };
    testsupport::FakeWaits waits;
    zorvane::DeviceSelectComponent picker (ports.midi, waits);
    OffscreenDialog window (picker, true);

    // Escape is consumed and closes the window without the pause Cancel takes.
    EXPECT_TRUE (window.pressEscape());
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (waits.sleptMs, 0);
}

TEST (UpgraderPortPicker, Layout)
{
    Ports ports { "A" };
    testsupport::FakeWaits waits;
    zorvane::DeviceSelectComponent picker (ports.midi, waits);

    expectLayouts (picker, "Select");
}

//==============================================================================
TEST (UpgraderVersionPicker, ShowsNameAndVersionOfEveryEntryInOrder)
{
    const auto list = firmwareList ({
        { { "pid", "170" }, { "name", "Dalvi V+" }, { "version", "1.2" }, { "fw", "fw/dalvi_v_plus_1_2.bin" } },
        { { "pid", "170" }, { "name", "Dalvi V+" }, { "version", "1.3" }, { "fw", "fw/dalvi_v_plus_1_3.bin" } },
    });

    zorvane::FirmwareSelectComponent picker (list, base);

    // Each entry shows as name, " v" and version, and the first is selected, so a URL exists
    // before any choice; this picker reports the same component name as the port picker.
    EXPECT_EQ (itemsOf (listOf (picker)), "Dalvi V+ v1.2#1|Dalvi V+ v1.3#2");
    EXPECT_EQ (listOf (picker).getSelectedItemIndex(), 0);
    EXPECT_EQ (picker.getDownloadUrl().toString (false), base + "fw/dalvi_v_plus_1_2.bin");
    EXPECT_EQ (picker.getName(), "DeviceSelectComponent");
    EXPECT_EQ (picker.getWidth(), 300);
    EXPECT_EQ (picker.getHeight(), 200);
}

TEST (UpgraderVersionPicker, LoadEndsWithOneForTheChosenEntry)
{
    const auto list = firmwareList ({
        { { "name", "Dalvi V+" }, { "version", "1.2" }, { "fw", "fw/dalvi_v_plus_1_2.bin" } },
        { { "name", "Dalvi V+" }, { "version", "1.3" }, { "fw", "fw/dalvi_v_plus_1_3.bin" } },
    });

    zorvane::FirmwareSelectComponent picker (list, base);
    OffscreenDialog window (picker);

    // Choosing the second entry synchronously before Load makes the URL follow it.
    listOf (picker).setSelectedItemIndex (1, juce::sendNotificationSync);
    picker.buttonClicked (&buttonOf (picker, "Load"));

    EXPECT_EQ (window.waitForExit(), 1);
    EXPECT_EQ (picker.getDownloadUrl().toString (false), base + "fw/dalvi_v_plus_1_3.bin");
}

TEST (UpgraderVersionPicker, CancelAndEscapeCloseTheWindow)
{
    const auto list = firmwareList ({ { { "name", "Dalvi V+" }, { "version", "1.2" }, { "fw", "a.bin" } } });

    {
        zorvane::FirmwareSelectComponent picker (list, base);
        OffscreenDialog window (picker, true);

        picker.buttonClicked (&buttonOf (picker, "Cancel"));

        EXPECT_EQ (window.closeRequests, 1);
        EXPECT_FALSE (window.isVisible());
    }

    {
        zorvane::FirmwareSelectComponent picker (list, base);
        OffscreenDialog window (picker, true);

        EXPECT_TRUE (window.pressEscape());
        EXPECT_FALSE (window.isVisible());
    }
}

TEST (UpgraderVersionPicker, DownloadAddresses)
{
    struct Case
    {
        const char* name;
        juce::ValueTree list;
        int select; // -1: clear the selection
        juce::String expected;
    };

    // These rows pin down when no URL is made. A missing, empty or blank fw, no selection and an
    // empty list each give an empty URL rather than the bare base address; only a non-blank fw is
    // appended to the base.
    const Case cases[] {
        { "file in a folder", firmwareList ({ { { "fw", "dalvi/v_plus/image_1_3.bin" } } }), 0, base + "dalvi/v_plus/image_1_3.bin" },
        // An entry without a file has no image, not the server's base address.
        { "entry without fw", firmwareList ({ { { "name", "Dalvi V+" } } }), 0, {} },
        { "entry with an empty fw", firmwareList ({ { { "fw", "" } } }), 0, {} },
        { "entry with a blank fw", firmwareList ({ { { "fw", " \t " } } }), 0, {} },
        { "second of three", firmwareList ({ { { "fw", "a.bin" } }, { { "fw", "b.bin" } }, { { "fw", "c.bin" } } }), 1, base + "b.bin" },
        { "nothing selected", firmwareList ({ { { "fw", "a.bin" } } }), -1, {} },
        { "empty list", firmwareList ({}), 0, {} },
    };

    for (const auto& c : cases)
    {
        zorvane::FirmwareSelectComponent picker (c.list, base);

        // setSelectedId (0) clears the selection; since no notification is sent, getDownloadUrl
        // has to read the ComboBox state when it is called.
        if (c.select < 0)
            listOf (picker).setSelectedId (0, juce::dontSendNotification);
        else
            listOf (picker).setSelectedItemIndex (c.select, juce::dontSendNotification);

        const auto url = picker.getDownloadUrl();
        EXPECT_EQ (url.toString (false), c.expected) << c.name;
        // Also compares isEmpty, so an empty expectation means the URL object is empty, not just
        // printed as empty.
        EXPECT_EQ (url.isEmpty(), c.expected.isEmpty()) << c.name;
    }
}

TEST (UpgraderVersionPicker, WorksOnItsOwnCopyOfTheList)
{
    auto list = firmwareList ({ { { "name", "Dalvi V+" }, { "version", "1.2" }, { "fw", "a.bin" } } });
    zorvane::FirmwareSelectComponent picker (list, base);

    // juce::ValueTree copies share their data, so these edits would reach a picker that kept only
    // such a copy; the unchanged URL below needs the picker to hold its own deep copy.
    list.getChild (0).setProperty ("fw", "changed.bin", nullptr);
    list.removeAllChildren (nullptr);

    EXPECT_EQ (picker.getDownloadUrl().toString (false), base + "a.bin");
}

TEST (UpgraderVersionPicker, Layout)
{
    zorvane::FirmwareSelectComponent picker (firmwareList ({ { { "fw", "a.bin" } } }), base);

    expectLayouts (picker, "Load");
}

//==============================================================================
TEST (UpgraderDialogs, CommonDialogSettings)
{
    juce::DialogWindow::LaunchOptions options;
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = false;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;

    // Each option starts at the opposite of its expected value, so every flag must be set by
    // applyCommonSettings, while the background colour must stay at the LaunchOptions default.
    zorvane::JuceFirmwareUpgradeDialogs::applyCommonSettings (options);

    EXPECT_TRUE (options.escapeKeyTriggersCloseButton);
    EXPECT_TRUE (options.useNativeTitleBar);
    EXPECT_FALSE (options.resizable);
    EXPECT_FALSE (options.useBottomRightCornerResizer);
    EXPECT_EQ (options.dialogBackgroundColour, juce::DialogWindow::LaunchOptions().dialogBackgroundColour);
}
