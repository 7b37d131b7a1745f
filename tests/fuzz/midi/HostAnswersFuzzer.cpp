// libFuzzer target: the host's handling of what a device answers during a
// firmware transfer. A scripted device answers each packet the host completes
// with whatever the input says (nothing, the right answer, another phase's,
// several, malformed messages) or vanishes; the transfer must end in success or
// in one of its own failure texts, with its progress and status in order.

#include "tests/fuzz/midi/FuzzInput.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <vector>

namespace
{
const juce::String portName ("Zorvane firmware upgrade");

/** Answers at the end of each packet, as the host sends them: 17 messages for
    the connect, the erase and the reset, 530 for each block.
*/
struct ScriptedDevice final : public zorvane::VirtualMidiDevice
{
    ScriptedDevice (zorvane::VirtualMidiBackend& b, FuzzInput& i, int blocks) : bus (b), input (i), numBlocks (blocks) {}

    void receive (const juce::String&, const juce::MidiMessage&) override
    {
        ++numReceived;

        if (numReceived != nextPacketEnd)
            return;

        ++numPackets;
        nextPacketEnd += (numPackets >= 2 && numPackets < 2 + numBlocks) ? 530 : 17;

        const auto count = input.byte() % 4;

        for (int i = 0; i < count; ++i)
        {
            switch (input.byte() % 4)
            {
                case 0:
                    bus.sendToHost (portName, input.rawMessage (4));
                    break;
                case 1:
                    bus.sendToHost (portName, juce::MidiMessage (0x9F, rightAnswer(), 0));
                    break;
                default:
                    bus.sendToHost (portName, juce::MidiMessage (0x90 | (input.byte() & 0x0F), input.byte() % 4, 0));
                    break;
            }
        }

        if (input.byte() == 0xFF)
            bus.unplug (portName);
    }

    int rightAnswer() const
    {
        if (numPackets == 1)
            return 0x7F;
        if (numPackets == 2)
            return 0x00;
        if (numPackets <= 2 + numBlocks)
            return 0x01;
        return 0x02;
    }

    zorvane::VirtualMidiBackend& bus;
    FuzzInput& input;
    const int numBlocks;
    int numReceived = 0, numPackets = 0, nextPacketEnd = 17;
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
    const auto pid = input.number (-5, 2005);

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
                                       "Could not reset the device" };

    FUZZ_CHECK (result.wasOk() || failures.contains (result.getErrorMessage()));

    const auto sizeAccepted = imageSize >= 512 && imageSize <= 63487;
    FUZZ_CHECK (sizeAccepted || result.getErrorMessage() == failures[0]);
    FUZZ_CHECK (! sizeAccepted || result.getErrorMessage() != failures[0]);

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

    // Success only for a transfer the device took whole, up to its reset.
    if (result.wasOk())
    {
        FUZZ_CHECK (device.numReceived == 3 * 17 + numBlocks * 530);
        FUZZ_CHECK (record.statusTexts == phases);
    }

    handler.stop();
    bus.unplug (portName);
    return 0;
}
