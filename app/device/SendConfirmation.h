#pragma once

#include "app/device/ButtonCodes.h"

#include <bitset>
#include <vector>

//==============================================================================
/** Whether the device took a map: the device does not answer a transfer, but
    its buttons tell. After a send, a press that sends what the sent map says for
    that button confirms the button; a press that another table says comes from a
    button (the factory codes, another mode's) while the sent map says that button
    sends something else marks the button as differing.

    The last press of a button decides its state. Presses of buttons whose codes
    cannot be heard (Pro Tools functions without a HUI switch) count for nothing.
*/
class SendConfirmation
{
public:
    enum class Outcome
    {
        none,      // no send to confirm, or a message of no known button
        confirmed, // the button sends what was sent
        differs    // the button sends something else
    };

    struct Heard
    {
        Outcome outcome = Outcome::none;
        int id = 0;
    };

    /** A map has gone out: `sent` are its codes; `others` the tables that may
        tell which button a press comes from when the sent codes do not.
    */
    void start (const ButtonCodes& sent, std::vector<ButtonCodes> others);

    /** Forgets the send (a mode change, say). */
    void clear();

    bool isActive() const noexcept { return active; }

    Heard hear (const HeardMessage& message);

    //==============================================================================
    int getNumConfirmed() const noexcept { return (int) confirmed.count(); }

    /** The buttons a press can confirm: 50 in the Mackie Control modes. */
    int getNumToConfirm() const { return sent.getNumHeardButtons(); }

    /** The control ids found differing, in panel order. */
    juce::Array<int> getDiffering() const;

    bool isConfirmed (int id) const;
    bool differs (int id) const;

    /** "N of 50 confirmed", and the buttons that differ ("; 9, 17 differ"). */
    juce::String describe() const;

private:
    bool active = false;
    ButtonCodes sent;
    std::vector<ButtonCodes> others;
    std::bitset<ButtonCodes::numButtons> confirmed, differing;
};
