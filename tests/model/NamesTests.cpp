/*
 * Checks the fixed-width name tables from Arrays and the Defa functions that turn a mode, flag and
 * selection into list lengths, values and names. Sampled cases check single records first. Then
 * every record of NOTE, CC, logicNotes and mkModeNotes is rebuilt from range rules and compared at
 * all 128 indices. Separate helpers check that each record holds only zero bytes after its text.
 * Tests that read PITCH call Defa::fillPitchNames first, so their result does not depend on which
 * test ran before.
 */
#include "app/model/Arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

using namespace Arrays;

namespace
{
// A record must be a text followed only by zero bytes up to its width.
template <size_t Width>
void expectZeroPadded (const char (&record)[Width], const char* tableName, int index)
{
    // Length is the index of the first zero byte, or Width when the record has none. A
    // six-character text in a wider record gives 6.
    const auto length = (size_t) (std::find (record, record + Width, '\0') - record);
    // An ASSERT failure returns only from this helper, so expectAllZeroPadded still goes on to
    // check the remaining records of the table.
    ASSERT_LT (length, Width) << tableName << " record " << index << " is not terminated";

    // Every byte from the terminator to the end must be zero. Stale bytes left behind a shorter
    // text would fail here even though string comparisons ignore them.
    for (auto i = length; i < Width; ++i)
        ASSERT_EQ (record[i], '\0') << tableName << " record " << index << " byte " << i;
}

// N and Width are deduced from the array type, so the loop covers the whole table whatever its
// declared size.
template <size_t N, size_t Width>
void expectAllZeroPadded (const char (&table)[N][Width], const char* tableName)
{
    for (size_t i = 0; i < N; ++i)
        expectZeroPadded (table[i], tableName, (int) i);
}
} // namespace

//==============================================================================
TEST (NameTables, NoteNames)
{
    // Natural notes carry a leading space so they take the same width as sharps. The octave is
    // note / 12 - 1, so 0 is C(-1) and 60 is C(4).
    struct Case
    {
        int note;
        const char* name;
    };
    // clang-format off
    const Case cases[] {
        { 0, " C(-1)" },  { 1, "C#(-1)" },  { 11, " B(-1)" }, { 12, " C(0)" },
        { 22, "A#(0)" },  { 60, " C(4)" },  { 61, "C#(4)" },  { 64, " E(4)" },
        { 66, "F#(4)" },  { 68, "G#(4)" },  { 75, "D#(5)" },  { 117, " A(8)" },
        { 120, " C(9)" }, { 126, "F#(9)" }, { 127, " G(9)" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_STREQ (NOTE[c.note], c.name) << "note " << c.note;
}

// Controller numbers with no name of their own are expected to read "--", as 3, 9 and 119 do here.
TEST (NameTables, ControllerNames)
{
    struct Case
    {
        int cc;
        const char* name;
    };
    // clang-format off
    const Case cases[] {
        { 0, "Bank MSB*(GS)" },          { 1, "Modulation(GM)" },         { 3, "--" },
        { 7, "Volume*(GM)" },            { 9, "--" },                     { 11, "Expression*(GM)" },
        { 12, "--" },                    { 16, "Pan.1" },                 { 23, "Pan.8" },
        { 24, "--" },                    { 38, "Data Entry LSB" },        { 63, "--" },
        { 64, "Hold Pedal #1*(GM)" },    { 65, "Portamento(Gs)" },        { 69, "Hold Pedal #2" },
        { 74, "Sound Brightness" },      { 75, "Sound Control #6" },      { 79, "Sound Control #10" },
        { 80, "GP Control #5" },         { 83, "GP Control #8" },         { 84, "Portamento Control(GS)" },
        { 85, "--" },                    { 90, "--" },                    { 91, "Reverb Level(GS)" },
        { 98, "Non-RPN*Param LSB(GS)" }, { 101, "RPN*Parameter MSB(GM)" }, { 102, "--" },
        { 119, "--" },                   { 120, "All Sound Off*(GS)" },   { 121, "Reset All Contorllers(GM)" },
        { 127, "Poly Mode On" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_STREQ (CC[c.cc], c.name) << "controller " << c.cc;
}

// Both tables are indexed by the same note number. An empty string means that wording names no
// button there; 115 and 127 are empty in both.
TEST (NameTables, ButtonNamesInBothWordings)
{
    struct Case
    {
        int note;
        const char* logic;
        const char* mackie;
    };
    // clang-format off
    const Case cases[] {
        { 0, "REC.1", "REC.1" },            { 7, "REC.8", "REC.8" },
        { 8, "SOLO.1", "SOLO.1" },          { 23, "MUTE.8", "MUTE.8" },
        { 24, "SEL.1", "SEL.1" },           { 39, "Mon8", "Mon8" },
        { 40, "Track", "Page<<" },          { 41, "Send", "Page>>" },
        { 42, "Pan/ Surround", "Pan" },     { 43, "Plug-in", "Ins" },
        { 44, "EQ", "EQ" },                 { 45, "Inst.", "FX-Send" },
        { 46, "<<8", "<<8" },               { 49, ">1", ">1" },
        { 51, "Global View", "Edit" },      { 52, "Name/ Value", "Name/ Value" },
        { 53, "SMPTE /Beats", "SMPTE /Beats" },
        { 54, "F1", "F1" },                 { 61, "F8", "F8" },
        { 62, "MIDI Tracks", "" },          { 69, "User", "" },
        { 70, "Shift", "Undo" },            { 72, "Ctrl", "Save" },
        { 73, "Cmd/Alt", "" },              { 74, "Read /Off", "Read" },
        { 75, "Write", "Write" },           { 77, "Touch", "" },
        { 79, "Group", "Motor" },           { 81, "Undo", "Master" },
        { 82, "Cancel", "" },               { 83, "Enter", "Shift" },
        { 84, "Marker", "Trnspt<" },        { 90, "Solo", "Next" },
        { 91, "Rewind", "Rewind" },         { 96, "Up", "Up" },
        { 101, "Scrub", "Scrub" },          { 102, "User B", "Usr B" },
        { 103, "User A", "Usr A" },         { 104, "Touch.1", "Touch.1" },
        { 111, "Touch.8", "Touch.8" },      { 112, "Touch.M", "Touch.M" },
        { 113, "", "SMPTE LED" },           { 114, "", "Beats LED" },
        { 115, "", "" },                    { 127, "", "" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        EXPECT_STREQ (logicNotes[c.note], c.logic) << "note " << c.note;
        EXPECT_STREQ (mkModeNotes[c.note], c.mackie) << "note " << c.note;
    }
}

// msgTypes holds the names of the message types by index, and NCP maps the same index to the name
// table for that type.
TEST (NameTables, MessageTypeNamesAndTheTablePerType)
{
    EXPECT_STREQ (msgTypes[0], "Note");
    EXPECT_STREQ (msgTypes[1], "CC");
    EXPECT_STREQ (msgTypes[2], "Pitch");
    // Each msgTypes record is 20 bytes wide, whatever the length of its text.
    EXPECT_EQ (sizeof (msgTypes[0]), 20u);

    EXPECT_EQ (NCP[0], &NOTE[0]);
    EXPECT_EQ (NCP[1], &CC[0]);
    EXPECT_EQ (NCP[2], &PITCH[0]);
    // NCP has no table behind index 3.
    EXPECT_EQ (NCP[3], nullptr);
}

TEST (NameTables, EveryRecordIsZeroPadded)
{
    // PITCH is filled here so that its padding is checked in the state the program uses.
    Defa::fillPitchNames();
    expectAllZeroPadded (NOTE, "NOTE");
    expectAllZeroPadded (CC, "CC");
    expectAllZeroPadded (PITCH, "PITCH");
    expectAllZeroPadded (logicNotes, "logicNotes");
    expectAllZeroPadded (mkModeNotes, "mkModeNotes");
    expectAllZeroPadded (msgTypes, "msgTypes");
    expectAllZeroPadded (protoolsControlNames, "protoolsControlNames");
}

TEST (NameTables, PitchNamesAreFilledAndRefillingChangesNothing)
{
    Defa::fillPitchNames();
    PITCH[5][3] = 'x'; // junk past the text must go on the next fill
    Defa::fillPitchNames();

    // The expected record is "--" followed by zeros across the full nameWidth. Because memcmp
    // covers every byte, the 'x' written at byte 3 fails the test unless the second fill clears
    // it.
    char expected[nameWidth] {};
    expected[0] = expected[1] = '-';

    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (std::memcmp (PITCH[i], expected, sizeof (expected)), 0) << "record " << i;
}

//==============================================================================
// Every record of the tables against the rules of the device's documentation,
// each worked out here on its own terms (the cases above only sample them).
namespace
{
// A range of records named after their number, counted from firstNumber
// ("Pan." over 16 to 23 is "Pan.1" to "Pan.8"); a single record is the name as
// it stands.
struct NamedRange
{
    int first;
    int last;
    const char* name;
    // The number given to record first. Sound Control # starts at 6, so 75 to 79 read #6 to #10.
    int firstNumber = 1;
};

// Builds the name for one index in a range. For {16, 23, "Pan."} at index 23 the number is 1 + 23
// - 16 = 8, giving "Pan.8". A range of one record keeps its name with no number, so "Touch.M"
// stays as written.
std::string nameInRange (const NamedRange& range, int index)
{
    if (range.first == range.last)
        return range.name;

    return range.name + std::to_string (range.firstNumber + index - range.first);
}

// Derives a NOTE record from the note number alone. For 61: 61 % 12 = 1 gives "C#" and 61 / 12 - 1
// = 4 gives the octave, so the result is "C#(4)". For 0 it gives " C(-1)".
std::string expectedNoteName (int note)
{
    static const char* const pitchClasses[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const std::string pitchClass = pitchClasses[note % 12];
    // Only the one-letter pitch classes get the leading space, which makes " C(4)" as wide as
    // "C#(4)".
    const auto natural = pitchClass.size() == 1;

    return (natural ? " " : "") + pitchClass + "(" + std::to_string (note / 12 - 1) + ")";
}

// Every number starts as "--", and only the numbers inside a named range are overwritten. So 3, 9,
// 12 to 15, 24 to 37, 39 to 63, 85 to 90 and 102 to 119 keep "--".
std::array<std::string, 128> expectedControllerNames()
{
    // clang-format off
    const NamedRange named[] {
        { 0, 0, "Bank MSB*(GS)" },         { 1, 1, "Modulation(GM)" },      { 2, 2, "Breath" },
        { 4, 4, "Foot Pedal" },            { 5, 5, "Portamento Time(GM)" }, { 6, 6, "Data Entry MSB(GM)" },
        { 7, 7, "Volume*(GM)" },           { 8, 8, "Balance(GM)" },         { 10, 10, "Pan(GM)" },
        { 11, 11, "Expression*(GM)" },     { 16, 23, "Pan." },              { 38, 38, "Data Entry LSB" },
        { 64, 64, "Hold Pedal #1*(GM)" },  { 65, 65, "Portamento(Gs)" },    { 66, 66, "Sostenuto(Gs)" },
        { 67, 67, "Soft Pedal(Gs)" },      { 68, 68, "Legato Pedal" },      { 69, 69, "Hold Pedal #2" },
        { 70, 70, "Sound Variation" },     { 71, 71, "Sound Timbre" },      { 72, 72, "Sound Release Time" },
        { 73, 73, "Sound Attack Time" },   { 74, 74, "Sound Brightness" },  { 75, 79, "Sound Control #", 6 },
        { 80, 83, "GP Control #", 5 },     { 84, 84, "Portamento Control(GS)" },
        { 91, 91, "Reverb Level(GS)" },    { 92, 92, "Tremolo Depth" },     { 93, 93, "Chorus Level(GS)" },
        { 94, 94, "Celeste Depth" },       { 95, 95, "Phaser Depth" },      { 96, 96, "Data Increment" },
        { 97, 97, "Data Decrement" },      { 98, 98, "Non-RPN*Param LSB(GS)" },
        { 99, 99, "Non-RPN*Param MSB(GS)" }, { 100, 100, "RPN*Parameter LSB(GM)" },
        { 101, 101, "RPN*Parameter MSB(GM)" }, { 120, 120, "All Sound Off*(GS)" },
        { 121, 121, "Reset All Contorllers(GM)" }, { 122, 122, "Local On/Off" },
        { 123, 123, "All Notes Off*(GM)" }, { 124, 124, "Omni Mode Off" }, { 125, 125, "Omni Mode On" },
        { 126, 126, "Mono Mode On" },      { 127, 127, "Poly Mode On" },
    };
    // clang-format on

    std::array<std::string, 128> names;
    names.fill ("--");

    // Each number from first to last inclusive gets its own numbered name through nameInRange.
    for (const auto& range : named)
        for (auto cc = range.first; cc <= range.last; ++cc)
            names[(size_t) cc] = nameInRange (range, cc);

    return names;
}

// The button names in both wordings: the alternative one is "same" as the
// Logic one or a name of its own; notes no row names are empty in both.
struct ButtonRange
{
    // The Logic wording, which is the logicNotes record.
    NamedRange logic;
    // The mkModeNotes record: either same, meaning the Logic text is repeated, or a text of its
    // own, where "" means no name.
    const char* alternative;
};

// same is a null pointer, so it is told apart from "" by pointer comparison. An empty alternative
// stays an empty name instead of copying the Logic text.
const char* const same = nullptr;

// Notes that no row covers, 115 to 127, keep the default-constructed pair of empty strings. The
// row {54, 61, "F"} expands to F1 to F8 in both wordings.
std::array<std::pair<std::string, std::string>, 128> expectedButtonNames()
{
    // clang-format off
    const ButtonRange rows[] {
        { { 0, 7, "REC." }, same },            { { 8, 15, "SOLO." }, same },
        { { 16, 23, "MUTE." }, same },         { { 24, 31, "SEL." }, same },
        { { 32, 39, "Mon" }, same },           { { 40, 40, "Track" }, "Page<<" },
        { { 41, 41, "Send" }, "Page>>" },      { { 42, 42, "Pan/ Surround" }, "Pan" },
        { { 43, 43, "Plug-in" }, "Ins" },      { { 44, 44, "EQ" }, same },
        { { 45, 45, "Inst." }, "FX-Send" },    { { 46, 46, "<<8" }, same },
        { { 47, 47, "8>>" }, same },           { { 48, 48, "1<" }, same },
        { { 49, 49, ">1" }, same },            { { 50, 50, "Flip" }, same },
        { { 51, 51, "Global View" }, "Edit" }, { { 52, 52, "Name/ Value" }, same },
        { { 53, 53, "SMPTE /Beats" }, same },  { { 54, 61, "F" }, same },
        { { 62, 62, "MIDI Tracks" }, "" },     { { 63, 63, "Inputs" }, "" },
        { { 64, 64, "Audio Tracks" }, "" },    { { 65, 65, "Audio Inst" }, "" },
        { { 66, 66, "Aux" }, "" },             { { 67, 67, "Busses" }, "" },
        { { 68, 68, "Outputs" }, "" },         { { 69, 69, "User" }, "" },
        { { 70, 70, "Shift" }, "Undo" },       { { 71, 71, "Option" }, "Redo" },
        { { 72, 72, "Ctrl" }, "Save" },        { { 73, 73, "Cmd/Alt" }, "" },
        { { 74, 74, "Read /Off" }, "Read" },   { { 75, 75, "Write" }, same },
        { { 76, 76, "Trim" }, "" },            { { 77, 77, "Touch" }, "" },
        { { 78, 78, "Latch" }, "Mixer" },      { { 79, 79, "Group" }, "Motor" },
        { { 80, 80, "Save" }, "VSTi" },        { { 81, 81, "Undo" }, "Master" },
        { { 82, 82, "Cancel" }, "" },          { { 83, 83, "Enter" }, "Shift" },
        { { 84, 84, "Marker" }, "Trnspt<" },   { { 85, 85, "Nudge" }, "Trnspt>" },
        { { 86, 86, "Cycle" }, "Loop" },       { { 87, 87, "Drop" }, "Punch" },
        { { 88, 88, "Replace" }, "Prev" },     { { 89, 89, "Click" }, "Add" },
        { { 90, 90, "Solo" }, "Next" },        { { 91, 91, "Rewind" }, same },
        { { 92, 92, "FastFwd" }, same },       { { 93, 93, "Stop" }, same },
        { { 94, 94, "Play" }, same },          { { 95, 95, "Record" }, same },
        { { 96, 96, "Up" }, same },            { { 97, 97, "Down" }, same },
        { { 98, 98, "Left" }, same },          { { 99, 99, "Right" }, same },
        { { 100, 100, "Zoom" }, same },        { { 101, 101, "Scrub" }, same },
        { { 102, 102, "User B" }, "Usr B" },   { { 103, 103, "User A" }, "Usr A" },
        { { 104, 111, "Touch." }, same },      { { 112, 112, "Touch.M" }, same },
        { { 113, 113, "" }, "SMPTE LED" },     { { 114, 114, "" }, "Beats LED" },
    };
    // clang-format on

    std::array<std::pair<std::string, std::string>, 128> names;

    for (const auto& row : rows)
    {
        for (auto note = row.logic.first; note <= row.logic.last; ++note)
        {
            const auto logic = nameInRange (row.logic, note);
            // The comparison is with the null pointer, not with the text, so rows with "" produce
            // an empty alternative name.
            names[(size_t) note] = { logic, row.alternative == same ? logic : std::string (row.alternative) };
        }
    }

    return names;
}
} // namespace

TEST (NameTables, EveryRecordFollowsTheDocumentedRules)
{
    // Both expectation tables are built once, before the loop over all 128 indices.
    const auto controllers = expectedControllerNames();
    const auto buttons = expectedButtonNames();

    for (int i = 0; i < 128; ++i)
    {
        // The char array decays to a pointer and is compared with std::string as text up to its
        // terminator. The padding after it is covered by EveryRecordIsZeroPadded.
        EXPECT_EQ (NOTE[i], expectedNoteName (i)) << "NOTE record " << i;
        EXPECT_EQ (CC[i], controllers[(size_t) i]) << "CC record " << i;
        EXPECT_EQ (logicNotes[i], buttons[(size_t) i].first) << "logicNotes record " << i;
        EXPECT_EQ (mkModeNotes[i], buttons[(size_t) i].second) << "mkModeNotes record " << i;
    }
}

//==============================================================================
TEST (ValueLists, LengthsValuesAndSelections)
{
    // nSelsInFunc2 gives the number of selections in a mode's list: 50 for mode 2 with flag 0,
    // none for mode 2 with flag 1, and 128 for the other cases shown.
    struct Case
    {
        int mode, flag, numSels;
    };
    // clang-format off
    const Case lengths[] {
        { 2, 0, 50 }, { 2, 1, 0 }, { 0, 0, 128 }, { 1, 0, 128 }, { 3, 0, 128 }, { 3, 1, 128 },
    };
    // clang-format on

    for (const auto& c : lengths)
        EXPECT_EQ (Defa::nSelsInFunc2 (c.mode, c.flag), c.numSels) << "mode " << c.mode << ", flag " << c.flag;

    // For these cases getValue2 returns the selection itself, except mode 3 with flag 1, where 17
    // gives 0.
    EXPECT_EQ (Defa::getValue2 (0, 0, 17), 17);
    EXPECT_EQ (Defa::getValue2 (2, 0, 49), 49);
    EXPECT_EQ (Defa::getValue2 (3, 1, 17), 0);

    // -1 means the value has no place in the list. Examples are 50 in the 50-entry mode 2 list
    // (last index 49), 128 or -1 in mode 0, 5 in mode 3 with flag 1, and any value in mode 2 with
    // flag 1, which has no selections.
    struct SelCase
    {
        int mode, flag, value, sel;
    };
    // clang-format off
    const SelCase sels[] {
        { 2, 0, 50, -1 }, { 2, 0, 49, 49 }, { 2, 0, 0, 0 },
        { 0, 0, 127, 127 }, { 0, 0, 128, -1 }, { 0, 0, -1, -1 }, { 1, 0, 64, 64 },
        { 3, 1, 0, 0 }, { 3, 1, 5, -1 }, { 2, 1, 0, -1 },
    };
    // clang-format on

    for (const auto& c : sels)
    {
        // selForval2 and indexForvalue are held to the same answer for every case.
        EXPECT_EQ (Defa::selForval2 (c.mode, c.flag, c.value), c.sel) << "mode " << c.mode << ", value " << c.value;
        EXPECT_EQ (Defa::indexForvalue (c.mode, c.flag, c.value), c.sel) << "mode " << c.mode << ", value " << c.value;
    }
}

// With the same selection, mode and code decide which table is read. In mode 0, codes 9 and 10
// give NOTE records and 14 gives the PITCH record. Mode 3 with code 11 gives a CC record, and
// modes 1 and 7 give the Logic button names. Mode 2 reads its own list, whose flag 1 wording
// differs. Any selection outside the table gives an empty name.
TEST (ValueLists, NamesInTheValueComboBox)
{
    // Code 14 reads PITCH, which reads "--" only after this fill.
    Defa::fillPitchNames();

    struct Case
    {
        int mode, flag, sel, code;
        const char* name;
    };
    // clang-format off
    const Case cases[] {
        { 0, 0, 60, 9, " C(4)" },          { 3, 0, 7, 11, "Volume*(GM)" },
        { 0, 0, 5, 14, "--" },             { 0, 0, 5, 10, " F(-1)" },
        { 1, 0, 96, 9, "Up" },             { 1, 0, 113, 9, "" },
        { 1, 0, 40, 11, "Track" },         { 7, 0, 40, 9, "Track" },
        { 2, 0, 19, 9, "Undo" },           { 2, 0, 50, 9, "" },
        { 2, 1, 19, 9, "Pan" },            { 0, 1, 60, 9, "" },
        // Selections outside the tables.
        { 0, 0, 128, 9, "" },              { 3, 0, -1, 11, "" },
        { 1, 0, 200, 9, "" },              { 2, 0, 51, 9, "" },
        { 2, 0, -1, 9, "" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_STREQ (Defa::getName3 (c.mode, c.flag, c.sel, c.code), c.name)
            << "mode " << c.mode << ", flag " << c.flag << ", sel " << c.sel << ", code " << c.code;
}

// Button labels use the mkModeNotes wording in mode 3 and the Logic wording in modes 0 and 1. Note
// 70 is "Undo" in mode 3 but "Shift" in the others, and mode 0 with flag 1 is empty. A selection
// of -1 or past the list gives "", which is what the label receives when indexForvalue finds no
// place for a value.
TEST (ValueLists, NamesInButtonLabels)
{
    struct Case
    {
        int mode, flag, sel;
        const char* name;
    };
    // clang-format off
    const Case cases[] {
        { 3, 0, 70, "Undo" },   { 0, 0, 70, "Shift" },     { 1, 0, 70, "Shift" },
        { 2, 0, 19, "Undo" },   { 3, 0, 113, "SMPTE LED" }, { 0, 0, 113, "" },
        { 2, 1, 19, "Pan" },    { 0, 1, 70, "" },
        { 2, 0, -1, "" },       { 2, 0, 50, "" },          { 2, 0, 51, "" },
        { 3, 0, 128, "" },      { 0, 0, -1, "" },
    };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_STREQ (Defa::getName (c.mode, c.flag, c.sel), c.name)
            << "mode " << c.mode << ", flag " << c.flag << ", sel " << c.sel;

    // A Pro Tools label for a value outside the list.
    EXPECT_STREQ (Defa::getName (2, 0, Defa::indexForvalue (2, 0, 77)), "");
}
