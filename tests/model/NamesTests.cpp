#include "app/model/Arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace Arrays;

namespace
{
// A record must be a text followed only by zero bytes up to its width.
template <size_t Width>
void expectZeroPadded (const char (&record)[Width], const char* tableName, int index)
{
    const auto length = (size_t) (std::find (record, record + Width, '\0') - record);
    ASSERT_LT (length, Width) << tableName << " record " << index << " is not terminated";

    for (auto i = length; i < Width; ++i)
        ASSERT_EQ (record[i], '\0') << tableName << " record " << index << " byte " << i;
}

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

TEST (NameTables, MessageTypeNamesAndTheTablePerType)
{
    EXPECT_STREQ (msgTypes[0], "Note");
    EXPECT_STREQ (msgTypes[1], "CC");
    EXPECT_STREQ (msgTypes[2], "Pitch");
    EXPECT_EQ (sizeof (msgTypes[0]), 20u);

    EXPECT_EQ (NCP[0], &NOTE[0]);
    EXPECT_EQ (NCP[1], &CC[0]);
    EXPECT_EQ (NCP[2], &PITCH[0]);
    EXPECT_EQ (NCP[3], nullptr);
}

TEST (NameTables, EveryRecordIsZeroPadded)
{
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

    char expected[nameWidth] {};
    expected[0] = expected[1] = '-';

    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (std::memcmp (PITCH[i], expected, sizeof (expected)), 0) << "record " << i;
}

//==============================================================================
namespace
{
// Whole copies of the name tables, written out from the device's
// documentation, so that a typo anywhere in the program's tables shows (the
// cases above only sample them).
const char* const handNotes[128] {
    /*   0 */ " C(-1)",
    "C#(-1)",
    " D(-1)",
    "D#(-1)",
    " E(-1)",
    " F(-1)",
    "F#(-1)",
    " G(-1)",
    "G#(-1)",
    " A(-1)",
    "A#(-1)",
    " B(-1)",
    /*  12 */ " C(0)",
    "C#(0)",
    " D(0)",
    "D#(0)",
    " E(0)",
    " F(0)",
    "F#(0)",
    " G(0)",
    "G#(0)",
    " A(0)",
    "A#(0)",
    " B(0)",
    /*  24 */ " C(1)",
    "C#(1)",
    " D(1)",
    "D#(1)",
    " E(1)",
    " F(1)",
    "F#(1)",
    " G(1)",
    "G#(1)",
    " A(1)",
    "A#(1)",
    " B(1)",
    /*  36 */ " C(2)",
    "C#(2)",
    " D(2)",
    "D#(2)",
    " E(2)",
    " F(2)",
    "F#(2)",
    " G(2)",
    "G#(2)",
    " A(2)",
    "A#(2)",
    " B(2)",
    /*  48 */ " C(3)",
    "C#(3)",
    " D(3)",
    "D#(3)",
    " E(3)",
    " F(3)",
    "F#(3)",
    " G(3)",
    "G#(3)",
    " A(3)",
    "A#(3)",
    " B(3)",
    /*  60 */ " C(4)",
    "C#(4)",
    " D(4)",
    "D#(4)",
    " E(4)",
    " F(4)",
    "F#(4)",
    " G(4)",
    "G#(4)",
    " A(4)",
    "A#(4)",
    " B(4)",
    /*  72 */ " C(5)",
    "C#(5)",
    " D(5)",
    "D#(5)",
    " E(5)",
    " F(5)",
    "F#(5)",
    " G(5)",
    "G#(5)",
    " A(5)",
    "A#(5)",
    " B(5)",
    /*  84 */ " C(6)",
    "C#(6)",
    " D(6)",
    "D#(6)",
    " E(6)",
    " F(6)",
    "F#(6)",
    " G(6)",
    "G#(6)",
    " A(6)",
    "A#(6)",
    " B(6)",
    /*  96 */ " C(7)",
    "C#(7)",
    " D(7)",
    "D#(7)",
    " E(7)",
    " F(7)",
    "F#(7)",
    " G(7)",
    "G#(7)",
    " A(7)",
    "A#(7)",
    " B(7)",
    /* 108 */ " C(8)",
    "C#(8)",
    " D(8)",
    "D#(8)",
    " E(8)",
    " F(8)",
    "F#(8)",
    " G(8)",
    "G#(8)",
    " A(8)",
    "A#(8)",
    " B(8)",
    /* 120 */ " C(9)",
    "C#(9)",
    " D(9)",
    "D#(9)",
    " E(9)",
    " F(9)",
    "F#(9)",
    " G(9)",
};

const char* const handControllers[128] {
    /*   0 */ "Bank MSB*(GS)",
    "Modulation(GM)",
    "Breath",
    "--",
    /*   4 */ "Foot Pedal",
    "Portamento Time(GM)",
    "Data Entry MSB(GM)",
    "Volume*(GM)",
    /*   8 */ "Balance(GM)",
    "--",
    "Pan(GM)",
    "Expression*(GM)",
    /*  12 */ "--",
    "--",
    "--",
    "--",
    /*  16 */ "Pan.1",
    "Pan.2",
    "Pan.3",
    "Pan.4",
    /*  20 */ "Pan.5",
    "Pan.6",
    "Pan.7",
    "Pan.8",
    /*  24 */ "--",
    "--",
    "--",
    "--",
    /*  28 */ "--",
    "--",
    "--",
    "--",
    /*  32 */ "--",
    "--",
    "--",
    "--",
    /*  36 */ "--",
    "--",
    "Data Entry LSB",
    "--",
    /*  40 */ "--",
    "--",
    "--",
    "--",
    /*  44 */ "--",
    "--",
    "--",
    "--",
    /*  48 */ "--",
    "--",
    "--",
    "--",
    /*  52 */ "--",
    "--",
    "--",
    "--",
    /*  56 */ "--",
    "--",
    "--",
    "--",
    /*  60 */ "--",
    "--",
    "--",
    "--",
    /*  64 */ "Hold Pedal #1*(GM)",
    "Portamento(Gs)",
    "Sostenuto(Gs)",
    "Soft Pedal(Gs)",
    /*  68 */ "Legato Pedal",
    "Hold Pedal #2",
    "Sound Variation",
    "Sound Timbre",
    /*  72 */ "Sound Release Time",
    "Sound Attack Time",
    "Sound Brightness",
    "Sound Control #6",
    /*  76 */ "Sound Control #7",
    "Sound Control #8",
    "Sound Control #9",
    "Sound Control #10",
    /*  80 */ "GP Control #5",
    "GP Control #6",
    "GP Control #7",
    "GP Control #8",
    /*  84 */ "Portamento Control(GS)",
    "--",
    "--",
    "--",
    /*  88 */ "--",
    "--",
    "--",
    "Reverb Level(GS)",
    /*  92 */ "Tremolo Depth",
    "Chorus Level(GS)",
    "Celeste Depth",
    "Phaser Depth",
    /*  96 */ "Data Increment",
    "Data Decrement",
    "Non-RPN*Param LSB(GS)",
    "Non-RPN*Param MSB(GS)",
    /* 100 */ "RPN*Parameter LSB(GM)",
    "RPN*Parameter MSB(GM)",
    "--",
    "--",
    /* 104 */ "--",
    "--",
    "--",
    "--",
    /* 108 */ "--",
    "--",
    "--",
    "--",
    /* 112 */ "--",
    "--",
    "--",
    "--",
    /* 116 */ "--",
    "--",
    "--",
    "--",
    /* 120 */ "All Sound Off*(GS)",
    "Reset All Contorllers(GM)",
    "Local On/Off",
    "All Notes Off*(GM)",
    /* 124 */ "Omni Mode Off",
    "Omni Mode On",
    "Mono Mode On",
    "Poly Mode On",
};

const char* const handLogicWording[128] {
    /*   0 */ "REC.1",
    "REC.2",
    "REC.3",
    "REC.4",
    /*   4 */ "REC.5",
    "REC.6",
    "REC.7",
    "REC.8",
    /*   8 */ "SOLO.1",
    "SOLO.2",
    "SOLO.3",
    "SOLO.4",
    /*  12 */ "SOLO.5",
    "SOLO.6",
    "SOLO.7",
    "SOLO.8",
    /*  16 */ "MUTE.1",
    "MUTE.2",
    "MUTE.3",
    "MUTE.4",
    /*  20 */ "MUTE.5",
    "MUTE.6",
    "MUTE.7",
    "MUTE.8",
    /*  24 */ "SEL.1",
    "SEL.2",
    "SEL.3",
    "SEL.4",
    /*  28 */ "SEL.5",
    "SEL.6",
    "SEL.7",
    "SEL.8",
    /*  32 */ "Mon1",
    "Mon2",
    "Mon3",
    "Mon4",
    /*  36 */ "Mon5",
    "Mon6",
    "Mon7",
    "Mon8",
    /*  40 */ "Track",
    "Send",
    "Pan/ Surround",
    "Plug-in",
    /*  44 */ "EQ",
    "Inst.",
    "<<8",
    "8>>",
    /*  48 */ "1<",
    ">1",
    "Flip",
    "Global View",
    /*  52 */ "Name/ Value",
    "SMPTE /Beats",
    "F1",
    "F2",
    /*  56 */ "F3",
    "F4",
    "F5",
    "F6",
    /*  60 */ "F7",
    "F8",
    "MIDI Tracks",
    "Inputs",
    /*  64 */ "Audio Tracks",
    "Audio Inst",
    "Aux",
    "Busses",
    /*  68 */ "Outputs",
    "User",
    "Shift",
    "Option",
    /*  72 */ "Ctrl",
    "Cmd/Alt",
    "Read /Off",
    "Write",
    /*  76 */ "Trim",
    "Touch",
    "Latch",
    "Group",
    /*  80 */ "Save",
    "Undo",
    "Cancel",
    "Enter",
    /*  84 */ "Marker",
    "Nudge",
    "Cycle",
    "Drop",
    /*  88 */ "Replace",
    "Click",
    "Solo",
    "Rewind",
    /*  92 */ "FastFwd",
    "Stop",
    "Play",
    "Record",
    /*  96 */ "Up",
    "Down",
    "Left",
    "Right",
    /* 100 */ "Zoom",
    "Scrub",
    "User B",
    "User A",
    /* 104 */ "Touch.1",
    "Touch.2",
    "Touch.3",
    "Touch.4",
    /* 108 */ "Touch.5",
    "Touch.6",
    "Touch.7",
    "Touch.8",
    /* 112 */ "Touch.M",
    "",
    "",
    "",
    /* 116 */ "",
    "",
    "",
    "",
    /* 120 */ "",
    "",
    "",
    "",
    /* 124 */ "",
    "",
    "",
    "",
};

const char* const handAlternativeWording[128] {
    /*   0 */ "REC.1",
    "REC.2",
    "REC.3",
    "REC.4",
    /*   4 */ "REC.5",
    "REC.6",
    "REC.7",
    "REC.8",
    /*   8 */ "SOLO.1",
    "SOLO.2",
    "SOLO.3",
    "SOLO.4",
    /*  12 */ "SOLO.5",
    "SOLO.6",
    "SOLO.7",
    "SOLO.8",
    /*  16 */ "MUTE.1",
    "MUTE.2",
    "MUTE.3",
    "MUTE.4",
    /*  20 */ "MUTE.5",
    "MUTE.6",
    "MUTE.7",
    "MUTE.8",
    /*  24 */ "SEL.1",
    "SEL.2",
    "SEL.3",
    "SEL.4",
    /*  28 */ "SEL.5",
    "SEL.6",
    "SEL.7",
    "SEL.8",
    /*  32 */ "Mon1",
    "Mon2",
    "Mon3",
    "Mon4",
    /*  36 */ "Mon5",
    "Mon6",
    "Mon7",
    "Mon8",
    /*  40 */ "Page<<",
    "Page>>",
    "Pan",
    "Ins",
    /*  44 */ "EQ",
    "FX-Send",
    "<<8",
    "8>>",
    /*  48 */ "1<",
    ">1",
    "Flip",
    "Edit",
    /*  52 */ "Name/ Value",
    "SMPTE /Beats",
    "F1",
    "F2",
    /*  56 */ "F3",
    "F4",
    "F5",
    "F6",
    /*  60 */ "F7",
    "F8",
    "",
    "",
    /*  64 */ "",
    "",
    "",
    "",
    /*  68 */ "",
    "",
    "Undo",
    "Redo",
    /*  72 */ "Save",
    "",
    "Read",
    "Write",
    /*  76 */ "",
    "",
    "Mixer",
    "Motor",
    /*  80 */ "VSTi",
    "Master",
    "",
    "Shift",
    /*  84 */ "Trnspt<",
    "Trnspt>",
    "Loop",
    "Punch",
    /*  88 */ "Prev",
    "Add",
    "Next",
    "Rewind",
    /*  92 */ "FastFwd",
    "Stop",
    "Play",
    "Record",
    /*  96 */ "Up",
    "Down",
    "Left",
    "Right",
    /* 100 */ "Zoom",
    "Scrub",
    "Usr B",
    "Usr A",
    /* 104 */ "Touch.1",
    "Touch.2",
    "Touch.3",
    "Touch.4",
    /* 108 */ "Touch.5",
    "Touch.6",
    "Touch.7",
    "Touch.8",
    /* 112 */ "Touch.M",
    "SMPTE LED",
    "Beats LED",
    "",
    /* 116 */ "",
    "",
    "",
    "",
    /* 120 */ "",
    "",
    "",
    "",
    /* 124 */ "",
    "",
    "",
    "",
};
} // namespace

TEST (NameTables, EveryRecordMatchesItsCopyWrittenByHand)
{
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_STREQ (NOTE[i], handNotes[i]) << "NOTE record " << i;
        EXPECT_STREQ (CC[i], handControllers[i]) << "CC record " << i;
        EXPECT_STREQ (logicNotes[i], handLogicWording[i]) << "logicNotes record " << i;
        EXPECT_STREQ (mkModeNotes[i], handAlternativeWording[i]) << "mkModeNotes record " << i;
    }
}

//==============================================================================
TEST (ValueLists, LengthsValuesAndSelections)
{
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

    EXPECT_EQ (Defa::getValue2 (0, 0, 17), 17);
    EXPECT_EQ (Defa::getValue2 (2, 0, 49), 49);
    EXPECT_EQ (Defa::getValue2 (3, 1, 17), 0);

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
        EXPECT_EQ (Defa::selForval2 (c.mode, c.flag, c.value), c.sel) << "mode " << c.mode << ", value " << c.value;
        EXPECT_EQ (Defa::indexForvalue (c.mode, c.flag, c.value), c.sel) << "mode " << c.mode << ", value " << c.value;
    }
}

TEST (ValueLists, NamesInTheValueComboBox)
{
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
