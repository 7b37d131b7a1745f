/*
 * Tracks, for button ids 1 to ButtonCodes::numButtons, whether presses heard after a send confirm
 * the sent codes or show other ones, in two bitsets indexed by id - 1. start and clear empty both
 * sets; hear sets a bit in one and clears it in the other, so a button is never in both and its
 * last press decides. The sent table is tried before the other tables, and only presses count.
 */
#include "app/device/SendConfirmation.h"

void SendConfirmation::start (const ButtonCodes& sentCodes, std::vector<ButtonCodes> otherCodes)
{
    active = true;
    sent = sentCodes;
    others = std::move (otherCodes);
    confirmed.reset();
    differing.reset();
}

void SendConfirmation::clear()
{
    active = false;
    sent = {};
    others.clear();
    confirmed.reset();
    differing.reset();
}

SendConfirmation::Heard SendConfirmation::hear (const HeardMessage& message)
{
    // Releases, and anything heard with no send active, change nothing.
    if (! active || ! message.isPress())
        return {};

    // findButton gives 0 when the sent table has no such message, which falls through to the other
    // tables.
    if (const auto id = sent.findButton (message))
    {
        confirmed.set ((size_t) id - 1);
        differing.reset ((size_t) id - 1);
        return { Outcome::confirmed, id };
    }

    for (const auto& table : others)
    {
        // The first other table that knows the press decides; ids whose sent code cannot be heard
        // are passed over.
        if (const auto id = table.findButton (message); id != 0 && sent.canBeHeard (id))
        {
            differing.set ((size_t) id - 1);
            confirmed.reset ((size_t) id - 1);
            return { Outcome::differs, id };
        }
    }

    return {};
}

juce::Array<int> SendConfirmation::getDiffering() const
{
    juce::Array<int> ids;

    for (int id = 1; id <= ButtonCodes::numButtons; ++id)
        if (differing.test ((size_t) id - 1))
            ids.add (id);

    return ids;
}

bool SendConfirmation::isConfirmed (int id) const
{
    return id > 0 && id <= ButtonCodes::numButtons && confirmed.test ((size_t) id - 1);
}

bool SendConfirmation::differs (int id) const
{
    return id > 0 && id <= ButtonCodes::numButtons && differing.test ((size_t) id - 1);
}

juce::String SendConfirmation::describe() const
{
    if (! active)
        return {};

    // With 12 of 50 confirmed and buttons 9 and 17 differing this reads "12 of 50 confirmed;
    // buttons 9, 17 differ".
    auto text = juce::String (getNumConfirmed()) + " of " + juce::String (getNumToConfirm()) + " confirmed";
    const auto ids = getDiffering();

    if (! ids.isEmpty())
    {
        juce::StringArray names;

        for (auto id : ids)
            names.add (juce::String (id));

        text << "; " << (ids.size() == 1 ? "button " : "buttons ") << names.joinIntoString (", ")
             << (ids.size() == 1 ? " differs" : " differ");
    }

    return text;
}
