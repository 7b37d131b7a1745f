/*
 * Implements the map model. The small enum wrappers parse and print slugs by their index in fixed
 * text tables. A CtMap is a ValueTree with a controls child of 50 control trees, and assign()
 * keeps each control's type, chan and value properties in step with its entry in the global
 * per-mode code tables. Construction first rewrites the tree as a Mackie base, then
 * setDefaultValues loads the mode's factory codes and copies factory properties into every
 * control. setAssignment and rebuildUserDefinedTable both go through assign, which validates with
 * check before it writes anything.
 */
#include "app/model/ControllerMap.h"

#include "app/model/Arrays.h"

using namespace Arrays;

namespace
{
// A slug's index is its enumerator value, so each table must keep the order of its Type enum;
// modeNames follows the same order as modeSlugs.
const char* const modeSlugs[] { "Mackie", "Logic", "Pro Tools", "User Defined" };
const char* const modeNames[] { "MCP", "Logic Pro", "HUI", "User Defined (MCP)" };
const char* const kindSlugs[] { "button", "knob", "jog-wheel", "fader", "master-fader" };
const char* const typeSlugs[] { "note", "cc", "pitch" };

template <size_t N>
juce::String textAt (const char* const (&texts)[N], int index)
{
    // Out-of-range indexes give an empty string, so slugForType (4) on a mode is "".
    if (index < 0 || index >= (int) N)
        return {};

    return texts[index];
}

// The index of the first text equal to the given one, or 0: every parse in
// the map document falls back to the first enumerator.
template <size_t N>
int indexOf (const char* const (&texts)[N], const juce::String& text)
{
    // This is juce::String equality with a C string: exact and case-sensitive. Only CtMode trims
    // the text first.
    for (int i = 0; i < (int) N; ++i)
        if (text == texts[i])
            return i;

    return 0;
}

constexpr int numControls = 50;
} // namespace

//==============================================================================
CtMode::CtMode (const juce::String& text)
    : type (static_cast<Type> (indexOf (modeSlugs, text.trim())))
{
}

juce::String CtMode::slugForType (int t) { return textAt (modeSlugs, t); }
juce::String CtMode::nameForType (int t) { return textAt (modeNames, t); }

CtKind::CtKind (const juce::String& text)
    : type (static_cast<Type> (indexOf (kindSlugs, text)))
{
}

juce::String CtKind::slugForType (int t) { return textAt (kindSlugs, t); }

CtType::CtType (const juce::String& text)
    : type (static_cast<Type> (indexOf (typeSlugs, text)))
{
}

juce::String CtType::slugForType (int t) { return textAt (typeSlugs, t); }

//==============================================================================
CtMap::CtMap()
    : tree (Tags::map)
{
    // addMissingProperties writes mode Mackie, and setDefaultValues reads that mode back, so the
    // result is the Mackie factory map.
    addMissingProperties();
    setDefaultValues();
}

CtMap::CtMap (CtMode mode)
    : tree (Tags::map)
{
    // The mode and name properties must exist before they are overwritten, and setDefaultValues
    // must run after that so it reads the new mode.
    addMissingProperties();

    // Both properties exist already, so overwriting keeps the order mode, name.
    tree.setProperty (Tags::mode, CtMode::slugForType (mode), nullptr);
    tree.setProperty (Tags::name, CtMode::nameForType (mode), nullptr);

    setDefaultValues();
}

// An existing tree is taken as it is. One without a controls child makes getControl and
// getControlById return invalid trees.
CtMap::CtMap (const juce::ValueTree& t)
    : tree (t)
{
}

CtMode CtMap::getCtMode() const
{
    return CtMode (tree.getProperty (Tags::mode, juce::String()).toString());
}

void CtMap::addMissingProperties()
{
    tree.setProperty (Tags::mode, CtMode::slugForType (CtMode::Mackie), nullptr);
    tree.setProperty (Tags::name, CtMode::nameForType (CtMode::Mackie), nullptr);

    auto controls = tree.getOrCreateChildWithName (Tags::controls, nullptr);
    // Any earlier controls are dropped, so the tree ends with exactly 50 controls, ids 1..50 in
    // child order.
    controls.removeAllChildren (nullptr);

    for (int id = 1; id <= numControls; ++id)
    {
        juce::ValueTree control (Tags::control);
        control.setProperty (Tags::id, id, nullptr);
        // kindForCid gives 0 (Button) for every id in 1..50, so all of these are buttons.
        control.setProperty (Tags::kind, CtKind::slugForType (Defa::kindForCid (id)), nullptr);
        control.setProperty (Tags::type, CtType::slugForType (CtType::Note), nullptr);
        control.setProperty (Tags::chan, 1, nullptr);
        control.setProperty (Tags::value, 0, nullptr);
        controls.appendChild (control, nullptr);
    }
}

void CtMap::setDefaultValues()
{
    const int mode = getCtMode();

    // Only this mode's table: the other maps keep their own codes, so what their
    // buttons show and send still matches their properties.
    Defa::loadFactoryCodes (mode);

    for (int i = 0; i < numControls; ++i)
    {
        // Children are read by index, but the id comes from each control's own property, so
        // factory values follow the id and not the position.
        auto control = getControl (i);
        const int id = control.getProperty (Tags::id, 0);

        control.setProperty (Tags::value, Defa::factoryValue (mode, id), nullptr);
        // In Pro Tools getMsgType gives 11, the controller code, so every control there becomes
        // "cc" on channel 1.
        control.setProperty (Tags::type, Defa::getMstyStr (Defa::getMsgType (mode, id)), nullptr);
        control.setProperty (Tags::chan, Defa::getChan (mode, id), nullptr);
    }
}

void CtMap::reset()
{
    setDefaultValues();
}

juce::Result CtMap::check (int id, const CtAssignment& change) const
{
    // slotForId is -1 outside 1..50, so a control read from a file with an id outside that range
    // is refused even though its tree exists.
    if (! getControlById (id).isValid() || Defa::slotForId (id) < 0)
        return juce::Result::fail ("there is no control " + juce::String (id) + " (the controls are 1 to 50)");

    if (change.type && ! juce::isPositiveAndBelow ((int) *change.type, CtType::numTypes))
        return juce::Result::fail ("no message type " + juce::String ((int) *change.type));

    // The status byte holds both the message type and the channel, so a channel
    // outside 1 to 16 would spill into the type, and a data byte above 127 is no
    // MIDI data at all.
    if (change.chan && (*change.chan < 1 || *change.chan > 16))
        return juce::Result::fail ("channel " + juce::String (*change.chan) + " is out of range (1 to 16)");

    if (change.value && ! juce::isPositiveAndBelow (*change.value, 128))
        return juce::Result::fail ("value " + juce::String (*change.value) + " is out of range (0 to 127)");

    return juce::Result::ok();
}

juce::Result CtMap::assign (int id, const CtAssignment& change)
{
    // Checking first means a refused change touches neither the code table nor the tree.
    if (const auto result = check (id, change); result.failed())
        return result;

    auto control = getControlById (id);
    const auto slot = Defa::slotForId (id);
    const auto mode = getCtMode();

    if (mode != CtMode::ProTools)
    {
        // slot is aids[id - 1] + 1, so no control ever writes entry 0.
        auto* entry = arrForMoid[(int) mode][slot];
        // A part left empty keeps what the status byte already holds. For example, only chan 5 on
        // an entry whose status holds code 9 gives packStatus (9, 5), so the type stays and only
        // the low nibble changes.
        const auto code = change.type ? Defa::getMstyForSel (*change.type) : Defa::codeOfStatus (entry[0]);
        const auto chan = change.chan ? *change.chan : Defa::chanOfStatus (entry[0]);

        entry[0] = Defa::packStatus (code, chan);

        if (change.value)
            entry[1] = (juce::uint8) *change.value;
    }

    const auto write = [&control] (const juce::Identifier& property, const juce::var& v) {
        // juce::var equality converts, so the text "7" from a file already holds 7.
        if (! (control[property] == v))
            control.setProperty (property, v, nullptr);
    };

    if (change.type)
        write (Tags::type, CtType::slugForType (*change.type));

    if (change.chan)
        write (Tags::chan, *change.chan);

    if (change.value)
        write (Tags::value, *change.value);

    return juce::Result::ok();
}

CtAssignment CtMap::getAssignment (int id) const
{
    const auto control = getControlById (id);

    if (! control.isValid())
        return {};

    return { CtType (control[Tags::type].toString()),
             (int) control.getProperty (Tags::chan, 1),
             (int) control.getProperty (Tags::value, 0) };
}

void CtMap::rebuildUserDefinedTable()
{
    if (getCtMode() != CtMode::UserDefined)
        return;

    // Each control's stored properties are fed back through assign. A control whose properties
    // fail check() keeps its old table entry, and the result is dropped. A type text that is no
    // slug parses as Note, so "note" is written over it.
    for (int id = 1; id <= numControls; ++id)
        assign (id, getAssignment (id));
}

juce::Result CtMap::setAssignment (int id, const juce::String& type, int chan, int value)
{
    const auto mode = getCtMode();

    // The mode is checked before the id, so a non-User Defined map refuses every change with the
    // same text.
    if (mode != CtMode::UserDefined)
        return juce::Result::fail ("the " + CtMode::slugForType (mode) + " mode's buttons are fixed: only a User Defined map can be changed");

    if (! getControlById (id).isValid() || Defa::slotForId (id) < 0)
        return juce::Result::fail ("there is no control " + juce::String (id) + " (the controls are 1 to 50)");

    // The slug is matched exactly, as the file format spells it: CtType's own
    // parse would take any other text for a note.
    for (int t = 0; t < CtType::numTypes; ++t)
        if (type == CtType::slugForType (t))
            return assign (id, { static_cast<CtType::Type> (t), chan, value });

    return juce::Result::fail ("\"" + type + "\" is not a message type (note, cc or pitch)");
}

juce::ValueTree CtMap::getControl (int index) const
{
    // getChild with an index outside the children gives an invalid tree.
    return tree.getChildWithName (Tags::controls).getChild (index);
}

juce::ValueTree CtMap::getControlById (int id) const
{
    // juce::var equality converts, so an id read from a file as text matches too.
    return tree.getChildWithName (Tags::controls).getChildWithProperty (Tags::id, id);
}

void CtMap::getControls (juce::Array<juce::ValueTree>& buttons,
                         juce::Array<juce::ValueTree>& knobs,
                         juce::Array<juce::ValueTree>& jogWheels,
                         juce::Array<juce::ValueTree>& faders,
                         juce::Array<juce::ValueTree>& masterFaders) const
{
    // The array order must match CtKind::Type because the parsed kind indexes it. Unknown kind
    // text parses as Button, so such a control goes into buttons.
    juce::Array<juce::ValueTree>* const byKind[] { &buttons, &knobs, &jogWheels, &faders, &masterFaders };

    for (const auto& control : tree.getChildWithName (Tags::controls))
        byKind[(int) CtKind (control[Tags::kind].toString())]->add (control);

    ControlSorter sorter;

    for (auto* array : byKind)
        array->sort (sorter, false);
}

//==============================================================================
int ControlSorter::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    // Ids from a file can be any integer: subtract wide so the sign stays right.
    const auto difference = (juce::int64) static_cast<int> (first[Tags::id])
                            - (juce::int64) static_cast<int> (second[Tags::id]);

    // Example: ids 2147483647 and -1 differ by 2147483648 in 64 bits, which would overflow int, so
    // the difference is clamped to INT_MAX and still sorts first after second.
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               difference);
}
