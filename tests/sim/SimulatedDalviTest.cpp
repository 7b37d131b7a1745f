/*
 * Drives a SimulatedDalvi over a VirtualMidiBackend the way the host would: it opens ports by
 * name, sends SysEx and carrier notes, and watches both the port list and the device's state. The
 * tests cover the move into and out of the bootloader, the device's error reporting on bad
 * transfers, what a button press sends under each mode and received map, and the latency and
 * thread of a press's delivery. Each test builds its own bus and device, so no state is carried
 * from one test to the next.
 */
#include "sim/SimulatedDalvi.h"

#include <gtest/gtest.h>

namespace
{
const juce::uint8 upgradeRequest[] = { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x7F, 0x7F, 0xF7 };

// Opens the named output afresh for every message. ASSERT_NE in a void helper returns only from
// the helper, so the calling test carries on even when the port is missing.
void send (zorvane::VirtualMidiBackend& bus, const juce::String& port, const juce::MidiMessage& m)
{
    auto out = zorvane::MidiPorts::openOutputNamed (bus, port);
    ASSERT_NE (out, nullptr);
    out->sendMessageNow (m);
}
} // namespace

TEST (SimulatedDalvi, UpgradeRequestMovesItToItsBootloaderAndResetBringsItBack)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    EXPECT_EQ (bus.getOutputNames(), juce::StringArray ("Dalvi V+"));

    // Sending the request on the device's own port swaps its port list: the normal port goes and
    // the bootloader's appears in its place.
    send (bus, "Dalvi V+", juce::MidiMessage (upgradeRequest, (int) sizeof (upgradeRequest)));

    EXPECT_TRUE (device.isInUpgradeMode());
    EXPECT_EQ (bus.getOutputNames(), juce::StringArray ("Zorvane firmware upgrade"));
    EXPECT_EQ (device.getError(), "");

    // The reset packet: preamble, header, command 02, parameter 00, checksum BD.
    auto out = zorvane::MidiPorts::openOutputNamed (bus, "Zorvane firmware upgrade");
    ASSERT_NE (out, nullptr);
    const juce::uint8 connect[] = { 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x1D, 0x03, 0x00, 0x49, 0x7F, 0x00, 0x3A };
    const juce::uint8 reset[] = { 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x1D, 0x03, 0x00, 0x49, 0x02, 0x00, 0xBD };

    // Both packets are 17 bytes, so sizeof (connect) bounds the loop over reset as well. Each byte
    // travels as a note-on on channel 16 whose note is the high nibble and whose velocity is the
    // low one. For example, 0xBD goes as 0x9F, 11, 13.
    for (const auto* packet : { connect, reset })
        for (size_t i = 0; i < sizeof (connect); ++i)
            out->sendMessageNow (juce::MidiMessage (0x9F, packet[i] >> 4, packet[i] & 0x0F));

    // The device is checked only after both packets: reset removes the bootloader port and brings
    // back the normal one.
    EXPECT_FALSE (device.isInUpgradeMode());
    EXPECT_EQ (bus.getOutputNames(), juce::StringArray ("Dalvi V+"));
}

TEST (SimulatedDalvi, IgnoresAnotherProductsUpgradeRequest)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    juce::uint8 other[sizeof (upgradeRequest)];
    std::copy (std::begin (upgradeRequest), std::end (upgradeRequest), other);
    // Byte 4 is the only change, and with it the device neither enters its bootloader nor records
    // an error.
    other[4] = 0x2B;

    send (bus, "Dalvi V+", juce::MidiMessage (other, (int) sizeof (other)));

    EXPECT_FALSE (device.isInUpgradeMode());
    EXPECT_EQ (device.getError(), "");
}

TEST (SimulatedDalvi, ReportsTheFirstProtocolError)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<juce::uint8>> messages;
        const char* error;
    };
    // Each case runs on a fresh device, so the expected text is the error for the first bad
    // message. After any error the device must hold no mapping. In the end-too-early case one
    // carrier follows the start, so the end message reports 1 of 100.
    const Case cases[] = {
        { "carrier before start", { { 0x9F, 0x09, 0x00 } }, "message 9F 09 00 outside a transfer" },
        { "start for another product", { { 0xF0, 0x1D, 0x03, 0x01, 0x2B, 0x00, 0x01, 0x7F, 0xF7 } }, "start message for product 171" },
        { "HUI flag without Pro Tools", { { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x01, 0x01, 0x7F, 0xF7 } }, "start message whose HUI flag does not match its mode" },
        { "end too early", { { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x01, 0x7F, 0xF7 }, { 0x9F, 0x09, 0x00 }, { 0x9E, 0x7F, 0x7F } }, "transfer ended after 1 of 100 control messages" },
        { "nibble out of range", { { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x01, 0x7F, 0xF7 }, { 0x9F, 0x10, 0x00 } }, "carrier message 9F 10 00 with a nibble above 15" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        zorvane::VirtualMidiBackend bus;
        SimulatedDalvi device (bus);

        for (const auto& m : c.messages)
            send (bus, "Dalvi V+", juce::MidiMessage (m.data(), (int) m.size()));

        EXPECT_EQ (device.getError(), c.error);
        EXPECT_FALSE (device.hasMapping());
    }
}

//==============================================================================
namespace
{
/** The host's side of the device's input: every message, and the thread it came on. */
struct Listener final : public juce::MidiInputCallback
{
    // Called on whatever thread the bus delivers on, so the message and its thread are recorded
    // under the lock. get() copies the list under the same lock for the test thread.
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        const juce::ScopedLock sl (lock);
        messages.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
        threads.push_back (juce::Thread::getCurrentThreadId());
    }

    std::vector<std::vector<juce::uint8>> get() const
    {
        const juce::ScopedLock sl (lock);
        return messages;
    }

    juce::CriticalSection lock;
    std::vector<std::vector<juce::uint8>> messages;
    std::vector<juce::Thread::ThreadID> threads;
};

using Bytes = std::vector<juce::uint8>;
} // namespace

TEST (SimulatedDalvi, ItsButtonsSendWhatItsModeAndLastMapSay)
{
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    Listener listener;
    auto input = bus.openInput (0, listener);
    ASSERT_NE (input, nullptr);
    input->start();

    struct Case
    {
        const char* what;
        std::function<void()> before;
        int aid;
        bool sent;
        std::vector<Bytes> messages;
    };

    // The cases share one device and run in order, so a mode set in before stays for the cases
    // after it. The Plug-in and aid 50 cases run in mode 2, and the last case returns to mode 0. A
    // press that sends something sends a press followed by a release; Pan's HUI switch in mode 2
    // sends four controller messages.
    const Case cases[] {
        { "factory Mackie note of aid 0", [] {}, 0, true, { { 0x90, 40, 127 }, { 0x90, 40, 0 } } },
        { "factory Mackie note of aid 44", [] {}, 44, true, { { 0x90, 96, 127 }, { 0x90, 96, 0 } } },
        { "Pro Tools: Pan's HUI switch", [&] { device.switchToMode (2); }, 0, true, { { 0xB0, 0x0F, 0x0B }, { 0xB0, 0x2F, 0x42 }, { 0xB0, 0x0F, 0x0B }, { 0xB0, 0x2F, 0x02 } } },
        { "Pro Tools: Plug-in has no switch", [] {}, 1, false, {} },
        { "no aid 50", [] {}, 50, false, {} },
        { "back in Mackie", [&] { device.switchToMode (0); }, 1, true, { { 0x90, 41, 127 }, { 0x90, 41, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.before();
        // Cleared before each press so that the comparison sees only that press's messages.
        listener.messages.clear();
        EXPECT_EQ (device.press (c.aid), c.sent);
        EXPECT_EQ (listener.get(), c.messages);
    }

    // A User Defined map whose first control sends CC 20 on channel 3, and one
    // whose first control bends on channel 5.
    auto out = zorvane::MidiPorts::openOutputNamed (bus, "Dalvi V+");
    // Sends a map transfer: the start message, then two bytes per aid for 50 aids, each byte as
    // one nibble carrier, which makes 100 carriers, then the end message. Aid 0 gets the given
    // pair and every other aid gets 0x90, 40.
    const auto sendMap = [&] (juce::uint8 first, juce::uint8 second) {
        const juce::uint8 start[] = { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x04, 0x7F, 0xF7 };
        out->sendMessageNow (juce::MidiMessage (start, (int) sizeof (start)));

        for (int aid = 0; aid < 50; ++aid)
            for (auto byte : { aid == 0 ? first : (juce::uint8) 0x90, aid == 0 ? second : (juce::uint8) 40 })
                out->sendMessageNow (juce::MidiMessage (0x9F, byte >> 4, byte & 0x0F));

        out->sendMessageNow (juce::MidiMessage (0x9E, 0x7F, 0x7F));
    };

    sendMap (0xB2, 20);
    listener.messages.clear();
    // The press now follows the received map: aid 0 sends controller 20 on channel 3, first with
    // 127 and then with 0.
    EXPECT_TRUE (device.press (0));
    EXPECT_EQ (listener.get(), (std::vector<Bytes> { { 0xB2, 20, 127 }, { 0xB2, 20, 0 } }));

    sendMap (0xE4, 0);
    listener.messages.clear();
    EXPECT_TRUE (device.press (0));
    EXPECT_EQ (listener.get(), (std::vector<Bytes> { { 0xE4, 0x7F, 0x7F }, { 0xE4, 0x00, 0x40 } }));

    // A device that ignores maps keeps sending what it did.
    device.setTakesMaps (false);
    // This map would turn aid 0 back into controller 20 if the device took it.
    sendMap (0xB2, 20);
    listener.messages.clear();
    EXPECT_TRUE (device.press (0));
    EXPECT_EQ (listener.get(), (std::vector<Bytes> { { 0xE4, 0x7F, 0x7F }, { 0xE4, 0x00, 0x40 } }));
    EXPECT_EQ (device.getMapping().entries[0], (std::array<juce::uint8, 2> { 0xB2, 20 })) << "it decoded the map all the same";

    device.unplug();
    EXPECT_FALSE (device.press (0)) << "unplugged";
}

TEST (SimulatedDalvi, APressArrivesOnTheBussThreadAfterItsLatency)
{
    // Delivery is delayed by 30 ms, so press returns before the listener has seen anything.
    zorvane::VirtualMidiBackend bus (zorvane::VirtualMidiBackend::Delivery::delayed (30));
    SimulatedDalvi device (bus);
    Listener listener;
    auto input = bus.openInput (0, listener);
    input->start();

    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (device.press (3));
    EXPECT_TRUE (listener.get().empty()) << "not before its latency";

    // Polls every millisecond until both the press and the release arrive. It gives up after five
    // seconds, so a lost message fails the checks below instead of hanging the test.
    while (listener.get().size() < 2 && juce::Time::getMillisecondCounterHiRes() - pressed < 5000)
        juce::Thread::sleep (1);

    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - pressed, 30.0);
    ASSERT_EQ (listener.get(), (std::vector<Bytes> { { 0x90, 55, 127 }, { 0x90, 55, 0 } }));
    // The first message arrived on a thread other than the test's own.
    EXPECT_NE (listener.threads[0], juce::Thread::getCurrentThreadId());
    EXPECT_EQ (device.getNumPressMessagesSent(), 2);
}
