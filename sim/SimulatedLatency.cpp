/*
 * Reads TRAVIK_SIM_LATENCY into a bus delivery. Blank text gives the default of 3 ms ± 1 ms.
 * Otherwise the text is split at the plus-minus sign or "+-", and each side must be whole
 * milliseconds.
 */
#include "sim/SimulatedLatency.h"

namespace
{
std::optional<int> wholeMilliseconds (const juce::String& text)
{
    const auto t = text.trim();

    // At most five digits after trimming, and at most maxMs: "10000" passes, while "10001" and
    // "-5" do not.
    if (t.isEmpty() || t.length() > 5 || ! t.containsOnly ("0123456789"))
        return std::nullopt;

    const auto value = t.getIntValue();
    return value <= SimulatedLatency::maxMs ? std::optional<int> (value) : std::nullopt;
}
} // namespace

zorvane::VirtualMidiBackend::Delivery SimulatedLatency::standard()
{
    return zorvane::VirtualMidiBackend::Delivery::delayed (defaultLatencyMs, defaultJitterMs);
}

std::optional<zorvane::VirtualMidiBackend::Delivery> SimulatedLatency::parse (const juce::String& text)
{
    if (text.trim().isEmpty())
        return standard();

    const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));

    // The first separator found decides. "20+-5" gives 20 ms ± 5 ms, while "20±" fails on its
    // empty jitter.
    for (const auto& separator : { plusMinus, juce::String ("+-") })
    {
        if (! text.contains (separator))
            continue;

        const auto latency = wholeMilliseconds (text.upToFirstOccurrenceOf (separator, false, false));
        const auto jitter = wholeMilliseconds (text.fromFirstOccurrenceOf (separator, false, false));

        if (! latency.has_value() || ! jitter.has_value())
            return std::nullopt;

        return zorvane::VirtualMidiBackend::Delivery::delayed (*latency, *jitter);
    }

    // With no separator the result is a plain latency with no jitter given: "20" gives 20 ms.
    if (const auto latency = wholeMilliseconds (text))
        return zorvane::VirtualMidiBackend::Delivery::delayed (*latency);

    return std::nullopt;
}

juce::String SimulatedLatency::describeRefusal (const juce::String& text)
{
    return juce::String (variableName) + " is \"" + text + "\": expected milliseconds as MS or MS"
           + juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "JITTER (or MS+-JITTER), each 0 to "
           + juce::String (maxMs);
}

std::optional<zorvane::VirtualMidiBackend::Delivery> SimulatedLatency::fromEnvironment()
{
    return parse (juce::SystemStats::getEnvironmentVariable (variableName, {}));
}
