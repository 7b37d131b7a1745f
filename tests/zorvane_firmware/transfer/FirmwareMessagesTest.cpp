/*
 * Checks the bytes the transfer puts on the wire: the SysEx request that puts a product into
 * upgrade mode and how often it is sent, the mapping of product ids to firmware product codes and
 * erase bytes, the 17-byte command packets and the data packets with their checksums, the
 * three-byte carrier messages, and the reset sent to ports already in upgrade mode. Outgoing
 * messages are captured by a RecordingDevice plugged into a VirtualMidiBackend in place of
 * hardware.
 */
#include "tests/support/FakeWaits.h"
#include "sim/SimulatedBootloader.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Copies the raw bytes, status byte included, so whole messages compare as plain vectors.
Bytes bytesOf (const juce::MidiMessage& m)
{
    return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
}

template <typename Packet>
Bytes bytesOf (const Packet& p)
{
    return Bytes (p.begin(), p.end());
}

// Command packets open with ten 0x55 bytes; a case's seven bytes complete the 17-byte packet.
Bytes withPreamble (std::initializer_list<juce::uint8> rest)
{
    Bytes bytes (10, 0x55);

    for (auto b : rest)
        bytes.push_back (b);

    return bytes;
}

/** Records what the host sends to its port. */
class RecordingDevice final : public zorvane::VirtualMidiDevice
{
public:
    // The port name is ignored because each RecordingDevice here sits on a single port.
    void receive (const juce::String&, const juce::MidiMessage& message) override
    {
        messages.push_back (bytesOf (message));
    }

    std::vector<Bytes> messages;
};
} // namespace

//==============================================================================
TEST (FirmwareMessages, UpgradeRequestCarriesTheProductCode)
{
    struct Case
    {
        int pid;
        Bytes request;
    };

    // The product code travels as two 7-bit bytes, high first: 170 is 1 * 128 + 42, giving 0x01
    // 0x2A, and 2000 is 15 * 128 + 80, giving 0x0F 0x50. Ids that share a code send the same
    // request.
    const Case cases[] = {
        { 170, { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x7F, 0x7F, 0xF7 } },
        { 94, { 0xF0, 0x1D, 0x03, 0x00, 0x5E, 0x00, 0x7F, 0x7F, 0xF7 } },
        { 89, { 0xF0, 0x1D, 0x03, 0x00, 0x4F, 0x00, 0x7F, 0x7F, 0xF7 } },  // code 79
        { 113, { 0xF0, 0x1D, 0x03, 0x00, 0x6E, 0x00, 0x7F, 0x7F, 0xF7 } }, // code 110
        { 126, { 0xF0, 0x1D, 0x03, 0x00, 0x6E, 0x00, 0x7F, 0x7F, 0xF7 } }, // code 110
        { 177, { 0xF0, 0x1D, 0x03, 0x01, 0x30, 0x00, 0x7F, 0x7F, 0xF7 } }, // code 176
        { 186, { 0xF0, 0x1D, 0x03, 0x01, 0x3A, 0x00, 0x7F, 0x7F, 0xF7 } },
        { 2000, { 0xF0, 0x1D, 0x03, 0x0F, 0x50, 0x00, 0x7F, 0x7F, 0xF7 } }
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (bytesOf (zorvane::makeFirmwareUpgradeRequest (c.pid)), c.request) << c.pid;
        // With a length of 9 the variant gives exactly the plain request.
        EXPECT_EQ (bytesOf (zorvane::makeFirmwareUpgradeRequestX (c.pid, 9)), c.request) << c.pid;
    }

    // With a length of 8 the message is one byte shorter, and the byte after the code is 0x55
    // instead of 0x00.
    EXPECT_EQ (bytesOf (zorvane::makeFirmwareUpgradeRequestX (102, 8)),
               Bytes ({ 0xF0, 0x1D, 0x03, 0x00, 0x66, 0x55, 0x7F, 0xF7 }));
}

// getFirmwareProductCode folds ids 110 to 114 and 126 onto 110, 177 onto 176 and 89 onto 79; every
// other id shown, 2000 included, maps to itself.
TEST (FirmwareMessages, ProductCodes)
{
    struct Case
    {
        int pid, code;
    };

    // clang-format off
    const Case cases[] =
    {
        { 110, 110 }, { 111, 110 }, { 112, 110 }, { 113, 110 }, { 114, 110 }, { 126, 110 },
        { 176, 176 }, { 177, 176 },
        {  79,  79 }, {  89,  79 },
        {  94,  94 }, { 125, 125 }, { 133, 133 }, { 170, 170 }, { 2000, 2000 }
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (zorvane::getFirmwareProductCode (c.pid), c.code) << c.pid;
}

TEST (FirmwareMessages, UpgradeModeEntryIsSentTwice)
{
    const auto request = [] (int pid) { return bytesOf (zorvane::makeFirmwareUpgradeRequest (pid)); };
    const auto variant = [] (int pid) { return bytesOf (zorvane::makeFirmwareUpgradeRequestX (pid, 8)); };

    struct Case
    {
        int pid;
        std::vector<Bytes> expected;
    };

    // Every product gets its request twice; ids 101 to 104 also get the length-8 variant after
    // each request, four messages in all.
    const Case cases[] = {
        { 170, { request (170), request (170) } },
        { 110, { request (110), request (110) } },
        { 125, { request (125), request (125) } },
        { 101, { request (101), variant (101), request (101), variant (101) } },
        { 102, { request (102), variant (102), request (102), variant (102) } },
        { 103, { request (103), variant (103), request (103), variant (103) } },
        { 104, { request (104), variant (104), request (104), variant (104) } }
    };

    for (const auto& c : cases)
    {
        // A fresh bus and device for each case, so a case sees only its own messages.
        zorvane::VirtualMidiBackend midi;
        RecordingDevice device;
        midi.plugIn ("Dalvi V+", device);

        auto output = zorvane::MidiPorts::openOutputNamed (midi, "Dalvi V+");
        ASSERT_NE (output, nullptr);
        zorvane::sendUpgradeModeEntry (*output, c.pid);

        EXPECT_EQ (device.messages, c.expected) << c.pid;
    }
}

//==============================================================================
TEST (FirmwareMessages, CommandPackets)
{
    // The connect and reset packets differ only in the command byte and the checksum.
    EXPECT_EQ (bytesOf (zorvane::makeConnectPacket()), withPreamble ({ 0x1D, 0x03, 0x00, 0x49, 0x7F, 0x00, 0x3A }));
    EXPECT_EQ (bytesOf (zorvane::makeResetPacket()), withPreamble ({ 0x1D, 0x03, 0x00, 0x49, 0x02, 0x00, 0xBD }));

    // The erase byte is the sixth byte after the preamble, so erase bytes of 0x70 and 0x71 give
    // checksums one apart, 0x2B and 0x2C.
    EXPECT_EQ (bytesOf (zorvane::makeErasePacket (170)), withPreamble ({ 0x1D, 0x03, 0x00, 0x49, 0x00, 0x70, 0x2B }));
    EXPECT_EQ (bytesOf (zorvane::makeErasePacket (94)), withPreamble ({ 0x1D, 0x03, 0x00, 0x49, 0x00, 0x71, 0x2C }));
}

// getEraseByte gives 0x71 for the first four ids and 0x70 for every other id shown, including 0,
// -1 and ids past its table.
TEST (FirmwareMessages, EraseByteByProduct)
{
    struct Case
    {
        int pid;
        juce::uint8 eraseByte;
    };

    // clang-format off
    const Case cases[] =
    {
        {  94, 0x71 }, { 130, 0x71 }, { 182, 0x71 }, { 183, 0x71 },
        { 170, 0x70 }, {  79, 0x70 }, { 131, 0x70 }, { 181, 0x70 }, { 184, 0x70 },
        {   0, 0x70 }, { 199, 0x70 },
        // Beyond the table.
        {  -1, 0x70 }, { 200, 0x70 }, { 2000, 0x70 }
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (zorvane::getEraseByte (c.pid), c.eraseByte) << c.pid;
}

TEST (FirmwareMessages, DataPacketHeaderPayloadAndChecksum)
{
    struct Case
    {
        size_t imageSize;
        juce::uint8 imageByte;
        int block;
        size_t imageBytesInBlock;
        juce::uint8 checksum;
    };

    // Header bytes sum to 0xBC + block. Worked out by hand: 512 equal bytes add
    // nothing modulo 256; 511 fill bytes of 0xFF add 511 * 255 = 1 (mod 256).
    const Case cases[] = {
        { 512, 0x37, 0, 512, 0xBC },
        { 1024, 0x00, 1, 512, 0xBD },
        { 513, 0x02, 1, 1, 0xC0 },  // 0xBD + 2 + 1
        { 1025, 0x10, 2, 1, 0xCF }, // 0xBE + 0x10 + 1
        { 1025, 0x10, 1, 512, 0xBD }
    };

    for (const auto& c : cases)
    {
        // With all bytes equal, the payload check is simple: block n carries image bytes from 512
        // * n on, and a short last block is padded with 0xFF.
        const Bytes image (c.imageSize, c.imageByte);
        const auto packet = zorvane::makeDataPacket (c.block, image.data(), image.size());

        const auto expectedHeader = withPreamble ({ 0x1D, 0x03, 0x00, 0x49, 0x01, (juce::uint8) c.block, 0x00 });
        // Preamble and header take the first 17 bytes, with the block number sixth after the
        // preamble.
        EXPECT_EQ (Bytes (packet.begin(), packet.begin() + 17), expectedHeader);

        for (size_t i = 0; i < 512; ++i)
            ASSERT_EQ (packet[17 + i], i < c.imageBytesInBlock ? c.imageByte : 0xFF) << "block " << c.block << " byte " << i;

        // The checksum follows 17 header bytes and 512 payload bytes, at index 529.
        EXPECT_EQ (packet[529], c.checksum) << "size " << c.imageSize << " block " << c.block;
    }
}

TEST (FirmwareMessages, CarrierMessages)
{
    struct Case
    {
        juce::uint8 byte;
        Bytes message;
    };

    // A byte is split into its high and low nibble, sent in that order as the data bytes of a 0x9F
    // message: 0xBD gives 0x0B then 0x0D.
    const Case cases[] = {
        { 0x55, { 0x9F, 0x05, 0x05 } },
        { 0xF0, { 0x9F, 0x0F, 0x00 } },
        { 0x00, { 0x9F, 0x00, 0x00 } },
        { 0x7F, { 0x9F, 0x07, 0x0F } },
        { 0xBD, { 0x9F, 0x0B, 0x0D } }
    };

    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (zorvane::makeCarrierMessage (c.byte)), c.message) << (int) c.byte;
}

//==============================================================================
TEST (FirmwareMessages, ResetReachesOnlyPortsInUpgradeMode)
{
    // Only the simulated bootloader's own port receives the reset; the Dalvi V+ and the port whose
    // name differs only in case get nothing.
    zorvane::VirtualMidiBackend midi;
    SimulatedBootloader bootloader (midi);
    RecordingDevice dalvi, other;

    midi.plugIn ("Dalvi V+", dalvi);
    bootloader.plugIn();
    midi.plugIn ("zorvane FIRMWARE upgrade", other); // the name test is case-sensitive

    testsupport::FakeWaits waits;
    zorvane::resetDevicesInUpgradeMode (midi, waits);

    EXPECT_EQ (bootloader.getNumResets(), 1);
    EXPECT_EQ (bootloader.getFirstError(), "");
    EXPECT_TRUE (dalvi.messages.empty());
    EXPECT_TRUE (other.messages.empty());
    // Seventeen pauses of 2 ms, one for each message of the reset packet, plus 10 ms more.
    EXPECT_EQ (waits.sleptMs, 17 * 2 + 10);
    // The output opened for the reset is closed again before the call returns.
    EXPECT_EQ (midi.getNumOpenOutputs(), 0);
}
