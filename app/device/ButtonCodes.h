#pragma once

#include "app/device/HeardMessage.h"
#include "app/model/ControllerMap.h"

#include <array>
#include <optional>

//==============================================================================
/** What each of the 50 buttons sends in one mode: the two bytes the transfer
    sends for it (Messages::entryFor), read as the message the button then
    produces. In the Mackie Control modes an entry is a status byte and a note or
    controller number; in Pro Tools it is the HUI zone and 0x40 + port of the
    button's function.

    It tells which button a message from the device comes from. Only a press
    counts (a Note On, a controller above 0, a bend off its centre, a HUI port
    going down); releases belong to no button.
*/
class ButtonCodes
{
public:
    static constexpr int numButtons = 50;

    /** Nothing: no button sends anything. */
    ButtonCodes() = default;

    /** The codes of `map` (a map tree of `mode`) as the code tables hold them now. */
    static ButtonCodes of (CtMode mode, const juce::ValueTree& map);

    /** The device's factory codes of `mode`. */
    static ButtonCodes factory (CtMode mode);

    //==============================================================================
    CtMode getMode() const noexcept { return mode; }

    /** The entry of control `id` (1..50); 00 00 outside. */
    std::array<juce::uint8, 2> getEntry (int id) const;

    /** Whether a press of control `id` can be recognised at all: a Pro Tools
        function without a HUI switch of its own (a first byte of F7) cannot.
    */
    bool canBeHeard (int id) const;
    int getNumHeardButtons() const;

    /** The control id (1..50) whose press `message` is, the first in panel order;
        0 for none.
    */
    int findButton (const HeardMessage& message) const;

    /** The control id whose release `message` is (or whose press), 0 for none:
        what the button was that just came up.
    */
    int findButtonOfPressOrRelease (const HeardMessage& message) const;

    /** Whether `message` is a press of control `id`. */
    bool isPressOf (int id, const HeardMessage& message) const;

    /** The control's value as the editor's value box names it ("Undo", " E(2)"). */
    juce::String nameOf (int id) const;

    //==============================================================================
    /** A message's button, in the mode shown if it has one there, else in the
        first other mode (in mode order) that has one.
    */
    struct Match
    {
        int id = 0;
        CtMode mode;
        bool inShownMode = false;
    };

    static std::optional<Match> findInModes (const HeardMessage& message, CtMode shown,
                                             const std::array<ButtonCodes, CtMode::numTypes>& codes);

private:
    CtMode mode;
    std::array<std::array<juce::uint8, 2>, numButtons> entries {};
    std::array<int, numButtons> values {}; // the control's "value" as the value box reads it
};
