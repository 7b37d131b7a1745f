#pragma once

#include "sim/SimulatedDalvi.h"

//==============================================================================
/** The lines that plug the simulated Dalvi V+ in and out, among the lines that
    press its buttons (the editor's TRAVIK_SIM_PRESSES, `travik monitor
    --simulate`'s input), so that a script can rehearse a device that comes and
    goes:

    - "unplug": the cable is pulled, whichever mode the device is in;
    - "plug": the device comes (back) in its normal mode;
    - "plug upgrade": it comes in its upgrade mode, as a device whose firmware
      upgrade was cut off does.

    Letter case and blanks do not count.
*/
namespace SimulatedCable
{
enum class Line
{
    none, // not a cable line
    unplug,
    plug,
    plugInUpgradeMode
};

Line read (const juce::String& line);

/** Does what a cable line says to the device; false when the line is none. */
bool follow (const juce::String& line, SimulatedDalvi& device);
} // namespace SimulatedCable
