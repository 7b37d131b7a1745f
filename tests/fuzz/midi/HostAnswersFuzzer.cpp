// libFuzzer target: the host's handling of what a device answers during a
// firmware transfer. A scripted device answers the packets the host sends with
// whatever the input says (nothing, the right answer, another phase's, several,
// malformed messages), each at once or held back for some of the host's next
// messages, sometimes before a packet is complete, or vanishes. The transfer must
// end in success or in one of its own failure texts, with its progress and status
// in order; and it must succeed exactly when every packet got one answer of its
// kind after its last byte went out and before the next packet's last byte, and
// no answer came at any other time.

#include "tests/fuzz/midi/FuzzInput.h"
#include "zorvane_core/Product.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <vector>

namespace
{
const juce::String portName ("Zorvane firmware upgrade");

/** Whether the host takes a message for an answer at all. */
bool isAnswerShaped (const juce::MidiMessage& m)
{
    if (m.getRawDataSize() < 2)
        return false;

    const auto code = m.getRawData()[1];
    return code == 0x7F || code == 0x00 || code == 0x01 || code == 0x02;
}

/** Answers as the script says, and notes when each answer reached the host: the
    number of messages the host had sent by then (the answer goes out while the
    host's port call for that message runs).
*/
struct ScriptedDevice final : public zorvane::VirtualMidiDevice
{
    ScriptedDevice (zorvane::VirtualMidiBackend& b, FuzzInput& i, int blocks) : bus (b), input (i), numBlocks (blocks)
    {
        // The last message of each packet, counted from 1: connect, erase, the
        // blocks, reset.
        int end = 0;

        for (int p = 0; p < numBlocks + 3; ++p)
        {
            end += (p >= 2 && p < 2 + numBlocks) ? 530 : 17;
            packetEnds.push_back (end);
        }
    }

    struct Delivered
    {
        juce::MidiMessage message;
        int at;
    };

    void receive (const juce::String&, const juce::MidiMessage&) override
    {
        ++numReceived;

        // Answers held back until now go first, in the order they were given.
        for (auto it = held.begin(); it != held.end();)
        {
            if (it->second <= numReceived)
            {
                deliver (it->first);
                it = held.erase (it);
            }
            else
            {
                ++it;
            }
        }

        const auto packet = packetOf (numReceived);

        if (packet < 0)
            return;

        const auto start = packet == 0 ? 1 : packetEnds[(size_t) packet - 1] + 1;

        // At a packet's first message: perhaps an answer at some message inside it.
        if (numReceived == start && input.byte() < 24)
            earlyAt = start + input.number (0, packetEnds[(size_t) packet] - start);

        if (numReceived == earlyAt)
            give (packet);

        if (numReceived == packetEnds[(size_t) packet])
        {
            const auto count = input.byte() % 4;

            for (int i = 0; i < count; ++i)
                give (packet);

            if (input.byte() == 0xFF)
            {
                bus.unplug (portName);
                plugged = false;
            }
        }
    }

    /** One answer of some kind, now or some messages later. */
    void give (int packet)
    {
        juce::MidiMessage answer;

        switch (input.byte() % 8)
        {
            case 0:
                answer = input.rawMessage (4);
                break;
            case 1:
                answer = juce::MidiMessage (0x90 | (input.byte() & 0x0F), input.byte() % 4, 0);
                break;
            case 2:
                answer = juce::MidiMessage (0x9F, input.byte() % 4 == 0 ? 0x7F : input.byte() % 3, 0);
                break;
            default:
                answer = juce::MidiMessage (0x9F, rightAnswer (packet), 0);
                break;
        }

        const auto delay = input.byte() % 8;

        if (delay < 5)
            deliver (answer);
        else
            held.push_back ({ answer, numReceived + delay - 4 });
    }

    void deliver (const juce::MidiMessage& answer)
    {
        if (! plugged)
            return;

        delivered.push_back ({ answer, numReceived });
        bus.sendToHost (portName, answer);
    }

    int packetOf (int message) const
    {
        for (size_t p = 0; p < packetEnds.size(); ++p)
            if (message <= packetEnds[p])
                return (int) p;

        return -1;
    }

    int rightAnswer (int packet) const
    {
        if (packet == 0)
            return 0x7F;
        if (packet == 1)
            return 0x00;
        if (packet < 2 + numBlocks)
            return 0x01;
        return 0x02;
    }

    /** Whether the transfer deserved to succeed: each packet answered once, by
        its own kind, between its last message and the next packet's last, and no
        answer before the first packet was complete.
    */
    bool everyPacketAnsweredOnce() const
    {
        std::vector<int> answers (packetEnds.size(), 0);

        for (const auto& d : delivered)
        {
            if (! isAnswerShaped (d.message))
                continue;

            if (d.at < packetEnds.front())
                return false;

            auto packet = (int) packetEnds.size() - 1;

            while (packet > 0 && d.at < packetEnds[(size_t) packet])
                --packet;

            if (d.message.getRawData()[1] != rightAnswer (packet))
                return false;

            ++answers[(size_t) packet];
        }

        for (auto n : answers)
            if (n != 1)
                return false;

        return true;
    }

    zorvane::VirtualMidiBackend& bus;
    FuzzInput& input;
    const int numBlocks;
    std::vector<int> packetEnds;
    std::vector<std::pair<juce::MidiMessage, int>> held;
    std::vector<Delivered> delivered;
    int numReceived = 0, earlyAt = -1;
    bool plugged = true;
};

struct Record final : public zorvane::TransferObserver
{
    void setProgress (double p) override { progress.push_back (p); }
    void setStatusText (const juce::String& t) override { statusTexts.add (t); }

    std::vector<double> progress;
    juce::StringArray statusTexts;
};

struct NoWaits final : public zorvane::Waits
{
    void sleep (int) override {}
    void runMessageLoop (int) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzInput input (data, size);

    const auto imageSize = input.number (0, 2600); // up to 6 blocks, and sizes that are refused
    const auto numBlocks = (imageSize + 511) / 512;

    // Mostly a product of ours; now and then any number, which must be refused.
    const auto pid = input.byte() < 32 ? input.number (-5, 2005) : (int) zorvane::Product::dalviVPlus;

    const juce::TemporaryFile image (".bin");
    {
        juce::MemoryBlock bytes ((size_t) imageSize, true);
        image.getFile().replaceWithData (bytes.getData(), bytes.getSize());
    }

    zorvane::VirtualMidiBackend bus;
    ScriptedDevice device (bus, input, numBlocks);
    bus.plugIn (portName, device);

    NoWaits waits;
    Record record;
    zorvane::MidiInputHandler handler (record, pid, bus, waits);
    handler.start (portName);
    FUZZ_CHECK (handler.hasInput() && handler.hasOutput());
    handler.openProgram (image.getFile());

    const auto result = handler.sendProgram();
    const juce::StringArray failures { "Wrong file or cannot find this file!", "Could not connect to hardware",
                                       "Could not erase existing firmware", "Could not write new firmware",
                                       "Could not reset the device", "Unknown product id " + juce::String (pid) };

    FUZZ_CHECK (result.wasOk() || failures.contains (result.getErrorMessage()));

    const auto sizeAccepted = imageSize >= 512 && imageSize <= 63487;
    const auto known = zorvane::Product::isKnown (pid);
    FUZZ_CHECK (sizeAccepted || result.getErrorMessage() == failures[0]);
    FUZZ_CHECK (! sizeAccepted || known || result.getErrorMessage() == failures[5]);
    FUZZ_CHECK ((sizeAccepted && known) || device.numReceived == 0);

    // Progress only onwards, within the bar; the phases in their order.
    for (size_t i = 0; i < record.progress.size(); ++i)
    {
        FUZZ_CHECK (record.progress[i] >= 0.8 && record.progress[i] <= 1.0);
        FUZZ_CHECK (i == 0 || record.progress[i] >= record.progress[i - 1]);
    }

    const juce::StringArray phases { "Connecting...", "Erasing...", "Installing...", "Resetting..." };
    FUZZ_CHECK (record.statusTexts.size() <= phases.size());

    for (int i = 0; i < record.statusTexts.size(); ++i)
        FUZZ_CHECK (record.statusTexts[i] == phases[i]);

    // Success for a transfer the device took whole and answered as it should,
    // and only for that one: a good device is never refused, and a lost,
    // doubled, early or stray answer never passes.
    if (sizeAccepted && known)
        FUZZ_CHECK (result.wasOk() == device.everyPacketAnsweredOnce());

    if (result.wasOk())
    {
        FUZZ_CHECK (device.numReceived == 3 * 17 + numBlocks * 530);
        FUZZ_CHECK (record.statusTexts == phases);
    }

    // Half written from the first erase byte until a success (the device may
    // have left before the erase reached it).
    FUZZ_CHECK (! handler.leftDeviceHalfWritten() || (! result.wasOk() && record.statusTexts.size() >= 2));
    FUZZ_CHECK (result.wasOk() || device.numReceived <= 17 || handler.leftDeviceHalfWritten());

    handler.stop();
    bus.unplug (portName);
    return 0;
}
