#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

/** Reads a libFuzzer input as a stream of small decisions. Past its end it reads
    zeros, so every input is a whole script.
*/
class FuzzInput
{
public:
    FuzzInput (const uint8_t* d, size_t n) : data (d), size (n) {}

    bool isExhausted() const noexcept { return position >= size; }

    juce::uint8 byte() noexcept { return position < size ? data[position++] : 0; }

    /** A number from lowest to highest, both included, from two bytes. */
    int number (int lowest, int highest) noexcept
    {
        const auto raw = (int) byte() << 8 | byte();
        return lowest + raw % (highest - lowest + 1);
    }

    std::vector<juce::uint8> bytes (size_t count)
    {
        std::vector<juce::uint8> result;

        for (size_t i = 0; i < count; ++i)
            result.push_back (byte());

        return result;
    }

    /** A MIDI message of 1 to maxBytes arbitrary bytes, taken as it stands (what a
        port could deliver, well-formed or not).
    */
    juce::MidiMessage rawMessage (int maxBytes)
    {
        const auto length = 1 + byte() % maxBytes;
        const auto raw = bytes ((size_t) length);
        return juce::MidiMessage (raw.data(), (int) raw.size());
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

/** Stops the fuzzer at a broken promise, in release builds too. */
#define FUZZ_CHECK(condition) \
 do                           \
 {                            \
  if (! (condition))          \
   __builtin_trap();          \
 } while (false)
