#pragma once

#include "app/device/ButtonCodes.h"
#include "app/device/DeviceInput.h"
#include "app/device/HeardMessage.h"
#include "app/device/SendConfirmation.h"

#include "zorvane_core/MessageThreadWakeup.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

//==============================================================================
/** The device as it is heard after Connect: listens to its input, tells which
    of the shown mode's buttons a press belongs to, which mode the device seems
    to be in when its presses belong to another mode's buttons, and, after a
    map has gone out, how many buttons have confirmed it.

    It holds no component: the view asks it and shows what it says (getStatus),
    and selects the button onPress names. Everything runs on the message thread.
*/
class LiveDevice final : private juce::ValueTree::Listener
{
public:
    /** `ports` are the MIDI ports whose inputs are listened to. */
    explicit LiveDevice (zorvane::MidiBackend& ports);
    ~LiveDevice() override;

    //==============================================================================
    /** Listens to the input of the device behind `outputPort`; an empty name, or
        one without an input, listens to nothing (the status says why).
    */
    void listenTo (const juce::String& outputPort);
    void stopListening();

    /** True while the device's input is open. */
    bool isListening() const noexcept { return input != nullptr && input->isOpen(); }

    /** Closes the input when its device has gone away, quietly; true when it did. */
    bool closeIfVanished();

    /** Handles whatever the device's input has brought; the message loop calls
        this when something came in, a test may call it directly.
    */
    void handleMessages();

    /** Handles one message from the device as if it had just come in. */
    void hear (const HeardMessage& message, double arrivedMs);

    //==============================================================================
    /** A press of one of the shown mode's buttons: the control id, and when the
        press arrived at the input (juce::Time::getMillisecondCounterHiRes).
    */
    std::function<void (int id, double arrivedMs)> onPress;

    /** Called when what getStatus() says may have changed. */
    std::function<void()> onStatusChanged;

    //==============================================================================
    /** The current map has just gone out: from now on presses tell whether the
        device took it.
    */
    void mapSent();

    /** Another mode, or another map, is shown now: a send is confirmed in its own
        mode only, and the apparent mode is said again for the mode now shown.
    */
    void shownModeChanged();

    /** What the device's presses tell, a line each: why nothing is heard, which
        mode the device seems to be in, what a send confirmed, how many messages
        were lost. Empty when there is nothing to say.
    */
    juce::String getStatus() const;

    const SendConfirmation& getConfirmation() const noexcept { return confirmation; }

    /** The mode the device's presses belong to, when not the one shown. */
    std::optional<CtMode> getApparentMode() const noexcept { return apparentMode; }

    /** How many messages the device's input has brought since this was made. */
    int getNumMessagesHeard() const noexcept { return numMessagesHeard; }

    /** How many of the device's messages were lost since listening began,
        because they came faster than the input's queue could keep them.
    */
    int getNumMessagesLost() const noexcept { return numMessagesLost; }

private:
    //==============================================================================
    const std::array<ButtonCodes, CtMode::numTypes>& currentCodes();
    void statusChanged();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { codesAreStale = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { codesAreStale = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { codesAreStale = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { codesAreStale = true; }
    void valueTreeRedirected (juce::ValueTree&) override { codesAreStale = true; }

    //==============================================================================
    // The wakeup and the input exist only while listening, so an editor without
    // a device has nothing running for it.
    zorvane::MidiBackend& ports;
    std::unique_ptr<zorvane::MessageThreadWakeup> wakeup;
    std::unique_ptr<DeviceInput> input;
    MessageDecoder decoder;
    SendConfirmation confirmation;
    CtMode confirmationMode;

    /** What each mode's buttons send, read again only when a map has changed. */
    juce::ValueTree watchedModes;
    std::array<ButtonCodes, CtMode::numTypes> codes;
    bool codesAreStale = true;

    std::optional<CtMode> apparentMode;
    CtMode hintShownFor;
    juce::String listenProblem;

    int numMessagesHeard = 0;
    int numMessagesLost = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LiveDevice)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveDevice)
};
