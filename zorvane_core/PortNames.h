#pragma once

#include <juce_core/juce_core.h>

namespace zorvane
{

//==============================================================================
/** What the system's MIDI service does to port names.

    Windows' multimedia MIDI service (WinMM, which JUCE uses there) keeps a port
    name in 32 characters with the terminating zero, so a longer name arrives
    cut after its 31st character: "MIDIOUT2 (Zorvane firmware upgrade)" shows as
    "MIDIOUT2 (Zorvane firmware upgr". Other systems give names whole.
*/
namespace PortNames
{
    /** The length WinMM cuts names to. */
    inline constexpr int winMMCutLength = 31;

    /** The length this system's port names are cut to, or 0 where they are not. */
    int platformCutLength() noexcept;

    /** True when `name` may have lost its end: it is exactly `cutLength` long. */
    bool mayBeCut (const juce::String& name, int cutLength) noexcept;

    /** How many characters at the end of `name` match the start of `text`, where
        `?` in `text` takes any one character and letters compare regardless of
        case: the longest such run of at least `minimumLength` characters, at most
        all of `text`, or 0. A cut name ending in "Dalvi V" gives 7 for "dalvi?v+".
    */
    int lengthOfCutEnding (const juce::String& name, const juce::String& text, int minimumLength);

    /** True when `portName`, cut at `cutLength`, ends with the start of the
        bootloader's name "Zorvane firmware upgrade" as a word of its own, from
        "Zorvane f" on: "MIDIOUT2 (Zorvane firmware upgr". Names shorter than
        the cut must hold the whole name to be the bootloader's.
    */
    bool endsWithCutBootloaderName (const juce::String& portName, int cutLength = platformCutLength());

    /** True when `portName` is that of a device in its upgrade mode: it holds the
        bootloader's name as words of their own, or ends in its cut start.
    */
    bool namesBootloader (const juce::String& portName);
} // namespace PortNames

} // namespace zorvane
