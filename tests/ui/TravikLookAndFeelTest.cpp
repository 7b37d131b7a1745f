/*
 * Tests that TravikLookAndFeel's embedded TravikSans typefaces match both their TrueType sources
 * and the system's DejaVu Sans glyph for glyph, and that text painted through the look is
 * pixel-identical to the framework's. They also check that button text keeps whole words or
 * squeezes onto one line at the smallest size, that labels draw as LookAndFeel_V2 draws them, and
 * that the focus ring shows only where the look reports focus. Shared helpers find the font
 * sources, build strings of covered characters, paint into images, compare them byte for byte and
 * regroup laid-out glyphs into lines. Tests that compare against the system font skip when it is
 * not DejaVu Sans, and the font-file test skips when the sources cannot be found.
 */
#include "app/ui/TravikLookAndFeel.h"
#include "app/ui/TravikSans.h"
#include "tests/support/ScopedDefaultLook.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{

// The embedded typeface stands in for the system's DejaVu Sans and must draw
// exactly what that drew: these compare it with the typeface the framework picks
// for the same font when no look and feel intervenes.

juce::Typeface::Ptr systemTypefaceFor (const juce::Font& font)
{
    // Asks the framework directly rather than through any look and feel, so the result is the
    // typeface the platform itself would pick.
    return juce::Font::getDefaultTypefaceForFont (font);
}

bool systemSansIsDejaVu()
{
    // The DejaVu comparisons are only meaningful where the 14-pixel default sans typeface reports
    // this name; tests calling this skip otherwise.
    return systemTypefaceFor (juce::Font (14.0f))->getName() == "DejaVu Sans";
}

// Mixes the plain default, an explicitly named Regular style, the default sans name at a large
// Bold size, and styles set by the bold and italic flags, so each way a style reaches the look is
// resolved.
std::vector<juce::Font> fontsTheEditorUses()
{
    const auto sans = juce::Font::getDefaultSansSerifFontName();

    return {
        juce::Font (14.0f),
        juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"),
        juce::Font (sans, 50.0f, juce::Font::plain).withTypefaceStyle ("Bold"),
        juce::Font (15.0f, juce::Font::bold),
        juce::Font (15.0f, juce::Font::italic),
        juce::Font (15.0f, juce::Font::bold | juce::Font::italic),
    };
}

// Used only as the SCOPED_TRACE label of a font.
juce::String describe (const juce::Font& font)
{
    return font.getTypefaceName() + " / " + font.getTypefaceStyle();
}

// clang-format off
const juce::StringArray sampleTexts {
    "Control Mode", "Message", "Channel", "Msg Type", "Function", "About..",
    "Save File", "Load File", "Send Data", "Firmware Upgrade", "Connect",
    " C(4)", "C#(-1)", "CC64", "PB.1", "ErrOnMidiMsgType", "12) Note On",
    "Dalvi V+ Travik V1.07", "Select your device", "Done!",
    "AVAWATo Ty LT fi ff \"quoted\" 'x' (a) [b] {c} 100% & @ # $ ~ ^ * + = / \\ | < > ? ! , . ; :",
    juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2024 Zorvane \xe2\x80\x94 \xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f "
                                          "\xe2\x80\x9cgr\xc3\xbc\xc3\x9f\xe2\x80\x9d \xe2\x82\xac 5 \xe2\x80\xa6")),
};
// clang-format on

// Text with characters outside the embedded set goes to the system's typeface as a whole.
const juce::StringArray uncoveredTexts {
    juce::String (juce::CharPointer_UTF8 ("\xd0\x9f\xd1\x91\xd1\x82\xd1\x80 map.travik")),
    juce::String (juce::CharPointer_UTF8 ("\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1 V+")),
    "tab\there",
};

/** resources/fonts in the source tree: found in the test data folder ctest
    names (resources), or else from this file's path, which the compiler may have been given
    relative to the build folder (the folder above the test program's).
*/
juce::File fontSources()
{
    // ctest sets this to the resources folder; an empty value means the program was started
    // directly.
    const auto testData = juce::SystemStats::getEnvironmentVariable ("TRAVIK_TEST_DATA", {});

    if (testData.isNotEmpty())
        return juce::File (testData).getChildFile ("fonts");

    const auto buildFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                 .getParentDirectory()
                                 .getParentDirectory();

    // If __FILE__ is relative it resolves against the folder two levels above the executable; if
    // absolute, getChildFile returns it unchanged. From tests/ui/TravikLookAndFeelTest.cpp the
    // chain climbs to tests, then takes its sibling resources and then fonts.
    return buildFolder.getChildFile (__FILE__).getParentDirectory().getParentDirectory().getSiblingFile ("resources").getChildFile ("fonts");
}

juce::String everyCoveredCharacter()
{
    juce::String text;

    // Walks the Basic Multilingual Plane from the space upwards, so the string lists in code-point
    // order every character covers() accepts there; nothing above 0xFFFF is tried.
    for (juce::juce_wchar c = 0x20; c < 0x10000; ++c)
        if (TravikSans::covers (c))
            text += juce::String::charToString (c);

    return text;
}

} // namespace

TEST (TestData, TheFolderCtestNamesExists)
{
    // When ctest does name a folder it must exist, otherwise the font-file test would skip quietly
    // instead of running.
    const auto testData = juce::SystemStats::getEnvironmentVariable ("TRAVIK_TEST_DATA", {});

    if (testData.isEmpty())
        GTEST_SKIP() << "run outside ctest, which names the folder";

    EXPECT_TRUE (juce::File (testData).isDirectory()) << testData;
    EXPECT_TRUE (fontSources().isDirectory()) << fontSources().getFullPathName();
}

TEST (TravikSans, TheEmbeddedTypefacesAreTheTrueTypeFilesGlyphForGlyph)
{
#if JUCE_WINDOWS
    // The embedded typefaces are made from the TrueType files through FreeType,
    // JUCE's reader of them on Linux; Windows' own reader (DirectWrite) gives
    // other outlines of the same glyphs. The program draws with the embedded
    // ones on every system.
    GTEST_SKIP() << "the TrueType files are read by FreeType only where JUCE uses it (Linux)";
#endif

    const auto folder = fontSources();

    if (! folder.isDirectory())
        GTEST_SKIP() << "resources/fonts not found; run through ctest";

    // Each entry pairs a TrueType file on disk with the serialised CustomTypeface held in
    // BinaryData and that data's size in bytes.
    const std::tuple<const char*, const char*, int> fonts[] {
        { "TravikSans-Regular.ttf", BinaryData::TravikSansRegular_typeface, BinaryData::TravikSansRegular_typefaceSize },
        { "TravikSans-Bold.ttf", BinaryData::TravikSansBold_typeface, BinaryData::TravikSansBold_typefaceSize },
    };

    for (auto [fileName, serialised, size] : fonts)
    {
        SCOPED_TRACE (fileName);

        juce::MemoryBlock trueType;
        ASSERT_TRUE (folder.getChildFile (fileName).loadFileAsData (trueType));
        // Read through the platform's own font reader, the same path the embedded data was made
        // from on Linux.
        auto fromTrueType = juce::Typeface::createSystemTypefaceFor (trueType.getData(), trueType.getSize());

        // The false flag makes the stream read the BinaryData bytes in place rather than copying
        // them.
        juce::MemoryInputStream stream (serialised, (size_t) size, false);
        juce::Typeface::Ptr embedded (new juce::CustomTypeface (stream));

        EXPECT_EQ (embedded->getAscent(), fromTrueType->getAscent());
        EXPECT_EQ (embedded->getDescent(), fromTrueType->getDescent());

        const auto characters = everyCoveredCharacter();
        // Starts with the whole covered set as one text, so the run of all characters together is
        // positioned and compared too.
        juce::StringArray texts { characters };

        for (auto c = characters.getCharPointer(); ! c.isEmpty();)
        {
            const auto character = c.getAndAdvance();
            const auto glyph = juce::String::charToString (character);

            // Every pair with this character, on either side, for the kerning.
            juce::String pairs;

            // For a character g this builds g c1 g c2 … g cn and then one more g, so every covered
            // character sits both after and before g; with covered set "AB" and g = 'A' the text
            // is "AAABA".
            for (auto other = characters.getCharPointer(); ! other.isEmpty();)
                pairs << glyph << juce::String::charToString (other.getAndAdvance());

            texts.add (pairs + glyph);

            juce::Path a, b;
            EXPECT_TRUE (embedded->getOutlineForGlyph ((int) character, a));
            EXPECT_TRUE (fromTrueType->getOutlineForGlyph ((int) character, b));
            // Path equality compares every element, so any difference in a point fails the
            // outline.
            EXPECT_TRUE (a == b) << "outline of U+" << juce::String::toHexString ((int) character);
        }

        for (const auto& text : texts)
        {
            juce::Array<int> embeddedGlyphs, trueTypeGlyphs;
            juce::Array<float> embeddedOffsets, trueTypeOffsets;
            embedded->getGlyphPositions (text, embeddedGlyphs, embeddedOffsets);
            fromTrueType->getGlyphPositions (text, trueTypeGlyphs, trueTypeOffsets);

            // Glyph numbers and the offsets, which include kerning, must match exactly; there is
            // no tolerance.
            EXPECT_EQ (embeddedGlyphs, trueTypeGlyphs) << text;
            EXPECT_EQ (embeddedOffsets, trueTypeOffsets) << text;
        }
    }
}

TEST (TravikLookAndFeel, CoversPrintableLatin1AndTheUsualSymbols)
{
    // Accepted ranges and single symbols: whatever covers() reports decides whether a text is
    // drawn with the embedded typeface.
    for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
        EXPECT_TRUE (TravikSans::covers (c)) << (int) c;

    for (juce::juce_wchar c = 0xa0; c <= 0xff; ++c)
        EXPECT_TRUE (TravikSans::covers (c)) << (int) c;

    for (juce::juce_wchar c : std::initializer_list<juce::juce_wchar> { 0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x20ac, 0x2122 })
        EXPECT_TRUE (TravikSans::covers (c)) << (int) c;

    // The rejected set holds control characters, the C1 range, the first code point past Latin-1
    // and characters of other scripts, so coverage stops exactly at the listed ranges.
    for (juce::juce_wchar c : std::initializer_list<juce::juce_wchar> { 0x00, 0x09, 0x0a, 0x1f, 0x7f, 0x80, 0x9f, 0x100, 0x41f, 0x3b1, 0x25cf, 0x4e00 })
        EXPECT_FALSE (TravikSans::covers (c)) << (int) c;
}

TEST (TravikLookAndFeel, OtherFontsAreTheFrameworksChoice)
{
    TravikLookAndFeel lookAndFeel;
    const juce::Font serif (juce::Font::getDefaultSerifFontName(), 14.0f, juce::Font::plain);

    // Only the sans family is replaced; a serif font must come back under the same name the
    // framework chooses.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (serif)->getName(), systemTypefaceFor (serif)->getName());
}

TEST (TravikLookAndFeel, DrawsTheSameGlyphsAsTheSystemsDejaVuSans)
{
    if (! systemSansIsDejaVu())
        GTEST_SKIP() << "the system's sans-serif font is not DejaVu Sans";

    TravikLookAndFeel lookAndFeel;

    for (const auto& font : fontsTheEditorUses())
    {
        SCOPED_TRACE (describe (font).toStdString());

        // The look's resolution for this font, compared below with the framework's own resolution
        // of the same font.
        auto embedded = lookAndFeel.getTypefaceForFont (font);
        auto system = systemTypefaceFor (font);
        ASSERT_NE (embedded, nullptr);

        EXPECT_EQ (embedded->getAscent(), system->getAscent());
        EXPECT_EQ (embedded->getDescent(), system->getDescent());
        // Metrics must be identical, since any difference in ascent, descent or height-to-points
        // would shift every line vertically.
        EXPECT_EQ (embedded->getHeightToPointsFactor(), system->getHeightToPointsFactor());

        // Every character of the set: outline, advance, and the kerning with each
        // of a few partners.
        juce::String everyCharacter;

        // Stops below 0x3000, a narrower sweep than everyCoveredCharacter.
        for (juce::juce_wchar c = 0x20; c < 0x3000; ++c)
            if (TravikSans::covers (c))
                everyCharacter += juce::String::charToString (c);

        auto texts = sampleTexts;

        for (auto c = everyCharacter.getCharPointer(); ! c.isEmpty();)
        {
            const auto character = juce::String::charToString (c.getAndAdvance());
            // Frames the character with fixed partners: for 'A' the text is "AAVTWYaeoy.,-A", so
            // it stands next to 'A' on the left and '-' on the right.
            texts.add (character + "AVTWYaeoy.,-" + character);

            juce::Path fromEmbedded, fromSystem;
            EXPECT_TRUE (embedded->getOutlineForGlyph ((int) character[0], fromEmbedded));
            EXPECT_TRUE (system->getOutlineForGlyph ((int) character[0], fromSystem));
            EXPECT_TRUE (fromEmbedded == fromSystem) << "outline of U+" << juce::String::toHexString ((int) character[0]);
        }

        texts.add (everyCharacter);
        // Texts with uncovered characters must yield the system's glyphs and offsets, which holds
        // only if the whole text falls back to the system typeface.
        texts.addArray (uncoveredTexts);

        for (const auto& text : texts)
        {
            juce::Array<int> embeddedGlyphs, systemGlyphs;
            juce::Array<float> embeddedOffsets, systemOffsets;
            embedded->getGlyphPositions (text, embeddedGlyphs, embeddedOffsets);
            system->getGlyphPositions (text, systemGlyphs, systemOffsets);

            EXPECT_EQ (embeddedGlyphs, systemGlyphs) << text;
            EXPECT_EQ (embeddedOffsets, systemOffsets) << text;
            EXPECT_EQ (embedded->getStringWidth (text), system->getStringWidth (text)) << text;
        }

        // Even asked directly, the outlines of uncovered characters must come out as the system
        // typeface draws them.
        for (const auto& text : uncoveredTexts)
        {
            for (auto c = text.getCharPointer(); ! c.isEmpty();)
            {
                const auto glyph = (int) c.getAndAdvance();
                juce::Path fromEmbedded, fromSystem;
                embedded->getOutlineForGlyph (glyph, fromEmbedded);
                system->getOutlineForGlyph (glyph, fromSystem);
                EXPECT_TRUE (fromEmbedded == fromSystem) << "outline of U+" << juce::String::toHexString (glyph);
            }
        }
    }
}

TEST (TravikLookAndFeel, PaintsTextPixelForPixelAsBefore)
{
    if (! systemSansIsDejaVu())
        GTEST_SKIP() << "the system's sans-serif font is not DejaVu Sans";

    // Paints every sample text with the given look and returns the image, so the two looks can be
    // compared pixel for pixel.
    const auto paint = [] (juce::LookAndFeel& lookAndFeel) {
        // Fonts resolve their typeface through the default look and feel, and
        // cache it: both go for the time of the painting.
        testsupport::ScopedDefaultLook asDefault { lookAndFeel };

        auto texts = sampleTexts;
        texts.addArray (uncoveredTexts);

        // One 40-pixel row per text on an opaque RGB image cleared to white, so only the text
        // changes pixels.
        juce::Image image (juce::Image::RGB, 400, 40 * texts.size(), true);

        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (juce::Colours::black);

            const auto fonts = fontsTheEditorUses();

            for (int i = 0; i < texts.size(); ++i)
            {
                // Cycles both the fonts and five heights from 13 to 17; for i = 7 this is the
                // second font at 15 pixels.
                g.setFont (fonts[(size_t) i % fonts.size()].withHeight (13.0f + (float) (i % 5)));
                // Up to two lines in a 38-pixel-high box, so long texts also exercise fitting and
                // squashing.
                g.drawFittedText (texts[i], 2, i * 40, 396, 38, juce::Justification::centredLeft, 2);
            }
        }

        return image;
    };

    juce::LookAndFeel_V4 framework;
    TravikLookAndFeel travik;
    // The framework's V4 painting comes first, then the same texts through the Travik look.
    const auto before = paint (framework);
    const auto after = paint (travik);

    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);

    // Compares raw bytes row by row over the full width times the pixel stride, so a single
    // differing pixel fails with its row.
    for (int y = 0; y < a.height; ++y)
        ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)), 0)
            << "row " << y;
}

namespace
{

// Paints into a cleared, fully transparent ARGB image of the given size and returns it.
template <typename Paint>
juce::Image paintInto (juce::Rectangle<int> size, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// Blank means no pixel has any alpha, i.e. nothing was painted at all.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Compares the bytes of each row over the first image's width and stride, so both images are
// expected to share size and format, as paintInto gives them.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData x (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData y (b, juce::Image::BitmapData::readOnly);

    for (int row = 0; row < x.height; ++row)
        if (std::memcmp (x.getLinePointer (row), y.getLinePointer (row), (size_t) (x.width * x.pixelStride)) != 0)
            return false;

    return true;
}

// clang-format off
const juce::StringArray buttonAndLabelTexts {
    "Connect", "Firmware Upgrade", "C#(-1)", " C(4)", "CC64", "ErrOnMidiMsgType", "",
    "A caption far too long for the space it is given, so it has to be squeezed or cut",
    "two\nlines",
};
// clang-format on

} // namespace

// What V2 shows whole, on one line or on the lines the text breaks itself, is
// drawn exactly as V2 draws it.
TEST (TravikLookAndFeel, DrawsButtonTextAsLookAndFeelV2WhereThatShowsItWhole)
{
    struct Case
    {
        juce::StringArray texts;
        juce::Rectangle<int> size;
    };

    // The two sizes the editor's buttons take: 60 by 36 and 94 by 23.
    const Case cases[] {
        { { "Connect", "C#(-1)", " C(4)", "CC64", "", "two\nlines", "Alt View" }, { 60, 36 } },
        { { "Connect", "Firmware Upgrade", "C#(-1)", " C(4)", "CC64", "", "two\nlines" }, { 94, 23 } },
    };

    TravikLookAndFeel lookAndFeel;
    auto painted = 0;

    for (const auto& c : cases)
    {
        for (const auto& text : c.texts)
        {
            // Bit 0 toggles the button on and bit 1 disables it; state 3, on and disabled, is also
            // connected on the left, so all four drawing variants are covered.
            for (int state = 0; state < 4; ++state)
            {
                juce::TextButton button (text);
                button.setBounds (c.size);
                button.setToggleState ((state & 1) != 0, juce::dontSendNotification);
                button.setEnabled ((state & 2) == 0);
                button.setConnectedEdges (state == 3 ? juce::Button::ConnectedOnLeft : 0);
                button.setLookAndFeel (&lookAndFeel);

                const auto ours = paintInto (c.size, [&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
                // The qualified call bypasses the override, giving V2's drawing of the same button
                // under the same look.
                const auto v2 = paintInto (c.size, [&] (juce::Graphics& g) { lookAndFeel.juce::LookAndFeel_V2::drawButtonText (g, button, false, false); });

                EXPECT_TRUE (samePixels (ours, v2)) << text << " in " << c.size.toString() << ", state " << state;
                // Counts non-blank drawings so the test cannot pass with both sides painting
                // nothing.
                painted += isBlank (ours) ? 0 : 1;
                button.setLookAndFeel (nullptr);
            }
        }
    }

    // Of the 56 drawings, the 8 with empty text are blank, so more than 40 means nearly all the
    // others painted.
    EXPECT_GT (painted, 40);
}

namespace
{

/** The lines of an arrangement, top to bottom, and the smallest font height in it. */
struct Layout
{
    // One entry per distinct baseline, in top-to-bottom order, trimmed.
    juce::StringArray lines;
    // Starts above any real font height so that the first glyph sets it.
    float smallestFontHeight = 1000.0f;
    // True if any line is narrower than the same text in its font at natural width.
    bool squeezed = false;
};

// Regroups laid-out glyphs into lines by rounded baseline; the map orders them by y, so top to
// bottom.
Layout layoutOf (juce::GlyphArrangement& glyphs)
{
    struct Line
    {
        juce::String text;
        float left = 1.0e6f, right = -1.0e6f, fontHeight = 0.0f;
    };

    std::map<int, Line> byBaseline;
    Layout layout;

    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        auto& line = byBaseline[juce::roundToInt (glyph.getBaselineY())];
        line.text += juce::String::charToString (glyph.getCharacter());
        // The height of the glyph bounds serves as the line's font height; the last glyph on the
        // line sets it.
        line.fontHeight = glyph.getBounds().getHeight();
        layout.smallestFontHeight = juce::jmin (layout.smallestFontHeight, line.fontHeight);

        // Spaces are left out of the measured extent so leading or trailing blanks do not widen a
        // line.
        if (! glyph.isWhitespace())
        {
            line.left = juce::jmin (line.left, glyph.getLeft());
            line.right = juce::jmax (line.right, glyph.getRight());
        }
    }

    for (const auto& [baseline, line] : byBaseline)
    {
        // Trimming removes the blanks kept in the text, so "  Clear   Peaks " compares as "Clear"
        // and "Peaks".
        const auto text = line.text.trim();
        layout.lines.add (text);

        // Squeezed: narrower than the same text set naturally in the same font.
        const auto natural = juce::Font (line.fontHeight).getStringWidthFloat (text);
        // The 0.01-pixel allowance absorbs float rounding; the natural width comes from a font
        // resolved through the default look, so callers must have the Travik look set as default.
        layout.squeezed = layout.squeezed || line.right - line.left < natural - 0.01f;
    }

    return layout;
}

} // namespace

// V2 broke such texts inside a word and cut them short ("Transpor" over "t Func...").
TEST (TravikLookAndFeel, ButtonTextV2WouldCutIsShownInWholeWords)
{
    struct Case
    {
        const char* text;
        juce::Rectangle<int> size;
        juce::StringArray lines;
    };

    const Case cases[] {
        { "Transport Function", { 60, 36 }, { "Transport", "Function" } },
        { "Transport", { 60, 36 }, { "Transport" } },
        { "Firmware Upgrade", { 60, 36 }, { "Firmware", "Upgrade" } },
        { "Memory Location", { 60, 36 }, { "Memory", "Location" } },
        { "Esc/ Cancel", { 60, 36 }, { "Esc/", "Cancel" } },
        { "  Clear   Peaks ", { 60, 36 }, { "Clear", "Peaks" } },
    };

    TravikLookAndFeel lookAndFeel;
    // layoutOf measures with fonts that resolve through the default look, so the Travik look must
    // be the default for the whole test.
    testsupport::ScopedDefaultLook asDefault { lookAndFeel };
    // The smallest allowed button text, converted from points to a pixel height.
    const auto smallest = juce::Font (16.0f).withPointHeight (TravikLookAndFeel::smallestButtonTextPoints).getHeight();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::TextButton button (c.text);
        button.setBounds (c.size);

        auto glyphs = lookAndFeel.layOutButtonText (button);
        const auto layout = layoutOf (glyphs);

        EXPECT_EQ (layout.lines, c.lines) << layout.lines.joinIntoString (" | ");
        EXPECT_FALSE (layout.squeezed);
        // No line may fall below the smallest size; the tiny allowance is for float error.
        EXPECT_GE (layout.smallestFontHeight, smallest - 0.001f);
        // The text must stay inside the button horizontally, starting at or after 0 and ending
        // within its width.
        EXPECT_TRUE (glyphs.getBoundingBox (0, -1, false).getSmallestIntegerContainer().getX() >= 0);
        EXPECT_LE (glyphs.getBoundingBox (0, -1, false).getRight(), (float) c.size.getWidth());
    }
}

// A text no font down to the smallest shows whole stays on one line in that
// font, squeezed, and shortened only as far as it must be.
TEST (TravikLookAndFeel, ButtonTextNothingShowsWholeStaysOnOneLine)
{
    const std::pair<const char*, juce::Rectangle<int>> cases[] {
        { "ErrOnMidiMsgType", { 60, 36 } },
        { "A caption far too long for the space it is given, so it has to be squeezed or cut", { 94, 23 } },
    };

    TravikLookAndFeel lookAndFeel;
    testsupport::ScopedDefaultLook asDefault { lookAndFeel };
    const auto smallest = juce::Font (16.0f).withPointHeight (TravikLookAndFeel::smallestButtonTextPoints).getHeight();

    for (const auto& [text, size] : cases)
    {
        SCOPED_TRACE (text);
        juce::TextButton button (text);
        button.setBounds (size);

        auto glyphs = lookAndFeel.layOutButtonText (button);
        const auto layout = layoutOf (glyphs);

        // One line, squeezed, at exactly the smallest height: no larger font fits, and no second
        // line is tried.
        EXPECT_EQ (layout.lines.size(), 1);
        EXPECT_TRUE (layout.squeezed);
        EXPECT_NEAR (layout.smallestFontHeight, smallest, 0.001f);
        EXPECT_LE (glyphs.getBoundingBox (0, -1, false).getRight(), (float) size.getWidth());
    }
}

TEST (TravikLookAndFeel, DrawsLabelsAsLookAndFeelV2)
{
    TravikLookAndFeel lookAndFeel;
    auto painted = 0;

    for (const auto& text : buttonAndLabelTexts)
    {
        // A wide row, a narrow control and a square, so texts are fitted, squashed or wrapped
        // differently.
        for (auto size : { juce::Rectangle<int> (200, 22), juce::Rectangle<int> (66, 24), juce::Rectangle<int> (40, 40) })
        {
            for (int state = 0; state < 4; ++state)
            {
                juce::Label label ({}, text);
                label.setBounds (size);
                // State 1 left-aligns, state 2 forbids horizontal squashing, and state 3 disables
                // the label; state 0 is the centred default.
                label.setJustificationType (state == 1 ? juce::Justification::centredLeft : juce::Justification::centred);
                label.setMinimumHorizontalScale (state == 2 ? 1.0f : 0.0f);
                label.setEnabled (state != 3);
                // A faint background and a red outline make drawLabel paint those parts as well as
                // the text.
                label.setColour (juce::Label::backgroundColourId, juce::Colour (0x0affffff));
                label.setColour (juce::Label::outlineColourId, juce::Colours::red);
                label.setLookAndFeel (&lookAndFeel);

                const auto ours = paintInto (size, [&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
                const auto v2 = paintInto (size, [&] (juce::Graphics& g) { lookAndFeel.juce::LookAndFeel_V2::drawLabel (g, label); });

                EXPECT_TRUE (samePixels (ours, v2)) << text << " in " << size.toString() << ", state " << state;
                painted += isBlank (ours) ? 0 : 1;
                label.setLookAndFeel (nullptr);
            }
        }
    }

    EXPECT_GT (painted, 50);
}

namespace
{

/** The look as it draws a control that has the keyboard focus; a test has no
    window to give the focus to.
*/
struct LookWithFocusEverywhere final : public TravikLookAndFeel
{
    // Reports focus for every component, so the ring is drawn without a window holding the
    // keyboard focus.
    bool showsFocusIndicator (const juce::Component&) const override { return true; }
};

// Counts only exact colour matches, alpha included, so blended edge pixels do not count.
int pixelsOfColour (const juce::Image& image, juce::Colour colour)
{
    auto n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;

    return n;
}

// Paints the whole component through the given look, then detaches the look so the component does
// not keep a pointer to it.
juce::Image snapshotWith (juce::LookAndFeel& look, juce::Component& control)
{
    control.setLookAndFeel (&look);
    auto image = paintInto (control.getLocalBounds(), [&] (juce::Graphics& g) { control.paintEntireComponent (g, true); });
    control.setLookAndFeel (nullptr);
    return image;
}

} // namespace

TEST (TravikLookAndFeel, EveryControlThatTakesTheFocusShowsWhereItIs)
{
    juce::TextButton controlButton ("Transport Function");
    controlButton.setBounds (0, 0, 60, 36);
    controlButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x24202020));

    juce::TextButton commandButton ("Firmware Upgrade");
    commandButton.setBounds (0, 0, 94, 23);

    juce::TextButton selected ("Undo");
    selected.setBounds (0, 0, 60, 36);
    selected.setToggleState (true, juce::dontSendNotification);
    selected.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x706655a8));

    juce::ComboBox box;
    box.setBounds (0, 0, 200, 22);
    box.addItem ("1) MCP", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    juce::ToggleButton toggle ("Option");
    toggle.setBounds (0, 0, 120, 24);

    // clang-format off
    const std::pair<const char*, juce::Component*> controls[] {
        { "control button", &controlButton }, { "command button", &commandButton },
        { "selected control button", &selected }, { "combo box", &box }, { "toggle button", &toggle },
    };
    // clang-format on

    TravikLookAndFeel look;
    LookWithFocusEverywhere focused;
    // Without the focus override, not one pixel of this colour may appear.
    const juce::Colour ring (TravikLookAndFeel::focusIndicatorColour);

    for (auto [name, control] : controls)
    {
        SCOPED_TRACE (name);
        const auto without = snapshotWith (look, *control);
        const auto with = snapshotWith (focused, *control);

        EXPECT_EQ (pixelsOfColour (without, ring), 0);

        // The ring runs round the whole control: on its left and right edges
        // half-way down, and on its top and bottom edges half-way across.
        const auto w = control->getWidth(), h = control->getHeight();

        // Points one pixel in from each edge at its midpoint; for the 60 by 36 button these are
        // (1,18), (58,18), (30,1) and (30,34).
        for (auto [x, y] : { std::pair<int, int> { 1, h / 2 }, { w - 2, h / 2 }, { w / 2, 1 }, { w / 2, h - 2 } })
            EXPECT_EQ (with.getPixelAt (x, y), ring) << "at " << x << ", " << y;

        // Inside it, the control looks as it did.
        const auto inside = control->getLocalBounds().reduced (4);

        // The ring must keep to the outer 4 pixels: everything further in is unchanged.
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                ASSERT_EQ (with.getPixelAt (x, y), without.getPixelAt (x, y)) << "at " << x << ", " << y;
    }
}

TEST (TravikLookAndFeel, WithoutTheFocusButtonsAndBoxesAreV4s)
{
    TravikLookAndFeel look;
    juce::LookAndFeel_V4 v4;

    juce::TextButton button ("Connect");
    button.setBounds (0, 0, 94, 23);
    juce::ComboBox box;
    box.setBounds (0, 0, 110, 22);

    // The button background and the combo box are drawn by direct calls to both looks, with no
    // focus involved, and must come out identical.
    for (auto* control : { (juce::Component*) &button, (juce::Component*) &box })
    {
        const auto size = control->getLocalBounds();
        const auto ours = paintInto (size, [&] (juce::Graphics& g) {
            if (control == &button)
                look.drawButtonBackground (g, button, juce::Colours::darkgrey, false, false);
            else
                look.drawComboBox (g, size.getWidth(), size.getHeight(), false, 80, 0, 30, 22, box);
        });
        const auto theirs = paintInto (size, [&] (juce::Graphics& g) {
            if (control == &button)
                v4.drawButtonBackground (g, button, juce::Colours::darkgrey, false, false);
            else
                v4.drawComboBox (g, size.getWidth(), size.getHeight(), false, 80, 0, 30, 22, box);
        });

        EXPECT_TRUE (samePixels (ours, theirs));
    }
}

TEST (TravikLookAndFeel, ALinkThatDrawsItselfGetsTheRingFromTheLook)
{
    TravikLookAndFeel look;
    juce::HyperlinkButton link ("About Us", juce::URL ("https://example.com"));
    link.setBounds (393, 242, 94, 24);

    // A hyperlink draws no focus of its own; the look has to supply an outline component for it.
    EXPECT_NE (look.createFocusOutlineForComponent (link), nullptr);

    // Drawn as on the buttons, in the bounds JUCE gives the outline.
    const auto ring = paintInto ({ 100, 30 }, [] (juce::Graphics& g) {
        // The same static drawing the buttons use, in bounds of 100 by 30.
        TravikLookAndFeel::drawFocusIndicator (g, { 100.0f, 30.0f }, 6.0f);
    });

    // The left edge at mid-height is ring-coloured, while the centre stays transparent: the
    // indicator is an outline, not a fill.
    EXPECT_EQ (ring.getPixelAt (1, 15), juce::Colour (TravikLookAndFeel::focusIndicatorColour));
    EXPECT_EQ (ring.getPixelAt (50, 15).getAlpha(), 0);
}
