#include "app/ui/WindowTitle.h"

#include <gtest/gtest.h>

TEST (WindowTitle, TheProgramsTitleFirstThenTheChangeMarkAndTheFile)
{
    struct Case
    {
        juce::String fileName;
        bool changed;
        juce::String title;
    };

    const juce::String dash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    const juce::String program ("Dalvi V+ Travik V1.07");
    const juce::String cjk (juce::CharPointer_UTF8 ("\xe9\xbc\x93 \xe8\xb4\x9d\xe6\x96\xaf.travik"));

    const Case cases[] {
        { "", false, program },
        { "", true, program + dash + "*No file" },
        { "my map.travik", false, program + dash + "my map.travik" },
        { "my map.travik", true, program + dash + "*my map.travik" },
        { cjk, true, program + dash + "*" + cjk },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        EXPECT_EQ (WindowTitle::compose (program, c.fileName, c.changed), c.title);
        EXPECT_TRUE (WindowTitle::compose (program, c.fileName, c.changed).startsWith (program));
    }
}
