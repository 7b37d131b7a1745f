/*
 * Reads the MIDI choice, in any letter case. Empty text or "system" gives false, "simulated" gives
 * true, and any other word gives nothing, which describeRefusal explains.
 */
#include "sim/SimulatedMidi.h"

namespace SimulatedMidi
{

std::optional<bool> parse (const juce::String& text)
{
    const auto word = text.trim();

    if (word.isEmpty() || word.equalsIgnoreCase ("system"))
        return false;

    if (word.equalsIgnoreCase ("simulated"))
        return true;

    return std::nullopt;
}

juce::String describeRefusal (const juce::String& text)
{
    return juce::String (variableName) + " is \"" + text
           + "\": expected \"simulated\" (a simulated Dalvi V+ on a virtual MIDI bus) or \"system\" (the system's MIDI "
             "service, as when it is not set)";
}

} // namespace SimulatedMidi
