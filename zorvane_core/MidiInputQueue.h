#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>

namespace zorvane
{

//==============================================================================
/** One short MIDI message as it came in: up to three bytes, and when it arrived
    (juce::Time::getMillisecondCounterHiRes()). Plain data, copied by value.
*/
struct ShortMidiMessage
{
    std::array<juce::uint8, 3> bytes {};
    int size = 0;
    double arrivedMs = 0;

    juce::uint8 status() const noexcept { return bytes[0]; }
};

//==============================================================================
/** What a MIDI input delivers, handed from the input's thread to the message
    thread without a lock.

    The input's callback only copies each message into a fixed array (a
    single-producer, single-consumer ring kept by juce::AbstractFifo): it
    allocates nothing, waits for nothing and calls nothing of the program. When
    the ring is full a message is dropped and counted, so a flood costs a fixed
    amount of memory however long it lasts. System Exclusive and other long
    messages are counted and left out: nothing the device's buttons send is one.

    The consumer is told that something came in through Wakeup, at most once
    between two reads: whoever reads arms it again by reading.
*/
class MidiInputQueue final : public juce::MidiInputCallback
{
public:
    static constexpr int capacity = 1024;

    /** Called on the input's thread when the queue has something for the reader
        and the reader has not been told yet. It must be as careful as the
        callback itself (see MessageThreadWakeup).
    */
    struct Wakeup
    {
        virtual ~Wakeup() = default;
        virtual void somethingArrived() noexcept = 0;
    };

    explicit MidiInputQueue (Wakeup* wakeupToUse = nullptr) noexcept : wakeup (wakeupToUse) {}

    //==============================================================================
    /** The producer's side, on the input's thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** The same for raw bytes: what the callback does with a message. */
    void push (const juce::uint8* data, int size, double arrivedMs) noexcept;

    //==============================================================================
    /** The consumer's side: takes up to `max` messages, oldest first, and arms the
        wakeup again. Returns how many it took.
    */
    int read (ShortMidiMessage* destination, int max) noexcept;

    /** Takes every message there is, oldest first, handing each to `use`. */
    template <typename Function>
    int readAll (Function&& use)
    {
        std::array<ShortMidiMessage, 64> batch;
        int total = 0;

        for (;;)
        {
            const auto n = read (batch.data(), (int) batch.size());

            for (int i = 0; i < n; ++i)
                use (batch[(size_t) i]);

            total += n;

            if (n < (int) batch.size())
                return total;
        }
    }

    int getNumWaiting() const noexcept { return fifo.getNumReady(); }

    /** Messages left out because the queue was full. */
    int getNumDropped() const noexcept { return dropped.load(); }

    /** Messages left out because they were longer than three bytes. */
    int getNumLong() const noexcept { return longMessages.load(); }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<ShortMidiMessage, capacity> slots {};
    std::atomic<int> dropped { 0 }, longMessages { 0 };
    std::atomic<bool> wakeupArmed { true };
    Wakeup* const wakeup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputQueue)
};

} // namespace zorvane
