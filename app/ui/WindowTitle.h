#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The main window's title, as desktop programs make theirs: the program's own
    title first, then the current map's file and whether it has changed.
*/
namespace WindowTitle
{
/** `programTitle` alone while the current map has neither a file (`fileName`
    empty) nor changes; otherwise followed by an em dash, a "*" when the map
    has changed, and the file's name, or "No file".
*/
juce::String compose (const juce::String& programTitle, const juce::String& fileName, bool changed);
} // namespace WindowTitle
