#pragma once

#include "sim/SimulatedDalvi.h"

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/** Presses the simulated Dalvi V+'s buttons from a file or a FIFO, for scripts
    that drive the editor without hardware (TRAVIK_SIM_PRESSES).

    The text is button numbers 1 to 50 as the editor's panel numbers them (rows of
    ten from the top left), separated by blanks, commas or lines, lines
    "mode MODE" (1 to 4, or a mode's name) that switch the device's mode, and
    the lines that plug it in and out (SimulatedCable). A file is
    read once; a FIFO is read again whenever a writer has closed it, until the
    editor ends. Words that are neither are skipped. Everything is read on a
    thread of its own; the presses reach the editor as any of the device's
    messages do. Unlike hardware, this device waits: a press goes out only when
    the editor's input has room for it, so a long file loses nothing.
*/
class SimulatedPresses final : private juce::Thread
{
public:
    SimulatedPresses (SimulatedDalvi& device, juce::File source);
    ~SimulatedPresses() override;

    /** Presses what one line says; false when a word in it was neither a button
        nor a mode. `beforeEachPress`, if given, is called before each press; when
        it gives false the rest of the line is left.
    */
    static bool pressFromLine (const juce::String& line, SimulatedDalvi& device,
                               const std::function<bool()>& beforeEachPress = {});

private:
    void run() override;

    /** Waits until the host can take a press; false when the thread must end. */
    bool waitForRoom();

    SimulatedDalvi& device;
    const juce::File source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedPresses)
};
