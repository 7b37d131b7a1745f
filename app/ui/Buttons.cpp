#include "app/ui/Buttons.h"

#include "app/device/CurrentCodes.h"
#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"

namespace
{
constexpr int noteOnCode = 9;
constexpr int controlChangeCode = 11;
constexpr int pitchBendCode = 14;

/** The mode of the map being edited; Mackie when there is no device model
    (only during shutdown, after the model is gone).
*/
CtMode currentMapMode()
{
    if (auto* model = DalviPlus::singletonHolder.get())
        return model->getCurrentMap().getCtMode();

    return CtMode::Mackie;
}

/** A record of NOTE, or empty for a number the table does not hold (a code
    table entry written from a file can carry any byte).
*/
juce::String noteName (int number)
{
    if (number < 0 || number >= 128)
        return {};

    return Arrays::NOTE[number];
}

/** " C(4)" -> "C4", "C#(-1)" -> "C#-1": the padding and brackets line the
    labels up, but a screen reader would read them out.
*/
juce::String spokenNoteName (int number)
{
    return noteName (number).trim().removeCharacters ("()");
}

juce::String proToolsFunctionName (int flag, const juce::var& value)
{
    return Defa::getName (CtMode::ProTools, flag, Defa::indexForvalue (CtMode::ProTools, flag, (int) value));
}
} // namespace

//==============================================================================
MappableButton::MappableButton (const juce::String& name)
    : juce::TextButton (name)
{
}

MappableButton::~MappableButton() = default;

//==============================================================================
void MappableButton::setMapping (juce::ValueTree control)
{
    id = control.getProperty (Tags::id);
    type.referTo (control.getPropertyAsValue (Tags::type, nullptr));
    chan.referTo (control.getPropertyAsValue (Tags::chan, nullptr));
    value.referTo (control.getPropertyAsValue (Tags::value, nullptr));
    updateText();
}

// The setters hand the change to the device model, which checks it and writes
// the control's code table entry and its tree together (CtMap::assign), as one
// step of the undo history. A change the device could not be sent (channel 17
// would turn a Note On into a Poly Pressure) leaves the control as it was.

void MappableButton::setValue (int v)
{
    assign ({ std::nullopt, std::nullopt, v });
}

void MappableButton::setChan (int c)
{
    assign ({ std::nullopt, c, std::nullopt });
}

void MappableButton::setMsgType (int code)
{
    // Only the three codes a button can send name a message type.
    const auto slug = Defa::getMstyStr (code);

    if (slug.isNotEmpty())
        assign ({ CtType (slug), std::nullopt, std::nullopt });
    else
        updateText();
}

void MappableButton::assign (const CtAssignment& change)
{
    if (auto* model = DalviPlus::singletonHolder.get())
        model->assignControl (id, change);

    updateText();
}

//==============================================================================
juce::String MappableButton::getLabelText()
{
    const auto mode = currentMapMode();

    if (mode == CtMode::ProTools)
        return proToolsFunctionName (flag, value.getValue());

    switch (Defa::getMsgType (mode, id))
    {
        case noteOnCode:
            return noteName (Defa::getMsVal (id));
        case controlChangeCode:
            return "CC" + juce::String (Defa::getMsVal (id));
        case pitchBendCode:
            return "PB." + juce::String (Defa::getChan (mode, id));
        default:
            return "ErrOnMidiMsgType";
    }
}

juce::String MappableButton::getSpokenAssignment() const
{
    const auto mode = currentMapMode();

    if (mode == CtMode::ProTools)
    {
        const auto name = proToolsFunctionName (flag, value.getValue());
        return "Pro Tools function: " + (name.isEmpty() ? juce::String ("none") : name);
    }

    const auto channel = "channel " + juce::String (Defa::getChan (mode, id));
    const auto number = Defa::getMsVal (id);

    switch (Defa::getMsgType (mode, id))
    {
        case noteOnCode:
            return "Note On, " + channel + ", " + spokenNoteName (number);
        case controlChangeCode:
            return "Control Change, " + channel + ", controller " + juce::String (number);
        case pitchBendCode:
            return "Pitch Bend, " + channel;
        default:
            return "Unknown message type";
    }
}

void MappableButton::updateText()
{
    setButtonText (getLabelText());

    // Screen readers hear the same assignment the label shows, so both change together.
    setTitle ("Button " + juce::String (id));
    setDescription (getSpokenAssignment());
}

//==============================================================================
CommandButton::CommandButton() = default;

CommandButton::~CommandButton() = default;

void CommandButton::clicked (const juce::ModifierKeys& modifiers)
{
    lastClickModifiers = modifiers;
    juce::TextButton::clicked (modifiers);
}
