/*
 * Tests CtMap, the tree of one controller map, and the parsing of its mode, kind and type texts. A
 * map is a "map" tree with mode and name properties and one "controls" child. That child holds
 * fifty control trees, each with id, kind, type, chan and value. Maps come either from a mode, as
 * the factory map, or from a tree such as parsed XML, where every property is text. setAssignment
 * and assign change a User Defined control and its entry in the global ud table together, refusing
 * bad input without changing anything. The fixture zeroes the global tables around each test,
 * because building a map writes them.
 */
#include "app/model/Arrays.h"
#include "app/model/ControllerMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace Arrays;

namespace
{
struct ControllerMapTest : public ::testing::Test
{
    // Building a map writes its mode's global table, so the tables are zeroed before and after
    // each test.
    void SetUp() override { Defa::resetCodeTables(); }
    void TearDown() override { Defa::resetCodeTables(); }
};

// Names come back in stored order, so comparing against a list also checks the order of the
// properties.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    return names;
}

// A map as a file gives it: every property is text.
juce::ValueTree mapFromXml (const char* xml)
{
    return juce::ValueTree::fromXml (xml);
}
} // namespace

//==============================================================================
TEST (CtModeParse, TrimsThenMatchesSlugsExactly)
{
    // Mode text is trimmed, then matched case-sensitively against the four slugs. Anything else,
    // the empty text included, is Mackie.
    struct Case
    {
        const char* text;
        CtMode::Type expected;
    };
    const Case cases[] {
        { "Mackie", CtMode::Mackie },
        { "Logic", CtMode::Logic },
        { " Logic ", CtMode::Logic },
        { "\tPro Tools\n", CtMode::ProTools },
        { "User Defined", CtMode::UserDefined },
        { "logic", CtMode::Mackie },
        { "ProTools", CtMode::Mackie },
        { "User Defined (MCP)", CtMode::Mackie },
        { "HUI", CtMode::Mackie },
        { "", CtMode::Mackie },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((CtMode::Type) CtMode (juce::String (c.text)), c.expected) << "\"" << c.text << "\"";
}

TEST (CtKindAndTypeParse, MatchExactlyWithoutTrimming)
{
    // Kinds are matched untrimmed and case-sensitively, and anything unmatched is a button.
    struct KindCase
    {
        const char* text;
        CtKind::Type expected;
    };
    // clang-format off
    const KindCase kinds[] {
        { "button", CtKind::Button },        { "knob", CtKind::Knob },
        { "jog-wheel", CtKind::JogWheel },   { "fader", CtKind::Fader },
        { "master-fader", CtKind::MasterFader },
        { " knob", CtKind::Button },         { "Fader", CtKind::Button },
        { "jog wheel", CtKind::Button },     { "", CtKind::Button },
    };
    // clang-format on

    for (const auto& c : kinds)
        EXPECT_EQ ((CtKind::Type) CtKind (juce::String (c.text)), c.expected) << "\"" << c.text << "\"";

    // Types follow the same rule: no trimming, exact case, and note for anything else.
    struct TypeCase
    {
        const char* text;
        CtType::Type expected;
    };
    // clang-format off
    const TypeCase types[] {
        { "note", CtType::Note },   { "cc", CtType::Cc },      { "pitch", CtType::Pitch },
        { "CC", CtType::Note },     { "pitch ", CtType::Note }, { "Pitch", CtType::Note },
        { "", CtType::Note },
    };
    // clang-format on

    for (const auto& c : types)
        EXPECT_EQ ((CtType::Type) CtType (juce::String (c.text)), c.expected) << "\"" << c.text << "\"";
}

TEST (EnumerationTexts, SlugsAndNamesWithEmptyTextOutsideTheList)
{
    struct Case
    {
        // Points at one of the static slug or name functions, so one table can check them all;
        // values outside a list give empty text.
        juce::String (*function) (int);
        int value;
        const char* expected;
    };
    // clang-format off
    const Case cases[] {
        { CtMode::slugForType, 0, "Mackie" },     { CtMode::slugForType, 1, "Logic" },
        { CtMode::slugForType, 2, "Pro Tools" },  { CtMode::slugForType, 3, "User Defined" },
        { CtMode::slugForType, 4, "" },           { CtMode::slugForType, -1, "" },
        { CtMode::nameForType, 0, "MCP" },        { CtMode::nameForType, 1, "Logic Pro" },
        { CtMode::nameForType, 2, "HUI" },        { CtMode::nameForType, 3, "User Defined (MCP)" },
        { CtMode::nameForType, 4, "" },
        { CtKind::slugForType, 0, "button" },     { CtKind::slugForType, 1, "knob" },
        { CtKind::slugForType, 2, "jog-wheel" },  { CtKind::slugForType, 3, "fader" },
        { CtKind::slugForType, 4, "master-fader" },
        { CtKind::slugForType, -1, "" },          { CtKind::slugForType, 5, "" },
        { CtType::slugForType, 0, "note" },       { CtType::slugForType, 1, "cc" },
        { CtType::slugForType, 2, "pitch" },      { CtType::slugForType, 3, "" },
        { CtType::slugForType, -1, "" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (c.function (c.value), juce::String (c.expected)) << "value " << c.value;
}

//==============================================================================
TEST_F (ControllerMapTest, NewMapOfEachModeHasTheDocumentSchema)
{
    struct Case
    {
        CtMode::Type mode;
        const char* slug;
        const char* name;
        const char* type;
    };
    const Case cases[] {
        { CtMode::Mackie, "Mackie", "MCP", "note" },
        { CtMode::Logic, "Logic", "Logic Pro", "note" },
        { CtMode::ProTools, "Pro Tools", "HUI", "cc" },
        { CtMode::UserDefined, "User Defined", "User Defined (MCP)", "note" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slug);
        const CtMap map (c.mode);
        const auto tree = map.getTree();

        EXPECT_TRUE (tree.hasType (Tags::map));
        // A new map has exactly these two properties, mode and then name.
        EXPECT_EQ (propertyNames (tree), juce::StringArray ({ "mode", "name" }));
        EXPECT_EQ (tree[Tags::mode].toString(), c.slug);
        EXPECT_EQ (tree[Tags::name].toString(), c.name);
        EXPECT_EQ ((CtMode::Type) map.getCtMode(), c.mode);

        ASSERT_EQ (tree.getNumChildren(), 1);
        const auto controls = tree.getChild (0);
        EXPECT_TRUE (controls.hasType (Tags::controls));
        EXPECT_EQ (controls.getNumProperties(), 0);
        ASSERT_EQ (controls.getNumChildren(), 50);

        for (int i = 0; i < 50; ++i)
        {
            const auto control = controls.getChild (i);
            EXPECT_TRUE (control.hasType (Tags::control));
            EXPECT_EQ (propertyNames (control), juce::StringArray ({ "id", "kind", "type", "chan", "value" }));
            // A map built from a mode stores id, chan and value as ints, unlike a map read from a
            // file.
            EXPECT_TRUE (control[Tags::id].isInt());
            EXPECT_EQ ((int) control[Tags::id], i + 1);
            EXPECT_EQ (control[Tags::kind].toString(), "button");
            EXPECT_EQ (control[Tags::type].toString(), c.type);
            EXPECT_TRUE (control[Tags::chan].isInt());
            EXPECT_EQ ((int) control[Tags::chan], 1);
            EXPECT_TRUE (control[Tags::value].isInt());
            // Index i holds id i + 1, so getControl (i) and the i-th child are the same tree.
            EXPECT_EQ (map.getControl (i), control);
        }
    }
}

TEST_F (ControllerMapTest, DefaultConstructedMapIsTheMackieFactoryMap)
{
    const CtMap map;
    EXPECT_EQ ((CtMode::Type) map.getCtMode(), CtMode::Mackie);
    EXPECT_EQ (map.getTree()[Tags::name].toString(), "MCP");
    // Values 40 and 73 are the Mackie factory notes of ids 1 and 50.
    EXPECT_EQ ((int) map.getControlById (1)[Tags::value], 40);
    EXPECT_EQ ((int) map.getControlById (50)[Tags::value], 73);
}

TEST_F (ControllerMapTest, AbsentOrUnknownModeReadsAsMackie)
{
    struct Case
    {
        const char* xml;
        CtMode::Type expected;
    };
    // Without a mode property the map reads as Mackie, and the name is not used to pick a mode.
    const Case cases[] {
        { "<map name=\"HUI\"><controls/></map>", CtMode::Mackie },
        { "<map mode=\"logic\"><controls/></map>", CtMode::Mackie },
        { "<map mode=\" Logic \"><controls/></map>", CtMode::Logic },
        { "<map mode=\"User Defined\"><controls/></map>", CtMode::UserDefined },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((CtMode::Type) CtMap (mapFromXml (c.xml)).getCtMode(), c.expected) << c.xml;
}

TEST_F (ControllerMapTest, AddMissingPropertiesRewritesAnyTreeAsABaseMackieMap)
{
    // The file says Pro Tools and has one fader at id 7.
    auto tree = mapFromXml ("<map mode=\"Pro Tools\" name=\"HUI\">"
                            "<controls><control id=\"7\" kind=\"fader\" type=\"cc\" chan=\"3\" value=\"9\"/></controls>"
                            "</map>");
    CtMap map (tree);
    map.addMissingProperties();

    // Afterwards mode and name are Mackie's, and all fifty controls are note buttons on channel 1
    // with value 0, not the factory notes. The fader at id 7 ends up a button as well.
    EXPECT_EQ (tree[Tags::mode].toString(), "Mackie");
    EXPECT_EQ (tree[Tags::name].toString(), "MCP");
    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto controls = tree.getChildWithName (Tags::controls);
    ASSERT_EQ (controls.getNumChildren(), 50);

    for (int i = 0; i < 50; ++i)
    {
        const auto control = controls.getChild (i);
        EXPECT_EQ ((int) control[Tags::id], i + 1);
        EXPECT_EQ (control[Tags::kind].toString(), "button");
        EXPECT_EQ (control[Tags::type].toString(), "note");
        EXPECT_EQ ((int) control[Tags::chan], 1);
        EXPECT_EQ ((int) control[Tags::value], 0);
    }
}

//==============================================================================
TEST_F (ControllerMapTest, ControlLookupsGiveInvalidTreesOutsideTheMap)
{
    const CtMap map (CtMode::Logic);

    // Ids outside 1..50 and indexes outside 0..49 give invalid trees rather than failing.
    for (int id : { 0, 51, -1 })
        EXPECT_FALSE (map.getControlById (id).isValid()) << "id " << id;

    for (int index : { -1, 50 })
        EXPECT_FALSE (map.getControl (index).isValid()) << "index " << index;

    // A map with no controls child still reads its mode, and every lookup in it is invalid.
    const CtMap noControls (mapFromXml ("<map mode=\"Logic\"/>"));
    EXPECT_FALSE (noControls.getControl (0).isValid());
    EXPECT_FALSE (noControls.getControlById (1).isValid());
    EXPECT_EQ ((CtMode::Type) noControls.getCtMode(), CtMode::Logic);
}

TEST_F (ControllerMapTest, GetControlByIdMatchesTextIdsAndTakesTheFirstOfDuplicates)
{
    const CtMap map (mapFromXml ("<map mode=\"Mackie\" name=\"MCP\"><controls>"
                                 "<control id=\"3\" value=\"1\"/>"
                                 "<control id=\"12\" value=\"2\"/>"
                                 "<control id=\"12\" value=\"3\"/>"
                                 "<control id=\" 5\" value=\"4\"/>"
                                 "</controls></map>"));

    // Ids are compared as text, so the first of the two id "12" controls wins and " 5" matches no
    // id. getControl counts in document order, so index 2 is the second "12".
    EXPECT_EQ (map.getControlById (12)[Tags::value].toString(), "2");
    EXPECT_EQ (map.getControlById (3)[Tags::value].toString(), "1");
    EXPECT_FALSE (map.getControlById (5).isValid()); // " 5" is not the text of 5
    EXPECT_EQ (map.getControl (2)[Tags::value].toString(), "3");
}

TEST_F (ControllerMapTest, GetControlsOfANewMapFillsOnlyTheButtonArrayInIdOrder)
{
    const CtMap map (CtMode::ProTools);
    // The marker in knobs and faders shows whether getControls keeps what the arrays already held.
    const juce::ValueTree marker ("marker");

    juce::Array<juce::ValueTree> buttons, knobs, jogWheels, faders, masterFaders;
    knobs.add (marker);
    faders.add (marker);

    map.getControls (buttons, knobs, jogWheels, faders, masterFaders);

    ASSERT_EQ (buttons.size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ ((int) buttons[i][Tags::id], i + 1);

    EXPECT_EQ (knobs, juce::Array<juce::ValueTree> ({ marker }));
    EXPECT_EQ (faders, juce::Array<juce::ValueTree> ({ marker }));
    EXPECT_TRUE (jogWheels.isEmpty());
    EXPECT_TRUE (masterFaders.isEmpty());
}

TEST_F (ControllerMapTest, GetControlsSortsEachKindAndAppendsToWhatTheArraysHeld)
{
    // "Knob" is not a kind, so id 4 is counted as a button, and so is id 1, which has no kind.
    const CtMap map (mapFromXml ("<map><controls>"
                                 "<control id=\"30\" kind=\"fader\"/>"
                                 "<control id=\"12\" kind=\"button\"/>"
                                 "<control id=\"4\" kind=\"Knob\"/>"
                                 "<control id=\"9\" kind=\"knob\"/>"
                                 "<control id=\"2\" kind=\"fader\"/>"
                                 "<control id=\"7\" kind=\"master-fader\"/>"
                                 "<control id=\"1\"/>"
                                 "</controls></map>"));

    // The earlier id 10 ends up between the new 4 and 12, so the button array is sorted whole
    // after appending.
    juce::ValueTree earlier ("control");
    earlier.setProperty (Tags::id, 10, nullptr);

    juce::Array<juce::ValueTree> buttons { earlier }, knobs, jogWheels, faders, masterFaders;
    map.getControls (buttons, knobs, jogWheels, faders, masterFaders);

    auto ids = [] (const juce::Array<juce::ValueTree>& array) {
        std::vector<int> result;
        for (const auto& t : array)
            result.push_back ((int) t[Tags::id]);
        return result;
    };

    // An unknown or missing kind counts as a button.
    EXPECT_EQ (ids (buttons), (std::vector<int> { 1, 4, 10, 12 }));
    EXPECT_EQ (ids (knobs), (std::vector<int> { 9 }));
    EXPECT_EQ (ids (jogWheels), (std::vector<int> {}));
    EXPECT_EQ (ids (faders), (std::vector<int> { 2, 30 }));
    EXPECT_EQ (ids (masterFaders), (std::vector<int> { 7 }));
}

TEST (ControlSorterTest, ComparesIntegerIds)
{
    constexpr int maxInt = std::numeric_limits<int>::max();
    constexpr int minInt = std::numeric_limits<int>::min();

    struct Case
    {
        juce::var first, second;
        int expectedSign;
        int expected;
    };
    // The result is the first id minus the second, with text read as numbers and a void id as 0.
    // For instance, 3 against 12 gives -9. Where the difference would overflow it stays at the int
    // limit of its sign: maxInt against -1 gives maxInt, and minInt against 1 gives minInt.
    const Case cases[] {
        { 3, 12, -1, -9 },
        { 12, 3, 1, 9 },
        { 7, 7, 0, 0 },
        { "3", "12", -1, -9 },
        { "12", 12, 0, 0 },
        { juce::var(), 2, -1, -2 },
        // Ids from a file can be anything: the order must still hold.
        { maxInt, -1, 1, maxInt },
        { minInt, 1, -1, minInt },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree a ("control"), b ("control");
        a.setProperty (Tags::id, c.first, nullptr);
        b.setProperty (Tags::id, c.second, nullptr);

        const auto result = ControlSorter::compareElements (a, b);
        EXPECT_EQ ((result > 0) - (result < 0), c.expectedSign) << c.first.toString() << " vs " << c.second.toString();
        EXPECT_EQ (result, c.expected) << c.first.toString() << " vs " << c.second.toString();
    }
}

//==============================================================================
TEST_F (ControllerMapTest, ResetThroughASharedViewRestoresFactoryValuesOfTheStoredMap)
{
    struct Case
    {
        CtMode::Type mode;
        int id;
        const char* type;
        int chan;
        int value;
    };
    const Case cases[] {
        { CtMode::UserDefined, 29, "note", 1, 96 },
        { CtMode::Logic, 1, "note", 1, 40 },
        { CtMode::ProTools, 29, "cc", 1, 44 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (CtMode::slugForType (c.mode));
        const CtMap stored (c.mode);
        // The control is edited through the stored map's tree.
        auto control = stored.getControlById (c.id);
        control.setProperty (Tags::type, "pitch", nullptr);
        control.setProperty (Tags::chan, 9, nullptr);
        control.setProperty (Tags::value, 3, nullptr);

        // The view is built on the stored tree, so its reset changes the very control held above.
        CtMap view (stored.getTree());
        view.reset();

        // All five properties get their factory values back, in schema order, with id and kind
        // unchanged.
        EXPECT_EQ (control[Tags::type].toString(), c.type);
        EXPECT_EQ ((int) control[Tags::chan], c.chan);
        EXPECT_EQ ((int) control[Tags::value], c.value);
        EXPECT_EQ ((int) control[Tags::id], c.id);
        EXPECT_EQ (control[Tags::kind].toString(), "button");
        EXPECT_EQ (propertyNames (control), juce::StringArray ({ "id", "kind", "type", "chan", "value" }));
    }
}

//==============================================================================
TEST_F (ControllerMapTest, SetAssignmentWritesTheControlAndItsUserDefinedCode)
{
    const CtMap mackie (CtMode::Mackie), logic (CtMode::Logic);
    CtMap map (CtMode::UserDefined);
    // Id 9 has aid 40, so its slot is 41.
    const auto slot = Defa::slotForId (9);

    ASSERT_TRUE (map.setAssignment (9, "cc", 10, 7).wasOk());

    const auto control = map.getControlById (9);
    EXPECT_EQ (control[Tags::type].toString(), "cc");
    EXPECT_EQ ((int) control[Tags::chan], 10);
    EXPECT_EQ ((int) control[Tags::value], 7);
    // cc is type 0xB and channel 10 is low nibble 9, giving 0xB9; value 7 is the data byte.
    EXPECT_EQ (ud[slot][0], 0xB9);
    EXPECT_EQ (ud[slot][1], 0x07);

    // The same bytes as the editor's three setters leave, and only this entry.
    ASSERT_TRUE (map.setAssignment (50, "pitch", 16, 127).wasOk());
    // Pitch is 0xE and channel 16 is nibble 0xF, giving 0xEF; value 127 is 0x7F. Id 9's entry
    // keeps its bytes, and mk and lg keep the factory 0x90.
    EXPECT_EQ (ud[Defa::slotForId (50)][0], 0xEF);
    EXPECT_EQ (ud[Defa::slotForId (50)][1], 0x7F);
    EXPECT_EQ (ud[slot][0], 0xB9);
    EXPECT_EQ (mk[slot][0], 0x90);
    EXPECT_EQ (lg[slot][0], 0x90);
}

TEST_F (ControllerMapTest, AssignWritesTheGivenPartsToTheEntryAndTheControlTogether)
{
    CtMap map (CtMode::UserDefined);
    const auto control = map.getControlById (9);
    const auto slot = Defa::slotForId (9);

    struct Step
    {
        CtAssignment change;
        juce::uint8 status, data;
        const char* type;
        int chan, value;
    };
    // Parts left as nullopt keep their current value. The first step changes only the channel, so
    // id 9 keeps its factory note 60 (0x3c) and becomes 0x94. The later steps build on each other,
    // ending at cc on channel 16 with value 127, giving 0xbf and 0x7f.
    const Step steps[] {
        { { std::nullopt, 5, std::nullopt }, 0x94, 0x3c, "note", 5, 60 },
        { { CtType::Pitch, std::nullopt, std::nullopt }, 0xe4, 0x3c, "pitch", 5, 60 },
        { { std::nullopt, std::nullopt, 1 }, 0xe4, 0x01, "pitch", 5, 1 },
        { { CtType::Cc, 16, 127 }, 0xbf, 0x7f, "cc", 16, 127 },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (map.assign (9, steps[i].change).wasOk());
        EXPECT_EQ (ud[slot][0], steps[i].status);
        EXPECT_EQ (ud[slot][1], steps[i].data);
        EXPECT_EQ (control[Tags::type].toString(), steps[i].type);
        EXPECT_EQ ((int) control[Tags::chan], steps[i].chan);
        EXPECT_EQ ((int) control[Tags::value], steps[i].value);
    }

    // Channel 17 would make the entry a Poly Pressure: refused, nothing written.
    EXPECT_EQ (map.assign (9, { CtType::Note, 17, 0 }).getErrorMessage(), "channel 17 is out of range (1 to 16)");
    // Both the entry and the control keep what the last step wrote.
    EXPECT_EQ (ud[slot][0], 0xbf);
    EXPECT_EQ (control[Tags::type].toString(), "cc");

    // A Pro Tools map has no entry per control: only the control changes.
    CtMap proTools (CtMode::ProTools);
    // pt is copied whole, so the compare below catches a change to any entry.
    juce::uint8 before[numCodeEntries][2];
    std::memcpy (before, pt, sizeof (before));
    ASSERT_TRUE (proTools.assign (24, { std::nullopt, std::nullopt, 20 }).wasOk());
    EXPECT_EQ ((int) proTools.getControlById (24)[Tags::value], 20);
    EXPECT_EQ (std::memcmp (before, pt, sizeof (before)), 0);
}

TEST_F (ControllerMapTest, AssignKeepsTheTextOfAPropertyThatAlreadySaysIt)
{
    CtMap map (mapFromXml ("<map mode=\"User Defined\" name=\"User Defined (MCP)\"><controls>"
                           "<control id=\"5\" kind=\"button\" type=\"cc\" chan=\"3\" value=\"20\"/>"
                           "</controls></map>"));

    // The text properties are read as numbers: cc on channel 3 gives 0xb2, and value 20 gives
    // 0x14.
    map.rebuildUserDefinedTable();

    const auto control = map.getControlById (5);
    EXPECT_EQ (ud[Defa::slotForId (5)][0], 0xb2);
    EXPECT_EQ (ud[Defa::slotForId (5)][1], 0x14);
    EXPECT_TRUE (control[Tags::chan].isString());
    EXPECT_TRUE (control[Tags::value].isString());

    // Only the channel is given, so only chan is rewritten and becomes an int, while value keeps
    // its text.
    ASSERT_TRUE (map.assign (5, { std::nullopt, 4, std::nullopt }).wasOk());
    EXPECT_TRUE (control[Tags::chan].isInt());
    EXPECT_TRUE (control[Tags::value].isString());
}

TEST_F (ControllerMapTest, SetAssignmentRefusesWhatTheEditorWouldNotWriteAndChangesNothing)
{
    struct Case
    {
        CtMode::Type mode;
        int id;
        const char* type;
        int chan;
        int value;
        const char* refusal;
    };
    // Each case breaks one rule, with every other part valid, and must get exactly its own refusal
    // message.
    const Case cases[] {
        { CtMode::Mackie, 1, "note", 1, 40, "the Mackie mode's buttons are fixed: only a User Defined map can be changed" },
        { CtMode::Logic, 1, "note", 1, 40, "the Logic mode's buttons are fixed: only a User Defined map can be changed" },
        { CtMode::ProTools, 1, "cc", 1, 0, "the Pro Tools mode's buttons are fixed: only a User Defined map can be changed" },
        { CtMode::UserDefined, 0, "note", 1, 40, "there is no control 0 (the controls are 1 to 50)" },
        { CtMode::UserDefined, 51, "note", 1, 40, "there is no control 51 (the controls are 1 to 50)" },
        { CtMode::UserDefined, 1, "CC", 1, 40, "\"CC\" is not a message type (note, cc or pitch)" },
        { CtMode::UserDefined, 1, "", 1, 40, "\"\" is not a message type (note, cc or pitch)" },
        { CtMode::UserDefined, 1, "note", 0, 40, "channel 0 is out of range (1 to 16)" },
        { CtMode::UserDefined, 1, "note", 17, 40, "channel 17 is out of range (1 to 16)" },
        { CtMode::UserDefined, 1, "note", 1, -1, "value -1 is out of range (0 to 127)" },
        { CtMode::UserDefined, 1, "note", 1, 128, "value 128 is out of range (0 to 127)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.refusal);
        CtMap map (c.mode);
        // The tree and all four tables are snapshotted, so a refusal that wrote anything at all
        // would fail the compare.
        const auto before = map.getTree().createCopy();
        juce::uint8 tables[4][numCodeEntries][2];

        for (int m = 0; m < 4; ++m)
            std::memcpy (tables[m], arrForMoid[m], sizeof (tables[m]));

        const auto result = map.setAssignment (c.id, c.type, c.chan, c.value);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.refusal);
        EXPECT_TRUE (map.getTree().isEquivalentTo (before));

        for (int m = 0; m < 4; ++m)
            EXPECT_EQ (std::memcmp (tables[m], arrForMoid[m], sizeof (tables[m])), 0) << "table " << m;
    }
}

TEST_F (ControllerMapTest, SetAssignmentRefusesAMapWithoutTheControl)
{
    CtMap map (CtMode::UserDefined);
    auto controls = map.getTree().getChildWithName (Tags::controls);
    // With control 5 taken out, the refusal is the same message as for an id outside 1..50.
    controls.removeChild (controls.getChildWithProperty (Tags::id, 5), nullptr);

    EXPECT_EQ (map.setAssignment (5, "note", 1, 1).getErrorMessage(), "there is no control 5 (the controls are 1 to 50)");
}
