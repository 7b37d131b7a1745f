#pragma once

#include "zorvane_core/VirtualMidiBackend.h"

#include <optional>

//==============================================================================
/** How long the simulated devices take to answer, as the editor's simulation
    mode and `travik ... --simulate` read it from TRAVIK_SIM_LATENCY.

    The text is "MS" or "MS±JITTER" ("MS+-JITTER" as well), in whole milliseconds,
    blanks allowed: every answer travels on the bus's delivery thread and arrives
    MS milliseconds after the device sent it, give or take up to JITTER, in order.
    Unset or empty means the default, a few milliseconds as over USB.
*/
namespace SimulatedLatency
{
constexpr const char* variableName = "TRAVIK_SIM_LATENCY";

constexpr int defaultLatencyMs = 3;
constexpr int defaultJitterMs = 1;

/** No slower than a device that has all but stopped answering. */
constexpr int maxMs = 10000;

/** The default: answers on the delivery thread after defaultLatencyMs ± defaultJitterMs. */
zorvane::VirtualMidiBackend::Delivery standard();

/** The delivery the text asks for, or nothing when the text is not understood. */
std::optional<zorvane::VirtualMidiBackend::Delivery> parse (const juce::String& text);

/** What is wrong with a text that parse() refuses, for the user. */
juce::String describeRefusal (const juce::String& text);

/** The delivery for the process's TRAVIK_SIM_LATENCY, or nothing when its
    value is not understood.
*/
std::optional<zorvane::VirtualMidiBackend::Delivery> fromEnvironment();
} // namespace SimulatedLatency
