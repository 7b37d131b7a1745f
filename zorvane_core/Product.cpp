/*
 * Maps product ids to display names, recognises a product from its MIDI port name, and fetches or
 * reads the server's firmware list for one product. Recognition lowercases the name and returns
 * the first pattern in table order that matches it whole. When the name has the system's cut
 * length, it also takes the first pattern whose text the name ends in the start of, unless a later
 * pattern of another product explains that ending at least as well. A fetch probes the list's URL,
 * downloads the body within a size cap and passes it to readFirmwareList, which parses it with a
 * depth limit and drops every child whose pid does not parse to the requested id.
 */
#include "zorvane_core/Product.h"

#include "zorvane_core/PortNames.h"
#include "zorvane_core/XmlGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <limits>

namespace zorvane
{

namespace
{
    // One row of the display-name table. getName and isKnown both scan these rows in order.
    struct NamedProduct
    {
        Product::PID pid;
        const char* name;
    };

    constexpr NamedProduct productNames[] = {
        { Product::ostraPro, "OstraPro" },
        { Product::ostraEx, "OstraEx" },
        { Product::ostraProR, "OstraPro R" },
        { Product::merrow3, "Merrow 3" },
        { Product::merrow4, "Merrow 4" },
        { Product::merrow5, "Merrow 5" },
        { Product::merrow6, "Merrow 6" },
        { Product::merrowT, "Merrow T" },
        { Product::merrow3T, "Merrow 3T" },
        { Product::merrow4T, "Merrow 4T" },
        { Product::merrow5T, "Merrow 5T" },
        { Product::merrow6T, "Merrow 6T" },
        { Product::dalviK, "Dalvi K" },
        { Product::dalviR, "Dalvi R" },
        { Product::merrow8, "Merrow 8" },
        { Product::merrow8T, "Merrow 8T" },
        { Product::ostraProRS, "OstraPro RS" },
        { Product::merrow3TTesselIII, "Merrow 3T (Tessel III)" },
        { Product::merrow4TTesselIII, "Merrow 4T (Tessel III)" },
        { Product::merrow5TTesselIII, "Merrow 5T (Tessel III)" },
        { Product::merrow6TTesselIII, "Merrow 6T (Tessel III)" },
        { Product::merrow8TTesselIII, "Merrow 8T (Tessel III)" },
        { Product::merrow3Lite, "Merrow 3 Lite" },
        { Product::merrow4Lite, "Merrow 4 Lite" },
        { Product::merrow5Lite, "Merrow 5 Lite" },
        { Product::merrow6Lite, "Merrow 6 Lite" },
        { Product::merrow8Lite, "Merrow 8 Lite" },
        { Product::merrow3R, "Merrow 3R" },
        { Product::merrow4R, "Merrow 4R" },
        { Product::merrow5R, "Merrow 5R" },
        { Product::merrow6R, "Merrow 6R" },
        { Product::merrow8R, "Merrow 8R" },
        { Product::dalviKPlus, "Dalvi K+" },
        { Product::dalviRPlus, "Dalvi R+" },
        { Product::dalviVPlus, "Dalvi V+" },
        { Product::ostraProG2, "OstraPro G2" },
        { Product::ostraExG2, "OstraEx G2" },
        { Product::dalviLite, "DalviLite" },
        { Product::dalviGo, "Dalvi Go" }
    };

    // A JUCE wildcard pattern, tested case-insensitively against the lowercased, trimmed port
    // name.
    struct NamePattern
    {
        const char* pattern;
        Product::PID pid;
    };

    // The order matters: every name is tested against the more specific patterns
    // first ("ostra pro r" also matches "ostra pro rs", "merrow?3t" also matches
    // "merrow 3t vst"). Between the words, "?" takes any one character, so ports
    // named with an underscore or a dash are recognised too.
    constexpr NamePattern namePatterns[] = {
        { "*ostra pro rs*", Product::ostraProRS },
        { "*ostra pro r*", Product::ostraProR },
        { "*ostra?pro?g2*", Product::ostraProG2 },
        { "*ostra?ex*g2*", Product::ostraExG2 },
        { "*ostra pro*", Product::ostraPro },
        { "*ostra ex*", Product::ostraEx },
        { "*dalvi?k+*", Product::dalviKPlus },
        { "*dalvi?k*", Product::dalviK },
        { "*dalvi?r+*", Product::dalviRPlus },
        { "*dalvi?r*", Product::dalviR },
        { "*dalvi?v+*", Product::dalviVPlus },
        { "*dalvi?go*", Product::dalviGo },
        { "*dalvilite*", Product::dalviLite },
        { "*merrow?3r*", Product::merrow3R },
        { "*merrow?4r*", Product::merrow4R },
        { "*merrow?5r*", Product::merrow5R },
        { "*merrow?6r*", Product::merrow6R },
        { "*merrow?8r*", Product::merrow8R },
        { "*merrow?3t?vst*", Product::merrow3TTesselIII },
        { "*merrow?3t?(ts?iii)*", Product::merrow3TTesselIII },
        { "*merrow?4t?vst*", Product::merrow4TTesselIII },
        { "*merrow?4t?(ts?iii)*", Product::merrow4TTesselIII },
        { "*merrow?5t?vst*", Product::merrow5TTesselIII },
        { "*merrow?5t?(ts?iii)*", Product::merrow5TTesselIII },
        { "*merrow?6t?vst*", Product::merrow6TTesselIII },
        { "*merrow?6t?(ts?iii)*", Product::merrow6TTesselIII },
        { "*merrow?8t?vst*", Product::merrow8TTesselIII },
        { "*merrow?8t?(ts?iii)*", Product::merrow8TTesselIII },
        { "*merrow?3t*", Product::merrow3T },
        { "*merrow?4t*", Product::merrow4T },
        { "*merrow?5t*", Product::merrow5T },
        { "*merrow?6t*", Product::merrow6T },
        { "*merrow?8t*", Product::merrow8T },
        { "*merrow?3?lite*", Product::merrow3Lite },
        { "*merrow?4?lite*", Product::merrow4Lite },
        { "*merrow?5?lite*", Product::merrow5Lite },
        { "*merrow?6?lite*", Product::merrow6Lite },
        { "*merrow?8?lite*", Product::merrow8Lite },
        { "*mer?row?3*", Product::merrow3 },
        { "*mer?row?4*", Product::merrow4 },
        { "*mer?row?5*", Product::merrow5 },
        { "*mer?row?6*", Product::merrow6 },
        { "*mer?row?8*", Product::merrow8 }
    };

    // Elements deeper than this in a firmware list mean it isn't one.
    constexpr int maxFirmwareListDepth = 32;

    // ValueTree::fromXml turns each child element's "pid" attribute into this property.
    const juce::Identifier pidProperty ("pid");
} // namespace

//==============================================================================
juce::String Product::getName (PID pid)
{
    for (const auto& entry : productNames)
        if (entry.pid == pid)
            return entry.name;

    // The unknown id 2000 has no row, so it also ends here.
    return "Unknown";
}

bool Product::validPID (int pid) noexcept
{
    // Every other int passes, including 0 and negatives; fetchAvailableFirmwares refuses negatives
    // on its own.
    return pid != unknown;
}

bool Product::isKnown (int pid) noexcept
{
    // Compared as int, so any value can be tested, including ones outside the enum; 2000 has no
    // row and gives false.
    for (const auto& entry : productNames)
        if ((int) entry.pid == pid)
            return true;

    return false;
}

Product Product::fromDeviceName (const juce::String& portName)
{
    return fromDeviceName (portName, PortNames::platformCutLength());
}

namespace
{
    // The text a pattern looks for, without its outer stars, as a cut name can
    // end in it: the inner star of "*ostra?ex*g2*" read as the one blank the
    // port names have there.
    juce::String textBeforeCut (const char* pattern)
    {
        // Only the outer stars are trimmed, and an inner star becomes "?": "*ostra?ex*g2*" gives
        // "ostra?ex?g2", and "*dalvi?v+*" gives "dalvi?v+".
        return juce::String (pattern).trimCharactersAtStart ("*").trimCharactersAtEnd ("*").replaceCharacter ('*', '?');
    }

    // A cut name shows a product only if it shows the family word and the next
    // two characters: "dalvi v", "merrow 3", "ostra p", "dalvili".
    int minimumVisibleCut (const juce::String& text)
    {
        const auto separator = text.indexOfAnyOf ("? ");
        // The first "?" or blank marks the end of the family word. In "dalvi?v+" it is at 5, so
        // the minimum is 7 ("dalvi v"). "dalvilite" has none, so 5 + 2 = 7 ("dalvili"). jmin keeps
        // the minimum no longer than a short text.
        return juce::jmin (text.length(), (separator < 0 ? 5 : separator) + 2);
    }

    int visibleCutLength (const juce::String& name, const char* pattern)
    {
        const auto text = textBeforeCut (pattern);
        // Gives 0 when the name's ending does not reach that minimum, which counts as no sign of
        // this pattern.
        return PortNames::lengthOfCutEnding (name, text, minimumVisibleCut (text));
    }
} // namespace

Product Product::fromDeviceName (const juce::String& portName, int cutLength)
{
    // mayBeCut gets the raw name, not this one, because trimming could change the length that is
    // compared with the cut.
    const auto name = portName.toLowerCase().trim();
    const auto cut = PortNames::mayBeCut (portName, cutLength);
    const auto numPatterns = (int) std::size (namePatterns);

    for (int i = 0; i < numPatterns; ++i)
    {
        const auto& entry = namePatterns[i];

        // A whole match always wins over a cut guess from any later pattern. In table order,
        // "merrow 3t vst" stops at "*merrow?3t?vst*" before "*merrow?3t*" is reached.
        if (name.matchesWildcard (entry.pattern, true))
            return Product (entry.pid);

        // A name that cannot be cut is only recognised by a whole match.
        if (! cut)
            continue;

        // The name may end in the start of this pattern's text. Unless the
        // visible part tells it apart from every later pattern that could end
        // the name just as well ("dalvi k" cut: Dalvi K+ or Dalvi K), it is
        // this product.
        const auto visible = visibleCutLength (name, entry.pattern);

        if (visible == 0)
            continue;

        // Only later patterns are checked, because earlier ones had 0 visible or would already
        // have returned. With a name ending "dalvi k", "dalvi?k+" sees 7 characters. The later
        // "dalvi?k" also sees 7 and has a different pid, so the result is unknown. With an ending
        // "dalvi v", no later pattern reaches 7, so the Dalvi V+ is returned. A later pattern of
        // the same pid (vst and ts iii) never counts against it.
        for (int j = i + 1; j < numPatterns; ++j)
            if (namePatterns[j].pid != entry.pid && visibleCutLength (name, namePatterns[j].pattern) >= visible)
                return Product (unknown);

        return Product (entry.pid);
    }

    return Product (unknown);
}

std::optional<int> Product::parseProductId (const juce::String& text)
{
    // Ten digits at most: anything longer is beyond an int in any case.
    if (text.isEmpty() || text.length() > 10 || ! text.containsOnly ("0123456789"))
        return std::nullopt;

    // Refuses "0170" but keeps "0" itself.
    if (text.length() > 1 && text.startsWithChar ('0'))
        return std::nullopt;

    // At most ten digits, so the 64-bit value cannot overflow: "4294967466" reads whole and is
    // refused by the next test.
    const auto value = text.getLargeIntValue();

    if (value > std::numeric_limits<int>::max())
        return std::nullopt;

    return (int) value;
}

//==============================================================================
juce::Result Product::fetchAvailableFirmwares (int pid, juce::ValueTree& firmwares)
{
    return fetchAvailableFirmwares (pid, firmwares, Network::Settings::standard());
}

juce::Result Product::fetchAvailableFirmwares (int pid, juce::ValueTree& firmwares,
                                               const Network::Settings& settings, juce::String* reason)
{
    // Ids missing from the table but not 2000 are still fetched, in line with validPID.
    if (pid < 0 || pid == unknown)
        return juce::Result::fail ("Cannot fetch firmware details for Unknown product");

    const auto isSpecial = (pid == ostraProR || pid == ostraProRS);
    // The file name is appended directly to serverBase with no separator added.
    const juce::URL listUrl (settings.serverBase + (isSpecial ? "firmware-special.xml" : "firmware.xml"));

    // The probe comes first so that an unreachable server gives a failure message of its own,
    // distinct from a failed download.
    const auto probed = Network::probe (listUrl, settings);

    if (probed.failed())
    {
        if (reason != nullptr)
            *reason = probed.getErrorMessage();

        return juce::Result::fail ("The firmware server is currently unavailable.");
    }

    juce::MemoryBlock body;
    // The body is capped at maxFirmwareListBytes.
    const auto fetched = Network::fetchBody (listUrl, Network::maxFirmwareListBytes, body, settings);

    if (fetched.failed())
    {
        if (reason != nullptr)
            *reason = fetched.getErrorMessage();

        // Every failure before readFirmwareList's assignment leaves the caller's tree as it was.
        return juce::Result::fail ("Error connecting to server");
    }

    return readFirmwareList (pid, body.getData(), body.getSize(), firmwares, reason);
}

juce::Result Product::readFirmwareList (int pid, const void* data, size_t numBytes,
                                        juce::ValueTree& firmwares, juce::String* reason)
{
    // A null result means the text was refused, whether malformed or nested deeper than 32.
    const auto xml = XmlGuard::parse (data, numBytes, maxFirmwareListDepth);

    if (xml == nullptr)
    {
        if (reason != nullptr)
        {
            // The check is run a second time only when a reason is wanted, to name what it found.
            // If it passes even though parsing failed, a generic reason is used.
            const auto checked = XmlGuard::check (data, numBytes, maxFirmwareListDepth);
            *reason = checked.failed() ? checked.getErrorMessage() : juce::String ("Not a well-formed XML document");
        }

        return juce::Result::fail ("Error connecting to server");
    }

    const auto list = juce::ValueTree::fromXml (*xml);

    if (! list.isValid())
        return juce::Result::fail ("Could not read server response");

    // This is the only place the caller's tree is replaced, so failures before it leave it
    // untouched.
    firmwares = list;

    // The loop walks backwards so that a removal does not shift the children still to visit.
    // Children with no pid, or a pid such as "170abc", parse to nullopt and are removed. The null
    // undo manager means the removals cannot be undone.
    for (int i = firmwares.getNumChildren(); --i >= 0;)
        if (parseProductId (firmwares.getChild (i)[pidProperty].toString()) != std::optional<int> (pid))
            firmwares.removeChild (i, nullptr);

    // Here the caller's tree keeps the bare root with no children.
    if (firmwares.getNumChildren() == 0)
        return juce::Result::fail ("No firmware matches in the server, please try again manually!");

    return juce::Result::ok();
}

} // namespace zorvane
