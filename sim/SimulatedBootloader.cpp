/*
 * Simulates a bootloader on the virtual MIDI bus. receive turns each carrier message (two nibbles)
 * into one byte and adds it to State's packet, checking preamble, header and command as the bytes
 * arrive. When a packet reaches its length, receive checks the checksum and passes the packet to
 * State::handle, which keeps the order connect, erase, blocks, reset. Fault settings, one-shot
 * faults, counts and the image all live in State under its lock. receive holds that lock only
 * while decoding, and sends through the bus, unplugs and runs onReset after releasing it. An
 * answer held back by a late fault is sent at the start of the next receive.
 */
#include "sim/SimulatedBootloader.h"

#include <juce_cryptography/juce_cryptography.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace
{
// Each of the ten preamble bytes must be 0x55, as receive checks.
constexpr size_t preambleLength = 10;
constexpr juce::uint8 header[] = { 0x1D, 0x03, 0x00, 0x49 };
// Index of the command byte: 10 preamble bytes plus 4 header bytes gives 14.
constexpr size_t commandOffset = preambleLength + std::size (header);
// A command packet holds command (14), parameter (15), one more byte (16) and the checksum (also
// at 16 when counted as the last of 17 bytes): 14 + 3 = 17 bytes in all.
constexpr size_t commandPacketLength = 17;
// A data packet holds command, block number, a zero byte, 512 data bytes and a checksum: 14 + 3 +
// 512 + 1 = 530.
constexpr size_t dataPacketLength = 530;
constexpr size_t blockSize = 512;

constexpr juce::uint8 connectCommand = 0x7F;
constexpr juce::uint8 eraseCommand = 0x00;
constexpr juce::uint8 writeCommand = 0x01;
constexpr juce::uint8 resetCommand = 0x02;

// Two upper-case digits after "0x", so 10 gives "0x0A".
juce::String hex (juce::uint8 byte)
{
    return "0x" + juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
}
} // namespace

//==============================================================================
struct SimulatedBootloader::State
{
    // connect moves any stage to connected; erase needs any stage but waiting; a block needs
    // erased; reset returns to waiting.
    enum class Stage
    {
        waiting,
        connected,
        erased
    };

    juce::CriticalSection lock;
    // The bytes of the packet being received; emptied by fail and whenever a packet is complete.
    std::vector<juce::uint8> packet;
    juce::String firstError;
    juce::MemoryBlock image;
    Stage stage = Stage::waiting;
    // The block number due next; connect sets it back to 0.
    int expectedBlock = 0;
    int eraseParameter = -1;
    int numConnects = 0, numErases = 0, numBlocks = 0, numResets = 0;

    std::optional<Phase> silentPhase;
    // -1 answers every block.
    int lastAnsweredBlock = -1;
    std::optional<Phase> wrongPhase;
    juce::uint8 wrongAnswer = 0;
    // -1 matches no block, since blocks are numbered from 0.
    int unplugBlock = -1;

    struct OneShot
    {
        Phase phase;
        Misbehaviour what;
        int block;
    };

    std::vector<OneShot> oneShots;
    // The answer a late fault holds back; receive sends it when the next message comes.
    std::optional<juce::uint8> heldAnswer;

    /** Takes the one-shot fault set for this packet, if any (early ones only
        when asked for, the others only when not).
    */
    std::optional<Misbehaviour> takeOneShot (Phase phase, int block, bool early)
    {
        // Faults are taken in the order they were set, and each is removed once used.
        for (auto it = oneShots.begin(); it != oneShots.end(); ++it)
        {
            if (it->phase != phase || (it->what == Misbehaviour::early) != early)
                continue;

            // A block fault with block -1 matches any block number; for other phases the block is
            // ignored.
            if (phase == Phase::block && it->block >= 0 && it->block != block)
                continue;

            const auto what = it->what;
            oneShots.erase (it);
            return what;
        }

        return {};
    }

    static std::optional<Phase> phaseOf (juce::uint8 command)
    {
        switch (command)
        {
            case connectCommand:
                return Phase::connect;
            case eraseCommand:
                return Phase::erase;
            case writeCommand:
                return Phase::block;
            case resetCommand:
                return Phase::reset;
            default:
                return {};
        }
    }

    // The right answer's second byte is the packet's own command byte.
    static juce::uint8 rightAnswer (Phase phase)
    {
        switch (phase)
        {
            case Phase::connect:
                return connectCommand;
            case Phase::erase:
                return eraseCommand;
            case Phase::block:
                return writeCommand;
            case Phase::reset:
                return resetCommand;
        }

        return 0;
    }

    int numErrors = 0;

    // Every error is counted but only the first text is kept. Emptying the packet means the next
    // byte is read as preamble byte 0 again.
    void fail (const juce::String& error)
    {
        ++numErrors;

        if (firstError.isEmpty())
            firstError = error;

        packet.clear();
    }

    /** What a complete, well-formed packet makes the device do: the answer to give, if any. */
    std::optional<juce::uint8> handle (const std::vector<juce::uint8>& p, bool& shouldUnplug, bool& didReset)
    {
        const auto command = p[commandOffset];
        const auto parameter = p[commandOffset + 1];

        // Silence wins over a wrong answer when both are set for the same phase.
        auto answer = [this] (Phase phase, juce::uint8 code) -> std::optional<juce::uint8> {
            if (silentPhase == phase)
                return {};

            if (wrongPhase == phase)
                return wrongAnswer;

            return code;
        };

        switch (command)
        {
            case connectCommand:
                if (parameter != 0)
                {
                    fail ("Connect with parameter " + hex (parameter));
                    return {};
                }

                // Connect is allowed from any stage, so a second connect restarts the image and
                // the block count.
                ++numConnects;
                stage = Stage::connected;
                expectedBlock = 0;
                numBlocks = 0;
                image.reset();
                return answer (Phase::connect, connectCommand);

            case eraseCommand:
                if (stage == Stage::waiting)
                {
                    fail ("Erase before connect");
                    return {};
                }

                ++numErases;
                eraseParameter = parameter;
                stage = Stage::erased;
                return answer (Phase::erase, eraseCommand);

            case writeCommand:
            {
                if (stage != Stage::erased)
                {
                    fail ("Block before erase");
                    return {};
                }

                if (parameter != expectedBlock)
                {
                    fail ("Block " + juce::String (parameter) + " where block " + juce::String (expectedBlock) + " was due");
                    return {};
                }

                if (p[commandOffset + 2] != 0)
                {
                    fail ("Block " + juce::String (parameter) + " with " + hex (p[commandOffset + 2]) + " after its number");
                    return {};
                }

                // The data starts after command, block number and zero byte, at index 17, and ends
                // just before the checksum at index 529.
                image.append (p.data() + commandOffset + 3, blockSize);
                const auto block = expectedBlock++;
                ++numBlocks;

                // This is set even when the answer is silenced; receive unplugs only after
                // sending.
                shouldUnplug = (block == unplugBlock);

                // Blocks after lastAnsweredBlock are still stored and counted, just not answered.
                // With 2, blocks 0 to 2 are answered and block 3 is kept silently.
                if (lastAnsweredBlock >= 0 && block > lastAnsweredBlock)
                    return {};

                return answer (Phase::block, writeCommand);
            }

            case resetCommand:
                if (parameter != 0)
                {
                    fail ("Reset with parameter " + hex (parameter));
                    return {};
                }

                ++numResets;
                stage = Stage::waiting;
                didReset = true;
                return answer (Phase::reset, resetCommand);

            default:
                break;
        }

        return {};
    }
};

//==============================================================================
SimulatedBootloader::SimulatedBootloader (zorvane::VirtualMidiBackend& b, const juce::String& name)
    : state (std::make_unique<State>()), bus (b), portName (name)
{
}

// Unplugging here keeps the bus from delivering to a destroyed device.
SimulatedBootloader::~SimulatedBootloader()
{
    unplug();
}

void SimulatedBootloader::plugIn()
{
    // exchange makes a second plugIn a no-op instead of a second registration.
    if (! plugged.exchange (true))
        bus.plugIn (portName, *this);
}

void SimulatedBootloader::unplug()
{
    if (plugged.exchange (false))
        bus.unplug (portName, *this);
}

bool SimulatedBootloader::isPluggedIn() const
{
    return plugged;
}

//==============================================================================
void SimulatedBootloader::setSilentAt (Phase phase)
{
    const juce::ScopedLock sl (state->lock);
    state->silentPhase = phase;
}

void SimulatedBootloader::stopAnsweringAfterBlock (int lastAnsweredBlock)
{
    const juce::ScopedLock sl (state->lock);
    state->lastAnsweredBlock = lastAnsweredBlock;
}

void SimulatedBootloader::answerWrongAt (Phase phase, juce::uint8 answerByte)
{
    const juce::ScopedLock sl (state->lock);
    state->wrongPhase = phase;
    state->wrongAnswer = answerByte;
}

void SimulatedBootloader::unplugAfterBlock (int block)
{
    const juce::ScopedLock sl (state->lock);
    state->unplugBlock = block;
}

void SimulatedBootloader::misbehaveOnceAt (Phase phase, Misbehaviour what, int block)
{
    const juce::ScopedLock sl (state->lock);
    state->oneShots.push_back ({ phase, what, block });
}

// firstError, the stage, the counts and the image stay as they are.
void SimulatedBootloader::clearFaults()
{
    const juce::ScopedLock sl (state->lock);
    state->oneShots.clear();
    state->heldAnswer.reset();
    state->silentPhase.reset();
    state->lastAnsweredBlock = -1;
    state->wrongPhase.reset();
    state->unplugBlock = -1;
}

//==============================================================================
juce::String SimulatedBootloader::getFirstError() const
{
    const juce::ScopedLock sl (state->lock);
    return state->firstError;
}
juce::MemoryBlock SimulatedBootloader::getImage() const
{
    const juce::ScopedLock sl (state->lock);
    return state->image;
}
int SimulatedBootloader::getEraseParameter() const
{
    const juce::ScopedLock sl (state->lock);
    return state->eraseParameter;
}
int SimulatedBootloader::getNumConnects() const
{
    const juce::ScopedLock sl (state->lock);
    return state->numConnects;
}
int SimulatedBootloader::getNumErases() const
{
    const juce::ScopedLock sl (state->lock);
    return state->numErases;
}
int SimulatedBootloader::getNumBlocks() const
{
    const juce::ScopedLock sl (state->lock);
    return state->numBlocks;
}
int SimulatedBootloader::getNumResets() const
{
    const juce::ScopedLock sl (state->lock);
    return state->numResets;
}

// getImage copies the image under the lock, so the hash is computed without holding it.
juce::String SimulatedBootloader::getImageSha256() const
{
    return juce::SHA256 (getImage()).toHexString();
}

//==============================================================================
void SimulatedBootloader::receive (const juce::String&, const juce::MidiMessage& message)
{
    std::optional<juce::uint8> late, answer;
    auto numAnswers = 1;
    auto shouldUnplug = false;
    auto didReset = false;

    {
        const juce::ScopedLock sl (state->lock);
        // The held answer is taken under the lock but sent after leaving it, because the bus takes
        // its own lock.
        late = std::exchange (state->heldAnswer, std::nullopt);
    }

    // An answer held back goes out now that the host has moved on.
    if (late.has_value())
        bus.sendToHost (portName, juce::MidiMessage (0x9F, *late, 0));

    {
        const juce::ScopedLock sl (state->lock);
        auto& s = *state;

        const auto* raw = message.getRawData();

        // A carrier message is three bytes: status 0x9F and two data bytes, each holding a nibble
        // from 0 to 15.
        if (message.getRawDataSize() != 3 || raw[0] != 0x9F || raw[1] > 0x0F || raw[2] > 0x0F)
        {
            s.fail ("Not a carrier message: " + juce::String::toHexString (raw, message.getRawDataSize()));
            return;
        }

        // High nibble first, so data bytes 0x05 and 0x05 give 0x55.
        const auto byte = (juce::uint8) ((raw[1] << 4) | raw[2]);
        const auto index = s.packet.size();
        s.packet.push_back (byte);

        if (index < preambleLength && byte != 0x55)
        {
            s.fail ("Preamble byte " + juce::String ((int) index) + " is " + hex (byte));
            return;
        }

        if (index >= preambleLength && index < commandOffset && byte != header[index - preambleLength])
        {
            s.fail ("Header byte " + juce::String ((int) (index - preambleLength)) + " is " + hex (byte));
            return;
        }

        if (index == commandOffset
            && byte != connectCommand && byte != eraseCommand && byte != writeCommand && byte != resetCommand)
        {
            s.fail ("Unknown command " + hex (byte));
            return;
        }

        // Nothing more can be judged until the command byte, which sets the packet's length, has
        // arrived.
        if (s.packet.size() <= commandOffset)
            return;

        const auto length = s.packet[commandOffset] == writeCommand ? dataPacketLength : commandPacketLength;
        const auto phase = State::phaseOf (s.packet[commandOffset]);

        // This runs when the byte before the checksum arrives, for example the 16th of 17. That
        // receive call sends the early answer; the call with the last byte then answers the whole
        // packet as well.
        if (s.packet.size() + 1 == length && phase.has_value()
            && s.takeOneShot (*phase, s.packet[commandOffset + 1], true).has_value())
        {
            // Answered before the host has even finished the packet.
            answer = State::rightAnswer (*phase);
        }

        if (s.packet.size() == length)
        {
            // The moved-from vector is valid but unspecified, so clear makes sure the next packet
            // starts empty.
            const auto complete = std::move (s.packet);
            s.packet.clear();

            unsigned int sum = 0;

            // The checksum is the low byte of the sum of every byte before it. Bytes summing to
            // 0x1234 need a last byte of 0x34.
            for (size_t i = 0; i + 1 < length; ++i)
                sum += complete[i];

            if ((juce::uint8) (sum & 0xFF) != complete.back())
            {
                s.fail ("Checksum " + hex (complete.back()) + " where " + hex ((juce::uint8) (sum & 0xFF))
                        + " was due, command " + hex (complete[commandOffset]));
                return;
            }

            // A device that answered early has counted that answer as a packet
            // of its own: it answers the whole packet as well, one answer more
            // than it was sent packets.
            const auto numErrorsBefore = s.numErrors;
            answer = s.handle (complete, shouldUnplug, didReset);

            // One-shot faults act only on packets that handle accepted. A packet that failed
            // leaves its fault set for a later packet.
            if (s.numErrors == numErrorsBefore && phase.has_value())
            {
                if (const auto what = s.takeOneShot (*phase, complete[commandOffset + 1], false))
                {
                    switch (*what)
                    {
                        // The right answer is held, even if a silent or wrong setting applied to
                        // this phase.
                        case Misbehaviour::late:
                            s.heldAnswer = State::rightAnswer (*phase);
                            answer.reset();
                            break;
                        // Two right answers replace whatever handle chose, including silence or a
                        // wrong byte.
                        case Misbehaviour::twice:
                            answer = State::rightAnswer (*phase);
                            numAnswers = 2;
                            break;
                        case Misbehaviour::never:
                            answer.reset();
                            break;
                        case Misbehaviour::refuse:
                            answer = refusalByte;
                            break;
                        // Only unplugs after the lock is released, at the end of receive.
                        case Misbehaviour::vanish:
                            answer.reset();
                            shouldUnplug = true;
                            break;
                        // Never taken here: takeOneShot with early false skips early faults.
                        case Misbehaviour::early:
                            break;
                    }
                }
            }
        }
    }

    // Answering outside our lock: the bus takes its own.
    for (int i = 0; answer.has_value() && i < numAnswers; ++i)
        bus.sendToHost (portName, juce::MidiMessage (0x9F, *answer, 0));

    // Vanishing happens after any answer has gone out, so a block set by unplugAfterBlock is
    // answered first.
    if (shouldUnplug)
        unplug();

    // onReset runs after the reset answer was sent, and outside the lock, so it may call back into
    // this object.
    if (didReset && onReset != nullptr)
        onReset();
}
