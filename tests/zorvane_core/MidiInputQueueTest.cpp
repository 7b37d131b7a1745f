/*
 * Tests MidiInputQueue, which takes short MIDI messages from a writing thread (push or
 * handleIncomingMidiMessage) into a fixed-size ring and hands them to a reader through readAll in
 * arrival order. Pushes that find no room are counted as dropped rather than overwriting waiting
 * messages. Messages longer than three bytes are counted by getNumLong and left out. An optional
 * Wakeup is told once when messages start waiting and is armed again by the next readAll.
 */
#include "zorvane_core/MidiInputQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Counts atomically, because the producer thread may call it while the test thread reads the
// count.
struct CountingWakeup final : public zorvane::MidiInputQueue::Wakeup
{
    void somethingArrived() noexcept override { ++count; }
    std::atomic<int> count { 0 };
};

void pushNote (zorvane::MidiInputQueue& queue, int note)
{
    // Three bytes with the note in the second; readNotes reads it back from bytes[1].
    const juce::uint8 bytes[] = { 0x90, (juce::uint8) note, 0x7F };
    queue.push (bytes, 3, 0.0);
}

std::vector<int> readNotes (zorvane::MidiInputQueue& queue)
{
    std::vector<int> notes;
    queue.readAll ([&] (const zorvane::ShortMidiMessage& m) { notes.push_back (m.bytes[1]); });
    return notes;
}
} // namespace

TEST (MidiInputQueue, HandsMessagesOnInOrderAndDropsWhenFull)
{
    zorvane::MidiInputQueue queue;
    const auto capacity = zorvane::MidiInputQueue::capacity;

    // The ring holds one slot less than its array, as juce::AbstractFifo does.
    const auto held = capacity - 1;

    // Pushes ten more than fit. Notes wrap at 128 to stay valid data bytes, so push 130 carries
    // note 2.
    for (int i = 0; i < held + 10; ++i)
        pushNote (queue, i % 128);

    EXPECT_EQ (queue.getNumWaiting(), held);
    EXPECT_EQ (queue.getNumDropped(), 10);

    const auto notes = readNotes (queue);
    ASSERT_EQ ((int) notes.size(), held);

    for (int i = 0; i < held; ++i)
        ASSERT_EQ (notes[(size_t) i], i % 128) << "message " << i;

    // Room again once read.
    pushNote (queue, 5);
    // A push after draining comes out alone. The dropped count stays at 10, since reading does not
    // reset it.
    EXPECT_EQ (readNotes (queue), std::vector<int> { 5 });
    EXPECT_EQ (queue.getNumDropped(), 10);
}

TEST (MidiInputQueue, LeavesOutLongMessagesAndKeepsShortOnesWhole)
{
    zorvane::MidiInputQueue queue;

    const juce::uint8 sysex[] = { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x01, 0x7F, 0xF7 };
    queue.handleIncomingMidiMessage (nullptr, juce::MidiMessage (sysex, (int) sizeof (sysex)));
    queue.handleIncomingMidiMessage (nullptr, juce::MidiMessage (0xB0, 0x0F, 0x0B));
    queue.handleIncomingMidiMessage (nullptr, juce::MidiMessage (0xE2, 0x7F, 0x7F));

    std::vector<zorvane::ShortMidiMessage> got;
    queue.readAll ([&] (const zorvane::ShortMidiMessage& m) { got.push_back (m); });

    // The long message shows only in getNumLong. The two three-byte messages that follow it arrive
    // whole and in order.
    EXPECT_EQ (queue.getNumLong(), 1);
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (got[0].size, 3);
    EXPECT_EQ (got[0].bytes, (std::array<juce::uint8, 3> { 0xB0, 0x0F, 0x0B }));
    EXPECT_EQ (got[1].bytes, (std::array<juce::uint8, 3> { 0xE2, 0x7F, 0x7F }));
    // pushNote passes 0.0, but a message given to handleIncomingMidiMessage carries a positive
    // arrival time.
    EXPECT_GT (got[0].arrivedMs, 0.0) << "stamped on arrival";
}

TEST (MidiInputQueue, WakesTheReaderOnceUntilItReads)
{
    CountingWakeup wakeup;
    zorvane::MidiInputQueue queue (&wakeup);

    for (int i = 0; i < 5; ++i)
        pushNote (queue, i);

    EXPECT_EQ (wakeup.count.load(), 1) << "one wake for a burst";

    readNotes (queue);
    pushNote (queue, 1);
    pushNote (queue, 2);
    EXPECT_EQ (wakeup.count.load(), 2) << "reading arms it again";

    readNotes (queue);
    EXPECT_EQ (wakeup.count.load(), 2) << "nothing new, no wake";
}

TEST (MidiInputQueue, OneThreadWritesWhileAnotherReads)
{
    CountingWakeup wakeup;
    zorvane::MidiInputQueue queue (&wakeup);
    constexpr int total = 20000;

    std::thread producer ([&] {
        for (int i = 0; i < total; ++i)
        {
            const juce::uint8 bytes[] = { 0x90, (juce::uint8) (i % 128), (juce::uint8) ((i / 128) % 128) };
            queue.push (bytes, 3, 0.0);

            if (i % 512 == 0)
                std::this_thread::yield();
        }
    });

    int received = 0, expected = 0;
    bool inOrder = true;

    // Whatever is dropped, what arrives arrives whole and in order.
    const auto consume = [&] (const zorvane::ShortMidiMessage& m) {
        // Each message encodes its index i as bytes[1] + 128 * bytes[2], which repeats every 128 *
        // 128 = 16384 pushes. For example, i = 300 is sent as 44 and 2.
        const auto index = m.bytes[1] + 128 * m.bytes[2];

        // Moves the expected index forward over dropped messages until it matches the one
        // received. Running past total means a message came out of order or twice, which turns
        // inOrder false.
        while (expected % (128 * 128) != index && expected < total)
            ++expected;

        inOrder = inOrder && expected < total;
        ++expected;
        ++received;
    };

    // Reads until every message is accounted for as received or dropped, so the loop cannot end
    // before the producer has pushed them all.
    while (received + queue.getNumDropped() < total)
        queue.readAll (consume);

    producer.join();
    // A last readAll after join must find nothing more, or the total check below fails.
    queue.readAll (consume);

    EXPECT_TRUE (inOrder);
    EXPECT_EQ (received + queue.getNumDropped(), total);
    EXPECT_GE (wakeup.count.load(), 1);
}
