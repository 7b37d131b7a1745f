#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace zorvane
{

//==============================================================================
/** The order of firmware versions, for wherever a version is picked for the user
    rather than by them.

    A version is compared as dotted parts ("1.10" is higher than "1.9"), left to
    right; a missing part counts as 0 ("1.2" and "1.2.0" are equal). A part of
    digits only is a number, whatever its leading zeros and its length. A part
    that is not ("0-beta", "rc1", an empty part) is lower than every number, so a
    pre-release comes before its release ("2.0.rc1" and "2.0-beta" are below
    "2.0", but above "1.9"); two such parts compare as text, ignoring case, with
    the numbers inside them in numeric order ("rc2" before "rc10"). Blanks around
    the whole version don't count.
*/
struct FirmwareVersions
{
    /** Negative when a is lower than b, 0 when they are the same version, positive
        when a is higher.
    */
    static int compare (const juce::String& a, const juce::String& b);

    /** The entry of a firmware list with the highest "version"; of equal ones the
        first in the list. An invalid tree when the list is empty.
    */
    static juce::ValueTree findLatest (const juce::ValueTree& firmwares);
};

} // namespace zorvane
