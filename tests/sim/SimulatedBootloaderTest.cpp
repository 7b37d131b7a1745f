/*
 * Builds bootloader packets by hand and sends them byte by byte through a Host on a
 * VirtualMidiBackend, where the SimulatedBootloader listens after plugIn. Host records the second
 * byte of each answer and how many messages had been sent when it came, so a test checks both what
 * the bootloader said and when. The tests cover a well-formed transfer, the first error for each
 * broken or misordered packet, and misbehaviours injected with misbehaveOnceAt, each followed by a
 * clean second transfer where the bootloader stays plugged in.
 */
#include "sim/SimulatedBootloader.h"
#include "zorvane_core/VirtualMidiBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

// The simulated bootloader is what the upload tests trust, so its own checks are
// tested here against packets built by hand.

namespace
{
using Bytes = std::vector<juce::uint8>;

// The checksum is the low byte of the sum of every byte before it, preamble included. For
// commandPacket (0x7F, 0x00), the ten 0x55 bytes give 850 and the head adds 232, so 1,082 leaves
// 0x3A.
Bytes withChecksum (std::initializer_list<juce::uint8> head, size_t payloadSize, juce::uint8 fill)
{
    Bytes p (10, 0x55);

    for (auto b : head)
        p.push_back (b);

    p.resize (p.size() + payloadSize, fill);

    unsigned int sum = 0;

    for (auto b : p)
        sum += b;

    p.push_back ((juce::uint8) sum);
    return p;
}

// Seventeen bytes: the preamble, six head bytes, no payload and the checksum.
Bytes commandPacket (juce::uint8 command, juce::uint8 parameter)
{
    return withChecksum ({ 0x1D, 0x03, 0x00, 0x49, command, parameter }, 0, 0);
}

// 530 bytes: the preamble, seven head bytes with the block number sixth, 512 bytes of fill and the
// checksum.
Bytes dataPacket (int block, juce::uint8 fill)
{
    return withChecksum ({ 0x1D, 0x03, 0x00, 0x49, 0x01, (juce::uint8) block, 0x00 }, 512, fill);
}

/** The host side: an open port pair on the bootloader, counting the answers by second byte. */
struct Host : public juce::MidiInputCallback
{
    // Each test builds the Host after plugIn, when the ports named here are on the bus.
    explicit Host (zorvane::VirtualMidiBackend& m) : midi (m)
    {
        output = zorvane::MidiPorts::openOutputNamed (midi, "Zorvane firmware upgrade");
        input = midi.openInput (midi.getInputNames().indexOf ("Zorvane firmware upgrade"), *this);
        input->start();
    }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        // Only the second byte of an answer is kept, and answeredAt grows alongside, so
        // answeredAt[i] is the value of sent when answers[i] came. The tests read both straight
        // after sending, with no wait.
        answers.push_back (m.getRawData()[1]);
        answeredAt.push_back (sent);
    }

    void send (const Bytes& packet)
    {
        for (auto b : packet)
        {
            ++sent;
            // One note-on per byte, with the high four bits as the note and the low four as the
            // velocity; 0x3A goes as note 3, velocity 10.
            output->sendMessageNow (juce::MidiMessage (0x9F, b >> 4, b & 0x0F));
        }
    }

    /** The messages sent so far, and that count when each answer came. */
    size_t sent = 0;
    std::vector<size_t> answeredAt;

    zorvane::VirtualMidiBackend& midi;
    std::unique_ptr<zorvane::MidiOutputPort> output;
    std::unique_ptr<zorvane::MidiInputPort> input;
    std::vector<juce::uint8> answers;
};
} // namespace

//==============================================================================
TEST (SimulatedBootloader, AcceptsAWellFormedTransfer)
{
    zorvane::VirtualMidiBackend midi;
    SimulatedBootloader bootloader (midi);
    bootloader.plugIn();

    std::atomic<int> resets { 0 };
    bootloader.onReset = [&] { ++resets; };

    Host host (midi);
    host.send (commandPacket (0x7F, 0x00));
    host.send (commandPacket (0x00, 0x71));
    host.send (dataPacket (0, 0xAA));
    host.send (dataPacket (1, 0xBB));
    host.send (commandPacket (0x02, 0x00));

    EXPECT_EQ (bootloader.getFirstError(), "");
    // One answer per packet, in order: connect, erase, block 0, block 1 and reset.
    EXPECT_EQ (host.answers, Bytes ({ 0x7F, 0x00, 0x01, 0x01, 0x02 }));
    EXPECT_EQ (bootloader.getEraseParameter(), 0x71);
    EXPECT_EQ (bootloader.getNumBlocks(), 2);
    EXPECT_EQ (resets.load(), 1);

    // The image is the payloads end to end: 512 bytes of 0xAA, then 512 of 0xBB.
    Bytes expected (1024, 0xAA);
    std::fill (expected.begin() + 512, expected.end(), (juce::uint8) 0xBB);
    const auto image = bootloader.getImage();
    EXPECT_EQ (Bytes (static_cast<const juce::uint8*> (image.getData()),
                      static_cast<const juce::uint8*> (image.getData()) + image.getSize()),
               expected);
}

TEST (SimulatedBootloader, ReportsProtocolErrors)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> packets;
        const char* errorStart;
        Bytes answers;
    };

    auto badChecksum = commandPacket (0x7F, 0x00);
    // Flipping the lowest bit of the last byte breaks only the checksum.
    badChecksum.back() ^= 1;

    auto badPreamble = commandPacket (0x7F, 0x00);
    // Index 3 lies inside the ten-byte preamble and the checksum is not recomputed, so the
    // expected error shows the preamble is reported ahead of the checksum; the header case below
    // works the same way.
    badPreamble[3] = 0x54;

    auto badHeader = commandPacket (0x7F, 0x00);
    // Index 13 is head byte 3: ten preamble bytes plus three.
    badHeader[13] = 0x48;

    // The answers hold only what came before the faulty packet: none when the first packet is
    // broken, and the connect's 0x7F, then the erase's 0x00, for the ordering errors.
    const Case cases[] = {
        { "checksum", { badChecksum }, "Checksum", {} },
        { "preamble", { badPreamble }, "Preamble byte 3", {} },
        { "header", { badHeader }, "Header byte 3", {} },
        { "unknown command", { commandPacket (0x05, 0x00) }, "Unknown command", {} },
        { "erase first", { commandPacket (0x00, 0x70) }, "Erase before connect", {} },
        { "block first", { commandPacket (0x7F, 0x00), dataPacket (0, 0) }, "Block before erase", { 0x7F } },
        { "block skipped", { commandPacket (0x7F, 0x00), commandPacket (0x00, 0x70), dataPacket (1, 0) }, "Block 1 where block 0 was due", { 0x7F, 0x00 } }
    };

    for (const auto& c : cases)
    {
        zorvane::VirtualMidiBackend midi;
        SimulatedBootloader bootloader (midi);
        bootloader.plugIn();
        Host host (midi);

        for (const auto& p : c.packets)
            host.send (p);

        // Only the opening of the first error is compared; on failure it is printed in full.
        EXPECT_TRUE (bootloader.getFirstError().startsWith (c.errorStart)) << c.name << ": " << bootloader.getFirstError();
        EXPECT_EQ (host.answers, c.answers) << c.name;
    }
}

TEST (SimulatedBootloader, MisbehavesOnceWhereItIsTold)
{
    using Phase = SimulatedBootloader::Phase;
    using Misbehaviour = SimulatedBootloader::Misbehaviour;

    // Each case injects one misbehaviour and then compares the answers, the message count at each
    // answer, and whether the bootloader is still plugged in.
    struct Case
    {
        const char* name;
        std::function<void (SimulatedBootloader&)> inject;
        Bytes answers;
        std::vector<size_t> answeredAt; // messages sent when each came
        bool staysPluggedIn;
    };

    // Connect and erase end at the 17th and 34th message, the two blocks at the
    // 564th and 1,094th, the reset at the 1,111th. Early: an answer at the last
    // message but one, and the whole packet's too.
    const Case cases[] = {
        { "well-behaved", [] (auto&) {}, { 0x7F, 0x00, 0x01, 0x01, 0x02 }, { 17, 34, 564, 1094, 1111 }, true },
        { "block 1 twice", [] (auto& b) { b.misbehaveOnceAt (Phase::block, Misbehaviour::twice, 1); }, { 0x7F, 0x00, 0x01, 0x01, 0x01, 0x02 }, { 17, 34, 564, 1094, 1094, 1111 }, true },
        { "any block twice, once", [] (auto& b) { b.misbehaveOnceAt (Phase::block, Misbehaviour::twice); }, { 0x7F, 0x00, 0x01, 0x01, 0x01, 0x02 }, { 17, 34, 564, 564, 1094, 1111 }, true },
        { "block 1 early", [] (auto& b) { b.misbehaveOnceAt (Phase::block, Misbehaviour::early, 1); }, { 0x7F, 0x00, 0x01, 0x01, 0x01, 0x02 }, { 17, 34, 564, 1093, 1094, 1111 }, true },
        { "block 1 late", [] (auto& b) { b.misbehaveOnceAt (Phase::block, Misbehaviour::late, 1); }, { 0x7F, 0x00, 0x01, 0x01, 0x02 }, { 17, 34, 564, 1095, 1111 }, true },
        { "erase never", [] (auto& b) { b.misbehaveOnceAt (Phase::erase, Misbehaviour::never); }, { 0x7F, 0x01, 0x01, 0x02 }, { 17, 564, 1094, 1111 }, true },
        { "connect refused", [] (auto& b) { b.misbehaveOnceAt (Phase::connect, Misbehaviour::refuse); }, { SimulatedBootloader::refusalByte, 0x00, 0x01, 0x01, 0x02 }, { 17, 34, 564, 1094, 1111 }, true },
        { "reset early", [] (auto& b) { b.misbehaveOnceAt (Phase::reset, Misbehaviour::early); }, { 0x7F, 0x00, 0x01, 0x01, 0x02, 0x02 }, { 17, 34, 564, 1094, 1110, 1111 }, true },
        { "block 0 vanishes", [] (auto& b) { b.misbehaveOnceAt (Phase::block, Misbehaviour::vanish, 0); }, { 0x7F, 0x00 }, { 17, 34 }, false },
    };

    // Late moves block 1's answer to the reset packet's first byte, 1,095. With no index, twice
    // hits block 0, at 564. Never drops only the erase answer, yet the blocks still pass. Refuse
    // answers the connect with refusalByte, and vanish unplugs after the erase, so nothing more
    // comes.
    for (const auto& c : cases)
    {
        zorvane::VirtualMidiBackend midi;
        SimulatedBootloader bootloader (midi);
        bootloader.plugIn();
        // Injected before the host opens its ports and before any packet is sent.
        c.inject (bootloader);

        Host host (midi);
        host.send (commandPacket (0x7F, 0x00));
        host.send (commandPacket (0x00, 0x70));
        host.send (dataPacket (0, 0xAA));
        host.send (dataPacket (1, 0xBB));
        host.send (commandPacket (0x02, 0x00));

        // A misbehaviour is no protocol error, so the first error stays empty.
        EXPECT_EQ (bootloader.getFirstError(), "") << c.name;
        EXPECT_EQ (host.answers, c.answers) << c.name;
        EXPECT_EQ (host.answeredAt, c.answeredAt) << c.name;
        EXPECT_EQ (bootloader.isPluggedIn(), c.staysPluggedIn) << c.name;

        // Once only: a second transfer goes as a well-behaved one's does.
        if (! c.staysPluggedIn)
            continue;

        // answeredAt and sent keep growing; only the answers are compared the second time.
        host.answers.clear();
        host.send (commandPacket (0x7F, 0x00));
        host.send (commandPacket (0x00, 0x70));
        host.send (dataPacket (0, 0xAA));
        host.send (dataPacket (1, 0xBB));
        host.send (commandPacket (0x02, 0x00));
        EXPECT_EQ (host.answers, Bytes ({ 0x7F, 0x00, 0x01, 0x01, 0x02 })) << c.name;
    }
}
