// libFuzzer target: the simulated bootloader under anything the host could send:
// well-formed command and data packets (with good checksums, so the fuzzer gets
// past them) in any order and with any numbers, broken packets, stray messages,
// and its own injected faults. Every answer it gives must be one the host knows
// the shape of, and what it holds must add up.

#include "tests/fuzz/midi/FuzzInput.h"
#include "sim/SimulatedBootloader.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"

#include <vector>

namespace
{
using Phase = SimulatedBootloader::Phase;

/** The host's end of the bootloader's port: keeps every answer. */
struct Answers final : public juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        messages.push_back (message);
    }

    std::vector<juce::MidiMessage> messages;
};

void sendPacket (zorvane::MidiOutputPort& output, const juce::uint8* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        output.sendMessageNow (zorvane::makeCarrierMessage (bytes[i]));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzInput input (data, size);
    zorvane::VirtualMidiBackend bus;
    SimulatedBootloader bootloader (bus);
    bootloader.plugIn();

    Answers answers;
    auto hostInput = bus.openInput (bus.getInputNames().indexOf (bootloader.getPortName()), answers);
    hostInput->start();
    auto output = zorvane::MidiPorts::openOutputNamed (bus, bootloader.getPortName());
    FUZZ_CHECK (output != nullptr);

    auto wrongAnswerSet = false;

    for (int record = 0; record < 2000 && ! input.isExhausted() && bootloader.isPluggedIn(); ++record)
    {
        switch (input.byte() % 8)
        {
            case 0: // a stray message
                output->sendMessageNow (input.rawMessage (8));
                break;

            case 1: // loose packet bytes
                for (auto byte : input.bytes (1 + input.byte() % 32))
                    output->sendMessageNow (zorvane::makeCarrierMessage (byte));
                break;

            case 2:
            case 3: // a command packet, often a known command
            {
                const juce::uint8 commands[] { 0x7F, 0x00, 0x02, input.byte() };
                const auto packet = zorvane::makeCommandPacket ((zorvane::BootloaderCommand) commands[input.byte() % 4],
                                                                input.byte() % 4 == 0 ? input.byte() : 0);
                sendPacket (*output, packet.data(), packet.size());
                break;
            }

            case 4:
            case 5: // a data packet, mostly the block that is due
            {
                const auto block = input.byte() % 4 == 0 ? (int) input.byte() : bootloader.getNumBlocks();
                const auto image = input.bytes ((size_t) input.number (0, 600));
                const auto packet = zorvane::makeDataPacket (block, image.data(), image.size());
                sendPacket (*output, packet.data(), packet.size());
                break;
            }

            case 6: // a packet with one byte changed
            {
                auto packet = zorvane::makeCommandPacket (zorvane::BootloaderCommand::connect, 0);
                packet[(size_t) input.byte() % packet.size()] ^= (juce::uint8) (1 + input.byte() % 255);
                sendPacket (*output, packet.data(), packet.size());
                break;
            }

            default: // a fault of its own
                switch (input.byte() % 5)
                {
                    case 0:
                        bootloader.setSilentAt ((Phase) (input.byte() % 4));
                        break;
                    case 1:
                        bootloader.stopAnsweringAfterBlock (input.byte());
                        break;
                    case 2:
                        bootloader.answerWrongAt ((Phase) (input.byte() % 4), input.byte());
                        wrongAnswerSet = true;
                        break;
                    case 3:
                        bootloader.unplugAfterBlock (input.byte());
                        break;
                    default:
                        bootloader.clearFaults();
                        break;
                }
                break;
        }
    }

    for (const auto& answer : answers.messages)
    {
        // Three bytes, a note-on on channel 16 whose second byte names the phase.
        FUZZ_CHECK (answer.getRawDataSize() == 3);
        FUZZ_CHECK (answer.getRawData()[0] == 0x9F);

        const auto code = answer.getRawData()[1];
        FUZZ_CHECK (wrongAnswerSet || code == 0x7F || code == 0x00 || code == 0x01 || code == 0x02);
    }

    FUZZ_CHECK (bootloader.getImage().getSize() == (size_t) bootloader.getNumBlocks() * 512);
    FUZZ_CHECK (bootloader.getNumBlocks() <= 256);
    FUZZ_CHECK ((int) answers.messages.size() <= bootloader.getNumConnects() + bootloader.getNumErases()
                                                     + bootloader.getNumResets() + 256 * (bootloader.getNumConnects() + 1));

    hostInput->stop();
    return 0;
}
