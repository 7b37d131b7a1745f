/*
 * Checks the dialog that picks an output port. It covers the static findDalviOutputs filter and
 * shows that the constructor reads the outputs from a VirtualPorts source once, into a combo box.
 * Choosing an item sets selectedName, and Connect and Cancel either end or ask to close a modal
 * OffscreenDialog. listOf and buttonOf find controls by type and text among the dialog's direct
 * children. Further cases cover the note and disabled Connect when no matching port exists,
 * buttons pressed with no window, and the layout at several sizes.
 */
#include "app/ui/DeviceSelectComponent.h"
#include "tests/support/OffscreenDialog.h"
#include "tests/support/VirtualPorts.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace
{

//==============================================================================
using Ports = testsupport::VirtualPorts;

// Returns the first ComboBox child. Throwing when none exists turns a missing list into a test
// error instead of a null dereference.
juce::ComboBox& listOf (DeviceSelectComponent& dialog)
{
    for (auto* child : dialog.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            return *box;

    throw std::runtime_error ("no port list");
}

// Matches on visible button text, so a renamed Connect or Cancel button makes this throw.
juce::Button& buttonOf (DeviceSelectComponent& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return *button;

    throw std::runtime_error ("no button " + text.toStdString());
}

// Joining with "|" keeps list comparisons readable in failure messages; an empty list joins to an
// empty string.
std::string joined (const juce::StringArray& names)
{
    return names.joinIntoString ("|").toStdString();
}

std::string itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;

    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));

    return joined (items);
}

//==============================================================================
using testsupport::OffscreenDialog;

//==============================================================================
TEST (DeviceSelectComponent, FindDalviOutputsFiltersDedupesAndKeepsOrder)
{
    struct Case
    {
        juce::StringArray outputs;
        juce::StringArray expected;
    };

    // In the first case the exact repeat is dropped, the variant in different case stays, the
    // unrelated port is skipped, and survivors keep their first-seen order.
    const Case cases[] {
        { { "Dalvi V+", "dalvi v+ (2)", "IAC Driver Bus 1", "Dalvi V+" }, { "Dalvi V+", "dalvi v+ (2)" } },
        { { "DALVI V+", "Dalvi V+" }, { "DALVI V+", "Dalvi V+" } }, // duplicates are case-sensitive
        { { "", "   ", "\t", "Dalvi V+" }, { "Dalvi V+" } },
        { { "IAC Driver Bus 1", "Zorvane firmware upgrade", "Dalv i" }, {} },
        { { "MIDIOUT2 (Dalvi V+)", "Dalvi V+" }, { "MIDIOUT2 (Dalvi V+)", "Dalvi V+" } }, // anywhere in the name
        { { " Dalvi V+", "Dalvi V+" }, { " Dalvi V+", "Dalvi V+" } },                     // names are not trimmed
        { {}, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (joined (DeviceSelectComponent::findDalviOutputs (c.outputs)), joined (c.expected))
            << joined (c.outputs);
}

TEST (DeviceSelectComponent, ListsDalviPortsOnceInOrderWithTheFirstSelected)
{
    Ports ports { "Dalvi V+", "dalvi v+ (2)", "IAC Driver Bus 1", "Dalvi V+" };
    DeviceSelectComponent dialog (ports.midi);
    auto& list = listOf (dialog);

    EXPECT_EQ (itemsOf (list), "Dalvi V+|dalvi v+ (2)");
    // Item ids are 1-based because a JUCE ComboBox item id of 0 is not allowed.
    EXPECT_EQ (list.getItemId (0), 1);
    EXPECT_EQ (list.getItemId (1), 2);
    // The first port is preselected, so Connect works without touching the list.
    EXPECT_EQ (list.getSelectedItemIndex(), 0);
    EXPECT_EQ (dialog.selectedName, "Dalvi V+");
    EXPECT_TRUE (dialog.canConnect());
    EXPECT_EQ (dialog.getName(), "DeviceSelectComponent");
    EXPECT_EQ (dialog.getWidth(), 300);
    EXPECT_EQ (dialog.getHeight(), 200);
}

TEST (DeviceSelectComponent, ReadsThePortsOnlyWhenBuilt)
{
    Ports ports { "Dalvi V+" };
    DeviceSelectComponent dialog (ports.midi);

    // The ports change after construction; the list must still show the snapshot taken then.
    ports.midi.plugIn ("Dalvi V+ (3)", ports.device);
    ports.midi.unplug ("Dalvi V+");

    EXPECT_EQ (itemsOf (listOf (dialog)), "Dalvi V+");
}

TEST (DeviceSelectComponent, ChoosingAPortUpdatesSelectedName)
{
    Ports ports { "Dalvi V+", "dalvi v+ (2)" };
    DeviceSelectComponent dialog (ports.midi);

    // sendNotificationSync runs the change callback before returning, so selectedName is updated
    // by the next line.
    listOf (dialog).setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (dialog.selectedName, "dalvi v+ (2)");

    listOf (dialog).setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (dialog.selectedName, "Dalvi V+");
}

TEST (DeviceSelectComponent, ConnectEndsTheDialogWithOneAndKeepsTheChoice)
{
    Ports ports { "Dalvi V+", "dalvi v+ (2)", "IAC Driver Bus 1" };
    DeviceSelectComponent content (ports.midi);
    OffscreenDialog window (content);

    listOf (content).setSelectedItemIndex (1, juce::sendNotificationSync);
    // buttonClicked is called directly, which needs no mouse event on an offscreen window.
    content.buttonClicked (&buttonOf (content, "Connect"));

    // Connect ends the modal state with result 1 rather than asking the window to close.
    EXPECT_EQ (window.waitForExit(), 1);
    EXPECT_EQ (window.closeRequests, 0);
    EXPECT_EQ (content.selectedName, "dalvi v+ (2)");
}

TEST (DeviceSelectComponent, CancelClosesTheWindowInsteadOfConnecting)
{
    Ports ports { "Dalvi V+", "dalvi v+ (2)" };
    DeviceSelectComponent content (ports.midi);
    OffscreenDialog window (content);

    listOf (content).setSelectedItemIndex (1, juce::sendNotificationSync);
    content.buttonClicked (&buttonOf (content, "Cancel"));

    EXPECT_EQ (window.closeRequests, 1);
    // The close is only requested, and the window is still modal afterwards.
    EXPECT_TRUE (window.isCurrentlyModal (false));
}

TEST (DeviceSelectComponent, WithoutADalviPortTheListIsEmptyAndConnectDoesNothing)
{
    Ports ports { "IAC Driver Bus 1", "Zorvane firmware upgrade" };
    DeviceSelectComponent content (ports.midi);
    OffscreenDialog window (content);

    // -1 is the ComboBox index for no selection.
    EXPECT_EQ (listOf (content).getNumItems(), 0);
    EXPECT_EQ (listOf (content).getSelectedItemIndex(), -1);
    EXPECT_TRUE (content.selectedName.isEmpty());
    EXPECT_FALSE (content.canConnect());

    // With no port chosen, Connect neither ends the modal state nor requests a close.
    content.buttonClicked (&buttonOf (content, "Connect"));

    EXPECT_TRUE (window.isCurrentlyModal (false));
    EXPECT_EQ (window.closeRequests, 0);
}

// Regression: with no MIDI port at all the dialog showed an empty list and a
// Connect button that did nothing, and nothing said why.
TEST (DeviceSelectComponent, WithoutADalviPortItSaysSoAndWhatToDo)
{
    Ports noPorts {};
    Ports otherPorts { "IAC Driver Bus 1", "Zorvane firmware upgrade" };
    Ports aDalvi { "Dalvi V+" };

    // Both an empty port set and one with only unrelated ports must produce the note.
    for (auto* ports : { &noPorts, &otherPorts })
    {
        DeviceSelectComponent content (ports->midi);
        const auto note = content.getNoDeviceNote();

        EXPECT_TRUE (note.startsWith ("No Dalvi V+ is connected.")) << note;
        EXPECT_TRUE (note.contains ("Plug it in")) << note;
        EXPECT_FALSE (buttonOf (content, "Connect").isEnabled());
        EXPECT_TRUE (buttonOf (content, "Cancel").isEnabled());
    }

    // With a matching port the note is empty, so the note alone tells the two states apart.
    DeviceSelectComponent content (aDalvi.midi);
    EXPECT_TRUE (content.getNoDeviceNote().isEmpty());
    EXPECT_TRUE (buttonOf (content, "Connect").isEnabled());
}

TEST (DeviceSelectComponent, ButtonsOutsideAWindowAreHarmless)
{
    Ports ports { "Dalvi V+" };
    DeviceSelectComponent dialog (ports.midi);

    // With no enclosing modal window, both buttons must return without changing the choice.
    dialog.buttonClicked (&buttonOf (dialog, "Connect"));
    dialog.buttonClicked (&buttonOf (dialog, "Cancel"));

    EXPECT_EQ (dialog.selectedName, "Dalvi V+");
}

TEST (DeviceSelectComponent, LayoutFollowsTheSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> list, connect, cancel;
    };

    // The list spans the width less 8 px on each side and ends at half the height, so 200 high
    // gives y 100 - 24 = 76. The buttons are 100x30: Cancel ends 10 px from the right edge with
    // Connect just left of it, and both sit 40 px above the bottom. The third case checks the
    // squeezed result.
    const Case cases[] {
        { 300, 200, { 8, 76, 284, 24 }, { 90, 160, 100, 30 }, { 190, 160, 100, 30 } },
        { 400, 301, { 8, 126, 384, 24 }, { 190, 261, 100, 30 }, { 290, 261, 100, 30 } },
        { 150, 25, { 8, -12, 134, 24 }, { -10, -10, 50, 25 }, { 40, -10, 100, 25 } },
    };

    Ports ports { "Dalvi V+" };
    DeviceSelectComponent dialog (ports.midi);

    for (const auto& c : cases)
    {
        dialog.setSize (c.width, c.height);
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));

        EXPECT_EQ (listOf (dialog).getBounds(), c.list);
        EXPECT_EQ (buttonOf (dialog, "Connect").getBounds(), c.connect);
        EXPECT_EQ (buttonOf (dialog, "Cancel").getBounds(), c.cancel);
    }
}

} // namespace
