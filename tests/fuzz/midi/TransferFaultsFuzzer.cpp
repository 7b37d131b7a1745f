// libFuzzer target: whole firmware transfers to the simulated bootloader, of any
// image the bootloader takes, for any product, with at most one of its faults
// injected. What the transfer reports must be exactly what the fault leads to,
// and a transfer that reports success must have left the image in the device.

#include "tests/fuzz/midi/FuzzInput.h"
#include "sim/SimulatedBootloader.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

namespace
{
using Phase = SimulatedBootloader::Phase;

struct NoProgress final : public zorvane::TransferObserver
{
    void setProgress (double p) override { FUZZ_CHECK (p >= 0.8 && p <= 1.0); }
    void setStatusText (const juce::String&) override {}
};

struct NoWaits final : public zorvane::Waits
{
    void sleep (int) override {}
    void runMessageLoop (int) override {}
};

juce::String failureAt (Phase phase)
{
    switch (phase)
    {
        case Phase::connect:
            return "Could not connect to hardware";
        case Phase::erase:
            return "Could not erase existing firmware";
        case Phase::block:
            return "Could not write new firmware";
        case Phase::reset:
            return "Could not reset the device";
    }

    return {};
}

juce::uint8 rightAnswer (Phase phase)
{
    const juce::uint8 answers[] { 0x7F, 0x00, 0x01, 0x02 };
    return answers[(int) phase];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzInput input (data, size);

    const auto imageSize = input.number (512, 4096);
    const auto numBlocks = (imageSize + 511) / 512;
    const auto pid = input.number (-5, 2005);
    const auto fault = input.byte() % 5;
    const auto phase = (Phase) (input.byte() % 4);
    const auto blockNumber = (int) input.byte() % 10;
    const auto wrongByte = input.byte();

    juce::MemoryBlock image ((size_t) imageSize);

    for (size_t i = 0; i < image.getSize(); ++i)
        image[i] = (char) input.byte();

    zorvane::VirtualMidiBackend bus;
    SimulatedBootloader bootloader (bus);
    bootloader.plugIn();

    // What the transfer must report with the fault injected.
    juce::String expected;

    switch (fault)
    {
        case 0:
            break;

        case 1:
            bootloader.setSilentAt (phase);
            expected = failureAt (phase);
            break;

        case 2:
            bootloader.stopAnsweringAfterBlock (blockNumber);
            expected = blockNumber < numBlocks - 1 ? failureAt (Phase::block) : juce::String();
            break;

        case 3:
            bootloader.answerWrongAt (phase, wrongByte);
            expected = wrongByte == rightAnswer (phase) ? juce::String() : failureAt (phase);
            break;

        default:
            bootloader.unplugAfterBlock (blockNumber);
            expected = blockNumber < numBlocks - 1    ? failureAt (Phase::block)
                       : blockNumber == numBlocks - 1 ? failureAt (Phase::reset)
                                                      : juce::String();
            break;
    }

    const juce::TemporaryFile file (".bin");
    file.getFile().replaceWithData (image.getData(), image.getSize());

    NoProgress progress;
    NoWaits waits;
    zorvane::MidiInputHandler handler (progress, pid, bus, waits);
    handler.start (bootloader.getPortName());
    FUZZ_CHECK (handler.hasInput() && handler.hasOutput());
    handler.openProgram (file.getFile());

    const auto result = handler.sendProgram();
    handler.stop();

    FUZZ_CHECK (result.wasOk() ? expected.isEmpty() : result.getErrorMessage() == expected);

    // The host never sends the device anything it has to refuse.
    FUZZ_CHECK (bootloader.getFirstError().isEmpty());

    if (bootloader.getNumErases() > 0)
        FUZZ_CHECK (bootloader.getEraseParameter() == zorvane::getEraseByte (pid));

    if (result.wasOk())
    {
        auto padded = image;
        padded.setSize ((size_t) numBlocks * 512);

        for (auto i = image.getSize(); i < padded.getSize(); ++i)
            padded[i] = (char) 0xFF;

        FUZZ_CHECK (bootloader.getImage() == padded);
        FUZZ_CHECK (bootloader.getNumResets() == 1);
    }

    return 0;
}
