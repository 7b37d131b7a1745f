// The name tables behind the value lists and the button labels.

#include "app/model/Arrays.h"

#include <algorithm>

using namespace Arrays;

//==============================================================================
namespace
{
// Holds 128 records, one per MIDI note number, each nameWidth characters wide. The {} initialiser
// zeroes every byte, so whatever is not written stays zero.
struct NoteNames
{
    char records[128][nameWidth] {};
};

// " C(4)" for a natural, "C#(4)" for a sharp: the leading blank lines the
// naturals up with the sharps in a list.
constexpr NoteNames buildNoteNames()
{
    // Indexed by pitch class 0..11, starting from C. A sharp takes the letter below it, so index 1
    // is 'C', and with sharps[1] it becomes "C#".
    constexpr char letters[] = "CCDDEFFGGAAB";
    constexpr bool sharps[] { false, true, false, true, false, false, true, false, true, false, true, false };

    NoteNames table;

    for (int note = 0; note < 128; ++note)
    {
        auto* text = table.records[note];
        // For note 61 the pitch class is 1 and the octave is 61 / 12 - 1 = 4, giving "C#(4)". Note
        // 60 gives " C(4)", and note 127 gives pitch class 7 and octave 9, " G(9)".
        const auto pitchClass = note % 12;
        const auto octave = note / 12 - 1;
        int length = 0;

        if (sharps[pitchClass])
        {
            text[length++] = letters[pitchClass];
            text[length++] = '#';
        }
        else
        {
            text[length++] = ' ';
            text[length++] = letters[pitchClass];
        }

        text[length++] = '(';

        // Octaves run from -1 (notes 0..11) to 9 (note 127). Every octave except -1 is therefore
        // one digit, written directly as a character.
        if (octave < 0)
        {
            text[length++] = '-'; // only octave -1 is below zero
            text[length++] = '1';
        }
        else
        {
            text[length++] = static_cast<char> ('0' + octave);
        }

        // Nothing is written after the ')'. The rest of the record keeps the zeros of its
        // initialiser; the longest name is the six characters of " C(-1)" or "C#(-1)".
        text[length] = ')';
    }

    return table;
}

// Built once at compile time. NOTE and the first entry of NCP both refer to these records.
constexpr NoteNames noteNames = buildNoteNames();
} // namespace

// A reference bound to the constexpr table, so NOTE is read in place.
const char (&Arrays::NOTE)[128][nameWidth] = noteNames.records;

//==============================================================================
const char Arrays::CC[128][nameWidth] = {
    "Bank MSB*(GS)",             // 0
    "Modulation(GM)",            // 1
    "Breath",                    // 2
    "--",                        // 3
    "Foot Pedal",                // 4
    "Portamento Time(GM)",       // 5
    "Data Entry MSB(GM)",        // 6
    "Volume*(GM)",               // 7
    "Balance(GM)",               // 8
    "--",                        // 9
    "Pan(GM)",                   // 10
    "Expression*(GM)",           // 11
    "--",                        // 12
    "--",                        // 13
    "--",                        // 14
    "--",                        // 15
    "Pan.1",                     // 16
    "Pan.2",                     // 17
    "Pan.3",                     // 18
    "Pan.4",                     // 19
    "Pan.5",                     // 20
    "Pan.6",                     // 21
    "Pan.7",                     // 22
    "Pan.8",                     // 23
    "--",                        // 24
    "--",                        // 25
    "--",                        // 26
    "--",                        // 27
    "--",                        // 28
    "--",                        // 29
    "--",                        // 30
    "--",                        // 31
    "--",                        // 32
    "--",                        // 33
    "--",                        // 34
    "--",                        // 35
    "--",                        // 36
    "--",                        // 37
    "Data Entry LSB",            // 38
    "--",                        // 39
    "--",                        // 40
    "--",                        // 41
    "--",                        // 42
    "--",                        // 43
    "--",                        // 44
    "--",                        // 45
    "--",                        // 46
    "--",                        // 47
    "--",                        // 48
    "--",                        // 49
    "--",                        // 50
    "--",                        // 51
    "--",                        // 52
    "--",                        // 53
    "--",                        // 54
    "--",                        // 55
    "--",                        // 56
    "--",                        // 57
    "--",                        // 58
    "--",                        // 59
    "--",                        // 60
    "--",                        // 61
    "--",                        // 62
    "--",                        // 63
    "Hold Pedal #1*(GM)",        // 64
    "Portamento(Gs)",            // 65
    "Sostenuto(Gs)",             // 66
    "Soft Pedal(Gs)",            // 67
    "Legato Pedal",              // 68
    "Hold Pedal #2",             // 69
    "Sound Variation",           // 70
    "Sound Timbre",              // 71
    "Sound Release Time",        // 72
    "Sound Attack Time",         // 73
    "Sound Brightness",          // 74
    "Sound Control #6",          // 75
    "Sound Control #7",          // 76
    "Sound Control #8",          // 77
    "Sound Control #9",          // 78
    "Sound Control #10",         // 79
    "GP Control #5",             // 80
    "GP Control #6",             // 81
    "GP Control #7",             // 82
    "GP Control #8",             // 83
    "Portamento Control(GS)",    // 84
    "--",                        // 85
    "--",                        // 86
    "--",                        // 87
    "--",                        // 88
    "--",                        // 89
    "--",                        // 90
    "Reverb Level(GS)",          // 91
    "Tremolo Depth",             // 92
    "Chorus Level(GS)",          // 93
    "Celeste Depth",             // 94
    "Phaser Depth",              // 95
    "Data Increment",            // 96
    "Data Decrement",            // 97
    "Non-RPN*Param LSB(GS)",     // 98
    "Non-RPN*Param MSB(GS)",     // 99
    "RPN*Parameter LSB(GM)",     // 100
    "RPN*Parameter MSB(GM)",     // 101
    "--",                        // 102
    "--",                        // 103
    "--",                        // 104
    "--",                        // 105
    "--",                        // 106
    "--",                        // 107
    "--",                        // 108
    "--",                        // 109
    "--",                        // 110
    "--",                        // 111
    "--",                        // 112
    "--",                        // 113
    "--",                        // 114
    "--",                        // 115
    "--",                        // 116
    "--",                        // 117
    "--",                        // 118
    "--",                        // 119
    "All Sound Off*(GS)",        // 120
    "Reset All Contorllers(GM)", // 121
    "Local On/Off",              // 122
    "All Notes Off*(GM)",        // 123
    "Omni Mode Off",             // 124
    "Omni Mode On",              // 125
    "Mono Mode On",              // 126
    "Poly Mode On",              // 127
};

//==============================================================================
char Arrays::PITCH[128][nameWidth] {};

// Unlike the tables above, PITCH is filled at run time. Each of its 128 records becomes "--"
// followed by zeros, so calling this again gives the same table.
void Defa::fillPitchNames()
{
    for (auto& record : PITCH)
    {
        // Zeroing the whole record first ends "--" with a terminator, whatever the record held
        // before.
        std::fill (std::begin (record), std::end (record), '\0');
        record[0] = '-';
        record[1] = '-';
    }
}

//==============================================================================
const char (*const Arrays::NCP[4])[nameWidth] { noteNames.records, CC, PITCH, nullptr };

//==============================================================================
namespace
{
// Same layout as NoteNames: 128 zeroed records indexed by note number, one per button. A note that
// no row names (115..127 here) stays an empty string.
struct ButtonNames
{
    char records[128][nameWidth] {};
};

// A button's name in the Logic wording and in the alternative one; the
// alternative is the Logic name unless a row gives its own ("" is a button
// without a name). A row with a count names that many buttons from its first
// note on, each after its number: "REC." over 8 buttons is "REC.1" to "REC.8".
struct ButtonRow
{
    // Note number of the row's first button. The row covers notes firstNote to firstNote + count -
    // 1.
    int firstNote;
    // Number of buttons in the row. When there is more than one, each name gets a numbered suffix;
    // counts here are at most 8, so each suffix is a single digit.
    int count;
    const char* logic;
    // sameAsLogic takes the logic name instead. An empty string gives the button no name in the
    // alternative wording.
    const char* alternative;
};

// A null pointer, so a row that has no alternative of its own is told apart from one whose
// alternative is "".
constexpr const char* sameAsLogic = nullptr;

// clang-format off
constexpr ButtonRow buttonRows[] {
    // The channel strips: eight of each, named alike in both wordings.
    { 0, 8, "REC.", sameAsLogic },           { 8, 8, "SOLO.", sameAsLogic },
    { 16, 8, "MUTE.", sameAsLogic },         { 24, 8, "SEL.", sameAsLogic },
    { 32, 8, "Mon", sameAsLogic },

    { 40, 1, "Track", "Page<<" },            { 41, 1, "Send", "Page>>" },
    { 42, 1, "Pan/ Surround", "Pan" },       { 43, 1, "Plug-in", "Ins" },
    { 44, 1, "EQ", sameAsLogic },            { 45, 1, "Inst.", "FX-Send" },
    { 46, 1, "<<8", sameAsLogic },           { 47, 1, "8>>", sameAsLogic },
    { 48, 1, "1<", sameAsLogic },            { 49, 1, ">1", sameAsLogic },
    { 50, 1, "Flip", sameAsLogic },          { 51, 1, "Global View", "Edit" },
    { 52, 1, "Name/ Value", sameAsLogic },   { 53, 1, "SMPTE /Beats", sameAsLogic },
    { 54, 8, "F", sameAsLogic },

    { 62, 1, "MIDI Tracks", "" },            { 63, 1, "Inputs", "" },
    { 64, 1, "Audio Tracks", "" },           { 65, 1, "Audio Inst", "" },
    { 66, 1, "Aux", "" },                    { 67, 1, "Busses", "" },
    { 68, 1, "Outputs", "" },                { 69, 1, "User", "" },
    { 70, 1, "Shift", "Undo" },              { 71, 1, "Option", "Redo" },
    { 72, 1, "Ctrl", "Save" },               { 73, 1, "Cmd/Alt", "" },
    { 74, 1, "Read /Off", "Read" },          { 75, 1, "Write", sameAsLogic },
    { 76, 1, "Trim", "" },                   { 77, 1, "Touch", "" },
    { 78, 1, "Latch", "Mixer" },             { 79, 1, "Group", "Motor" },
    { 80, 1, "Save", "VSTi" },               { 81, 1, "Undo", "Master" },
    { 82, 1, "Cancel", "" },                 { 83, 1, "Enter", "Shift" },
    { 84, 1, "Marker", "Trnspt<" },          { 85, 1, "Nudge", "Trnspt>" },
    { 86, 1, "Cycle", "Loop" },              { 87, 1, "Drop", "Punch" },
    { 88, 1, "Replace", "Prev" },            { 89, 1, "Click", "Add" },
    { 90, 1, "Solo", "Next" },

    // The transport and the cursor keys, named alike in both wordings.
    { 91, 1, "Rewind", sameAsLogic },        { 92, 1, "FastFwd", sameAsLogic },
    { 93, 1, "Stop", sameAsLogic },          { 94, 1, "Play", sameAsLogic },
    { 95, 1, "Record", sameAsLogic },        { 96, 1, "Up", sameAsLogic },
    { 97, 1, "Down", sameAsLogic },          { 98, 1, "Left", sameAsLogic },
    { 99, 1, "Right", sameAsLogic },         { 100, 1, "Zoom", sameAsLogic },
    { 101, 1, "Scrub", sameAsLogic },        { 102, 1, "User B", "Usr B" },
    { 103, 1, "User A", "Usr A" },

    // The faders' touch sensors.
    { 104, 8, "Touch.", sameAsLogic },       { 112, 1, "Touch.M", sameAsLogic },

    { 113, 1, "", "SMPTE LED" },             { 114, 1, "", "Beats LED" },
};
// clang-format on

constexpr ButtonNames buildButtonNames (bool alternativeWording)
{
    // For example, the row {54, 8, "F", sameAsLogic} writes "F1" to "F8" into records 54..61 in
    // both wordings. The row {70, 1, "Shift", "Undo"} writes "Shift" or "Undo" into record 70,
    // with no number.
    ButtonNames table;

    for (const auto& row : buttonRows)
    {
        // The null test comes before the alternative is read, so a sameAsLogic row never has its
        // null pointer used as a name.
        const auto* name = alternativeWording && row.alternative != sameAsLogic ? row.alternative : row.logic;

        for (int i = 0; i < row.count; ++i)
        {
            auto* text = table.records[row.firstNote + i];
            int length = 0;

            // The name is copied character by character inside the constexpr builder. The loop
            // stops at the name's terminator, and the record's zeros end the copy.
            while (name[length] != '\0')
            {
                text[length] = name[length];
                ++length;
            }

            // A digit follows the name only in rows of several buttons; '1' + i makes button i of
            // the row number i + 1.
            if (row.count > 1)
                text[length] = static_cast<char> ('1' + i);
        }
    }

    return table;
}

// Both wordings are built at compile time from the one list of rows, so changing a row changes
// both.
constexpr ButtonNames logicWording = buildButtonNames (false);
constexpr ButtonNames alternativeWording = buildButtonNames (true);
} // namespace

// logicNotes and mkModeNotes are references into the two built tables and are read in place.
const char (&Arrays::logicNotes)[128][nameWidth] = logicWording.records;
const char (&Arrays::mkModeNotes)[128][nameWidth] = alternativeWording.records;

//==============================================================================
const char Arrays::msgTypes[3][msgTypeWidth] { "Note", "CC", "Pitch" };
