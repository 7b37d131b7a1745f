/*
 * Simulates the device on the virtual bus. press() turns a button's stored code into the MIDI
 * messages that button sends. receive() logs every message from the host, passes transfer messages
 * to handle()'s idle/receiving state machine, and answers the upgrade request by moving the device
 * onto its bootloader's port. One CriticalSection guards the transfer state, the maps and the
 * counters, while bus calls and user callbacks run outside it. A complete transfer becomes the
 * last map and, while maps are taken, the button codes too.
 */
#include "sim/SimulatedDalvi.h"

#include <utility>

namespace
{
// The device's view of the protocol, written from the wire format alone.
constexpr juce::uint8 sysexStart = 0xF0, sysexEnd = 0xF7;
constexpr juce::uint8 carrierStatus = 0x9F; // Note On, channel 16
constexpr juce::uint8 endStatus = 0x9E;     // Note On, channel 15

// The device's own factory codes, by aid: the Mackie Control note of each button,
// and the HUI pair (zone, 0x40 + port) of each Pro Tools function.
constexpr juce::uint8 factoryNotes[SimulatedDalvi::numControls] = {
    40, 41, 54, 55, 56, 57, 58, 59, 42, 43, 62, 63, 64, 65, 66, 67, 44, 45, 80, 81, 82, 83, 50, 70, 52,
    53, 76, 77, 78, 79, 51, 98, 84, 85, 86, 87, 88, 89, 90, 72, 60, 61, 68, 69, 96, 71, 100, 99, 97, 73
};

// clang-format off
constexpr juce::uint8 factoryHui[SimulatedDalvi::numControls][2] = {
    { 0x0B, 0x42 }, { 0xF7, 0xF7 }, { 0x1A, 0x44 }, { 0x1A, 0x43 }, { 0x09, 0x42 }, { 0x09, 0x43 }, { 0x09, 0x45 }, { 0x1A, 0x41 },
    { 0x0C, 0x40 }, { 0x0B, 0x47 }, { 0x18, 0x42 }, { 0x18, 0x44 }, { 0x18, 0x45 }, { 0x18, 0x41 }, { 0x18, 0x40 }, { 0x18, 0x43 },
    { 0x0B, 0x41 }, { 0x0B, 0x40 }, { 0x08, 0x47 }, { 0x08, 0x43 }, { 0x1B, 0x47 }, { 0x14, 0x40 }, { 0xF7, 0xF6 }, { 0x08, 0x41 },
    { 0x17, 0x42 }, { 0x17, 0x45 }, { 0x17, 0x40 }, { 0x17, 0x41 }, { 0x17, 0x44 }, { 0x17, 0x43 }, { 0xF7, 0xF5 }, { 0x0D, 0x41 },
    { 0x1B, 0x40 }, { 0x0C, 0x42 }, { 0x10, 0x42 }, { 0x10, 0x43 }, { 0x0F, 0x42 }, { 0xF7, 0xF3 }, { 0xF7, 0xF2 }, { 0x08, 0x44 },
    { 0x1A, 0x45 }, { 0x1A, 0x40 }, { 0x19, 0x42 }, { 0x0C, 0x41 }, { 0x0D, 0x44 }, { 0x08, 0x42 }, { 0x0D, 0x42 }, { 0x0D, 0x43 },
    { 0x0D, 0x40 }, { 0x08, 0x45 }
};
// clang-format on

SimulatedDalvi::Mapping factoryCodes (int mode)
{
    // Only mode 2 takes the HUI pairs. Modes 0, 1 and 3 all give each aid a Note On on channel 1
    // (status 0x90) with its factory note, so these three modes produce identical codes.
    SimulatedDalvi::Mapping codes;
    codes.mode = mode;
    codes.hui = mode == 2;

    for (size_t aid = 0; aid < (size_t) SimulatedDalvi::numControls; ++aid)
        codes.entries[aid] = codes.hui ? std::array<juce::uint8, 2> { factoryHui[aid][0], factoryHui[aid][1] }
                                       : std::array<juce::uint8, 2> { 0x90, factoryNotes[aid] };

    return codes;
}

juce::String hex (const juce::uint8* bytes, int size)
{
    return juce::String::toHexString (bytes, size).toUpperCase();
}
} // namespace

// The device starts with mode 0's factory codes, plugged into its own port. The reset handler
// moves the bus from the bootloader's port back to the normal one.
SimulatedDalvi::SimulatedDalvi (zorvane::VirtualMidiBackend& b, juce::String name)
    : bus (b), portName (std::move (name)), buttons (factoryCodes (0))
{
    // After the reset answer the bootloader is gone and the device is back.
    bootloader.onReset = [this] {
        bootloader.unplug();
        plugIn();
    };

    plugIn();
}

SimulatedDalvi::~SimulatedDalvi()
{
    // onReset captures this, so it is cleared before both ports are left and the bootloader keeps
    // no callback into the destroyed device.
    bootloader.onReset = nullptr;
    bootloader.unplug();
    unplug();
}

bool SimulatedDalvi::isInUpgradeMode() const
{
    return bootloader.isPluggedIn();
}

void SimulatedDalvi::setEntersUpgradeMode (bool shouldEnter)
{
    entersUpgradeMode = shouldEnter;
}

void SimulatedDalvi::vanishAtNextUpgradeRequest()
{
    const juce::ScopedLock sl (lock);
    vanishAtRequest = true;
}

void SimulatedDalvi::vanishAtMessage (int n)
{
    const juce::ScopedLock sl (lock);
    vanishMessage = n;
}

void SimulatedDalvi::enterUpgradeMode()
{
    // The request is sent twice; the second one finds the device already gone.
    if (! entersUpgradeMode || bootloader.isPluggedIn())
        return;

    // The normal port goes before the bootloader's appears, so within this call the device never
    // holds both.
    unplug();
    bootloader.plugIn();
}

void SimulatedDalvi::plugIn()
{
    // Another device may be plugged in under the same name: this one is told
    // apart by what it is, not by its name.
    if (! bus.isPluggedIn (portName, *this))
        bus.plugIn (portName, *this);
}

void SimulatedDalvi::unplug()
{
    bus.unplug (portName, *this);
}

bool SimulatedDalvi::isPluggedIn() const
{
    return bus.isPluggedIn (portName, *this);
}

// Unlike enterUpgradeMode(), this ignores setEntersUpgradeMode() and does not check whether the
// bootloader is already in; the "plug upgrade" cable line calls it.
void SimulatedDalvi::plugInInUpgradeMode()
{
    unplug();
    bootloader.plugIn();
}

// Both ports are left, so the device is off the bus whether it was in its normal mode or its
// upgrade mode.
void SimulatedDalvi::unplugCable()
{
    bootloader.unplug();
    unplug();
}

//==============================================================================
bool SimulatedDalvi::hasMapping() const
{
    const juce::ScopedLock sl (lock);
    return complete;
}

SimulatedDalvi::Mapping SimulatedDalvi::getMapping() const
{
    const juce::ScopedLock sl (lock);
    return last;
}

juce::String SimulatedDalvi::getError() const
{
    const juce::ScopedLock sl (lock);
    return error;
}

int SimulatedDalvi::getNumCompleteTransfers() const
{
    const juce::ScopedLock sl (lock);
    return numTransfers;
}

std::vector<std::vector<juce::uint8>> SimulatedDalvi::getReceivedMessages() const
{
    const juce::ScopedLock sl (lock);
    return received;
}

void SimulatedDalvi::clear()
{
    const juce::ScopedLock sl (lock);
    // Resets the transfer state, the maps received, the counters, the error and the log. The
    // button codes, takesMaps, the press count, numMessagesEver and the vanish settings stay as
    // they are.
    state = State::idle;
    incoming = last = {};
    complete = false;
    numNibbleMessages = numTransfers = 0;
    error.clear();
    received.clear();
}

//==============================================================================
bool SimulatedDalvi::press (int aid)
{
    if (! juce::isPositiveAndBelow (aid, numControls))
        return false;

    std::array<juce::uint8, 2> code;
    bool hui = false;

    {
        // The code and its kind are copied and the lock is released, so the bus calls below run
        // without holding it.
        const juce::ScopedLock sl (lock);
        code = buttons.entries[(size_t) aid];
        hui = buttons.hui;
    }

    std::vector<juce::MidiMessage> messages;

    if (hui)
    {
        // A HUI switch: the zone, then the port going down; the same to let go.
        if (code[0] > 0x7F || (code[1] & 0xF0) != 0x40)
            return false;

        // For { 0x0B, 0x42 } the port is 2. The messages are controller 0x0F value 0x0B, then
        // controller 0x2F value 0x42; releasing repeats the zone and sends 0x02. A zone above 0x7F
        // (the F7 pairs) or a second byte outside 0x40..0x4F was already refused.
        const auto port = code[1] & 0x0F;
        messages = { juce::MidiMessage (0xB0, 0x0F, code[0]), juce::MidiMessage (0xB0, 0x2F, 0x40 | port),
                     juce::MidiMessage (0xB0, 0x0F, code[0]), juce::MidiMessage (0xB0, 0x2F, port) };
    }
    else
    {
        const auto status = code[0];
        const auto number = code[1] & 0x7F;

        // Only the Note On, controller and pitch bend status groups make a button message. The
        // factory code { 0x90, 40 } gives Note On 40 at velocity 127, then at 0. A bend goes to
        // its top (0x7F 0x7F) and back to centre (0x00 0x40) and ignores the code's second byte.
        switch (status >> 4)
        {
            case 0x9:
            case 0xB:
                messages = { juce::MidiMessage (status, number, 0x7F), juce::MidiMessage (status, number, 0) };
                break;
            case 0xE:
                messages = { juce::MidiMessage (status, 0x7F, 0x7F), juce::MidiMessage (status, 0x00, 0x40) };
                break;
            default:
                return false;
        }
    }

    // Checked only once the code is known to be sendable, so an unsendable code returns false
    // whether or not the device is plugged in.
    if (! isPluggedIn())
        return false;

    for (const auto& message : messages)
        bus.sendToHost (portName, message);

    // The count is taken under the lock again, after every message has gone to the bus.
    const juce::ScopedLock sl (lock);
    numPressMessages += (int) messages.size();
    return true;
}

void SimulatedDalvi::switchToMode (int mode)
{
    const juce::ScopedLock sl (lock);
    // Out-of-range modes are clamped: -1 becomes mode 0 and 7 becomes mode 3.
    buttons = factoryCodes (juce::jlimit (0, 3, mode));
}

SimulatedDalvi::Mapping SimulatedDalvi::getButtonCodes() const
{
    const juce::ScopedLock sl (lock);
    return buttons;
}

void SimulatedDalvi::setTakesMaps (bool shouldTake)
{
    const juce::ScopedLock sl (lock);
    takesMaps = shouldTake;
}

int SimulatedDalvi::getNumPressMessagesSent() const
{
    const juce::ScopedLock sl (lock);
    return numPressMessages;
}

//==============================================================================
void SimulatedDalvi::receive (const juce::String&, const juce::MidiMessage& message)
{
    std::function<void (int)> callback;
    std::function<void()> upgrade;
    int count = 0;
    bool isUpgradeRequest = false;
    auto vanishes = false;

    {
        const juce::ScopedLock sl (lock);
        const auto* bytes = message.getRawData();
        const auto size = message.getRawDataSize();
        // Every message is logged first, even one that later fails or makes the device vanish.
        received.emplace_back (bytes, bytes + size);

        // The firmware upgrade request: F0 1D 03 <pid hi> <pid lo> 00 7F 7F F7. The
        // device acts on its own product's request and ignores any other product's.
        const bool isUpgradeShaped = size == 9 && bytes[0] == sysexStart && bytes[1] == 0x1D && bytes[2] == 0x03
                                     && bytes[5] == 0x00 && bytes[6] == 0x7F && bytes[7] == 0x7F;
        // Example: pid bytes 0x01 and 0x2A give (1 << 7) | 42 = 170, which is productId.
        isUpgradeRequest = isUpgradeShaped && ((bytes[3] << 7) | bytes[4]) == productId;

        // Upgrade-shaped messages bypass handle(), so another product's request is logged but
        // neither starts nor breaks a transfer.
        if (! isUpgradeShaped)
            handle (bytes, size);

        // The callbacks are copied here and called after the lock is released.
        callback = onMessage;
        upgrade = onUpgradeRequest;
        count = (int) received.size();

        // numMessagesEver counts every message, upgrade requests included, and starts at 1, so a
        // vanishMessage of 0 never matches. std::exchange clears the flag, so only one own-product
        // request vanishes.
        vanishes = ++numMessagesEver == vanishMessage
                   || (isUpgradeRequest && std::exchange (vanishAtRequest, false));
    }

    // Outside the lock: these may unplug the device or answer on the bus.
    if (vanishes)
    {
        // Vanishing skips both the upgrade handling and onMessage for this message.
        unplug();
        return;
    }

    if (isUpgradeRequest)
    {
        // onUpgradeRequest runs while the device is still on its normal port, before
        // enterUpgradeMode() moves it.
        if (upgrade)
            upgrade();

        enterUpgradeMode();
    }

    if (callback)
        callback (count);
}

void SimulatedDalvi::failWith (const juce::String& e)
{
    // Only the first error is kept. Dropping to idle makes each later transfer message fail as
    // "outside a transfer" until a new start message arrives.
    if (error.isEmpty())
        error = e;

    state = State::idle;
}

void SimulatedDalvi::handle (const juce::uint8* bytes, int size)
{
    // A carrier or end message must be exactly three bytes. Any other shape during a transfer
    // falls through to the final "unexpected message" error.
    const bool isStart = size > 0 && bytes[0] == sysexStart;
    const bool isCarrier = size == 3 && bytes[0] == carrierStatus;
    const bool isEnd = size == 3 && bytes[0] == endStatus && bytes[1] == 0x7F && bytes[2] == 0x7F;

    if (isStart)
    {
        if (state == State::receiving)
            return failWith ("start message in the middle of a transfer");

        if (size != 9 || bytes[1] != 0x1D || bytes[2] != 0x03 || bytes[7] != 0x7F || bytes[8] != sysexEnd)
            return failWith ("malformed start message " + hex (bytes, size));

        const auto pid = (bytes[3] << 7) | bytes[4];

        if (pid != productId)
            return failWith ("start message for product " + juce::String (pid));

        // Mode bytes 1..4 become modes 0..3. The HUI flag must be 1 exactly when the mode byte is
        // 3 (mode 2) and 0 otherwise.
        const auto modeByte = bytes[6];

        if (modeByte < 1 || modeByte > 4)
            return failWith ("start message with mode byte " + juce::String (modeByte));

        const bool hui = bytes[5] != 0;

        if (bytes[5] > 1 || hui != (modeByte == 3))
            return failWith ("start message whose HUI flag does not match its mode");

        // Each start wipes the partial map; last changes only at a valid end message.
        incoming = {};
        incoming.mode = modeByte - 1;
        incoming.hui = hui;
        numNibbleMessages = 0;
        state = State::receiving;
        return;
    }

    if (state != State::receiving)
        return failWith ("message " + hex (bytes, size) + " outside a transfer");

    if (isCarrier)
    {
        if (bytes[1] > 0x0F || bytes[2] > 0x0F)
            return failWith ("carrier message " + hex (bytes, size) + " with a nibble above 15");

        if (numNibbleMessages >= 2 * numControls)
            return failWith ("more than " + juce::String (numControls) + " controls in one transfer");

        // Each carrier holds one nibble per data byte: 0x09 and 0x0F give 0x9F. Carriers fill two
        // per control in aid order, so the seventh carrier (count 6) fills entries[3][0].
        const auto value = (juce::uint8) ((bytes[1] << 4) | bytes[2]);
        incoming.entries[(size_t) (numNibbleMessages / 2)][(size_t) (numNibbleMessages % 2)] = value;
        ++numNibbleMessages;
        return;
    }

    if (isEnd)
    {
        // Exactly 100 carriers are needed. Too few fails here; a 101st was already refused above.
        if (numNibbleMessages != 2 * numControls)
            return failWith ("transfer ended after " + juce::String (numNibbleMessages) + " of "
                             + juce::String (2 * numControls) + " control messages");

        // last is always replaced, but the buttons change only while takesMaps is set.
        last = incoming;

        if (takesMaps)
            buttons = incoming;

        complete = true;
        ++numTransfers;
        state = State::idle;
        return;
    }

    failWith ("unexpected message " + hex (bytes, size) + " during a transfer");
}
