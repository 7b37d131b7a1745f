/*
 * The input's thread copies each message of one to three bytes into a ring slot it reserves
 * through the FIFO, then calls the wakeup only if a read has armed it again since the last call.
 * The reader arms the wakeup first, then copies out the ready slots, oldest first.
 */
#include "zorvane_core/MidiInputQueue.h"

namespace zorvane
{

void MidiInputQueue::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    push (message.getRawData(), message.getRawDataSize(), juce::Time::getMillisecondCounterHiRes());
}

void MidiInputQueue::push (const juce::uint8* data, int size, double arrivedMs) noexcept
{
    if (size <= 0 || size > 3)
    {
        longMessages.fetch_add (1);
        return;
    }

    {
        // This inner block ends the write scope, which makes the slot readable, before the wakeup
        // below can fire.
        const auto scope = fifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            dropped.fetch_add (1);
            return;
        }

        auto& slot = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        // Zeroes the bytes a longer earlier message left here, so a one-byte message reads back as
        // {b, 0, 0}.
        slot.bytes = {};

        for (int i = 0; i < size; ++i)
            slot.bytes[(size_t) i] = data[i];

        slot.size = size;
        slot.arrivedMs = arrivedMs;
    }

    // exchange(false) lets only the first push after a read call the wakeup; later pushes see
    // false until read() stores true again.
    if (wakeup != nullptr && wakeupArmed.exchange (false))
        wakeup->somethingArrived();
}

int MidiInputQueue::read (ShortMidiMessage* destination, int max) noexcept
{
    // Armed before reading: a message that comes in while we read wakes the
    // reader again rather than waiting unseen.
    wakeupArmed.store (true);

    const auto scope = fifo.read (juce::jmin (max, fifo.getNumReady()));
    int n = 0;

    scope.forEach ([&] (int index) { destination[n++] = slots[(size_t) index]; });
    return n;
}

} // namespace zorvane
