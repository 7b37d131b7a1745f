/*
 * Builds the bytes of the bootloader protocol and sends them as MIDI. A System Exclusive request
 * carrying the product's code asks the normal firmware to restart into its bootloader. From then
 * on each packet (connect, erase, one data block per 512 bytes of image, reset) is a preamble, a
 * fixed header, a command, a parameter and a one-byte checksum. sendPacket sends each byte as its
 * own Note On message.
 */
#include "zorvane_firmware/transfer/FirmwareMessages.h"

#include "zorvane_core/PortNames.h"
#include "zorvane_core/Product.h"

#include <algorithm>
#include <cstring>

namespace zorvane
{

namespace
{
    // The request templates as the normal firmware knows them; the code bytes
    // (3 and 4) are filled in per product.
    constexpr juce::uint8 firmwareUpgradeRequest[] = { 0xF0, 0x1D, 0x03, 0x00, 0x5E, 0x00, 0x7F, 0x7F, 0xF7 };
    constexpr juce::uint8 firmwareUpgradeRequest8[] = { 0xF0, 0x1D, 0x03, 0x00, 0x5E, 0x55, 0x7F, 0xF7 };

    // Ten bytes of 0x55 let the bootloader find the start of a packet.
    constexpr juce::uint8 preambleByte = 0x55;
    constexpr size_t preambleLength = 10;
    constexpr juce::uint8 packetHeader[] = { 0x1D, 0x03, 0x00, 0x49 };

    // With a 10-byte preamble and a 4-byte header, the command sits at byte 14, its parameter at
    // 15 and a block's payload from byte 17. A data packet is 17 + 512 + 1 = 530 bytes.
    constexpr size_t commandOffset = preambleLength + sizeof (packetHeader);
    constexpr size_t dataHeaderLength = commandOffset + 3;

    // The same header that opens every block: preamble, header, write, block, 0.
    // clang-format off
    constexpr std::array<juce::uint8, dataHeaderLength> midiWrite
    {
        0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
        0x1D, 0x03, 0x00, 0x49, 0x01, 0x00, 0x00
    };
    // clang-format on

    // The carrier of a packet byte: status, then the byte's two nibbles.
    constexpr juce::uint8 midiTemp[] = { 0x9F, 0x00, 0x00 };

    // The erase parameter by product id. Only the OstraPro R family and two
    // products that never shipped use the other flash layout.
    struct EraseTable
    {
        // Built at compile time: all 200 entries start at 0x70 and the four listed ids get 0x71.
        // getEraseByte handles ids outside 0 to 199.
        constexpr EraseTable()
        {
            for (auto& b : bytes)
                b = 0x70;

            for (auto pid : { 94, 130, 182, 183 })
                bytes[(size_t) pid] = 0x71;
        }

        juce::uint8 bytes[200] {};
    };

    constexpr EraseTable erase15;

    // The Merrow 3 to 6 expect the 8-byte form of the request as well.
    bool needsShortRequestToo (int pid)
    {
        return pid >= Product::merrow3 && pid <= Product::merrow6;
    }

    template <size_t size>
    juce::MidiMessage withProductCode (const juce::uint8 (&request)[size], int code)
    {
        juce::uint8 bytes[size];
        std::copy (std::begin (request), std::end (request), bytes);
        // The code is split into two 7-bit data bytes, high part first, so codes up to 16383 fit:
        // code 130 gives 0x01 and 0x02.
        bytes[3] = (juce::uint8) ((code >> 7) & 0x7F);
        bytes[4] = (juce::uint8) (code & 0x7F);
        return juce::MidiMessage (bytes, (int) size);
    }
} // namespace

//==============================================================================
int getFirmwareProductCode (int pid) noexcept
{
    // Ids of one family map to a single code, for example 112 and 126 both give 110. Any other id
    // is its own code.
    switch (pid)
    {
        case 110:
        case 111:
        case 112:
        case 113:
        case 114:
        case 126:
            return 110;
        case 176:
        case 177:
            return 176;
        case 79:
        case 89:
            return 79;
        default:
            return pid;
    }
}

juce::MidiMessage makeFirmwareUpgradeRequest (int pid)
{
    return makeFirmwareUpgradeRequestX (pid, 9);
}

juce::MidiMessage makeFirmwareUpgradeRequestX (int pid, int length)
{
    // Only debug builds stop here; in a release build any length but 8 gives the 9-byte request.
    jassert (length == 8 || length == 9);

    const auto code = getFirmwareProductCode (pid);

    if (length == 8)
        return withProductCode (firmwareUpgradeRequest8, code);

    return withProductCode (firmwareUpgradeRequest, code);
}

void sendUpgradeModeEntry (MidiOutputPort& output, int pid)
{
    // A Merrow 3 to 6 gets four messages (9, 8, 9 and 8 bytes); any other product gets two 9-byte
    // ones.
    for (int round = 0; round < 2; ++round)
    {
        output.sendMessageNow (makeFirmwareUpgradeRequest (pid));

        if (needsShortRequestToo (pid))
            output.sendMessageNow (makeFirmwareUpgradeRequestX (pid, 8));
    }
}

//==============================================================================
juce::uint8 getEraseByte (int pid) noexcept
{
    // Negative ids and ids of 200 or more get the default instead of reading past the table.
    if (! juce::isPositiveAndBelow (pid, (int) std::size (erase15.bytes)))
        return 0x70;

    return erase15.bytes[(size_t) pid];
}

juce::uint8 packetChecksum (const juce::uint8* data, size_t numBytes) noexcept
{
    // The sum is cut to 8 bits at the end, so bytes 0xFF and 0x02 give 0x01.
    unsigned int sum = 0;

    for (size_t i = 0; i < numBytes; ++i)
        sum += data[i];

    return (juce::uint8) (sum & 0xFF);
}

CommandPacket makeCommandPacket (BootloaderCommand command, juce::uint8 parameter) noexcept
{
    CommandPacket packet {};

    std::fill_n (packet.begin(), preambleLength, preambleByte);
    std::copy (std::begin (packetHeader), std::end (packetHeader), packet.begin() + preambleLength);
    packet[commandOffset] = (juce::uint8) command;
    packet[commandOffset + 1] = parameter;
    // The checksum covers every byte before it, preamble and header included.
    packet.back() = packetChecksum (packet.data(), packet.size() - 1);
    return packet;
}

CommandPacket makeConnectPacket() noexcept { return makeCommandPacket (BootloaderCommand::connect, 0x00); }
CommandPacket makeErasePacket (int pid) noexcept { return makeCommandPacket (BootloaderCommand::erase, getEraseByte (pid)); }
CommandPacket makeResetPacket() noexcept { return makeCommandPacket (BootloaderCommand::reset, 0x00); }

DataPacket makeDataPacket (int blockNumber, const void* image, size_t imageSize) noexcept
{
    DataPacket packet {};

    std::copy (midiWrite.begin(), midiWrite.end(), packet.begin());
    // Only the low 8 bits of the block number are kept; the largest image has 124 blocks, numbered
    // 0 to 123.
    packet[commandOffset + 1] = (juce::uint8) blockNumber;

    auto* payload = packet.data() + dataHeaderLength;
    // A null image, a negative block or a block past the end sends only 0xFF. For a 1000-byte
    // image, block 1 copies bytes 512 to 999 and leaves its last 24 payload bytes at 0xFF.
    std::fill_n (payload, (size_t) FirmwareLimits::blockSize, (juce::uint8) 0xFF);

    const auto offset = (size_t) blockNumber * (size_t) FirmwareLimits::blockSize;

    if (image != nullptr && blockNumber >= 0 && offset < imageSize)
        std::memcpy (payload, static_cast<const juce::uint8*> (image) + offset,
                     std::min ((size_t) FirmwareLimits::blockSize, imageSize - offset));

    packet.back() = packetChecksum (packet.data(), packet.size() - 1);
    return packet;
}

//==============================================================================
juce::MidiMessage makeCarrierMessage (juce::uint8 byte)
{
    // Both nibbles are 0 to 15, so the data bytes stay below 0x80: 0xA7 travels as 9F 0A 07.
    return juce::MidiMessage (midiTemp[0], byte >> 4, byte & 0x0F);
}

void sendPacket (MidiOutputPort& output, const juce::uint8* data, size_t numBytes,
                 Waits& waits, int pauseBeforeEachMs, int pauseAfterEachMs,
                 const std::function<void()>& beforeLastByte)
{
    // For each byte the order is: the pause before, then the callback (last byte only), the send,
    // and the pause after.
    for (size_t i = 0; i < numBytes; ++i)
    {
        if (pauseBeforeEachMs > 0)
            waits.sleep (pauseBeforeEachMs);

        if (i + 1 == numBytes && beforeLastByte != nullptr)
            beforeLastByte();

        output.sendMessageNow (makeCarrierMessage (data[i]));

        if (pauseAfterEachMs > 0)
            waits.sleep (pauseAfterEachMs);
    }
}

void resetDevicesInUpgradeMode (MidiBackend& midi, Waits& waits)
{
    const auto names = midi.getOutputNames();
    const auto reset = makeResetPacket();

    for (int i = 0; i < names.size(); ++i)
    {
        if (! names[i].contains (bootloaderPortName) && ! PortNames::endsWithCutBootloaderName (names[i]))
            continue;

        if (auto output = midi.openOutput (i))
        {
            // 2 ms before each byte, then 10 ms before the next port; a port that doesn't open is
            // skipped.
            sendPacket (*output, reset.data(), reset.size(), waits, 2, 0);
            waits.sleep (10);
        }
    }
}

} // namespace zorvane
