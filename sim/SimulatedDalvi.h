#pragma once

#include "sim/SimulatedBootloader.h"
#include "zorvane_core/VirtualMidiBackend.h"

#include <array>
#include <atomic>
#include <functional>
#include <vector>

//==============================================================================
/** A Dalvi V+ on the virtual MIDI bus.

    It plugs in under its port name, decodes what the host sends (the start
    message, 50 pairs of carrier messages, the end message) on its own, without
    the program's tables, and keeps the last complete map it received or the first
    protocol error it saw.

    Like the real device, the firmware upgrade request on its port makes it leave
    that port and come back as its bootloader ("Zorvane firmware upgrade"), which
    takes the image; the bootloader's reset brings it back to its normal port.

    The tests, the command-line tool and the editor's simulation mode all talk to
    this one.
*/
class SimulatedDalvi final : public zorvane::VirtualMidiDevice
{
public:
    static constexpr const char* defaultPortName = "Dalvi V+";
    static constexpr int productId = 170;
    static constexpr int numControls = 50;

    /** Plugs itself into the bus at once. */
    explicit SimulatedDalvi (zorvane::VirtualMidiBackend& bus, juce::String portName = defaultPortName);
    ~SimulatedDalvi() override;

    //==============================================================================
    /** What one complete transfer told the device. */
    struct Mapping
    {
        int mode = -1;    // 0 Mackie, 1 Logic, 2 Pro Tools, 3 User Defined
        bool hui = false; // the start message's HUI flag
        /** The two bytes of each control, in the device's order (aid 0 to 49). */
        std::array<std::array<juce::uint8, 2>, numControls> entries {};
    };

    bool hasMapping() const;
    Mapping getMapping() const;

    /** The first thing the device could not make sense of, or empty. */
    juce::String getError() const;

    int getNumCompleteTransfers() const;

    /** Every message received, in order, as raw bytes. */
    std::vector<std::vector<juce::uint8>> getReceivedMessages() const;

    /** Forgets everything received so far. */
    void clear();

    //==============================================================================
    // The device's buttons. What a button sends depends on the mode the device is
    // in and the map it took last: at first the factory codes of the Mackie mode.

    /** Presses and lets go of the button at `aid` (0..49, the device's order):
        sends what its code says to the host, through the bus, so that it arrives
        as the device's answers do (on the bus's delivery thread, after its latency,
        when the bus is set so). A Mackie Control code sends a Note On of velocity
        127 and one of 0, a controller 127 and 0, or a bend up and back; a HUI pair
        its zone and port, pressed, then released. False, sending nothing, for an
        aid outside 0..49, a code of no button message, or a Pro Tools function
        without a HUI switch (F7 pairs), or when the device is not plugged in.
    */
    bool press (int aid);

    /** The device switched to `mode` (0..3) with the mode's factory codes, as its
        own mode switch does; nothing of a map sent earlier is kept.
    */
    void switchToMode (int mode);

    /** The mode the buttons send in and the code of each, by aid. */
    Mapping getButtonCodes() const;

    /** Whether a complete map changes what the buttons send (default true). A
        device that ignores maps shows what a send that did not take looks like.
    */
    void setTakesMaps (bool shouldTake);

    /** How many more messages the host's input can take now (see
        VirtualMidiBackend::getRoomAtHost); a press sends up to maxMessagesPerPress.
    */
    int getRoomAtHost() const { return bus.getRoomAtHost (portName); }
    static constexpr int maxMessagesPerPress = 4;

    /** How many messages press() has sent to the host so far. */
    int getNumPressMessagesSent() const;

    //==============================================================================
    /** The device's own port, in its normal mode. */
    void plugIn();
    void unplug();
    bool isPluggedIn() const;

    /** The device comes in its upgrade mode, as one whose upgrade was cut off
        does when it is switched on: its bootloader's port instead of its own.
    */
    void plugInInUpgradeMode();

    /** The cable is pulled: the device leaves the bus, whichever mode it is in. */
    void unplugCable();
    const juce::String& getPortName() const noexcept { return portName; }

    /** Called after each message has been decoded, with the count so far (on the
        sender's thread). A test can unplug the device from here, mid-transfer.
    */
    std::function<void (int numMessagesReceived)> onMessage;

    /** Called when the host sends the firmware upgrade request to this port,
        before the device switches to its bootloader.
    */
    std::function<void()> onUpgradeRequest;

    /** The device in its upgrade mode (plugged in only while it is in that mode). */
    SimulatedBootloader& getBootloader() noexcept { return bootloader; }
    bool isInUpgradeMode() const;

    /** Whether the upgrade request makes the device restart into its bootloader (default true). */
    void setEntersUpgradeMode (bool shouldEnter);

    /** The next upgrade request makes the device leave the bus for good instead
        of restarting into its bootloader.
    */
    void vanishAtNextUpgradeRequest();

    /** The device leaves the bus for good as the n-th message (counted from 1 over
        its life in its normal mode) arrives; 0 for never.
    */
    void vanishAtMessage (int n);

    //==============================================================================
    void receive (const juce::String& port, const juce::MidiMessage& message) override;

private:
    enum class State
    {
        idle,
        receiving
    };

    void failWith (const juce::String& error);
    void handle (const juce::uint8* bytes, int size);

    void enterUpgradeMode();

    zorvane::VirtualMidiBackend& bus;
    const juce::String portName;
    SimulatedBootloader bootloader { bus };
    std::atomic<bool> entersUpgradeMode { true };

    // Guarded by lock.
    bool vanishAtRequest = false;
    int vanishMessage = 0, numMessagesEver = 0;

    mutable juce::CriticalSection lock;
    State state = State::idle;
    Mapping incoming, last, buttons;
    bool takesMaps = true;
    int numPressMessages = 0;
    bool complete = false;
    int numNibbleMessages = 0;
    int numTransfers = 0;
    juce::String error;
    std::vector<std::vector<juce::uint8>> received;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedDalvi)
};
