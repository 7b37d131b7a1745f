#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/** Which MIDI the editor and `travik` talk to, as TRAVIK_MIDI says: "simulated"
    for an in-process virtual bus with a simulated Dalvi V+ plugged in, or
    "system" (the same as leaving it unset or empty) for the operating system's
    MIDI service. Letter case and blanks around the word do not count.
*/
namespace SimulatedMidi
{
constexpr const char* variableName = "TRAVIK_MIDI";

/** True for the simulated bus, false for the system's MIDI service, nothing
    when the text names neither.
*/
std::optional<bool> parse (const juce::String& text);

/** What is wrong with a text that parse() refuses, naming what is accepted. */
juce::String describeRefusal (const juce::String& text);
} // namespace SimulatedMidi
