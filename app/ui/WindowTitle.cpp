#include "app/ui/WindowTitle.h"

juce::String WindowTitle::compose (const juce::String& programTitle, const juce::String& fileName, bool changed)
{
    if (fileName.isEmpty() && ! changed)
        return programTitle;

    // The mark comes before the name: a title bar too narrow for it all cuts
    // the end off.
    return programTitle + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + (changed ? "*" : "")
           + (fileName.isNotEmpty() ? fileName : juce::String ("No file"));
}
