#include "app/files/MapFile.h"

#include "app/files/FileFailure.h"

#include "app/model/Arrays.h"
#include "app/model/ControllerMap.h"
#include "zorvane_core/CheckedFileWriter.h"
#include "zorvane_core/XmlGuard.h"

#include <array>
#include <optional>

namespace MapFile
{

namespace
{
    const juce::String loadFailure ("Could not load mapping data");

    juce::XmlElement::TextFormat fileFormat()
    {
        juce::XmlElement::TextFormat format;
        format.customEncoding = "UTF-8";
        format.lineWrapLength = 60;
        format.newLineChars = "\r\n";
        return format;
    }

    /** A whole number written as the program writes them: decimal digits, no sign
        and no leading zero. Anything else could read as one number here and fail to
        match as another elsewhere ("027" is 27 to an integer reader, but no control
        id equals it as text).
    */
    bool readInteger (const juce::var& v, int& result)
    {
        if (v.isInt() || v.isInt64())
        {
            result = (int) v;
            return true;
        }

        const auto text = v.toString();

        if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789")
            || (text.length() > 1 && text.startsWithChar ('0')))
            return false;

        result = text.getIntValue();
        return true;
    }

    /** The whole file, unless it is larger than any map file could be. */
    bool readBounded (const juce::File& file, juce::MemoryBlock& bytes)
    {
        return zorvane::XmlGuard::readFile (file, maxFileSize, bytes);
    }

    juce::String describe (const juce::var& v)
    {
        return "\"" + v.toString() + "\"";
    }

    juce::String sizeText (juce::int64 bytes)
    {
        return juce::String (bytes) + (bytes == 1 ? " byte" : " bytes");
    }

    /** Why the parser refused the bytes: not XML at all, or XML that any XML tool
        would read but this program does not take.
    */
    juce::String reasonFor (const zorvane::XmlGuard::Refusal& refusal)
    {
        return "the file is not a map file: " + (refusal.reason.isNotEmpty() ? refusal.reason : juce::String ("not XML"));
    }

    /** Why a file could not be read whole. */
    juce::String unreadableReason (const juce::File& file)
    {
        if (const auto reason = FileFailure::readReason (file); reason.isNotEmpty())
            return "the file " + reason;

        if (const auto size = file.getSize(); size > maxFileSize)
            return "the file is too large for a map file (" + sizeText (size) + "; at most " + sizeText (maxFileSize) + ")";

        return "the file could not be read";
    }

    bool parseMap (const void* data, size_t numBytes, juce::ValueTree& map, juce::StringArray* notes, juce::String& reason);

    //==============================================================================
    /** What the device gets for a control of a mode whose buttons are fixed. */
    struct FixedCode
    {
        juce::String type;
        int chan = 1;
        int value = 0;
    };

    /** The fixed code of control `id` in `mode`, or nothing in the User Defined mode. */
    std::optional<FixedCode> fixedCodeOf (CtMode mode, int id)
    {
        if (mode == CtMode::UserDefined)
            return std::nullopt;

        // Each Pro Tools button triggers the HUI function of its place on the
        // device, which the editor never changes, and shows as a controller on
        // channel 1. Another function in a file would put one function on two
        // buttons and leave another on none.
        if (mode == CtMode::ProTools)
            return FixedCode { CtType::slugForType (CtType::Cc), 1, Defa::factoryValue (mode, id) };

        // Mackie and Logic send the factory codes, which nothing ever changes.
        const auto& entry = Arrays::cubaseButtons0[Defa::slotForId (id)];
        return FixedCode { Defa::getMstyStr (Defa::codeOfStatus (entry[0])), Defa::chanOfStatus (entry[0]), (int) entry[1] };
    }

    juce::String describeCode (const juce::String& type, const juce::String& chan, const juce::String& value)
    {
        return type + ", channel " + chan + ", value " + value;
    }

    /** Where a proper map's controls differ from their mode's fixed codes: each
        control's note, or nothing, in id order. With `apply`, the fixed codes
        are written into the map.
    */
    juce::StringArray takeFixedCodes (juce::ValueTree& map, bool apply)
    {
        juce::StringArray notes;
        const CtMap ctMap (map);
        const auto mode = ctMap.getCtMode();

        for (int id = 1; id <= 50; ++id)
        {
            const auto fixed = fixedCodeOf (mode, id);

            if (! fixed)
                return notes;

            auto control = ctMap.getControlById (id);
            const auto type = control[Tags::type].toString();
            int chan = 0, value = 0;
            readInteger (control[Tags::chan], chan);
            readInteger (control[Tags::value], value);

            if (type == fixed->type && chan == fixed->chan && value == fixed->value)
                continue;

            const auto asked = describeCode (type, control[Tags::chan].toString(), control[Tags::value].toString());
            const auto given = describeCode (fixed->type, juce::String (fixed->chan), juce::String (fixed->value));

            notes.add ("control " + juce::String (id) + ": " + asked + " not taken, the " + CtMode::slugForType (mode)
                       + " mode's buttons are fixed (" + given + ")");

            if (apply)
            {
                // As text, like every property read from a file.
                control.setProperty (Tags::type, fixed->type, nullptr);
                control.setProperty (Tags::chan, juce::String (fixed->chan), nullptr);
                control.setProperty (Tags::value, juce::String (fixed->value), nullptr);
            }
        }

        return notes;
    }

    /** Lower case without blanks, hyphens, underscores and brackets: "User-defined"
        and "USER DEFINED" both give "userdefined".
    */
    juce::String looseForm (const juce::String& text)
    {
        return text.toLowerCase().removeCharacters (" \t-_()");
    }

    /** A note when the "mode" names no mode, so that the map is read as Mackie. */
    juce::String noteOnMode (const juce::ValueTree& map)
    {
        if (! map.hasProperty (Tags::mode))
            return "the map has no \"mode\", so it is read as Mackie";

        const auto text = map[Tags::mode].toString();

        for (int t = 0; t < CtMode::numTypes; ++t)
            if (text.trim() == CtMode::slugForType (t))
                return {};

        auto note = "the \"mode\" " + describe (text) + " names no mode, so the map is read as Mackie";

        for (int t = 0; t < CtMode::numTypes; ++t)
            if (looseForm (text) == looseForm (CtMode::slugForType (t)) || looseForm (text) == looseForm (CtMode::nameForType (t)))
                return note + " (the mode is spelt \"" + CtMode::slugForType (t) + "\")";

        return note;
    }
} // namespace

//==============================================================================
juce::StringArray findProblems (const juce::ValueTree& map)
{
    juce::StringArray problems;

    if (! map.hasType (Tags::map))
    {
        problems.add ("the document is <" + map.getType().toString() + ">, not <map>");
        return problems;
    }

    const auto controls = map.getChildWithName (Tags::controls);

    if (! controls.isValid())
    {
        problems.add ("the map has no <controls>");
        return problems;
    }

    const auto mode = CtMap (map).getCtMode();
    const auto maxValue = mode == CtMode::ProTools ? 49 : 127;
    std::array<bool, 50> seen {};

    for (const auto& control : controls)
    {
        if (! control.hasType (Tags::control))
        {
            problems.add ("unexpected <" + control.getType().toString() + "> among the controls");
            continue;
        }

        int id = 0;
        const auto idText = control.getProperty (Tags::id);

        if (! control.hasProperty (Tags::id))
        {
            problems.add ("a control has no \"id\"");
            continue;
        }

        if (! readInteger (idText, id) || id < 1 || id > 50)
        {
            problems.add ("a control has \"id\" " + describe (idText) + ", expected 1 to 50");
            continue;
        }

        const auto name = "control " + juce::String (id);

        if (seen[(size_t) (id - 1)])
        {
            problems.add (name + " appears more than once");
            continue;
        }

        seen[(size_t) (id - 1)] = true;

        const auto type = control.getProperty (Tags::type).toString();

        if (! control.hasProperty (Tags::type))
            problems.add (name + " has no \"type\"");
        else if (type != "note" && type != "cc" && type != "pitch")
            problems.add (name + " has \"type\" " + describe (type) + ", expected note, cc or pitch");

        struct Range
        {
            const juce::Identifier& property;
            int low, high;
        };

        for (const auto& range : { Range { Tags::chan, 1, 16 }, Range { Tags::value, 0, maxValue } })
        {
            const auto v = control.getProperty (range.property);
            int number = 0;

            if (! control.hasProperty (range.property))
                problems.add (name + " has no \"" + range.property.toString() + "\"");
            else if (! readInteger (v, number) || number < range.low || number > range.high)
                problems.add (name + " has \"" + range.property.toString() + "\" " + describe (v)
                              + ", expected " + juce::String (range.low) + " to " + juce::String (range.high));
        }
    }

    for (int id = 1; id <= 50; ++id)
        if (! seen[(size_t) (id - 1)])
            problems.add ("control " + juce::String (id) + " is missing");

    return problems;
}

//==============================================================================
juce::String toText (const juce::ValueTree& map)
{
    if (auto xml = map.createXml())
        return xml->toString (fileFormat());

    return {};
}

juce::StringArray findNotes (const juce::ValueTree& map)
{
    juce::StringArray notes;
    const auto onMode = noteOnMode (map);

    if (onMode.isNotEmpty())
        notes.add (onMode);

    auto copy = map.createCopy();
    notes.addArray (takeFixedCodes (copy, false));
    return notes;
}

//==============================================================================
juce::Result write (const juce::ValueTree& map, const juce::File& file)
{
    const auto xml = map.createXml();

    if (xml == nullptr)
        return juce::Result::fail ("Could not save current mapping to disk");

    // The program's text first, then the file and the writer's reason.
    if (const auto written = zorvane::CheckedFileWriter::replace (file, xml->toString (fileFormat())); written.failed())
        return juce::Result::fail (FileFailure::compose ("Failed to write mapping file", file, written.getErrorMessage()));

    return juce::Result::ok();
}

juce::StringArray checkFile (const juce::File& file, juce::StringArray* notes)
{
    juce::MemoryBlock bytes;

    // An empty file is said as such, not as an XML document that ends at once.
    if (! readBounded (file, bytes) || bytes.isEmpty())
        return { FileFailure::compose (loadFailure, file, unreadableReason (file)) };

    zorvane::XmlGuard::Refusal refusal;
    const auto xml = zorvane::XmlGuard::parse (bytes.getData(), bytes.getSize(), maxDepth, &refusal);

    if (xml == nullptr)
        return { FileFailure::compose (loadFailure, file, reasonFor (refusal)) };

    const auto problems = findProblems (juce::ValueTree::fromXml (*xml));

    if (! problems.isEmpty())
        return problems;

    // What loading would say besides.
    juce::ValueTree map;
    juce::String reason;

    if (! parseMap (bytes.getData(), bytes.getSize(), map, notes, reason))
        return { FileFailure::compose (loadFailure, file, reason) };

    return {};
}

juce::Result read (const juce::File& file, juce::ValueTree& map, juce::StringArray* notes)
{
    juce::MemoryBlock bytes;

    if (! readBounded (file, bytes) || bytes.isEmpty())
        return juce::Result::fail (FileFailure::compose (loadFailure, file, unreadableReason (file)));

    juce::String reason;

    if (! parseMap (bytes.getData(), bytes.getSize(), map, notes, reason))
        return juce::Result::fail (FileFailure::compose (loadFailure, file, reason));

    return juce::Result::ok();
}

juce::Result parse (const void* data, size_t numBytes, juce::ValueTree& map, juce::StringArray* notes)
{
    juce::String reason;

    if (! parseMap (data, numBytes, map, notes, reason))
        return juce::Result::fail (loadFailure + "\n" + reason);

    return juce::Result::ok();
}

namespace
{
    bool parseMap (const void* data, size_t numBytes, juce::ValueTree& map, juce::StringArray* notes, juce::String& reason)
    {
        zorvane::XmlGuard::Refusal refusal;
        const auto xml = zorvane::XmlGuard::parse (data, numBytes, maxDepth, &refusal);

        if (xml == nullptr)
        {
            reason = reasonFor (refusal);
            return false;
        }

        const auto loaded = juce::ValueTree::fromXml (*xml);
        const auto problems = findProblems (loaded);

        if (! problems.isEmpty())
        {
            reason = problems[0];
            return false;
        }

        auto found = findNotes (loaded);

        // The mode may have come with blanks around it, or not at all: store the map
        // under its mode's exact slug and name, so it is found as that mode's map.
        const auto mode = CtMap (loaded).getCtMode();
        juce::ValueTree canonical (Tags::map);
        canonical.setProperty (Tags::mode, CtMode::slugForType (mode), nullptr);
        canonical.setProperty (Tags::name, CtMode::nameForType (mode), nullptr);

        for (int i = 0; i < loaded.getNumProperties(); ++i)
        {
            const auto property = loaded.getPropertyName (i);

            if (property != Tags::mode && property != Tags::name)
                canonical.setProperty (property, loaded[property], nullptr);
        }

        for (const auto& child : loaded)
            canonical.appendChild (child.createCopy(), nullptr);

        takeFixedCodes (canonical, true);

        // Whatever loads must load again once saved. JUCE writes every character
        // outside ASCII as a reference of up to eight bytes, so a file near the size
        // limit with much such text would come back too large.
        if ((juce::int64) toText (canonical).getNumBytesAsUTF8() > maxFileSize)
        {
            reason = "saved again, the map would be larger than a map file may be";
            return false;
        }

        map = canonical;

        if (notes != nullptr)
            *notes = found;

        return true;
    }
} // namespace

} // namespace MapFile
