#pragma once

#include "app/device/ThisProduct.h"
#include "sim/SimulatedDalvi.h"
#include "zorvane_core/Services.h"
#include "zorvane_core/VirtualMidiBackend.h"

#include <juce_core/juce_core.h>

#include <optional>

/** What the commands share: the device model they work on, and the reading of
    modes, files and the environment the same way for every command.
*/
namespace Travik
{
/** How the simulated device of --simulate answers: as TRAVIK_SIM_LATENCY says. */
zorvane::VirtualMidiBackend::Delivery simulatedDelivery();

/** Gives the simulated device of --simulate the faults TRAVIK_SIM_FAULTS names
    (a usage error when it can't be read).
*/
void giveSimulatedFaults (SimulatedDalvi& device);

/** A mode as the editor numbers and names it (1 to 4, "MCP", "Logic Pro", "HUI",
    "User Defined (MCP)"), as map files name it ("Mackie", "Logic", "Pro Tools",
    "User Defined") or by a short form (mcp, lp, pt, ud, ...), in any letter case;
    nothing when the text names no mode. A number that is no mode (0 among them)
    is a usage error.
*/
std::optional<CtMode> parseMode (const juce::String& text);

/** The map file's slug of a message type given as the editor shows it ("Note",
    "CC", "Pitch", "Pitch Bend") or as the file spells it; other text unchanged.
*/
juce::String messageTypeSlug (const juce::String& text);

juce::File fileNamed (const juce::String& path);

/** Refuses, naming it, a file that can't be what a command reads: one that is
    not there, a folder, or one that may not be read. Anything else is left to
    the reader, which knows what it takes.
*/
juce::File inputFile (const juce::String& path, const juce::String& orElse = {});

/** A failure to load `file` as a map, with the reason when the text has none. */
juce::String loadFailureText (const juce::String& message, const juce::File& file);

/** TRAVIK_MIDI=simulated, as for the editor: the ports are those of the
    in-process virtual bus with the simulated Dalvi V+ instead of the system's.
    A value that names neither that nor the system's service is a usage error.
*/
bool simulatedMidiRequested();

bool standardErrorIsTerminal();

juce::String hexBytes (const juce::uint8* bytes, size_t size);

//==============================================================================
/** A device model of its own, without settings (so the tool never touches the
    editor's and leaves nothing behind), and the simulated device on a virtual
    bus, so it needs no hardware.
*/
class Session
{
public:
    explicit Session (zorvane::MidiBackend* realMidi = nullptr, bool realWaits = false);
    ~Session();

    DalviPlus& model() const { return *DalviPlus::singletonHolder.instance.load(); }

    /** The ports the model sends to. */
    zorvane::MidiBackend& getMidi() const { return *midi; }

    /** Makes MODE current, or loads FILE (which makes its mode current); what
        of the file was not taken as it stood goes to standard error, after the
        file's name when `nameFile` is set.
    */
    void select (const juce::String& modeOrFile, bool nameFile = false);

    /** Loads a map file, which makes its mode current. */
    void load (const juce::String& path, const juce::String& orElse = {}, bool nameFile = false);

    void sendToSimulator();

    /** Writes the current map as a map file to `target`, "-" being standard output. */
    void writeCurrentMap (const juce::String& target) const;

    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi simulator { bus };

private:
    struct NoWaits final : zorvane::Waits
    {
        void sleep (int) override {}
        void runMessageLoop (int) override {}
    };

    NoWaits noWaits;
    zorvane::MidiBackend* midi = nullptr;
};
} // namespace Travik
