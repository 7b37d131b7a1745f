/*
 * Checks how port names become product ids through Product::fromDeviceName: the order in which
 * similar names are told apart, near misses, and names cut short the way WinMM cuts them after 31
 * characters. A cut length of 0 means a name is taken as whole. Further tests cover spotting a cut
 * firmware-upgrade port, the catalogue's names and PID validity, and
 * DeviceHelpers::getDeviceNames, which is fed by a backend that only lists names. In every table,
 * 2000 is the id expected for a name that matches nothing; validPID rejects it.
 */
#include "zorvane_core/PortNames.h"
#include "zorvane_core/Product.h"
#include "zorvane_firmware/transfer/DeviceHelpers.h"

#include <gtest/gtest.h>

using zorvane::Product;

namespace
{
// One row of the recognition tables: a port name and the id it should give.
struct NameCase
{
    const char* portName;
    int expectedPid;
};

// Looks the name up with the default cut length, which is the platform's cut as the last check of
// NamesCutByWindows shows.
void expectRecognised (const NameCase& c)
{
    // The PID is cast to int so it compares with the table's plain numbers, and the failure
    // message names the port.
    EXPECT_EQ ((int) Product::fromDeviceName (c.portName).getPID(), c.expectedPid) << "port name '" << c.portName << "'";
}
} // namespace

//==============================================================================
TEST (ProductRecognition, TieBreaksAndNearMisses)
{
    // Longer names must win over their prefixes ("Dalvi K+" gives 156, "Dalvi K" gives 117). Case
    // and surrounding spaces are ignored ("  DALVI V+ " gives 170). A missing or misplaced space
    // ("OstraPro R", "Merrow 5") matches nothing.
    const NameCase cases[] = {
        { "Dalvi K+", 156 },
        { "Dalvi K", 117 },
        { "Dalvi R+ Port 1", 161 },
        { "  DALVI V+ ", 170 },
        { "dAlVi v+", 170 },
        { "Ostra Pro RS", 130 },
        { "Ostra Pro R", 94 },
        { "Ostra Pro G2", 176 },
        { "Ostra Ex G2", 177 },
        { "Ostra Pro", 79 },
        { "OstraPro R", 2000 },
        { "Merrow 3T VST", 133 },
        { "Merrow 3T (TS III)", 133 },
        { "Merrow 3T", 111 },
        { "Merrow 3R", 147 },
        { "Merrow 3 Lite", 141 },
        { "Mer row 5", 103 },
        { "Merrow 5", 2000 },
        { "Merrow T", 2000 },
        { "", 2000 },
        { "   ", 2000 },
        { "Zorvane firmware upgrade", 2000 },
        { "USB Audio Device", 2000 }
    };

    for (const auto& c : cases)
        expectRecognised (c);
}

// The separators '_' and '-' stand where a pattern accepts any one character, so each row also
// checks that looseness.
TEST (ProductRecognition, EveryPatternInItsOrder)
{
    // One name per pattern, in the patterns' order; the word separators vary
    // where the pattern accepts any one character.
    const NameCase cases[] = {
        { "Ostra Pro RS MIDI 1", 130 },
        { "Ostra Pro R Port 2", 94 },
        { "Ostra_Pro_G2", 176 },
        { "Ostra-Ex G2", 177 },
        { "Ostra Pro MIDI 1", 79 },
        { "Ostra Ex MIDI", 89 },
        { "Dalvi_K+", 156 },
        { "Dalvi-K", 117 },
        { "Dalvi R+", 161 },
        { "Dalvi R", 118 },
        { "Dalvi V+", 170 },
        { "Dalvi Go", 186 },
        { "DalviLite", 179 },
        { "Merrow 3R", 147 },
        { "Merrow_4R", 148 },
        { "Merrow 5R", 149 },
        { "Merrow 6R", 150 },
        { "Merrow 8R", 151 },
        { "Merrow 3T VST", 133 },
        { "Merrow 3T (TS III)", 133 },
        { "Merrow 4T VST", 134 },
        { "Merrow 4T (TS III)", 134 },
        { "Merrow 5T VST", 135 },
        { "Merrow 5T (TS-III)", 135 },
        { "Merrow 6T VST", 136 },
        { "Merrow 6T (TS III)", 136 },
        { "Merrow 8T VST", 137 },
        { "Merrow 8T (TS III)", 137 },
        { "Merrow 3T", 111 },
        { "Merrow 4T", 112 },
        { "Merrow 5T", 113 },
        { "Merrow 6T", 114 },
        { "Merrow 8T", 126 },
        { "Merrow 3 Lite", 141 },
        { "Merrow 4 Lite", 142 },
        { "Merrow 5_Lite", 143 },
        { "Merrow 6 Lite", 144 },
        { "Merrow 8 Lite", 145 },
        { "Mer row 3", 101 },
        { "Mer-row 4", 102 },
        { "Mer row 5", 103 },
        { "Mer row 6", 104 },
        { "Mer row 8", 125 }
    };

    for (const auto& c : cases)
        expectRecognised (c);
}

//==============================================================================
namespace
{
/** The name WinMM shows for a port whose name ends, where it is cut after 31
    characters, in `visibleEnd`: "######## (Zorvane Dalvi V".
*/
juce::String cutPortName (const char* visibleEnd)
{
    // With " (Zorvane " at 10 characters and "Dalvi V" at 7, the end is 17 characters long.
    const auto end = juce::String (" (Zorvane ") + visibleEnd;
    // It is padded in front with '#' up to the cut length; for "Dalvi V" that is 31 - 17 = 14 of
    // them, giving the 31 characters the loop asserts.
    return juce::String::repeatedString ("#", zorvane::PortNames::winMMCutLength - end.length()) + end;
}
} // namespace

TEST (ProductRecognition, NamesCutByWindows)
{
    // Every product whose recognition a cut after 31 characters changes: what
    // the cut name gives, and what the same text gives where names are whole.
    struct Case
    {
        const char* visibleEnd;
        // Expected id when the name is read as cut at 31 characters.
        int cutPid;
        // Expected id when the same text is read as a whole name (cut length 0).
        int wholePid;
    };

    // A cut can open a match ("Dalvi V" gives 170 only when cut), close one (a cut "Dalvi K" could
    // have been "Dalvi K+", so it gives 2000), or change it ("Ostra Pro G" gives 176 cut, 79
    // whole).
    const Case cases[] = {
        { "Dalvi V", 170, 2000 },
        { "Dalvi G", 186, 2000 },
        { "DalviLi", 179, 2000 },
        { "Dalvi K", 2000, 117 },    // Dalvi K or Dalvi K+
        { "Dalvi R", 2000, 118 },    // Dalvi R or Dalvi R+
        { "Ostra Pro R", 2000, 94 }, // OstraPro R or RS
        { "Ostra Pro G", 176, 79 },
        { "Ostra Pro", 2000, 79 },
        { "Ostra Ex G", 177, 89 },
        { "Ostra Ex", 2000, 89 },
        { "Merrow 3T", 2000, 111 }, // Merrow 3T or its Tessel III form
        { "Merrow 3T V", 133, 111 },
        { "Merrow 3T (T", 133, 111 },
        { "Merrow 3 L", 141, 2000 },
        { "Merrow 4T", 2000, 112 },
        { "Merrow 4T V", 134, 112 },
        { "Merrow 4T (T", 134, 112 },
        { "Merrow 4 L", 142, 2000 },
        { "Merrow 5T", 2000, 113 },
        { "Merrow 5T V", 135, 113 },
        { "Merrow 5T (T", 135, 113 },
        { "Merrow 5 L", 143, 2000 },
        { "Merrow 6T", 2000, 114 },
        { "Merrow 6T V", 136, 114 },
        { "Merrow 6T (T", 136, 114 },
        { "Merrow 6 L", 144, 2000 },
        { "Merrow 8T", 2000, 126 },
        { "Merrow 8T V", 137, 126 },
        { "Merrow 8T (T", 137, 126 },
        { "Merrow 8 L", 145, 2000 },
        // Names a cut leaves as they are.
        { "Dalvi V+", 170, 170 },
        { "Dalvi K+", 156, 156 },
        { "Merrow 3R", 147, 147 },
        { "Merrow 5 Lite", 143, 143 },
        { "Ostra Pro RS", 130, 130 },
        { "Mer row 4", 102, 102 },
        { "Dalvi", 2000, 2000 },
        { "Merrow", 2000, 2000 },
        { "Mer row", 2000, 2000 },
        { "Zorvane firmware upgr", 2000, 2000 }
    };

    for (const auto& c : cases)
    {
        const auto name = cutPortName (c.visibleEnd);
        // Every case relies on the name being exactly the cut length; otherwise it would not count
        // as cut.
        ASSERT_EQ (name.length(), 31) << name;
        EXPECT_EQ ((int) Product::fromDeviceName (name, zorvane::PortNames::winMMCutLength).getPID(), c.cutPid) << "cut name '" << name << "'";
        EXPECT_EQ ((int) Product::fromDeviceName (name, 0).getPID(), c.wholePid) << "whole name '" << name << "'";

        // One character shorter, the name was not cut.
        const auto shorter = name.substring (1);
        // Dropping one leading '#' leaves 30 characters, shorter than the cut, so even with the
        // cut length passed the name is read as whole.
        EXPECT_EQ ((int) Product::fromDeviceName (shorter, zorvane::PortNames::winMMCutLength).getPID(), c.wholePid) << "name '" << shorter << "'";
    }

    // The program itself uses the system's cut.
    EXPECT_EQ ((int) Product::fromDeviceName (cutPortName ("Dalvi V")).getPID(),
               zorvane::PortNames::platformCutLength() == 31 ? 170 : 2000);
#if JUCE_WINDOWS
    // Only Windows cuts names, at 31 characters.
    EXPECT_EQ (zorvane::PortNames::platformCutLength(), 31);
#else
    // Elsewhere a cut length of 0 means names are never treated as cut.
    EXPECT_EQ (zorvane::PortNames::platformCutLength(), 0);
#endif
}

TEST (ProductRecognition, BootloaderPortCutByWindows)
{
    struct Case
    {
        juce::String portName;
        bool cutBootloader;
    };

    // The bootloader name must be cut at exactly 31 characters: the 30-character row is not cut.
    // "Zorvane" must also start a word of its own after a space, and the rows with "XZorvane" or a
    // preceding "A" fail.
    const Case cases[] = {
        { cutPortName ("Zorvane firmware upgr"), true },
        { "MIDIOUT2 (Zorvane firmware upgr", true },
        { "MIDIOUT12 (Zorvane firmware upg", true },
        { "MIDIOUT2 (USB MIDI) (Zorvane f", false }, // 30 characters: not cut
        { "MIDIOUT2 (USB MIDI)  (Zorvane f", true },
        { "MIDIOUT2 (USB MIDI) (Zorvane fi", true },
        { "MIDIOUT2 (USB MIDI) (XZorvane f", false }, // not a word of its own
        { "MIDIOUT2 (USB MIDI) (A Zorvane ", false },
        { "MIDIOUT2 (Zorvane Dalvi V+ Port", false }
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (zorvane::PortNames::endsWithCutBootloaderName (c.portName, zorvane::PortNames::winMMCutLength), c.cutBootloader)
            << "'" << c.portName << "' (" << c.portName.length() << " characters)";
        // With a cut length of 0 no name counts as a cut bootloader name, whatever its text.
        EXPECT_FALSE (zorvane::PortNames::endsWithCutBootloaderName (c.portName, 0)) << c.portName;
    }
}

//==============================================================================
TEST (ProductCatalogue, NamesAndValidity)
{
    struct Case
    {
        int pid;
        const char* name;
        bool valid;
    };

    // Ids with no product of their own, such as 171 and 0, are still valid and named "Unknown";
    // 2000 is named "Unknown" but invalid.
    const Case cases[] = {
        { 79, "OstraPro", true },
        { 94, "OstraPro R", true },
        { 110, "Merrow T", true },
        { 130, "OstraPro RS", true },
        { 133, "Merrow 3T (Tessel III)", true },
        { 145, "Merrow 8 Lite", true },
        { 156, "Dalvi K+", true },
        { 170, "Dalvi V+", true },
        { 177, "OstraEx G2", true },
        { 179, "DalviLite", true },
        { 186, "Dalvi Go", true },
        { 171, "Unknown", true },
        { 0, "Unknown", true },
        { 2000, "Unknown", false }
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Product::getName (Product::PID (c.pid)), c.name) << c.pid;
        EXPECT_EQ (Product::validPID (c.pid), c.valid) << c.pid;
    }
}

//==============================================================================
namespace
{
/** Lists the names it is given; opens nothing. */
class ListingBackend final : public zorvane::MidiBackend
{
public:
    // Names returned as they are, blanks and duplicates included, so getDeviceNames' own filtering
    // is what the test sees.
    juce::StringArray outputs, inputs;

    juce::StringArray getOutputNames() override { return outputs; }
    juce::StringArray getInputNames() override { return inputs; }
    // Returns an empty pointer; the test never opens a port.
    std::unique_ptr<zorvane::MidiOutputPort> openOutput (int) override { return {}; }
    std::unique_ptr<zorvane::MidiInputPort> openInput (int, juce::MidiInputCallback&) override { return {}; }
};
} // namespace

TEST (DeviceHelpers, NamesListedOnceWithoutBlanks)
{
    ListingBackend midi;
    midi.outputs = { "A", "", "A", "B", "   " };
    // "b" and "B" are both kept in the expected inputs, so duplicates are judged case-sensitively.
    // Only the second "b" is dropped, and whitespace-only names go too.
    midi.inputs = { "b", "B", "b", " ", "Dalvi V+", "A" };

    // true asks for the output names: first occurrences in their listed order, with "" and "   "
    // removed.
    EXPECT_EQ (zorvane::DeviceHelpers::getDeviceNames (true, midi), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (zorvane::DeviceHelpers::getDeviceNames (false, midi), juce::StringArray ({ "b", "B", "Dalvi V+", "A" }));
}
