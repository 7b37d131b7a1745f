#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The editor's look: JUCE's standard one, except that the default sans-serif
    font comes from the typeface embedded in the program (Travik Sans, a subset of
    DejaVu Sans made by resources/make-fonts.sh) instead of the system's.

    Loading a glyph from a FreeType typeface looks up its kerning against every
    character the font maps; with a system font of several thousand characters
    that made the text of the first frame cost more than everything else put
    together. The embedded subset has only Latin-1 and a few symbols
    (TravikSans::covers), stored in JUCE's own typeface format, so that FreeType
    is not even started for it.

    Text with a character outside that set is measured and drawn as a whole by
    the system's typeface for the same font, so it looks as it did before.

    Install it with juce::LookAndFeel::setDefaultLookAndFeel before any window is
    made, and take it out again (setDefaultLookAndFeel (nullptr)) after the last
    window has gone, before deleting it.
*/
class TravikLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TravikLookAndFeel();
    ~TravikLookAndFeel() override;

    /** The embedded typeface for the default sans-serif font (bold for the
        "Bold" style, regular for every other), and the framework's choice for
        any other font.
    */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** The text as layOutButtonText places it. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    /** As LookAndFeel_V2 draws them, without keeping the text's layout: see
        drawFittedText in the .cpp.
    */
    void drawLabel (juce::Graphics&, juce::Label&) override;

    //==============================================================================
    /** V4's alert box, with its icon whole inside the box (V4 pushes it past the
        top left corner and, in a short box, past the bottom).
    */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    /** Where an alert box of these bounds draws its icon: a square in the strip
        left of the text, at least iconMargin inside every edge.
    */
    static juce::Rectangle<int> alertIconArea (juce::Rectangle<int> alertBounds);

    static constexpr int alertIconMargin = 12;

    //==============================================================================
    /** V4's, with the focus indicator while the control has the keyboard focus. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    /** The focus indicator around a component that draws itself (a hyperlink, say)
        and asks for one with setHasFocusOutline (true).
    */
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;

    /** True while the focus indicator shows on `control`: while it, or something in
        it, has the keyboard focus.
    */
    virtual bool showsFocusIndicator (const juce::Component& control) const;

    /** The focus indicator: a ring just inside `area`, following its corners. */
    static void drawFocusIndicator (juce::Graphics&, juce::Rectangle<float> area, float cornerSize);

    /** The ring's colour: amber, which stands out on the grey panel, on the dark
        buttons, against the violet of the selected control and on the About
        box's near-black ground.
    */
    static constexpr juce::uint32 focusIndicatorColour = 0xffffa000;

    //==============================================================================
    /** Where a text button's text goes, glyph by glyph.

        A text that LookAndFeel_V2 shows whole on one line (squeezed a little at
        most) is placed exactly as V2 places it. Any other is broken between its
        words and, where that is not enough, set in a smaller font, down to
        smallestButtonTextPoints, the largest that shows every word whole across
        nearly the whole width of the button. V2 would break such a text inside a
        word and cut it short ("Transpor t Func..."). Only a text that does not fit
        even then is squeezed and, at worst, shortened, on one line.
    */
    juce::GlyphArrangement layOutButtonText (juce::TextButton&);

    /** The smallest font, in points, that button texts shrink to. */
    static constexpr float smallestButtonTextPoints = 9.0f;

private:
    juce::Typeface::Ptr regularTypeface, boldTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TravikLookAndFeel)
};
