#pragma once

#include "zorvane_core/VirtualMidiBackend.h"

#include <atomic>
#include <functional>

//==============================================================================
/** A device in its firmware upgrade mode, on the virtual MIDI bus.

    It decodes the carrier messages into packets and checks everything a real
    bootloader would (preamble, header, command, order of the phases, block
    numbers 0, 1, 2 ... and checksums), answers each packet it accepts with a short
    message whose second byte says what was done, and keeps the image it was
    written. The first protocol error it saw is kept for the test to read; a
    packet with an error is not answered.

    Faults can be injected: silence at one phase, answers that stop after a
    block, a wrong answer byte, and the port vanishing after a block; and, once
    each, at one packet: an answer that comes late (when the host's next message
    arrives), twice, early (before the packet's last byte, and again once it is
    whole), never, as a refusal, or the device vanishing instead of answering.

    It decodes on the host's sending thread and answers through the bus, which
    hands the answer to the host at once or, as a real device's answers come, on
    its delivery thread a little later (VirtualMidiBackend::Delivery).
*/
class SimulatedBootloader final : public zorvane::VirtualMidiDevice
{
public:
    enum class Phase
    {
        connect,
        erase,
        block,
        reset
    };

    explicit SimulatedBootloader (zorvane::VirtualMidiBackend& bus,
                                  const juce::String& portName = "Zorvane firmware upgrade");
    ~SimulatedBootloader() override;

    //==============================================================================
    void plugIn();
    void unplug();
    bool isPluggedIn() const;
    const juce::String& getPortName() const noexcept { return portName; }

    /** Runs after the reset answer went out: the device leaves its upgrade mode. */
    std::function<void()> onReset;

    //==============================================================================
    /** Never answers this phase (for blocks: no block at all). */
    void setSilentAt (Phase phase);

    /** Answers blocks 0 to lastAnsweredBlock, then no more. */
    void stopAnsweringAfterBlock (int lastAnsweredBlock);

    /** Answers this phase with the given second byte instead of the right one. */
    void answerWrongAt (Phase phase, juce::uint8 answerByte);

    /** Vanishes from the bus right after answering this block. */
    void unplugAfterBlock (int block);

    /** How the device misbehaves, once, at one packet. */
    enum class Misbehaviour
    {
        late,   // the answer is held back until the host's next message arrives
        twice,  // the answer goes out twice
        early,  // an answer goes out as the packet's last byte but one arrives, and
                // another when the packet is whole: the device took the answered
                // part for a packet of its own, and counts one packet more
        never,  // no answer
        refuse, // the refusal byte instead of the answer
        vanish  // the device leaves the bus instead of answering
    };

    /** The second byte of a refusal: no answer the host knows. */
    static constexpr juce::uint8 refusalByte = 0x7E;

    /** Misbehaves at the next packet of this phase (for blocks: of this block
        number, or any when block is -1), then behaves again. Several can be set.
    */
    void misbehaveOnceAt (Phase phase, Misbehaviour what, int block = -1);

    /** Back to a well-behaved device; the image and counts stay. */
    void clearFaults();

    //==============================================================================
    /** The first protocol error seen, or an empty string. */
    juce::String getFirstError() const;

    /** The whole blocks written since the last connect. */
    juce::MemoryBlock getImage() const;

    /** SHA-256 of getImage(), as 64 lower-case hex digits. */
    juce::String getImageSha256() const;

    int getEraseParameter() const; // -1 before any erase
    int getNumConnects() const;
    int getNumErases() const;
    int getNumBlocks() const; // blocks accepted since the last connect
    int getNumResets() const;

    //==============================================================================
    void receive (const juce::String& port, const juce::MidiMessage& message) override;

private:
    struct State;
    std::unique_ptr<State> state;

    zorvane::VirtualMidiBackend& bus;
    const juce::String portName;
    std::atomic<bool> plugged { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedBootloader)
};
