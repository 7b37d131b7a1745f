#include "app/ui/TravikLookAndFeel.h"

#include "app/ui/FontFallback.h"
#include "app/ui/TravikSans.h"
#include "app/ui/WordFitting.h"

#include "BinaryData.h"

#include <map>

namespace
{
/** The embedded typeface, with the system's fonts behind it for the characters
    it does not cover.

    A text the embedded typeface covers is its alone. A text with other
    characters that the system's typeface for the same font has too is measured
    and drawn whole by that one, so that it keeps that font's widths and kerning
    throughout, as it did before. Only a text with a character that font lacks
    (Chinese in a file name, say) is cut into runs that one typeface draws each:
    the embedded one for what it covers, and for every other character the
    system font fontconfig picks for it (FontFallback), as the desktop's other
    programs do. Glyph numbers are character codes in all of them (juce::
    CustomTypeface, which JUCE's FreeType typefaces are as well, numbers glyphs
    that way), and a covered character has the same outline in the embedded and
    the system typeface, so drawing a glyph goes to a typeface by its number.
*/
class EmbeddedTypeface final : public juce::Typeface
{
public:
    EmbeddedTypeface (const void* serialisedTypeface, size_t size, const juce::String& systemStyle)
        : juce::Typeface ("Travik Sans", systemStyle),
          embedded (load (serialisedTypeface, size))
    {
    }

    float getAscent() const override { return embedded->getAscent(); }
    float getDescent() const override { return embedded->getDescent(); }
    float getHeightToPointsFactor() const override { return embedded->getHeightToPointsFactor(); }

    float getStringWidth (const juce::String& text) override
    {
        if (auto* whole = wholeTypefaceFor (text))
            return whole->getStringWidth (text);

        auto width = 0.0f;
        forEachRun (text, [&] (juce::Typeface& typeface, const juce::String& run) { width += typeface.getStringWidth (run); });
        return width;
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        if (auto* whole = wholeTypefaceFor (text))
        {
            whole->getGlyphPositions (text, glyphs, xOffsets);
            return;
        }

        xOffsets.add (0.0f);
        auto x = 0.0f;

        forEachRun (text, [&] (juce::Typeface& typeface, const juce::String& run) {
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            typeface.getGlyphPositions (run, runGlyphs, runOffsets);

            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                glyphs.add (runGlyphs.getUnchecked (i));
                xOffsets.add (x + runOffsets[i + 1]);
            }

            x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
        });
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        return typefaceFor ((juce::juce_wchar) glyphNumber).getOutlineForGlyph (glyphNumber, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override
    {
        // The tables are used as JUCE makes them. Shrinking them to what they hold
        // (EdgeTable::optimiseTable) saves memory, but sends every later clip of a
        // glyph through the path where JUCE's EdgeTable grows a full line, which
        // copies between overlapping memory.
        return typefaceFor ((juce::juce_wchar) glyphNumber).getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    }

private:
    static juce::Typeface::Ptr load (const void* serialisedTypeface, size_t size)
    {
        juce::MemoryInputStream stream (serialisedTypeface, size, false);
        return new juce::CustomTypeface (stream);
    }

    /** The one typeface that takes `text` whole, or none when it goes in runs. */
    juce::Typeface* wholeTypefaceFor (const juce::String& text)
    {
        juce::Typeface* whole = embedded.get();

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto c = t.getAndAdvance();

            if (TravikSans::covers (c))
                continue;

            whole = &getSystemTypeface();

            if (&typefaceFor (c) != whole)
                return nullptr;
        }

        return whole;
    }

    /** Calls `use` with each longest run of `text` that one typeface draws. */
    template <typename Use>
    void forEachRun (const juce::String& text, Use&& use)
    {
        juce::Typeface* current = nullptr;
        auto runStart = text.getCharPointer();

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto here = t;
            auto* typeface = &typefaceFor (t.getAndAdvance());

            if (typeface != current && current != nullptr)
            {
                use (*current, juce::String (runStart, here));
                runStart = here;
            }

            current = typeface;
        }

        if (current != nullptr)
            use (*current, juce::String (runStart, text.getCharPointer().findTerminatingNull()));
    }

    juce::Typeface& typefaceFor (juce::juce_wchar c)
    {
        if (TravikSans::covers (c))
            return *embedded;

        const juce::ScopedLock sl (systemLock);

        if (const auto known = fallbackForCharacter.find (c); known != fallbackForCharacter.end())
            return *known->second;

        auto* typeface = &typefaceOf (FontFallback::fontFor (juce::String::charToString (c), style));
        fallbackForCharacter[c] = typeface;
        return *typeface;
    }

    /** The system's typeface of that font in this style; the framework's
        default sans-serif one where the font is that one, none or cannot be
        read. Each is made once.
    */
    juce::Typeface& typefaceOf (const FontFallback::Font& font)
    {
        auto& fallback = getSystemTypeface();

        if (! font.exists() || font.family == fallback.getName())
            return fallback;

        auto& typeface = otherTypefaces[font.family];

        if (typeface == nullptr)
        {
            if (juce::Font::findAllTypefaceNames().contains (font.family))
            {
                typeface = juce::Font::getDefaultTypefaceForFont (juce::Font (font.family, style, 10.0f));
            }
            else
            {
                // JUCE knows only the fonts of single-font files; the CJK ones
                // mostly come in collections (.ttc), whose first face it reads
                // from memory. The faces of a collection share their characters.
                juce::MemoryBlock data;

                if (font.file.loadFileAsData (data) && data.getSize() > 0)
                    typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
            }
        }

        return typeface != nullptr ? *typeface : fallback;
    }

    /** What the framework would have used for the default sans-serif font in
        this style; made only when first needed, since finding it scans the
        system's fonts.
    */
    juce::Typeface& getSystemTypeface()
    {
        const juce::ScopedLock sl (systemLock);

        if (system == nullptr)
            system = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(),
                                                                        style, 10.0f));

        return *system;
    }

    juce::Typeface::Ptr embedded;
    juce::Typeface::Ptr system;
    std::map<juce::String, juce::Typeface::Ptr> otherTypefaces;
    std::map<juce::juce_wchar, juce::Typeface*> fallbackForCharacter;
    juce::CriticalSection systemLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedTypeface)
};

const juce::String boldStyle { "Bold" };

/** What juce::Graphics::drawFittedText draws, laid out afresh each time.

    Graphics::drawFittedText keeps the layout of the last 128 texts it drew,
    each in a GlyphArrangement with room for 128 glyphs (6.4 kB): the editor's
    fifty-odd buttons and labels held 380 kB of layouts for a few hundred
    characters. Laying out a button's few characters again when it repaints
    costs next to nothing.
*/
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maximumNumberOfLines,
                     float minimumHorizontalScale = 0.0f)
{
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto bounds = area.toFloat();

    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (g.getCurrentFont(), text, bounds.getX(), bounds.getY(),
                               bounds.getWidth(), bounds.getHeight(), justification,
                               maximumNumberOfLines, minimumHorizontalScale);
    arrangement.draw (g);
}
} // namespace

//==============================================================================
TravikLookAndFeel::TravikLookAndFeel() = default;

TravikLookAndFeel::~TravikLookAndFeel() = default;

juce::Typeface::Ptr TravikLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return juce::LookAndFeel_V4::getTypefaceForFont (font);

    // The framework looks a style up by its name among the system font's styles,
    // where DejaVu Sans has "Bold" but no "Italic" or "Bold Italic": only "Bold"
    // ever got the bold face, every other style the regular one.
    //
    // Both are made when first asked for; the bold one only the About box uses.
    if (font.getTypefaceStyle() == boldStyle)
    {
        if (boldTypeface == nullptr)
            boldTypeface = new EmbeddedTypeface (BinaryData::TravikSansBold_typeface,
                                                 (size_t) BinaryData::TravikSansBold_typefaceSize, boldStyle);

        return boldTypeface;
    }

    if (regularTypeface == nullptr)
        regularTypeface = new EmbeddedTypeface (BinaryData::TravikSansRegular_typeface,
                                                (size_t) BinaryData::TravikSansRegular_typefaceSize, "Regular");

    return regularTypeface;
}

//==============================================================================
// Every control that can take the keyboard focus shows where it is. V4 only
// strengthens a focused button's colour a little, which the editor's nearly
// transparent control buttons do not show at all.

namespace
{
constexpr float focusRingThickness = 2.0f;

// V4's corners, which the ring follows.
constexpr float buttonCornerSize = 6.0f;
constexpr float comboBoxCornerSize = 3.0f;
} // namespace

bool TravikLookAndFeel::showsFocusIndicator (const juce::Component& control) const
{
    return control.hasKeyboardFocus (true);
}

void TravikLookAndFeel::drawFocusIndicator (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // Stroked on its centre line, a whole ring inside the area.
    const auto ring = area.reduced (focusRingThickness * 0.5f);
    g.setColour (juce::Colour (focusIndicatorColour));
    g.drawRoundedRectangle (ring, juce::jmax (0.0f, cornerSize - focusRingThickness * 0.5f), focusRingThickness);
}

void TravikLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool isHighlighted, bool isDown)
{
    LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, isHighlighted, isDown);

    if (showsFocusIndicator (button))
        drawFocusIndicator (g, button.getLocalBounds().toFloat(), buttonCornerSize);
}

void TravikLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    LookAndFeel_V4::drawToggleButton (g, button, isHighlighted, isDown);

    if (showsFocusIndicator (button))
        drawFocusIndicator (g, button.getLocalBounds().toFloat(), buttonCornerSize);
}

void TravikLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                      int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);

    if (showsFocusIndicator (box))
        drawFocusIndicator (g, { (float) width, (float) height }, comboBoxCornerSize);
}

std::unique_ptr<juce::FocusOutline> TravikLookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    // JUCE lays a see-through component of these bounds over the focused one.
    struct Ring final : public juce::FocusOutline::OutlineWindowProperties
    {
        juce::Rectangle<int> getOutlineBounds (juce::Component& focused) override
        {
            return focused.getScreenBounds().expanded ((int) focusRingThickness + 1);
        }

        void drawOutline (juce::Graphics& g, int width, int height) override
        {
            drawFocusIndicator (g, { (float) width, (float) height }, buttonCornerSize);
        }
    };

    return std::make_unique<juce::FocusOutline> (std::make_unique<Ring>());
}

//==============================================================================
void TravikLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The colour as LookAndFeel_V2 (JUCE 7.0.5) sets it; the text as laid out below.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    if (g.clipRegionIntersects (button.getLocalBounds()))
        layOutButtonText (button).draw (g);
}

juce::GlyphArrangement TravikLookAndFeel::layOutButtonText (juce::TextButton& button)
{
    juce::GlyphArrangement glyphs;
    const auto text = button.getButtonText();

    // The font and the text area of LookAndFeel_V2 (JUCE 7.0.5).
    const auto font = getTextButtonFont (button, button.getHeight());
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;

    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth <= 0 || text.isEmpty())
        return glyphs;

    const juce::Rectangle<float> area ((float) leftIndent, (float) yIndent,
                                       (float) textWidth, (float) (button.getHeight() - yIndent * 2));

    // V2 draws a text on one line when squeezing it to the framework's limit
    // makes it fit (GlyphArrangement::addFittedText); that is kept as it was.
    // Text with line breaks of its own is laid out by those, as before.
    const auto trimmed = text.trim();
    juce::GlyphArrangement oneLine;
    oneLine.addLineOfText (font, trimmed, 0.0f, 0.0f);
    const auto oneLineWidth = oneLine.getNumGlyphs() > 0
                                  ? oneLine.getGlyph (oneLine.getNumGlyphs() - 1).getRight() - oneLine.getGlyph (0).getLeft()
                                  : 0.0f;

    if (text.containsAnyOf ("\r\n") || oneLineWidth * juce::Font::getDefaultMinimumHorizontalScaleFactor() < area.getWidth())
    {
        glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              juce::Justification::centred, 2);
        return glyphs;
    }

    // Words need the room V2 leaves for the rounded corners of large buttons.
    constexpr float sideMargin = 4.0f;
    const auto wordArea = button.getLocalBounds().toFloat().reduced (sideMargin, (float) yIndent);
    const auto smallestHeight = juce::jmin (font.getHeight(), font.withPointHeight (smallestButtonTextPoints).getHeight());

    const auto fit = WordFitting::fit (font, trimmed, wordArea.getWidth(), wordArea.getHeight(), smallestHeight);

    if (fit.fits())
        return WordFitting::arrange (fit, wordArea);

    glyphs.addFittedText (font.withHeight (smallestHeight), trimmed, wordArea.getX(), wordArea.getY(),
                          wordArea.getWidth(), wordArea.getHeight(), juce::Justification::centred, 1);
    return glyphs;
}

void TravikLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        drawFittedText (g, label.getText(), textArea, label.getJustificationType(),
                        juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                        label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

//==============================================================================
juce::Rectangle<int> TravikLookAndFeel::alertIconArea (juce::Rectangle<int> alertBounds)
{
    // AlertWindow leaves 80 pixels left of the text for the icon.
    constexpr int iconStrip = 80;
    constexpr int largest = iconStrip - 2 * alertIconMargin;

    const auto side = juce::jmax (0, juce::jmin (largest, alertBounds.getHeight() - 2 * alertIconMargin));
    return { alertBounds.getX() + alertIconMargin, alertBounds.getY() + alertIconMargin, side, side };
}

void TravikLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    juce::ignoreUnused (textArea);
    constexpr float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto iconSpaceUsed = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto iconRect = alertIconArea (bounds).toFloat();
        juce::Path icon;
        char character;
        juce::Colour colour;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle (iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(),
                              iconRect.getX(), iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect);
        }

        // The mark sits low in the triangle, where it is widest.
        const auto markArea = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon
                                  ? iconRect.withTrimmedTop (iconRect.getHeight() * 0.25f)
                                  : iconRect;

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ markArea.getHeight() * 0.8f, juce::Font::bold },
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              markArea.getX(), markArea.getY(), markArea.getWidth(), markArea.getHeight(),
                              juce::Justification::centred, false);
        glyphs.createPath (icon);

        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);

        iconSpaceUsed = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));

    const juce::Rectangle<int> alertBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                            bounds.getHeight() - getAlertWindowButtonHeight() - 20);

    textLayout.draw (g, alertBounds.toFloat());
}
