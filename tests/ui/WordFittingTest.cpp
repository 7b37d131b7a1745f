#include "app/ui/TravikLookAndFeel.h"
#include "app/ui/WordFitting.h"
#include "tests/support/ScopedDefaultLook.h"

#include <gtest/gtest.h>

using testsupport::ScopedTravikLook;

TEST (WordFitting, TheLargestFontThatShowsEveryWordWhole)
{
    ScopedTravikLook travik;
    const juce::Font font (16.0f);

    struct Case
    {
        const char* text;
        float width, height, smallest;
        juce::StringArray lines; // empty: nothing fits
    };

    // "Transport" is 64.5 px wide at 16, "Function" less: in 52 x 28 they go on
    // two lines at 12.75 (at 13 "Transport" takes 52.4).
    const Case cases[] {
        { "Pan", 52.0f, 28.0f, 11.0f, { "Pan" } },
        { "Transport Function", 52.0f, 28.0f, 11.0f, { "Transport", "Function" } },
        { "Transport Function", 200.0f, 28.0f, 11.0f, { "Transport Function" } },
        { "  Clear  Peaks  ", 52.0f, 28.0f, 11.0f, { "Clear", "Peaks" } },
        { "Transport Function", 52.0f, 28.0f, 13.0f, {} }, // "Transport" needs less than 13
        { "a b c d e f g h", 10.0f, 28.0f, 11.0f, {} },    // more lines than the height holds
        { "", 52.0f, 28.0f, 11.0f, {} },
        { "Pan", 0.0f, 28.0f, 11.0f, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto fit = WordFitting::fit (font, c.text, c.width, c.height, c.smallest);

        EXPECT_EQ (fit.lines, c.lines) << fit.lines.joinIntoString (" | ");
        EXPECT_EQ (fit.fits(), ! c.lines.isEmpty());

        if (! fit.fits())
            continue;

        EXPECT_LE ((float) fit.lines.size() * fit.font.getHeight(), c.height);
        EXPECT_GE (fit.font.getHeight(), c.smallest);

        for (const auto& line : fit.lines)
            EXPECT_LE (fit.font.getStringWidthFloat (line), c.width) << line;

        // Not a quarter point larger would do.
        const auto larger = WordFitting::fit (font.withHeight (fit.font.getHeight() + 0.25f), c.text,
                                              c.width, c.height, fit.font.getHeight() + 0.25f);
        EXPECT_TRUE (fit.font.getHeight() >= font.getHeight() || ! larger.fits());
    }

    EXPECT_FLOAT_EQ (WordFitting::fit (font, "Transport Function", 52.0f, 28.0f, 11.0f).font.getHeight(), 12.75f);
}

TEST (WordFitting, ArrangedLinesAreCentredInTheArea)
{
    ScopedTravikLook travik;
    const auto fit = WordFitting::fit (juce::Font (16.0f), "Transport Function", 52.0f, 28.0f, 11.0f);
    ASSERT_TRUE (fit.fits());

    const juce::Rectangle<float> area (4.0f, 4.0f, 52.0f, 28.0f);
    auto glyphs = WordFitting::arrange (fit, area);
    const auto bounds = glyphs.getBoundingBox (0, -1, true);

    EXPECT_TRUE (area.contains (bounds)) << bounds.toString();
    EXPECT_NEAR (bounds.getCentreX(), area.getCentreX(), 3.0f);
    EXPECT_NEAR (bounds.getCentreY(), area.getCentreY(), 0.01f);
    EXPECT_EQ (glyphs.getNumGlyphs(), juce::String ("TransportFunction").length());
}

TEST (WordFitting, ShortenedInTheMiddleKeepingBothEnds)
{
    ScopedTravikLook travik;
    const juce::Font font (13.0f);
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::String longName (juce::CharPointer_UTF8 ("Drums \xc3\x9c"
                                                         "berblick B\xc3\xa4sse \xc3\xb1 Live Set 2026 final.travik"));

    struct Case
    {
        juce::String text;
        float width;
    };

    const Case cases[] {
        { longName, 120.0f },
        { longName, 60.0f },
        { longName, 1000.0f },
        { "my map.travik", 1000.0f },
        { "", 10.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + " in " + juce::String (c.width));
        const auto shortened = WordFitting::shortenInMiddle (font, c.text, c.width);

        EXPECT_LE (font.getStringWidthFloat (shortened), c.width);

        if (font.getStringWidthFloat (c.text) <= c.width)
        {
            EXPECT_EQ (shortened, c.text);
            continue;
        }

        // Both ends kept, the file's extension among them, and the middle gone.
        const auto at = shortened.indexOf (ellipsis);
        ASSERT_GT (at, 0) << shortened;
        EXPECT_TRUE (c.text.startsWith (shortened.substring (0, at))) << shortened;
        EXPECT_TRUE (c.text.endsWith (shortened.substring (at + 1))) << shortened;
        EXPECT_TRUE (c.width < 100.0f || shortened.endsWith (".travik")) << shortened;

        // Not one character more would fit.
        EXPECT_GT (font.getStringWidthFloat (shortened) + font.getStringWidthFloat ("W"), c.width - 1.0f) << shortened;
    }

    // Too narrow for a character of each end: the ellipsis alone.
    EXPECT_EQ (WordFitting::shortenInMiddle (font, longName, 12.0f), ellipsis);
}
