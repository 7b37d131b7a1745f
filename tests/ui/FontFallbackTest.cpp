#include "app/ui/FontFallback.h"
#include "app/ui/TravikLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
FontFallback::Candidate font (const char* family, juce::juce_wchar from, juce::juce_wchar to)
{
    return { family, [from, to] (juce::juce_wchar c) { return c >= from && c <= to; } };
}

int contours (const juce::Path& path)
{
    auto count = 0;

    for (juce::Path::Iterator i (path); i.next();)
        if (i.elementType == juce::Path::Iterator::startNewSubPath)
            ++count;

    return count;
}

const juce::String cjk (juce::CharPointer_UTF8 ("\xe9\xbc\x93"));             // U+9F13, a drum
const juce::String fileName (juce::CharPointer_UTF8 ("Drums \xc3\x9c"         // Ü
                                                     "berblick B\xc3\xa4sse " // ä
                                                     "\xc3\xb1 \xe9\xbc\x93\xe8\xb4\x9d.travik"));
} // namespace

TEST (FontFallback, TheFirstFontWithEveryCharacterElseTheOneWithMost)
{
    const std::vector<FontFallback::Candidate> fonts {
        font ("Latin", 0x20, 0x24f),
        font ("Greek", 0x370, 0x3ff),
        font ("Wide", 0x20, 0xffff),
        font ("Han", 0x4e00, 0x9fff),
    };

    struct Case
    {
        juce::String text;
        int chosen;
    };

    const Case cases[] {
        { "plain", 0 },
        { juce::String (juce::CharPointer_UTF8 ("\xce\xb1\xce\xb2")), 1 }, // Greek alone: the first with all
        { cjk, 2 },                                                        // "Wide" comes before "Han"
        { fileName, 2 },
        { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 x")), 0 }, // none has the emoji: the most
        { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9")), -1 },  // none has any
        { " \t\n", -1 },                                                     // blanks count for none
        { "", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (FontFallback::choose (c.text, fonts), c.chosen);
    }

    EXPECT_EQ (FontFallback::choose (cjk, { fonts[0], fonts[3], fonts[2] }), 1);
}

// The system's fonts: fontconfig's choice, with a CJK font installed
// (scripts/install-deps.sh installs fonts-wqy-zenhei).
TEST (FontFallback, ChineseInTheDefaultFontIsDrawnFromAFontThatHasIt)
{
    const auto font = FontFallback::fontFor (cjk, "Regular");

    if (! font.exists())
        GTEST_SKIP() << "no font here has U+9F13; scripts/install-deps.sh installs one";

    juce::MemoryBlock data;
    ASSERT_TRUE (font.file.loadFileAsData (data)) << font.file.getFullPathName();
    const auto fromFile = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

    TravikLookAndFeel lookAndFeel;

    for (const auto& style : { "Regular", "Bold" })
    {
        SCOPED_TRACE (style);
        const auto typeface = lookAndFeel.getTypefaceForFont (juce::Font (15.0f).withTypefaceStyle (style));

        // The glyph of the font that has it: many strokes, not the box's two
        // contours or nothing at all.
        juce::Path glyph, expected;
        typeface->getOutlineForGlyph ((int) cjk[0], glyph);
        fromFile->getOutlineForGlyph ((int) cjk[0], expected);
        EXPECT_GT (contours (glyph), 4);
        EXPECT_TRUE (glyph == expected);

        // A file name of several scripts: a glyph and an advance for every
        // character, the Latin ones no narrower than alone.
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions (fileName, glyphs, offsets);
        ASSERT_EQ (glyphs.size(), fileName.length());
        ASSERT_EQ (offsets.size(), fileName.length() + 1);

        for (int i = 0; i < glyphs.size(); ++i)
        {
            EXPECT_EQ (glyphs[i], (int) fileName[i]);

            if (fileName[i] != ' ')
            {
                EXPECT_GT (offsets[i + 1], offsets[i]) << "character " << i;
            }
        }

        EXPECT_FLOAT_EQ (typeface->getStringWidth (fileName), offsets.getLast());
        EXPECT_FLOAT_EQ (offsets[6], typeface->getStringWidth ("Drums "));
    }
}
