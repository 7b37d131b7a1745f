/*
 * Tests that map files are written byte for byte in a fixed layout, read back into the current map
 * of their mode, and refused with a message that names the file and the reason, leaving the model
 * unchanged. Fixture helpers build map text by hand from 50 control lines, with one line changed
 * by an edit callback or by `withControl`, and write it into a temporary folder. `snapshot`
 * records the modes tree and the four code tables, so a failed load can be compared against the
 * state before it. POSIX-only tests check saving through links, onto folders and read-only files,
 * and loading FIFOs and devices.
 */
#include "app/files/MapFile.h"
#include "app/model/Arrays.h"
#include "tests/support/ScopedDeviceModel.h"
#include "sim/SimulatedDalvi.h"

#include <gtest/gtest.h>

#include <utility>

#include <chrono>
#include <cstring>
#include <future>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace Arrays;

namespace
{
// Builds one control element exactly as a saved file lays it out: four spaces of indent,
// attributes in the order id, kind, type, chan, value, and a CRLF ending, so tests can compare
// whole files as strings.
juce::String controlLine (int id, const char* type, int chan, int value)
{
    return "    <control id=\"" + juce::String (id) + "\" kind=\"button\" type=\"" + type + "\" chan=\""
           + juce::String (chan) + "\" value=\"" + juce::String (value) + "\"/>\r\n";
}

/** A proper map file, written out by hand; `edit` may change one control line. */
juce::String mapText (const juce::String& modeAttribute, std::function<juce::String (int, juce::String)> edit = {})
{
    // The header, the blank line and every CRLF must match what the saver writes, or the
    // byte-for-byte comparisons fail.
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<map " + modeAttribute + ">\r\n  <controls>\r\n";

    // Ids 1 to 50 in order; the loader rejects a missing, duplicate or out-of-range id, so an edit
    // that drops or renumbers a line makes the map invalid.
    for (int id = 1; id <= 50; ++id)
    {
        auto line = controlLine (id, "note", 1, 10 + id);
        // An edit callback returning an empty string drops the control entirely, which is how the
        // "control missing" case is built.
        text << (edit ? edit (id, line) : line);
    }

    // With no edit, control `id` is a note on channel 1 with value 10 + id, so control 1 has value
    // 11 and control 50 has value 60.
    return text + "  </controls>\r\n</map>\r\n";
}

/** A map whose every control asks for its fixed Mackie Control code (Note On,
    channel 1, the factory note), as the program writes a Mackie or Logic map.
*/
juce::String fixedMapText (const juce::String& modeAttribute)
{
    // The lambda ignores the original line and writes each control with the code the table gives
    // it, at row `aids[id - 1] + 1`, column 1.
    return mapText (modeAttribute, [] (int id, juce::String) {
        return controlLine (id, "note", 1, cubaseButtons0[aids[id - 1] + 1][1]);
    });
}

// Each test gets its own model and an empty temporary folder, so files and mode changes do not
// carry over between tests.
class MapFiles : public ::testing::Test
{
protected:
    // Defaults to one name, so a second `write` in the same test overwrites the first file rather
    // than adding another.
    juce::File write (const juce::String& text, const char* name = "map.travik")
    {
        const auto file = folder / name;
        // Written as UTF-8 with no byte order mark; a null line ending leaves the text's CRLFs as
        // they are.
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    /** Everything a failed load must leave as it was. */
    juce::String snapshot() const
    {
        // Any change to the modes tree or to any of the four tables changes the returned string,
        // so one string equality checks all of them.
        juce::MemoryBlock tables;

        // Each table is appended using the byte size of `mk`, so every table is copied with that
        // same length.
        for (auto* table : { mk, lg, pt, ud })
            tables.append (table, sizeof (mk));

        // The tables are base64-encoded so raw bytes can be joined onto the XML text and compared
        // as a string.
        return model->getModesTree().createXml()->toString() + tables.toBase64Encoding();
    }

    // `model` is used as a pointer for calls and as `model.midi` for the simulated device;
    // `folder` is joined with `/` to name files inside it.
    testsupport::ScopedDeviceModel model;
    testsupport::TempFolder folder;
};
} // namespace

//==============================================================================
TEST_F (MapFiles, SavedFileHasTheExactLayout)
{
    // Pro Tools is chosen because its controls are cc messages whose values come from `aids`, a
    // layout unlike the note-based maps built by `mapText`.
    model->setCtMode (CtMode::ProTools);
    const auto file = folder / "pt.travik";
    ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());

    // The saved map carries both `mode` and `name`, in that order, even though only the mode was
    // set.
    juce::String expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<map mode=\"Pro Tools\" name=\"HUI\">\r\n  <controls>\r\n";

    // Control id maps to value `aids[id - 1]`: id 1 takes `aids[0]`, id 50 takes `aids[49]`.
    for (int id = 1; id <= 50; ++id)
        expected << controlLine (id, "cc", 1, aids[id - 1]);

    expected << "  </controls>\r\n</map>\r\n";

    // The bytes are read raw rather than as a string, so a byte order mark or a changed line
    // ending would show up as a difference.
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    EXPECT_EQ (written.toString(), expected);
    // `toText` must give exactly the bytes the saver wrote; other tests use it as the reference
    // for what a save produces.
    EXPECT_EQ (MapFile::toText (model->getCurrentMap().getTree()), expected);
}

TEST_F (MapFiles, EveryModeRoundTripsAndBecomesCurrent)
{
    // Modes 0 to 3 are the four modes; each one is saved, another mode is selected, and then the
    // file is loaded.
    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE (mode);
        model->setCtMode ((CtMode::Type) mode);
        // A deep copy is taken so that later edits to the live tree cannot change what is
        // compared.
        const auto saved = model->getCurrentMap().getTree().createCopy();
        const auto file = folder / ("m" + juce::String (mode) + ".travik");
        ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());

        // Moving to the next mode, with 3 wrapping to 0, means the load itself has to switch the
        // current mode back.
        model->setCtMode ((CtMode::Type) ((mode + 1) % 4));
        ASSERT_TRUE (model->openFile (file).wasOk());

        // The current mode must follow the file, not the mode selected before the load.
        EXPECT_EQ (model->getCurrentCtMode(), mode);
        EXPECT_TRUE (model->getCurrentMap().getTree().isEquivalentTo (saved)
                     || MapFile::toText (model->getCurrentMap().getTree()) == MapFile::toText (saved));
        EXPECT_EQ (MapFile::toText (model->getCurrentMap().getTree()), MapFile::toText (saved));
    }
}

TEST_F (MapFiles, LoadingReplacesTheMapOfItsModeInPlace)
{
    model->setCtMode (CtMode::UserDefined);
    // The User Defined table is copied so the test can check that loading a Logic file leaves it
    // alone.
    const auto udBefore = juce::MemoryBlock (ud, sizeof (ud));

    // The file is loaded while User Defined is current, yet it must replace the Logic map and make
    // Logic current.
    ASSERT_TRUE (model->openFile (write (fixedMapText ("mode=\"Logic\" name=\"Logic Pro\""))).wasOk());

    // The file's map, not a factory one: a map read from a file holds text.
    const auto modes = model->getModesTree();
    // The Logic map is replaced in place: there are still four modes and Logic stays at index 1.
    EXPECT_EQ (modes.getNumChildren(), 4);
    EXPECT_EQ (modes.getChild (1)[Tags::mode].toString(), "Logic");
    // A factory map holds numbers, but a loaded one holds its values as strings, so a string here
    // shows the file's map replaced the factory one.
    const auto firstValue = modes.getChild (1).getChildWithName (Tags::controls).getChild (0)[Tags::value];
    EXPECT_TRUE (firstValue.isString());
    EXPECT_EQ (firstValue.toString(), "40");
    EXPECT_EQ (modes["current"].toString(), "Logic");
    EXPECT_EQ (model->getCurrentCtMode(), CtMode::Logic);
    // Only the table of the loaded mode may change.
    EXPECT_EQ (juce::MemoryBlock (ud, sizeof (ud)), udBefore);
}

TEST_F (MapFiles, LoadedUserDefinedMapRebuildsItsCodeTable)
{
    // Only control 5 is edited, to cc on channel 3 with value 20; the other 49 keep note, channel
    // 1, value 10 + id.
    const auto text = mapText ("mode=\"User Defined\" name=\"User Defined (MCP)\"", [] (int id, juce::String line) {
        return id == 5 ? controlLine (5, "cc", 3, 20) : line;
    });

    ASSERT_TRUE (model->openFile (write (text)).wasOk());

    // Control 5 has id 5, so its entry is at row `aids[4] + 1`.
    const auto slot = aids[4] + 1;
    // Expected bytes: status 0xB2 is control change 0xB0 plus channel 3 minus 1, and 0x14 is 20.
    EXPECT_EQ (ud[slot][0], 0xB2);
    EXPECT_EQ (ud[slot][1], 0x14);
    // Control 1 was not edited: note-on 0x90 for channel 1, and value 11, which is 10 + 1 from
    // `mapText`.
    EXPECT_EQ (ud[aids[0] + 1][0], 0x90);
    EXPECT_EQ (ud[aids[0] + 1][1], 11);
}

// Regression: a mode with blanks around it, or none at all, used to be stored
// under a text no mode matched, which left the editor without a current map.
TEST_F (MapFiles, ModeTextIsStoredCanonically)
{
    struct Case
    {
        juce::String attributes;
        CtMode mode;
        const char* name;
    };
    // In every case the stored name is the mode's own, whatever the file said: " Logic " is
    // trimmed to Logic, while a missing mode or the lower-case "logic" falls back to Mackie.
    const Case cases[] = {
        { "mode=\" Logic \" name=\"x\"", CtMode::Logic, "Logic Pro" },
        { "name=\"HUI\"", CtMode::Mackie, "MCP" },
        { "mode=\"logic\"", CtMode::Mackie, "MCP" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // Every case must still load; the mode text only decides which map it becomes.
        ASSERT_TRUE (model->openFile (write (mapText (c.attributes))).wasOk());

        const auto current = model->getCurrentMap().getTree();
        ASSERT_TRUE (current.isValid());
        EXPECT_EQ (model->getCurrentCtMode(), c.mode);
        // The property order is checked because the saver writes attributes in tree order, and the
        // exact layout depends on mode coming before name.
        EXPECT_EQ (current.getPropertyName (0), Tags::mode);
        EXPECT_EQ (current[Tags::mode].toString(), CtMode::slugForType (c.mode));
        EXPECT_EQ (current.getPropertyName (1), Tags::name);
        EXPECT_EQ (current[Tags::name].toString(), c.name);
        EXPECT_EQ (model->getModesTree().getNumChildren(), 4);
    }
}

TEST_F (MapFiles, BadFilesAreRefusedAndChangeNothing)
{
    model->setCtMode (CtMode::UserDefined);
    const auto before = snapshot();

    // Returns an edit that replaces only control `which`; an empty replacement deletes that line.
    const auto controlEdit = [] (int which, juce::String replacement) {
        return [=] (int id, juce::String line) { return id == which ? replacement : line; };
    };

    const auto udMode = juce::String ("mode=\"User Defined\"");
    const auto ptMode = juce::String ("mode=\"Pro Tools\"");

    struct Case
    {
        const char* what;
        juce::String text;
        juce::String expected;
    };
    // Messages with `*` are wildcard patterns: a parser reason or byte offset that is not fixed is
    // matched loosely. The offsets are 0-based, for example "<map><controls><control>" is 24
    // bytes, so `<x/>` starts at byte 24.
    const Case cases[] = {
        { "empty", "", "the file is empty" },
        { "truncated inside an element", mapText (udMode).substring (0, 300), "the file is not a map file: unclosed token*" },
        { "not XML", "mode=Logic", "the file is not a map file: not well-formed (invalid token) (at byte 4)" },
        { "processing instruction then text", "<map><?x?>b</map>",
          "the file is not a map file: a processing instruction, which is not accepted (at byte 5)" },
        { "entity in a document type", "<!DOCTYPE map [<!ENTITY e \"&e;\">]><map>&e;</map>",
          "the file is not a map file: an entity declaration, which is not accepted (at byte 15)" },
        { "deeper than a map", "<map><controls><control><x/></control></controls></map>",
          "the file is not a map file: elements nested too deeply (at byte 24)" },
        { "wrong document element", "<mapping mode=\"Logic\"/>",
          "the document is <mapping>, not <map>" },
        { "no controls", "<map mode=\"Logic\"/>", "the map has no <controls>" },
        { "control missing", mapText (udMode, controlEdit (7, {})), "control 7 is missing" },
        { "duplicate id", mapText (udMode, controlEdit (7, controlLine (8, "note", 1, 1))),
          "control 8 appears more than once" },
        { "id out of range", mapText (udMode, controlEdit (7, controlLine (51, "note", 1, 1))),
          "a control has \"id\" \"51\", expected 1 to 50" },
        { "channel 0", mapText (udMode, controlEdit (12, controlLine (12, "note", 0, 1))),
          "control 12 has \"chan\" \"0\", expected 1 to 16" },
        { "channel 17", mapText (udMode, controlEdit (12, controlLine (12, "note", 17, 1))),
          "control 12 has \"chan\" \"17\", expected 1 to 16" },
        { "value 128", mapText (udMode, controlEdit (3, controlLine (3, "cc", 1, 128))),
          "control 3 has \"value\" \"128\", expected 0 to 127" },
        { "Pro Tools function 50", mapText (ptMode, controlEdit (3, controlLine (3, "cc", 1, 50))),
          "control 3 has \"value\" \"50\", expected 0 to 49" },
        { "upper-case type", mapText (udMode, controlEdit (3, controlLine (3, "CC", 1, 5))),
          "control 3 has \"type\" \"CC\", expected note, cc or pitch" },
        { "value not a number", mapText (udMode, controlEdit (4, "<control id=\"4\" kind=\"button\" type=\"note\" chan=\"1\" value=\"7x\"/>")),
          "control 4 has \"value\" \"7x\", expected 0 to 127" },
        // Found by fuzzing: an id with a leading zero passed the checks but matched
        // no control when looked up by number.
        { "id with a leading zero", mapText (udMode, controlEdit (27, controlLine (27, "note", 1, 1).replace ("\"27\"", "\"027\""))),
          "a control has \"id\" \"027\", expected 1 to 50" },
        { "channel missing", mapText (udMode, controlEdit (4, "<control id=\"4\" kind=\"button\" type=\"note\" value=\"7\"/>")),
          "control 4 has no \"chan\"" },
    };

    // All cases run on one model, so each refusal must leave the snapshot taken before the first
    // case exactly as it was.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = write (c.text);
        const auto result = model->openFile (file);
        // A refused file makes `openFile` fail; it does not load part of the map.
        EXPECT_TRUE (result.failed());

        // The program's text, then the file and why.
        const auto expected = "Could not load mapping data\n" + file.getFullPathName() + ": " + c.expected;
        // The match ignores case and uses wildcards; the message is streamed out so a mismatch
        // shows the real text.
        EXPECT_TRUE (result.getErrorMessage().matchesWildcard (expected, false)) << result.getErrorMessage();
        // Neither the tree nor any code table may change when a load fails.
        EXPECT_EQ (snapshot(), before);
    }
}

TEST_F (MapFiles, UnreadableOrHugeFilesAreRefused)
{
    const auto before = snapshot();

    // The huge file is a proper Logic map with 1,048,576 spaces after `<controls>`, so it is
    // well-formed but larger than the 1048576-byte limit.
    const auto huge = folder / "huge.travik";
    {
        juce::FileOutputStream out (huge);
        // The stream is in its own block so it is flushed and closed before `getSize` is read
        // below.
        out << mapText ("mode=\"Logic\"").replace ("<controls>", "<controls>" + juce::String::repeatedString (" ", 1 << 20));
    }

    // The expected size is read from the file itself, so the message has to report the real byte
    // count.
    const struct
    {
        juce::File file;
        juce::String reason;
    } cases[] {
        { folder / "missing.travik", "the file does not exist" },
        { folder.get(), "the file is a folder" },
        { huge, "the file is too large for a map file (" + juce::String (huge.getSize()) + " bytes; at most 1048576 bytes)" },
    };

    for (const auto& c : cases)
    {
        // The whole message is compared exactly: the program's text, a newline, the full path, and
        // the reason.
        EXPECT_EQ (model->openFile (c.file).getErrorMessage(), "Could not load mapping data\n" + c.file.getFullPathName() + ": " + c.reason);
        EXPECT_EQ (snapshot(), before);
    }
}

TEST_F (MapFiles, SaveReplacesAnExistingFileCompletely)
{
    // The old content is about 12,000 bytes, longer than a map, so a save that only overwrote the
    // start would leave old bytes at the end.
    const auto file = write (juce::String::repeatedString ("old content ", 1000));
    ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());
    // The file must hold exactly `toText` and nothing of the old content.
    EXPECT_EQ (file.loadFileAsString(), MapFile::toText (model->getCurrentMap().getTree()));
}

TEST_F (MapFiles, FailedSaveLeavesWhatWasThere)
{
    // A folder that does not exist, and a target that is a folder: both fail
    // without leaving a temporary file behind or touching what was there.
    // The message names the file and why, under the program's own text.
    const auto inMissingFolder = folder / "no-such-folder/map.travik";
    // The missing folder is reported, and no file or folder is created on the way.
    EXPECT_EQ (model->saveCurrentMapping (inMissingFolder).getErrorMessage(),
               "Failed to write mapping file\n" + inMissingFolder.getFullPathName() + ": the folder does not exist");
    EXPECT_FALSE (inMissingFolder.exists());

    const auto existingFolder = folder / "taken.travik";
    existingFolder.createDirectory();
    existingFolder.getChildFile ("keep").replaceWithText ("kept");

    EXPECT_EQ (model->saveCurrentMapping (existingFolder).getErrorMessage(),
               "Failed to write mapping file\n" + existingFolder.getFullPathName() + ": it is a folder");
    EXPECT_EQ (existingFolder.getChildFile ("keep").loadFileAsString(), "kept");
    // Counting only files, not folders, shows that no temporary file was left in the test folder.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (MapFiles, FilesThisProgramWritesKeepLoading)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        model->setCtMode ((CtMode::Type) mode);
        const auto file = folder / "again.travik";
        ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());
        // `checkFile` returns problems as strings; an empty array means the file passes, and the
        // messages are joined only when it does not.
        EXPECT_TRUE (MapFile::checkFile (file).isEmpty()) << MapFile::checkFile (file).joinIntoString ("\n");

        // A loaded map holds its values as text; saving and loading it again works too.
        ASSERT_TRUE (model->openFile (file).wasOk());
        // After a load the values are strings, so this save and load test the text form rather
        // than the numbers of a factory map.
        ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());
        EXPECT_TRUE (model->openFile (file).wasOk());
    }
}

TEST_F (MapFiles, EditedUserDefinedMapRoundTripsThroughFileAndDevice)
{
    // Edit through the tree and the code table as the editor does, save, start
    // over from the factory maps, load, send: the device decodes the edits.
    SimulatedDalvi device (model.midi);
    // Control 12 is given pitch on channel 16 with value 0, values no factory map uses, so only
    // the file could carry them to the device.
    model->setCtMode (CtMode::UserDefined);
    auto control = model->getCurrentMap().getControlById (12);
    control.setProperty (Tags::type, "pitch", nullptr);
    control.setProperty (Tags::chan, 16, nullptr);
    control.setProperty (Tags::value, 0, nullptr);

    const auto file = folder / "edited.travik";
    ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());

    // The map is reset and Mackie selected, so the edits that reach the device can only have come
    // from the loaded file.
    model->getCurrentMap().reset();
    model->setCtMode (CtMode::Mackie);
    ASSERT_TRUE (model->openFile (file).wasOk());
    // Sending needs an output device; this name routes the message to the simulated device built
    // on `model.midi`.
    model->setCurrentOutputDevice ("Dalvi V+");
    ASSERT_TRUE (model->sendCurrentMapping().wasOk());

    // The mapping is read back as the device decoded it, with entries indexed by `aids`.
    const auto mapping = device.getMapping();
    EXPECT_EQ (mapping.mode, 3);
    // Pitch bend is 0xE0 plus channel 16 minus 1, which gives 0xEF, followed by the value 0.
    EXPECT_EQ (mapping.entries[(size_t) aids[11]], (std::array<juce::uint8, 2> { 0xEF, 0x00 }));
    EXPECT_EQ (mapping.entries[(size_t) aids[0]], (std::array<juce::uint8, 2> { 0x90, 40 }));
}

//==============================================================================
namespace
{
/** A proper map of a mode whose controls all ask for what that mode gives them. */
juce::String properMapText (const juce::String& mode)
{
    // Each mode's proper values: Pro Tools cc values from `aids`, User Defined the plain `mapText`
    // values, and the fixed code table for the rest.
    const auto attribute = "mode=\"" + mode + "\"";

    if (mode == "Pro Tools")
        return mapText (attribute, [] (int id, juce::String) { return controlLine (id, "cc", 1, aids[id - 1]); });

    if (mode == "User Defined")
        return mapText (attribute);

    return fixedMapText (attribute);
}

/** The text with the line of control `id` replaced. */
juce::String withControl (const juce::String& text, int id, const char* type, int chan, int value)
{
    // The search includes the closing quote, so id 1 does not also match `id="10"` through
    // `id="19"`.
    const auto at = text.indexOf ("<control id=\"" + juce::String (id) + "\"");
    // Moves back to the start of the line, just after the preceding CRLF, so the indent is
    // replaced along with the element.
    const auto lineStart = text.substring (0, at).lastIndexOf ("\r\n") + 2;
    // Searches from `at` for the CRLF that ends this control's line, then skips past it.
    const auto lineEnd = text.indexOf (at, "\r\n") + 2;
    // The new line comes from `controlLine`, so the layout stays the same as the rest of the file.
    return text.substring (0, lineStart) + controlLine (id, type, chan, value) + text.substring (lineEnd);
}
} // namespace

// Fault: a Mackie file whose control 1 said cc, channel 3, value 20 loaded as it
// stood; the editor showed those values (and saved them again) while the device
// was sent the fixed Mackie code. A mode with fixed buttons now loads each
// control as its fixed code.
TEST_F (MapFiles, FixedModeControlsLoadAsTheirFixedCodes)
{
    struct Case
    {
        const char* mode;
        int id;
        const char* type;
        int chan;
        int value;
        const char* loadedType;
        int loadedChan;
        int loadedValue;
    };
    // Each case gives the file's values first and then the values expected after loading; only
    // User Defined keeps what the file says.
    const Case cases[] {
        { "Mackie", 1, "cc", 3, 20, "note", 1, 40 },
        { "Logic", 9, "pitch", 16, 0, "note", 1, 60 },
        { "Logic", 50, "note", 1, 72, "note", 1, 73 },
        // A Pro Tools button's function is as fixed as its type and channel: a
        // file whose button 1 was edited from "Pan" (0) to "Memory Location" (5)
        // once loaded with that function on two buttons.
        { "Pro Tools", 1, "cc", 1, 5, "cc", 1, 0 },
        { "Pro Tools", 20, "note", 3, 19, "cc", 1, 43 },
        { "Pro Tools", 50, "cc", 1, 0, "cc", 1, 49 },
        // The User Defined mode takes whatever the file says.
        { "User Defined", 1, "cc", 3, 20, "cc", 3, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " control " + juce::String (c.id));
        // A file is written for each case, replacing the same file each time, and loading it must
        // succeed even though the fixed modes override the edited control.
        ASSERT_TRUE (model->openFile (write (withControl (properMapText (c.mode), c.id, c.type, c.chan, c.value))).wasOk());

        const auto control = model->getCurrentMap().getControlById (c.id);
        EXPECT_EQ (control[Tags::type].toString(), c.loadedType);
        EXPECT_EQ ((int) control[Tags::chan], c.loadedChan);
        EXPECT_EQ ((int) control[Tags::value], c.loadedValue);
    }
}

TEST_F (MapFiles, LoadSaysWhichControlsWereNotTakenAndWhy)
{
    struct Case
    {
        juce::String text;
        juce::StringArray notes;
    };
    // Each note names the control, the values the file gave, and the fixed values used instead;
    // several overridden controls give one note each, in id order.
    const Case cases[] {
        { withControl (properMapText ("Mackie"), 1, "cc", 3, 20),
          { "control 1: cc, channel 3, value 20 not taken, the Mackie mode's buttons are fixed (note, channel 1, value 40)" } },
        { withControl (withControl (properMapText ("Pro Tools"), 20, "note", 3, 19), 2, "cc", 1, 7),
          { "control 2: cc, channel 1, value 7 not taken, the Pro Tools mode's buttons are fixed (cc, channel 1, value 1)",
            "control 20: note, channel 3, value 19 not taken, the Pro Tools mode's buttons are fixed (cc, channel 1, value 43)" } },
        { withControl (properMapText ("Pro Tools"), 1, "cc", 1, 5),
          { "control 1: cc, channel 1, value 5 not taken, the Pro Tools mode's buttons are fixed (cc, channel 1, value 0)" } },
        { withControl (properMapText ("User Defined"), 1, "cc", 3, 20), {} },
        { properMapText ("Mackie"), {} },
        // Read as Mackie by the parse rules, and said so.
        { properMapText ("Mackie").replace ("mode=\"Mackie\"", "mode=\"user defined\""),
          { "the \"mode\" \"user defined\" names no mode, so the map is read as Mackie (the mode is spelt \"User Defined\")" } },
        { properMapText ("Mackie").replace ("mode=\"Mackie\"", "mode=\"HUI\""),
          { "the \"mode\" \"HUI\" names no mode, so the map is read as Mackie (the mode is spelt \"Pro Tools\")" } },
        { properMapText ("Mackie").replace ("mode=\"Mackie\"", "mode=\"Cubase\""),
          { "the \"mode\" \"Cubase\" names no mode, so the map is read as Mackie" } },
        { properMapText ("Mackie").replace (" mode=\"Mackie\"", ""),
          { "the map has no \"mode\", so it is read as Mackie" } },
        { properMapText ("Logic").replace ("mode=\"Logic\"", "mode=\" Logic \""), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notes.joinIntoString ("; "));
        const auto file = write (c.text);
        // The array starts with an entry so the test can check that `openFile` clears it rather
        // than appending to it.
        juce::StringArray notes { "left over" };
        ASSERT_TRUE (model->openFile (file, notes).wasOk());
        EXPECT_EQ (notes, c.notes);

        juce::StringArray checked;
        // `checkFile` finds no errors in these files, yet must report the same notes that loading
        // gave.
        EXPECT_TRUE (MapFile::checkFile (file, &checked).isEmpty());
        EXPECT_EQ (checked, c.notes);
    }
}

TEST_F (MapFiles, FilesThisProgramWritesLoadWithoutNotes)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        model->setCtMode ((CtMode::Type) mode);
        const auto file = folder / "own.travik";
        // The text is captured before saving, so the reload is compared with the map as it was,
        // not with itself.
        const auto saved = MapFile::toText (model->getCurrentMap().getTree());
        ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());

        juce::StringArray notes;
        ASSERT_TRUE (model->openFile (file, notes).wasOk());
        EXPECT_TRUE (notes.isEmpty()) << notes.joinIntoString ("\n");
        // Load then save must reproduce the same text, so the form read back is the form written.
        EXPECT_EQ (MapFile::toText (model->getCurrentMap().getTree()), saved);
    }
}

// Links, permissions, FIFOs and devices as POSIX systems have them.
#if ! JUCE_WINDOWS
//==============================================================================
namespace
{
// Uses `lstat`, so a link reports its own mode; if the call fails, `info` stays zeroed and 0 is
// returned.
mode_t permissionsOf (const juce::File& file)
{
    struct stat info
    {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    // 07777 keeps the permission bits and the setuid, setgid and sticky bits, and drops the
    // file-type bits.
    return info.st_mode & 07777;
}

// Uses `lstat` so that the link itself is examined and not the file it points to.
bool isSymbolicLink (const juce::File& file)
{
    struct stat info
    {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/** Everything in a folder, hidden names too (a temporary file left behind
    would be one), sorted.
*/
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // A folder that cannot be opened gives an empty list.
    if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (auto* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.add (juce::CharPointer_UTF8 (entry->d_name));

        ::closedir (dir);
    }

    // The sort is case-sensitive, so the lists it is compared with must be in byte order.
    names.sort (false);
    return names;
}
} // namespace

// Fault: saving onto an empty folder deleted the folder and put a file in its
// place, and reported success.
TEST_F (MapFiles, SaveOntoAFolderFailsAndLeavesIt)
{
    const auto empty = folder / "empty.travik";
    ASSERT_TRUE (empty.createDirectory());

    EXPECT_EQ (model->saveCurrentMapping (empty).getErrorMessage(),
               "Failed to write mapping file\n" + empty.getFullPathName() + ": it is a folder");
    EXPECT_TRUE (empty.isDirectory());
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray { "empty.travik" });
}

// Fault: a file without write permission (0444) in a writable folder was
// replaced, and the save reported success.
TEST_F (MapFiles, SaveOntoAReadOnlyFileFailsAndLeavesIt)
{
    // The folder stays writable and only the file has mode 0444, so a save that replaced it with a
    // new file in the folder would succeed.
    const auto readOnly = write ("old content", "read-only.travik");
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);

    EXPECT_EQ (model->saveCurrentMapping (readOnly).getErrorMessage(),
               "Failed to write mapping file\n" + readOnly.getFullPathName() + ": the file is read-only");
    EXPECT_EQ (readOnly.loadFileAsString(), "old content");
    EXPECT_EQ (permissionsOf (readOnly), (mode_t) 0444);
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray { "read-only.travik" });
}

// Fault: a replaced file came back with the default permissions (0644 for 0600).
TEST_F (MapFiles, SaveKeepsThePermissionsOfTheFileItReplaces)
{
    // Several modes, including ones with group or other write bits, show that the mode is copied
    // from the old file and not reset to a default.
    for (const auto permissions : std::initializer_list<mode_t> { 0600, 0640, 0664, 0604 })
    {
        SCOPED_TRACE (permissions);
        const auto file = write ("old content", "kept.travik");
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), permissions), 0);

        ASSERT_TRUE (model->saveCurrentMapping (file).wasOk());
        EXPECT_EQ (file.loadFileAsString(), MapFile::toText (model->getCurrentMap().getTree()));
        EXPECT_EQ (permissionsOf (file), permissions);
        // Only the one file may be left, with no temporary file beside it.
        EXPECT_EQ (namesIn (folder.get()), juce::StringArray { "kept.travik" });
    }
}

// Fault: a symbolic link was replaced by a regular file, and the file it pointed
// to kept the old content.
TEST_F (MapFiles, SaveWritesThroughASymbolicLink)
{
    // Two folders let the relative links cross from `links` into `maps`.
    const auto links = folder / "links";
    const auto maps = folder / "maps";
    ASSERT_TRUE (links.createDirectory());
    ASSERT_TRUE (maps.createDirectory());

    const auto target = maps.getChildFile ("real.travik");
    ASSERT_TRUE (target.replaceWithText ("old content"));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);

    // A relative link to a relative link in another folder.
    ASSERT_EQ (::symlink ("real.travik", maps.getChildFile ("alias.travik").getFullPathName().toRawUTF8()), 0);
    // Relative targets are resolved from each link's own folder: `link.travik` leads to
    // `../maps/alias.travik`, which leads to `real.travik`.
    ASSERT_EQ (::symlink ("../maps/alias.travik", links.getChildFile ("link.travik").getFullPathName().toRawUTF8()), 0);
    const auto link = links.getChildFile ("link.travik");

    ASSERT_TRUE (model->saveCurrentMapping (link).wasOk());

    // Both links must remain links after the save, with the content written to the final target.
    EXPECT_TRUE (isSymbolicLink (link));
    EXPECT_TRUE (isSymbolicLink (maps.getChildFile ("alias.travik")));
    EXPECT_EQ (target.loadFileAsString(), MapFile::toText (model->getCurrentMap().getTree()));
    EXPECT_EQ (permissionsOf (target), (mode_t) 0600);
    EXPECT_EQ (namesIn (links), juce::StringArray { "link.travik" });
    EXPECT_EQ (namesIn (maps), juce::StringArray ({ "alias.travik", "real.travik" }));

    // A link to a file that does not exist yet creates it.
    ASSERT_EQ (::symlink ((maps.getFullPathName() + "/new.travik").toRawUTF8(), links.getChildFile ("new.travik").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (model->saveCurrentMapping (links.getChildFile ("new.travik")).wasOk());
    EXPECT_TRUE (isSymbolicLink (links.getChildFile ("new.travik")));
    EXPECT_EQ (maps.getChildFile ("new.travik").loadFileAsString(), MapFile::toText (model->getCurrentMap().getTree()));

    // A link to a folder, or a loop of links, fails and changes nothing.
    ASSERT_EQ (::symlink ("../maps", links.getChildFile ("folder.travik").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loop.travik", links.getChildFile ("loop.travik").getFullPathName().toRawUTF8()), 0);
    // A link to a folder and a link that points to itself must each be refused with their own
    // reason.
    for (const auto& [name, reason] : { std::pair { "folder.travik", "it is a folder" }, std::pair { "loop.travik", "too many symbolic links" } })
        EXPECT_EQ (model->saveCurrentMapping (links.getChildFile (name)).getErrorMessage(),
                   "Failed to write mapping file\n" + links.getChildFile (name).getFullPathName() + ": " + reason);
    // The folder behind `folder.travik` is still there and no new name has appeared in `links`.
    EXPECT_TRUE (maps.isDirectory());
    EXPECT_EQ (namesIn (links), juce::StringArray ({ "folder.travik", "link.travik", "loop.travik", "new.travik" }));
}

//==============================================================================
// Fault: a FIFO given as a map file blocked the load for ever (the editor's
// message thread, `travik check`), waiting for a writer.
TEST_F (MapFiles, LoadingAFifoIsRefusedWithoutBlocking)
{
    const auto fifo = folder / "fifo.travik";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The read runs on its own thread, so a read that blocked would not hang the test thread.
    auto loading = std::async (std::launch::async, [fifo] {
        juce::ValueTree map;
        return MapFile::read (fifo, map).getErrorMessage();
    });

    // Five seconds is the limit for the refusal; a read that takes longer counts as blocked.
    const auto finished = loading.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    // If the reader is stuck opening the FIFO, opening it for writing lets that open finish and
    // closing gives end of file. Without this the destructor of the future returned by
    // `std::async` would wait for ever.
    if (! finished)
    {
        // Release the blocked reader, so that the test can end.
        const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        ::close (writer);
    }

    ASSERT_TRUE (finished) << "reading a FIFO blocked";
    const auto refused = "Could not load mapping data\n" + fifo.getFullPathName() + ": the file is a FIFO (a pipe), not a regular file";
    // The refusal must come from `MapFile::read` itself, as well as from the model and `checkFile`
    // below.
    EXPECT_EQ (loading.get(), refused);

    // The snapshot is taken after the thread has finished, so nothing else is changing the model.
    const auto before = snapshot();
    EXPECT_EQ (model->openFile (fifo).getErrorMessage(), refused);
    EXPECT_EQ (MapFile::checkFile (fifo), juce::StringArray { refused });
    EXPECT_EQ (snapshot(), before);

    // Nor anything else that is not a regular file.
    EXPECT_EQ (model->openFile (juce::File ("/dev/null")).getErrorMessage(),
               "Could not load mapping data\n/dev/null: the file is a device or socket, not a regular file");
    EXPECT_EQ (snapshot(), before);
}

#endif

//==============================================================================
// Fault: the raw noncharacters U+FFFE and U+FFFF loaded; JUCE saved them as
// "&#65534;" and "&#65535;", which the loader refuses, so a saved map could not
// be loaded again. Every map that loads must load again once saved.
TEST_F (MapFiles, EveryMapThatLoadsLoadsAgainOnceSaved)
{
    // The "note" attribute is an extra on the map element; it is used to carry each test string
    // through a load and a save.
    const auto ud = properMapText ("User Defined");
    // The attribute's raw value goes straight into the text, so entity references in it reach the
    // parser unchanged.
    const auto withAttribute = [&] (const juce::String& rawValue) {
        return ud.replace ("<map mode=\"User Defined\"", "<map mode=\"User Defined\" note=\"" + rawValue + "\"");
    };

    struct Case
    {
        const char* what;
        juce::String text;
        bool loads;
    };
    // Only cases that load go on to save and reload; the refused cases just check the start of the
    // message.
    const Case cases[] {
        { "U+FFFE", withAttribute (juce::CharPointer_UTF8 ("a\xef\xbf\xbe"
                                                           "b")),
          false },
        { "U+FFFF", withAttribute (juce::CharPointer_UTF8 ("\xef\xbf\xbf")), false },
        { "U+FFFD", withAttribute (juce::CharPointer_UTF8 ("\xef\xbf\xbd")), true },
        { "C1 control and DEL", withAttribute (juce::CharPointer_UTF8 ("\xc2\x85\x7f")), true },
        { "tab, CR and LF as references", withAttribute ("&#9;&#13;&#10;"), true },
        { "astral plane", withAttribute (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9")), true },
        { "markup characters", withAttribute ("&lt;&amp;&gt;&quot;'"), true },
        // Each of these characters is written back as an eight-byte reference.
        { "near the size limit with text JUCE writes as references",
          withAttribute (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9"), 200000)), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = write (c.text);
        const auto loaded = model->openFile (file);
        // The message is printed whenever the result does not match the case.
        EXPECT_EQ (loaded.wasOk(), c.loads) << loaded.getErrorMessage();

        if (loaded.failed())
        {
            EXPECT_TRUE (loaded.getErrorMessage().startsWith ("Could not load mapping data"));
            continue;
        }

        // The map is saved to a second file so the file under test stays as it was.
        const auto again = folder / "again.travik";
        ASSERT_TRUE (model->saveCurrentMapping (again).wasOk());
        const auto text = again.loadFileAsString();
        const auto reloaded = model->openFile (again);
        EXPECT_TRUE (reloaded.wasOk()) << reloaded.getErrorMessage();
        // After a reload, saving again must give the same text, so a second round trip changes
        // nothing.
        EXPECT_EQ (MapFile::toText (model->getCurrentMap().getTree()), text);
    }
}

//==============================================================================
// Fault: a well-formed file refused by the XML guard (a document type, a
// processing instruction, UTF-16 or Latin-1) got the bare "Could not load
// mapping data", though the guard knew why.
TEST_F (MapFiles, WellFormedFilesTheGuardRefusesSayWhy)
{
    const auto map = properMapText ("Logic");
    const auto body = map.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    const auto file = folder / "refused.travik";
    const auto prefix = "Could not load mapping data\n" + file.getFullPathName() + ": the file is not a map file: ";

    // Writes each character as one 16-bit unit, with no surrogate pairs; the text passed in is all
    // below U+FFFF, so nothing is lost.
    const auto utf16 = [] (const juce::String& text, bool bigEndian, bool byteOrderMark) {
        juce::MemoryOutputStream out;

        const auto writeUnit = [&] (int unit) {
            if (bigEndian)
                out.writeShortBigEndian ((short) unit);
            else
                out.writeShort ((short) unit);
        };

        if (byteOrderMark)
            writeUnit (0xFEFF);

        // Iterating a `juce::String` gives code points, and each is cast to a 16-bit unit.
        for (auto c : text)
            writeUnit ((int) c);

        return out.getMemoryBlock();
    };

    // Keeps the low byte of each code point, so é (U+00E9) becomes the single byte 0xE9, which is
    // not valid UTF-8.
    const auto latin1 = [] (const juce::String& text) {
        juce::MemoryBlock block;

        for (auto c : text)
        {
            // The cast through `uint8` drops everything above the low byte.
            const auto byte = (char) (juce::uint8) c;
            block.append (&byte, 1);
        }

        return block;
    };

    // Plain text is passed through as its UTF-8 bytes, without a terminator.
    const auto ascii = [] (const juce::String& text) {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };

    // The processing instruction sits just before `<controls>`, so the byte offset in the expected
    // message comes from `indexOf` on the same text.
    const auto withInstruction = body.replace ("<controls>", "<?travik keep?><controls>");

    // `withNote` adds one non-ASCII character, so the Latin-1 form differs from UTF-8.
    const auto withNote = body.replace ("<map mode=\"Logic\"", juce::CharPointer_UTF8 ("<map mode=\"Logic\" note=\"caf\xc3\xa9\""));

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::String expected;
    };
    // Declared encodings are named in the message. Bytes with no declaration get the parser's
    // reason, with the offset or detail matched by `*`. The truncated case, "<!DOCTYPE
    // map><map><controls>", is 14 + 5 + 10 = 29 bytes, so it ends at byte 29.
    const Case cases[] {
        { "document type", ascii ("<!DOCTYPE map>\r\n" + body),
          prefix + "a document type or markup declaration, which is not accepted (at byte 0)" },
        { "processing instruction", ascii (withInstruction),
          prefix + "a processing instruction, which is not accepted (at byte "
              + juce::String (withInstruction.indexOf ("<?travik")) + ")" },
        { "UTF-16 little-endian with a byte order mark",
          utf16 ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + body, false, true),
          prefix + "text in UTF-16, which is not accepted (only UTF-8 is)" },
        { "UTF-16 big-endian without one", utf16 (body, true, false),
          prefix + "text in UTF-16, which is not accepted (only UTF-8 is)" },
        { "Latin-1", latin1 ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n" + withNote),
          prefix + "text in ISO-8859-1, which is not accepted (only UTF-8 is)" },
        // Not well-formed: the parser's reason.
        { "Latin-1 without a declaration", latin1 (withNote), prefix + "text that is not UTF-8 (at byte *)" },
        { "UTF-16 cut in the middle of a character", [&] { auto b = utf16 (body, false, true); b.setSize (b.getSize() - 1); return b; }(),
          prefix + "*" },
        { "entity that refers to itself", ascii ("<!DOCTYPE map [<!ENTITY e \"&e;\">]><map>&e;</map>"),
          prefix + "an entity declaration, which is not accepted (at byte 15)" },
        { "truncated after a document type", ascii ("<!DOCTYPE map><map><controls>"), prefix + "no element found (at byte 29)" },
    };

    // Taken once, before any case, so each refusal is compared with the same state.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        const auto refused = model->openFile (file).getErrorMessage();
        EXPECT_TRUE (refused.matchesWildcard (c.expected, false)) << refused;
        // `checkFile` must return exactly the message that `openFile` gave, as its only entry.
        EXPECT_EQ (MapFile::checkFile (file), juce::StringArray { refused });
        EXPECT_EQ (snapshot(), before);
    }
}
