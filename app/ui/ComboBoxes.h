#pragma once

#include "app/model/ControllerMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

//==============================================================================
/** The mode combo box: one item per control mode, the item index being the mode. */
class CtModeComboBox : public juce::ComboBox
{
public:
    /** Lists the modes and shows the device model's current one. */
    CtModeComboBox();
    ~CtModeComboBox() override;

    /** The mode of the selected item; Mackie while nothing is selected. */
    CtMode getSelectedMode() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CtModeComboBox)
};

//==============================================================================
/** An attribute combo box of the main view. The value box also remembers which
    value each of its items stands for, since an item's place in the list need
    not be its value.
*/
class MapComboBox : public juce::ComboBox
{
public:
    MapComboBox();
    ~MapComboBox() override;

    /** values[i] is the value of item index i; the filler appends and clears it. */
    juce::Array<int>& get_values();

    /** The value of the selected item, or 0 when nothing (or an item without a
        value) is selected.
    */
    int getMappedValue();

    //==============================================================================
    /** Lets the box take typed text as well as its pop-up: a digit or a note
        letter opens a small entry over the box, and Return selects the item that
        `itemForText` finds for the text (an index), as a choice from the pop-up
        would. Text that names no item stays in the entry, marked, until it is
        mended or Escape drops it.
    */
    void takeTypedText (std::function<std::optional<int> (const juce::String&)> itemForText);

    /** The entry typed text goes into, shown while the user types. */
    juce::TextEditor& getEntry() noexcept { return entry; }

    /** The arrow keys, Page Up/Down, Home and End move the selection, as a choice
        from the pop-up would; other keys go to the parent.
    */
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void selectByUser (int itemIndex);
    void commitEntry();
    void closeEntry (bool focusTheBox);

    juce::Array<int> values;
    std::function<std::optional<int> (const juce::String&)> itemForTypedText;
    juce::TextEditor entry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapComboBox)
};
