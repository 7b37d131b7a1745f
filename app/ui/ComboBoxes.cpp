/*
 * Provides two combo boxes. CtModeComboBox lists the modes numbered from one and selects the
 * model's current mode. MapComboBox keeps a values array parallel to its items and handles keys
 * itself. Arrow, page, Home and End keys move the selection through ValueEntry::indexAfter. A
 * digit or a note letter instead opens a text entry over the box, and on Return the callback given
 * to takeTypedText turns the entry's text into an item index. A refused entry keeps its text with
 * a red outline; an accepted one closes and selects the item as a user's choice would.
 */
#include "app/ui/ComboBoxes.h"

#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"
#include "app/model/ValueEntry.h"

//==============================================================================
CtModeComboBox::CtModeComboBox()
{
    // Item ids start at 1 because a ComboBox item id of 0 means no item. Modes with an empty name
    // are left out.
    for (int i = 1; i <= CtMode::numTypes; ++i)
    {
        const auto name = CtMode::nameForType (i - 1);

        if (name.isNotEmpty())
            addItem (juce::String (i) + ") " + name, i);
    }

    if (auto* model = DalviPlus::singletonHolder.get())
        setSelectedItemIndex ((int) model->getCurrentCtMode(), juce::dontSendNotification);
}

CtModeComboBox::~CtModeComboBox() = default;

CtMode CtModeComboBox::getSelectedMode() const
{
    const auto index = getSelectedItemIndex();

    // Nothing selected gives index -1, which falls back to Mackie.
    if (! juce::isPositiveAndBelow (index, (int) juce::numElementsInArray (Arrays::modIdForSel)))
        return CtMode::Mackie;

    return static_cast<CtMode::Type> (Arrays::modIdForSel[index]);
}

//==============================================================================
namespace
{
const juce::Colour refusedEntryColour { 0xffd02020 };

std::optional<ValueEntry::Step> stepForKey (const juce::KeyPress& key)
{
    // Keys held with Command or Alt are left for shortcuts elsewhere.
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return std::nullopt;

    using ValueEntry::Step;
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey)
        return Step::previous;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey)
        return Step::next;
    if (code == juce::KeyPress::pageUpKey)
        return Step::pageUp;
    if (code == juce::KeyPress::pageDownKey)
        return Step::pageDown;
    if (code == juce::KeyPress::homeKey)
        return Step::first;
    if (code == juce::KeyPress::endKey)
        return Step::last;

    return std::nullopt;
}

/** Only what can begin a number or a note name opens the entry, so the view's
    own letter keys (R) still reach it while the box has the focus.
*/
bool beginsTypedValue (const juce::KeyPress& key)
{
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;

    const auto c = key.getTextCharacter();
    return juce::CharacterFunctions::isDigit (c) || juce::String ("ABCDEFGabcdefg").containsChar (c);
}
} // namespace

MapComboBox::MapComboBox()
{
    addChildComponent (entry);
    entry.setTitle ("Typed value");
    entry.setSelectAllWhenFocused (false);
    entry.onReturnKey = [this] { commitEntry(); };
    entry.onEscapeKey = [this] { closeEntry (true); };

    // A click elsewhere drops the text, and the focus goes where the click went.
    entry.onFocusLost = [this] { closeEntry (false); };
    // Any edit clears the red outline left by a refused commit.
    entry.onTextChange = [this] { entry.removeColour (juce::TextEditor::outlineColourId); };
}

MapComboBox::~MapComboBox() = default;

juce::Array<int>& MapComboBox::get_values()
{
    return values;
}

int MapComboBox::getMappedValue()
{
    const auto index = getSelectedItemIndex();

    // With no selection, or an item beyond the values array, the mapped value is 0.
    if (! juce::isPositiveAndBelow (index, values.size()))
        return 0;

    return values[index];
}

//==============================================================================
void MapComboBox::takeTypedText (std::function<std::optional<int> (const juce::String&)> itemForText)
{
    itemForTypedText = std::move (itemForText);
}

void MapComboBox::resized()
{
    juce::ComboBox::resized();

    // Over the text, leaving the arrow that opens the pop-up.
    entry.setBounds (getLocalBounds().withTrimmedRight (getHeight()));
}

bool MapComboBox::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets a disabled box pass every key on.
    if (! isEnabled())
        return false;

    if (const auto step = stepForKey (key))
    {
        if (const auto index = ValueEntry::indexAfter (*step, getSelectedItemIndex(), getNumItems()))
            selectByUser (*index);

        // The key is consumed even when indexAfter gives no index, such as in an empty box.
        return true;
    }

    if (itemForTypedText != nullptr && beginsTypedValue (key))
    {
        // The typed key's character becomes the entry's starting text, set without a change
        // message.
        entry.setText (juce::String::charToString (key.getTextCharacter()), false);
        entry.setVisible (true);
        entry.grabKeyboardFocus();
        entry.moveCaretToEnd();
        return true;
    }

    // Return opens the pop-up, as the box always did.
    return juce::ComboBox::keyPressed (key);
}

void MapComboBox::selectByUser (int itemIndex)
{
    // Listeners run synchronously, before this returns, just as for a choice made in the pop-up.
    setSelectedItemIndex (itemIndex, juce::sendNotificationSync);
}

void MapComboBox::commitEntry()
{
    const auto index = itemForTypedText != nullptr ? itemForTypedText (entry.getText()) : std::nullopt;

    if (! index.has_value() || ! juce::isPositiveAndBelow (*index, getNumItems()))
    {
        // Nothing changes; the text stays to be mended.
        entry.setColour (juce::TextEditor::outlineColourId, refusedEntryColour);
        entry.repaint();
        return;
    }

    // Hiding the entry first means the focus loss caused by the box grabbing focus finds the entry
    // already closed.
    closeEntry (true);
    selectByUser (*index);
}

void MapComboBox::closeEntry (bool focusTheBox)
{
    // This early return makes a second call harmless, such as the focus loss that follows Escape
    // or a commit.
    if (! entry.isVisible())
        return;

    entry.setVisible (false);

    // Focus is only taken while the box is on screen.
    if (focusTheBox && isShowing())
        grabKeyboardFocus();
}
