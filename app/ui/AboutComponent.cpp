/*
 * Builds the About box. The constructor creates four child components through makeLabel and the
 * hyperlink button, resized places them at fixed coordinates tuned to the 500 by 278 size the
 * constructor sets, and paint fills the dark background behind them. The version line is assembled
 * from the version constants, with each fixed word passed through the translator.
 */
#include "app/ui/AboutComponent.h"

#include "zorvane_core/Maker.h"

#include "TravikVersion.h"

namespace
{
const juce::Colour background { 0xff222222 };
const juce::Colour textColour { 0xffeeeeee };

std::unique_ptr<juce::Label> makeLabel (const juce::String& componentName, const juce::String& text,
                                        const juce::Font& font, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> (componentName, text);
    label->setFont (font);
    label->setJustificationType (justification);
    // Neither a single nor a double click can start editing, so the labels stay display-only.
    label->setEditable (false, false, false);

    // The editor never opens, but keep it readable on the dark ground should it ever.
    label->setColour (juce::Label::textColourId, textColour);
    label->setColour (juce::TextEditor::textColourId, textColour);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    return label;
}
} // namespace

//==============================================================================
AboutComponent::AboutComponent()
{
    titleLabel = makeLabel ("new label", juce::translate ("Dalvi V+ Travik"),
                            juce::Font (juce::Font::getDefaultSansSerifFontName(), 50.0f, juce::Font::plain)
                                .withTypefaceStyle ("Bold"),
                            juce::Justification::centred);
    addAndMakeVisible (titleLabel.get());

    copyrightLabel = makeLabel ("CopyrightLabel", juce::translate (zorvane::Maker::copyrightNotice),
                                juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"),
                                juce::Justification::centredLeft);
    addAndMakeVisible (copyrightLabel.get());

    const juce::String webSite (zorvane::Maker::webSite);
    aboutLink = std::make_unique<juce::HyperlinkButton> (juce::translate ("About Us"), juce::URL (webSite));
    aboutLink->setTooltip (webSite);
    aboutLink->setColour (juce::HyperlinkButton::textColourId, juce::Colours::red);

    // A hyperlink draws itself; the look draws its focus indicator over it.
    aboutLink->setHasFocusOutline (true);
    addAndMakeVisible (aboutLink.get());

    versionLabel = makeLabel ("VersionLabel", getVersionText(),
                              juce::Font (18.0f, juce::Font::plain).withTypefaceStyle ("Regular"),
                              juce::Justification::centred);
    addAndMakeVisible (versionLabel.get());

    // Setting the size lays out the children through resized, so all four must already exist at
    // this point.
    setSize (500, 278);
}

AboutComponent::~AboutComponent()
{
    titleLabel = nullptr;
    copyrightLabel = nullptr;
    aboutLink = nullptr;
    versionLabel = nullptr;
}

//==============================================================================
juce::String AboutComponent::getVersionText()
{
    // Translating the pieces separately lets a translation change "v" and " Build " while keeping
    // the number and build as they are.
    return juce::translate ("v") + TravikVersion::number + juce::translate (" Build ") + TravikVersion::build;
}

//==============================================================================
void AboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void AboutComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // At the default width of 500, the title spans x 10 to 490, centred, and the version starts at
    // x 16, under the title's left part.
    titleLabel->setBounds (w / 2 - 240, 72, 480, 56);
    versionLabel->setBounds (w / 2 - 234, 128, 150, 24);
    copyrightLabel->setBounds (13, 243, 195, 24);
    aboutLink->setBounds (393, h - 36, 94, 24);
}
