#pragma once

#include "sim/SimulatedDalvi.h"

#include <optional>
#include <vector>

//==============================================================================
/** Faults the simulated Dalvi V+ and its bootloader are given from outside, as the
    editor's simulation mode and `travik ... --simulate` read them from
    TRAVIK_SIM_FAULTS, so that a failed upgrade and its recovery can be rehearsed
    without risking a device.

    The text is a comma-separated list of WHAT@WHERE, blanks allowed around each:

    - WHERE, a packet of the bootloader: connect, erase, reset, block (the first
      block to come) or block:N (block N, 0 to 123). WHAT, once, at that packet:
      late (the answer comes only when the host's next message arrives), twice,
      early (an answer comes before the packet's last byte, and another once the
      packet is whole), never, refuse (a byte that acknowledges nothing) or
      vanish (the device leaves the bus instead of answering).
    - request, the upgrade request to the device's normal port: never (the device
      never enters its upgrade mode) or vanish (it leaves the bus for good).
    - message:N, the N-th message the device receives in its normal mode, counted
      from 1: vanish.

    Unset or empty means no faults.
*/
namespace SimulatedFaults
{
constexpr const char* variableName = "TRAVIK_SIM_FAULTS";

/** The highest block number a fault can name, and the highest message number. */
constexpr int maxBlock = 123;
constexpr int maxMessage = 1000000;

struct Fault
{
    enum class Place
    {
        connect,
        erase,
        block,
        reset,
        request,
        message
    };

    SimulatedBootloader::Misbehaviour what;
    Place place;
    int number = -1; // block:N or message:N; -1 for any block

    bool operator== (const Fault& other) const noexcept
    {
        return what == other.what && place == other.place && number == other.number;
    }
};

using Faults = std::vector<Fault>;

/** The faults the text asks for, or nothing when the text is not understood. */
std::optional<Faults> parse (const juce::String& text);

/** What is wrong with a text that parse() refuses, for the user. */
juce::String describeRefusal (const juce::String& text);

/** The faults of the process's TRAVIK_SIM_FAULTS, or nothing when its value is
    not understood.
*/
std::optional<Faults> fromEnvironment();

/** Gives the device (and its bootloader) these faults. */
void apply (const Faults& faults, SimulatedDalvi& device);
} // namespace SimulatedFaults
