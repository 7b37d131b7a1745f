// libFuzzer target: whatever MIDI the host sends to the simulated Dalvi V+, at its
// normal port and, once it has been asked into its upgrade mode, at its
// bootloader's port: mapping transfers, upgrade requests, carrier bytes and
// plain garbage, in any order.

#include "tests/fuzz/midi/FuzzInput.h"
#include "sim/SimulatedDalvi.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzInput input (data, size);
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);

    const juce::String ports[] { device.getPortName(), device.getBootloader().getPortName() };

    for (int record = 0; record < 4000 && ! input.isExhausted(); ++record)
    {
        const auto header = input.byte();
        auto output = zorvane::MidiPorts::openOutputNamed (bus, ports[header & 1]);

        if (output == nullptr)
            continue;

        switch ((header >> 1) % 5)
        {
            case 0: // anything at all
                output->sendMessageNow (input.rawMessage (24));
                break;

            case 1: // shaped like the mapping transfer: the note-on carriers and the end
            {
                const auto status = input.byte() & 1 ? 0x9F : 0x9E;
                output->sendMessageNow (juce::MidiMessage (status, input.byte() & 0x7F, input.byte() & 0x7F));
                break;
            }

            case 2: // the mapping transfer's start, a System Exclusive message
            {
                const juce::uint8 start[] { 0xF0, 0x1D, 0x03, 0x01, 0x2A, (juce::uint8) (input.byte() & 0x7F),
                                            (juce::uint8) (input.byte() & 0x7F), 0x7F, 0xF7 };
                output->sendMessageNow (juce::MidiMessage (start, (int) sizeof (start)));
                break;
            }

            case 3: // an upgrade request, for any product
                output->sendMessageNow (zorvane::makeFirmwareUpgradeRequestX (input.number (-1, 300), input.byte() & 1 ? 8 : 9));
                break;

            default: // packet bytes, as carriers
                for (auto byte : input.bytes (1 + input.byte() % 64))
                    output->sendMessageNow (zorvane::makeCarrierMessage (byte));
                break;
        }
    }

    if (device.hasMapping())
    {
        const auto mapping = device.getMapping();
        FUZZ_CHECK (mapping.mode >= 0 && mapping.mode <= 3);
        FUZZ_CHECK (device.getNumCompleteTransfers() > 0);
    }

    auto& bootloader = device.getBootloader();
    FUZZ_CHECK (bootloader.getImage().getSize() == (size_t) bootloader.getNumBlocks() * 512);

    // One port or the other, never both: the device is either itself or its bootloader.
    FUZZ_CHECK (! (device.isPluggedIn() && bootloader.isPluggedIn()));
    return 0;
}
