/*
 * Turns the TRAVIK_SIM_FAULTS text into Fault values and hands them to the simulated device.
 * parse() splits the text on commas and runs each trimmed item through parseOne(). parseOne()
 * matches WHAT exactly against the word table, then checks WHERE and its optional number against
 * the combinations that misbehaviour allows; one bad item refuses the whole text. apply() sends
 * request and message faults to the device itself and each packet fault to its bootloader, as one
 * misbehaveOnceAt call.
 */
#include "sim/SimulatedFaults.h"

namespace
{
using Misbehaviour = SimulatedBootloader::Misbehaviour;
using Place = SimulatedFaults::Fault::Place;

struct Word
{
    const char* text;
    Misbehaviour what;
};

constexpr Word misbehaviours[] = {
    { "late", Misbehaviour::late },
    { "twice", Misbehaviour::twice },
    { "early", Misbehaviour::early },
    { "never", Misbehaviour::never },
    { "refuse", Misbehaviour::refuse },
    { "vanish", Misbehaviour::vanish }
};

// Digits only and at most seven of them, so getIntValue cannot overflow an int. For example, "124"
// is refused for a block (maxBlock is 123), and "0" is refused for a message, since messages count
// from 1.
std::optional<int> numberIn (const juce::String& text, int lowest, int highest)
{
    if (text.isEmpty() || text.length() > 7 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    const auto value = text.getIntValue();

    if (value < lowest || value > highest)
        return std::nullopt;

    return value;
}

std::optional<SimulatedFaults::Fault> parseOne (const juce::String& item)
{
    // The item is split at its first '@'. WHAT is compared case-sensitively, with no trimming
    // around the '@': "late@block:7" gives late, block, 7.
    const auto at = item.indexOfChar ('@');

    if (at < 0)
        return std::nullopt;

    const auto whatText = item.substring (0, at);
    const auto whereText = item.substring (at + 1);

    std::optional<Misbehaviour> what;

    for (const auto& word : misbehaviours)
        if (whatText == word.text)
            what = word.what;

    if (! what.has_value())
        return std::nullopt;

    const auto place = whereText.upToFirstOccurrenceOf (":", false, false);
    // hasNumber is true even for "block:" with nothing after the colon, which numberIn() then
    // refuses.
    const auto hasNumber = whereText.containsChar (':');
    const auto numberText = whereText.fromFirstOccurrenceOf (":", false, false);

    // connect, erase and reset take no number; with a colon they are refused.
    const auto onPacket = [&] (Place p) -> std::optional<SimulatedFaults::Fault> {
        if (hasNumber)
            return std::nullopt;

        return SimulatedFaults::Fault { *what, p, -1 };
    };

    if (place == "connect")
        return onPacket (Place::connect);
    if (place == "erase")
        return onPacket (Place::erase);
    if (place == "reset")
        return onPacket (Place::reset);

    if (place == "block")
    {
        // A bare block means the next block to come, stored as number -1.
        if (! hasNumber)
            return SimulatedFaults::Fault { *what, Place::block, -1 };

        if (const auto n = numberIn (numberText, 0, SimulatedFaults::maxBlock))
            return SimulatedFaults::Fault { *what, Place::block, *n };

        return std::nullopt;
    }

    // request accepts only never or vanish, with no number.
    if (place == "request" && ! hasNumber && (*what == Misbehaviour::never || *what == Misbehaviour::vanish))
        return SimulatedFaults::Fault { *what, Place::request, -1 };

    if (place == "message" && hasNumber && *what == Misbehaviour::vanish)
        if (const auto n = numberIn (numberText, 1, SimulatedFaults::maxMessage))
            return SimulatedFaults::Fault { *what, Place::message, *n };

    return std::nullopt;
}

SimulatedBootloader::Phase phaseOf (Place place)
{
    // block, request and message all fall to Phase::block; apply() calls this only for the four
    // packet places.
    switch (place)
    {
        case Place::connect:
            return SimulatedBootloader::Phase::connect;
        case Place::erase:
            return SimulatedBootloader::Phase::erase;
        case Place::reset:
            return SimulatedBootloader::Phase::reset;
        case Place::block:
        case Place::request:
        case Place::message:
            break;
    }

    return SimulatedBootloader::Phase::block;
}
} // namespace

//==============================================================================
std::optional<SimulatedFaults::Faults> SimulatedFaults::parse (const juce::String& text)
{
    Faults faults;

    // Blank text is an empty list of faults, not a refusal.
    if (text.trim().isEmpty())
        return faults;

    juce::StringArray items;
    items.addTokens (text, ",", {});

    for (const auto& item : items)
    {
        const auto fault = parseOne (item.trim());

        if (! fault.has_value())
            return std::nullopt;

        faults.push_back (*fault);
    }

    return faults;
}

juce::String SimulatedFaults::describeRefusal (const juce::String& text)
{
    return juce::String (variableName) + " is \"" + text
           + "\": expected a comma-separated list of WHAT@WHERE, WHAT one of late, twice, early, never, "
             "refuse, vanish at connect, erase, reset, block or block:N (N 0 to "
           + juce::String (maxBlock) + "); never or vanish at request; vanish at message:N (N from 1)";
}

std::optional<SimulatedFaults::Faults> SimulatedFaults::fromEnvironment()
{
    return parse (juce::SystemStats::getEnvironmentVariable (variableName, {}));
}

void SimulatedFaults::apply (const Faults& faults, SimulatedDalvi& device)
{
    for (const auto& fault : faults)
    {
        switch (fault.place)
        {
            case Fault::Place::request:
                if (fault.what == Misbehaviour::vanish)
                    device.vanishAtNextUpgradeRequest();
                else
                    device.setEntersUpgradeMode (false);
                break;

            case Fault::Place::message:
                device.vanishAtMessage (fault.number);
                break;

            case Fault::Place::connect:
            case Fault::Place::erase:
            case Fault::Place::block:
            case Fault::Place::reset:
                device.getBootloader().misbehaveOnceAt (phaseOf (fault.place), fault.what, fault.number);
                break;
        }
    }
}
