#pragma once

#include "zorvane_core/Network.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace zorvane
{

//==============================================================================
/** One of Zorvane's devices, known by its product id.

    The id picks the display name, the firmware list on the server, the code in
    the upgrade request and the erase parameter of the bootloader.
*/
class Product
{
public:
    enum PID : int
    {
        ostraPro = 79,
        ostraEx = 89,
        ostraProR = 94,
        merrow3 = 101,
        merrow4 = 102,
        merrow5 = 103,
        merrow6 = 104,
        merrowT = 110,
        merrow3T = 111,
        merrow4T = 112,
        merrow5T = 113,
        merrow6T = 114,
        dalviK = 117,
        dalviR = 118,
        merrow8 = 125,
        merrow8T = 126,
        ostraProRS = 130,
        merrow3TTesselIII = 133,
        merrow4TTesselIII = 134,
        merrow5TTesselIII = 135,
        merrow6TTesselIII = 136,
        merrow8TTesselIII = 137,
        merrow3Lite = 141,
        merrow4Lite = 142,
        merrow5Lite = 143,
        merrow6Lite = 144,
        merrow8Lite = 145,
        merrow3R = 147,
        merrow4R = 148,
        merrow5R = 149,
        merrow6R = 150,
        merrow8R = 151,
        dalviKPlus = 156,
        dalviRPlus = 161,
        dalviVPlus = 170,
        ostraProG2 = 176,
        ostraExG2 = 177,
        dalviLite = 179,
        dalviGo = 186,

        unknown = 2000
    };

    //==============================================================================
    Product() = default;
    explicit Product (PID productId) noexcept : pid (productId) {}

    PID getPID() const noexcept { return pid; }
    bool operator== (const Product& other) const noexcept { return pid == other.pid; }
    bool operator!= (const Product& other) const noexcept { return pid != other.pid; }

    //==============================================================================
    /** The display name, or "Unknown" for 2000 and for any id we don't make. */
    static juce::String getName (PID pid);

    /** Only 2000 is refused: ids of products newer than this table still count. */
    static bool validPID (int pid) noexcept;

    /** Whether the id is one of the products in this table: what may be written
        to, where a guess would put a device at risk.
    */
    static bool isKnown (int pid) noexcept;

    /** Recognises a product from the name its MIDI port shows, or gives 2000.
        Where the system cuts port names (Windows), a name of the cut length
        may end in the start of a product's name (see the overload).
    */
    static Product fromDeviceName (const juce::String& portName);

    /** The same for a system that cuts port names after `cutLength` characters
        (0: names are whole). A name of that length that matches no pattern
        before one its end could be the start of is that pattern's product when
        it shows the family word and the next two characters ("...Dalvi V"
        gives the Dalvi V+), and 2000 when a later pattern of another product
        explains its end as well ("...Dalvi K": the Dalvi K or the K+).
    */
    static Product fromDeviceName (const juce::String& portName, int cutLength);

    /** A product id as a firmware list writes it: decimal digits only, in the
        range of an int, with no sign, no blanks and no leading zero ("0" itself
        is fine). Anything else ("170abc", " 170", "+170", "0170", "170.9",
        "4294967466") names no product, so nothing is offered for it.
    */
    static std::optional<int> parseProductId (const juce::String& text);

    //==============================================================================
    /** Fetches the server's firmware list and keeps only the entries of this product,
        in the server's order. On failure the tree is left as it was, except when
        the list had no entry for the product: then it holds the bare root.
    */
    static juce::Result fetchAvailableFirmwares (int pid, juce::ValueTree& firmwares);

    /** The same against a chosen server and waits (tests, tools). When the list
        could not be asked for ("The firmware server is currently unavailable.") or
        came in but was refused ("Error connecting to server"), `reason`, if given,
        says why: the status, a refused connection, a time-out, what the transfer
        or the XML check found.
    */
    static juce::Result fetchAvailableFirmwares (int pid, juce::ValueTree& firmwares,
                                                 const Network::Settings& settings,
                                                 juce::String* reason = nullptr);

    /** Reads a firmware list as the server sent it and keeps only the entries of
        this product, in the list's order. Fails as the fetch does once the list is
        in: "Error connecting to server" (with the reason) for a text that is not
        plain XML, "Could not read server response", or "No firmware matches in the
        server, please try again manually!" with the bare root in `firmwares`.
    */
    static juce::Result readFirmwareList (int pid, const void* data, size_t numBytes,
                                          juce::ValueTree& firmwares, juce::String* reason = nullptr);

private:
    PID pid = unknown;
};

} // namespace zorvane
