/*
 * Checks the panel of 50 controls. It verifies that the panel holds one button and one caption per
 * control in alternating child order, and that it places them on a fixed grid whatever its bounds.
 * It also checks that each button is labelled from the current mode's code table, or in
 * CtMode::ProTools from a list of function names. Panel pins a fresh ScopedDeviceModel to a mode
 * and then calls setButtonTypes, so every button test starts from factory state. The
 * MappableButton tests drive setMsgType, setChan and setValue on one control and then compare the
 * code table entry, the control's tree properties, the label and the accessible title and
 * description.
 */
#include "app/ui/ControlSection.h"
#include "app/ui/TravikLookAndFeel.h"
#include "tests/support/ScopedDefaultLook.h"
#include "tests/support/ScopedDeviceModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

using namespace Arrays;

namespace
{

using testsupport::ScopedDeviceModel;

//==============================================================================
// The factory labels by control id 1..50. The three Mackie Control modes share
// the factory notes, so their labels are the same note names.
// clang-format off
const char* const factoryNoteLabels[50] {
    " E(2)", " F(2)", "F#(3)", " G(3)", "G#(3)", " A(3)", "A#(3)", " B(3)", " C(4)", "C#(4)",
    "F#(2)", " G(2)", " D(4)", "D#(4)", " E(4)", " F(4)", "F#(4)", " G(4)", "G#(4)", " A(4)",
    "G#(2)", " A(2)", "G#(5)", " A(5)", "A#(5)", " B(5)", " D(3)", "A#(4)", " C(7)", " B(4)",
    " E(3)", " F(3)", " E(5)", " F(5)", "F#(5)", " G(5)", "D#(3)", " D(7)", " E(7)", "D#(7)",
    " C(6)", "C#(6)", " D(6)", "D#(6)", " E(6)", " F(6)", "F#(6)", " C(5)", "C#(7)", "C#(5)",
};
// clang-format on

// clang-format off
const char* const factoryProToolsLabels[50] {
    "Pan", "Plug-in", "Copy", "Clear", "Transport", "Memory Location", "Alt View", "Cut", "Separate", "Paste",
    "Assign", "Send", "Read", "Write", "Touch", "Latch", "Trim", "Off", "Auto", "Default",
    "Input", "Output", "Save", "Undo", "Esc/ Cancel", "Enter", "V-Sel", "Shift/Add", "Up", "Option /Alt",
    "Fader", "Mute", "Plug-in", "Pan B", "Send B", "Send Mute", "Insert", "Left", "Zoom", "Right",
    "Clear Peaks", "Suspend", "In", "Out", "Online", "Transport Function", "Cue Mgr", "Ctrl/ Clutch", "Down", "Cmd/Alt",
};
// clang-format on

/** Control id 9 is aid 40, so its code table entry is 41. */
constexpr int entryOfControl9 = 41;

/** The panel, bound to the current map of a fresh device model in the given mode. */
struct Panel
{
    // The mode must be set before setButtonTypes so that the buttons bind to that mode's current
    // map. Members are built in declaration order, so model exists before section is constructed
    // and is destroyed after it.
    explicit Panel (CtMode mode)
    {
        model->setCtMode (mode);
        section.setButtonTypes();
    }

    // Converts a 1-based control id to the section's 0-based button index, so control (9) is
    // getButton (8).
    MappableButton& control (int id) const { return section.getButton (id - 1); }

    ScopedDeviceModel model;
    ControlSection section;
};

//==============================================================================
TEST (ControlSection, ChildrenAlternateButtonAndEmptyCaption)
{
    // No mode is set and setButtonTypes is never called, so this test sees only what the
    // constructor sets up.
    ScopedDeviceModel model;
    ControlSection section;

    // 100 children is 50 controls times one button plus one caption. ASSERT stops the loop from
    // asking for children that are not there.
    ASSERT_EQ (section.getNumChildComponents(), 100);
    EXPECT_EQ (section.getName(), "ControlSection");

    for (int k = 0; k < ControlSection::numControls; ++k)
    {
        SCOPED_TRACE (k);
        // Button k is child 2k and its caption is child 2k + 1; for example control 10 (k = 9)
        // owns children 18 and 19.
        EXPECT_EQ (section.getChildComponent (2 * k), &section.getButton (k));
        EXPECT_EQ (section.getChildComponent (2 * k + 1), &section.getCaption (k));

        const auto& caption = section.getCaption (k);
        EXPECT_TRUE (caption.getText().isEmpty());
        EXPECT_EQ (caption.getName(), "new label");
        EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 15.0f);
        EXPECT_EQ (caption.getFont().getTypefaceStyle(), "Regular");
        EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
        EXPECT_FALSE (caption.isEditableOnSingleClick());
        EXPECT_FALSE (caption.isEditableOnDoubleClick());
        EXPECT_EQ (caption.findColour (juce::Label::textColourId).getARGB(), 0xff000000u);
        EXPECT_EQ (caption.findColour (juce::Label::backgroundColourId).getARGB(), 0x0affffffu);

        const auto& button = section.getButton (k);
        // Button ids are 1-based, one more than their index, which is the mapping Panel::control
        // relies on.
        EXPECT_EQ (button.id, k + 1);
        EXPECT_EQ (button.flag, 0);
        EXPECT_TRUE (button.isVisible());
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0x24202020u);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0x706655a8u);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), 0xffd0ffffu);
    }
}

TEST (ControlSection, GridIsFixedWhateverThePanelSize)
{
    // Columns are 85 px apart starting at x 60, and rows are 64 px apart. Each caption sits 28 px
    // above its button. For example, k = 23 is row 2, column 3, so its x is 315, its caption y is
    // 158 and its button y is 186.
    const int columnX[10] { 60, 145, 230, 315, 400, 485, 570, 655, 740, 825 };
    const int captionY[5] { 30, 94, 158, 222, 286 };
    const int buttonY[5] { 58, 122, 186, 250, 314 };

    ScopedDeviceModel model;
    ControlSection section;

    // One app-sized rectangle and one far too small, checked against the same numbers, show that
    // the grid ignores the section's bounds.
    for (auto size : { juce::Rectangle<int> (0, 64, 1000, 576), juce::Rectangle<int> (0, 0, 300, 100) })
    {
        section.setBounds (size);

        for (int row = 0; row < 5; ++row)
        {
            for (int column = 0; column < 10; ++column)
            {
                const auto k = row * 10 + column;
                SCOPED_TRACE (k);
                EXPECT_EQ (section.getCaption (k).getBounds(), juce::Rectangle<int> (columnX[column], captionY[row], 66, 24));
                EXPECT_EQ (section.getButton (k).getBounds(), juce::Rectangle<int> (columnX[column], buttonY[row], 60, 36));
            }
        }
    }
}

TEST (ControlSection, FactoryLabelsOfEveryButtonInEveryMode)
{
    struct Case
    {
        CtMode mode;
        const char* const* labels;
    };

    // Mackie, Logic and UserDefined all expect the factory note names; only ProTools expects the
    // function names.
    const Case cases[] {
        { CtMode::Mackie, factoryNoteLabels },
        { CtMode::Logic, factoryNoteLabels },
        { CtMode::ProTools, factoryProToolsLabels },
        { CtMode::UserDefined, factoryNoteLabels },
    };

    for (const auto& c : cases)
    {
        // A new Panel per mode builds a new model, so nothing set for one mode carries into the
        // next.
        Panel panel (c.mode);

        for (int id = 1; id <= 50; ++id)
            EXPECT_EQ (panel.control (id).getButtonText(), c.labels[id - 1])
                << "mode " << (int) c.mode << ", control " << id;
    }
}

namespace
{

    using testsupport::ScopedTravikLook;

    /** The lines of an arrangement, top to bottom, as the text they show. */
    juce::StringArray linesOf (juce::GlyphArrangement& glyphs)
    {
        // Glyphs are grouped by their baseline rounded to whole pixels. std::map iterates keys in
        // ascending y, which yields the lines top to bottom.
        std::map<int, juce::String> byBaseline;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);
            byBaseline[juce::roundToInt (glyph.getBaselineY())] += juce::String::charToString (glyph.getCharacter());
        }

        juce::StringArray lines;

        for (const auto& [baseline, text] : byBaseline)
            lines.add (text.trim());

        return lines;
    }

    // Splits on blanks and rejoins with single blanks, so leading padding vanishes. This makes "
    // E(2)" compare equal to the trimmed line "E(2)", while "Esc/ Cancel" keeps its inner blank.
    juce::String wordsOf (const juce::String& text)
    {
        juce::StringArray words;
        words.addTokens (text, " ", {});
        words.removeEmptyStrings();
        return words.joinIntoString (" ");
    }

} // namespace

// Fault: five Pro Tools labels were cut inside a word and shortened ("Transpor"
// over "t Func..."), though a smaller font showed them whole.
TEST (ControlSection, EveryFactoryLabelFitsItsButtonInWholeWords)
{
    ScopedTravikLook travik;
    // The smallest height any glyph may have: a font rescaled to smallestButtonTextPoints,
    // expressed as a height so it can be compared with glyph bounds.
    const auto smallestHeight = juce::Font (16.0f).withPointHeight (TravikLookAndFeel::smallestButtonTextPoints).getHeight();
    // Counts labels that wrapped onto more lines or were set below 16 px, which shows the
    // shrinking and wrapping paths were really taken.
    auto shrunkOrBroken = 0;

    for (auto mode : { CtMode::Mackie, CtMode::Logic, CtMode::ProTools, CtMode::UserDefined })
    {
        Panel panel (mode);
        // These are the app's bounds. Since the grid is fixed, the ASSERTs below confirm the 60x36
        // size before any text is measured.
        panel.section.setBounds (0, 64, 1000, 576);

        for (int id = 1; id <= 50; ++id)
        {
            auto& button = panel.control (id);
            const auto label = button.getButtonText();
            SCOPED_TRACE ("mode " + juce::String ((int) mode) + ", control " + juce::String (id) + " \"" + label + "\"");
            ASSERT_EQ (button.getBounds().getWidth(), 60);
            ASSERT_EQ (button.getBounds().getHeight(), 36);

            auto glyphs = travik.look.layOutButtonText (button);
            const auto lines = linesOf (glyphs);

            // Every character, in whole words, and only at blanks to a new line.
            EXPECT_EQ (lines.joinIntoString (" "), wordsOf (label)) << lines.joinIntoString (" | ");

            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            {
                const auto& glyph = glyphs.getGlyph (i);

                // Whitespace glyphs draw nothing, so only visible characters must lie inside the
                // button and keep at least the smallest height.
                if (glyph.isWhitespace())
                    continue;

                EXPECT_TRUE (juce::Rectangle<float> (60.0f, 36.0f).contains (glyph.getBounds()))
                    << juce::String::charToString (glyph.getCharacter()) << " at " << glyph.getBounds().toString();
                // The 0.001 margin absorbs float rounding between the font height and the glyph
                // bounds.
                EXPECT_GE (glyph.getBounds().getHeight(), smallestHeight - 0.001f);
            }

            // getBoundingBox (0, -1, true) spans every glyph. A height under 16 means the text was
            // drawn smaller even if it stayed on one line.
            shrunkOrBroken += (lines.size() > 1 || glyphs.getBoundingBox (0, -1, true).getHeight() < 16.0f) ? 1 : 0;

            // A screen reader still hears the whole name.
            if (mode == CtMode::ProTools)
            {
                EXPECT_EQ (button.getDescription(), "Pro Tools function: " + label);
            }
        }
    }

    // More than five hits proves the test saw labels that had to shrink or wrap, not only ones
    // that fit at full size.
    EXPECT_GT (shrunkOrBroken, 5);
}

TEST (MappableButton, SettersWriteTheCodeTableAndTheTreeAndRelabel)
{
    Panel panel (CtMode::UserDefined);
    auto& button = panel.control (9);
    // Read again after every edit to see what each setter wrote to the tree.
    const auto control = panel.model->getCurrentMap().getControlById (9);

    // The starting entry is Note On, channel 1, note 60 (0x3c), which every step builds on in
    // turn.
    ASSERT_EQ (ud[entryOfControl9][0], 0x90);
    ASSERT_EQ (ud[entryOfControl9][1], 0x3c);

    struct Step
    {
        std::function<void (MappableButton&)> edit;
        juce::uint8 status, data;
        const char* type;
        int chan, value;
        const char* label;
    };

    // Steps run in sequence on the same button. The status byte carries the type in its high
    // nibble and the channel minus one in its low nibble, so type 14 on channel 16 gives 0xe0 | 15
    // = 0xef. Pitch bend labels show only the channel, so setValue (127) keeps "PB.16". Note 127
    // is G(9), since 127 / 12 - 1 = 9 and 127 % 12 = 7.
    const Step steps[] {
        { [] (MappableButton& b) { b.setMsgType (11); }, 0xb0, 0x3c, "cc", 1, 60, "CC60" },
        { [] (MappableButton& b) { b.setMsgType (14); }, 0xe0, 0x3c, "pitch", 1, 60, "PB.1" },
        { [] (MappableButton& b) { b.setChan (16); }, 0xef, 0x3c, "pitch", 16, 60, "PB.16" },
        { [] (MappableButton& b) { b.setValue (127); }, 0xef, 0x7f, "pitch", 16, 127, "PB.16" },
        { [] (MappableButton& b) { b.setMsgType (9); }, 0x9f, 0x7f, "note", 16, 127, " G(9)" },
        { [] (MappableButton& b) { b.setValue (0); }, 0x9f, 0x00, "note", 16, 0, " C(-1)" },
        { [] (MappableButton& b) { b.setChan (1); }, 0x90, 0x00, "note", 1, 0, " C(-1)" },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        const auto& s = steps[i];
        s.edit (button);

        EXPECT_EQ (ud[entryOfControl9][0], s.status);
        EXPECT_EQ (ud[entryOfControl9][1], s.data);
        EXPECT_EQ (control[Tags::type].toString(), s.type);
        EXPECT_EQ ((int) control[Tags::chan], s.chan);
        EXPECT_EQ ((int) control[Tags::value], s.value);
        EXPECT_EQ (button.getButtonText(), s.label);
    }

    // Only the User Defined table is the current mode's; the others stay factory.
    EXPECT_EQ (mk[entryOfControl9][0], 0x90);
    EXPECT_EQ (lg[entryOfControl9][1], 0x3c);
}

TEST (MappableButton, RefusesWhatCannotBeSentAndLeavesTheControlAsItWas)
{
    // Without the range checks, channel 17 would turn the Note On into a Poly
    // Pressure (0xA0) and code 16 would clear the message type altogether.
    struct Case
    {
        const char* what;
        std::function<void (MappableButton&)> edit;
    };

    // Each case lies just outside what the other tests accept: channels 1 to 16, values 0 to 127,
    // and message types 9, 11 and 14.
    const Case cases[] {
        { "channel 0", [] (MappableButton& b) { b.setChan (0); } },
        { "channel 17", [] (MappableButton& b) { b.setChan (17); } },
        { "message type 10", [] (MappableButton& b) { b.setMsgType (10); } },
        { "message type 16", [] (MappableButton& b) { b.setMsgType (16); } },
        { "message type 0", [] (MappableButton& b) { b.setMsgType (0); } },
        { "value 128", [] (MappableButton& b) { b.setValue (128); } },
        { "value -1", [] (MappableButton& b) { b.setValue (-1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new Panel per case, so each refused edit is judged against factory state rather than
        // what an earlier case left behind.
        Panel panel (CtMode::UserDefined);
        auto& button = panel.control (9);
        const auto control = panel.model->getCurrentMap().getControlById (9);

        c.edit (button);

        EXPECT_EQ (ud[entryOfControl9][0], 0x90);
        EXPECT_EQ (ud[entryOfControl9][1], 0x3c);
        EXPECT_EQ (control[Tags::type].toString(), "note");
        EXPECT_EQ ((int) control[Tags::chan], 1);
        EXPECT_EQ ((int) control[Tags::value], 60);
        EXPECT_EQ (button.getButtonText(), " C(4)");
    }
}

TEST (MappableButton, ProToolsEditsOnlyTheTreeAndTheLabelFollowsIt)
{
    Panel panel (CtMode::ProTools);
    auto& button = panel.control (24);
    const auto control = panel.model->getCurrentMap().getControlById (24);

    // Snapshot of the whole pt array, so the memcmp below can show that setValue changed nothing
    // in it.
    juce::uint8 before[numCodeEntries][2];
    std::memcpy (before, pt, sizeof (before));

    // In this mode the value is a function index: 19 names Undo and 20 names Esc/ Cancel.
    ASSERT_EQ ((int) control[Tags::value], 19);
    EXPECT_EQ (button.getButtonText(), "Undo");

    button.setValue (20);

    EXPECT_EQ ((int) control[Tags::value], 20);
    EXPECT_EQ (button.getButtonText(), "Esc/ Cancel");
    EXPECT_EQ (std::memcmp (before, pt, sizeof (before)), 0);

    // A function index past the list names nothing, and reads nothing past the table.
    button.setValue (60);
    EXPECT_EQ (button.getButtonText(), "");
    EXPECT_EQ (button.getDescription(), "Pro Tools function: none");
}

TEST (MappableButton, LabelFollowsTheCodeTableNotTheTree)
{
    Panel panel (CtMode::Mackie);
    auto control = panel.model->getCurrentMap().getControlById (1);

    // Only the tree gets a new note. The label must keep the factory note because it is built from
    // the code table entry.
    control.setProperty (Tags::value, 100, nullptr);
    panel.control (1).updateText();
    EXPECT_EQ (panel.control (1).getButtonText(), " E(2)");

    mk[1][0] = 0xa0; // no message type a button can have
    panel.control (1).updateText();
    EXPECT_EQ (panel.control (1).getButtonText(), "ErrOnMidiMsgType");
    EXPECT_EQ (panel.control (1).getDescription(), "Unknown message type");
}

TEST (MappableButton, AccessibleTitleAndDescriptionFollowTheLabel)
{
    struct Case
    {
        CtMode mode;
        int id;
        std::function<void (MappableButton&)> edit;
        const char* label;
        const char* description;
    };

    // A no-op edit for cases that only check factory labels.
    const auto none = [] (MappableButton&) {};

    // Descriptions drop the label's padding and parentheses, so " C(-1)" becomes C-1. Control
    // Change names its controller number, while Pitch Bend names only the channel.
    const Case cases[] {
        { CtMode::Mackie, 1, none, " E(2)", "Note On, channel 1, E2" },
        { CtMode::Logic, 9, none, " C(4)", "Note On, channel 1, C4" },
        { CtMode::Mackie, 12, none, " G(2)", "Note On, channel 1, G2" },
        { CtMode::UserDefined, 10, none, "C#(4)", "Note On, channel 1, C#4" },
        { CtMode::UserDefined, 9, [] (MappableButton& b) { b.setValue (0); }, " C(-1)", "Note On, channel 1, C-1" },
        { CtMode::UserDefined, 9, [] (MappableButton& b) { b.setValue (1); b.setChan (3); }, "C#(-1)", "Note On, channel 3, C#-1" },
        { CtMode::UserDefined, 9, [] (MappableButton& b) { b.setMsgType (11); b.setValue (7); }, "CC7", "Control Change, channel 1, controller 7" },
        { CtMode::UserDefined, 9, [] (MappableButton& b) { b.setMsgType (14); b.setChan (16); }, "PB.16", "Pitch Bend, channel 16" },
        { CtMode::ProTools, 24, none, "Undo", "Pro Tools function: Undo" },
        { CtMode::ProTools, 46, none, "Transport Function", "Pro Tools function: Transport Function" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        Panel panel (c.mode);
        auto& button = panel.control (c.id);

        c.edit (button);

        EXPECT_EQ (button.getButtonText(), c.label);
        // In every case the title is "Button" plus the 1-based id, whatever the mode or edit.
        EXPECT_EQ (button.getTitle(), "Button " + juce::String (c.id));
        EXPECT_EQ (button.getDescription(), c.description);
    }
}

TEST (MappableButton, RebindingToAnotherModeRenamesForScreenReaders)
{
    Panel panel (CtMode::Mackie);
    auto& button = panel.control (24);
    EXPECT_EQ (button.getDescription(), "Note On, channel 1, A5");

    // The same order Panel uses: the mode first, then setButtonTypes, which rebinds this same
    // button object to the new map.
    panel.model->setCtMode (CtMode::ProTools);
    panel.section.setButtonTypes();

    EXPECT_EQ (button.getTitle(), "Button 24");
    EXPECT_EQ (button.getDescription(), "Pro Tools function: Undo");
}

} // namespace
