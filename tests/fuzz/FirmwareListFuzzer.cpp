// libFuzzer target: a firmware list as the server might send it, through
// everything the program does with it: the XML check and parse, the filter on the
// product, the address of every entry's image, the check on a downloaded body and
// the escaping the command line prints it with.
//
// The first byte picks the product, so that the filter both keeps and drops.

#include "tools/travik/TerminalText.h"
#include "zorvane_core/Product.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr int products[] = { 170, 161, 94, 130, 111, 0, 2000 };
const juce::String serverBase ("https://firmware.example.com/zorvane/");

void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

bool hasControlCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || TerminalText::movesText (c))
            return true;
    }

    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto pid = products[data[0] % std::size (products)];
    ++data;
    --size;

    // Whatever the body is, asking whether it is a web page must be safe.
    juce::ignoreUnused (zorvane::FirmwareImage::looksLikeDocument ({}, data, size));

    juce::ValueTree firmwares ("firmwares");
    juce::String reason;
    const auto result = zorvane::Product::readFirmwareList (pid, data, size, firmwares, &reason);

    if (result.failed())
    {
        const auto message = result.getErrorMessage();

        // A refused list always says why; a failure leaves no entry behind.
        require (message != "Error connecting to server" || reason.isNotEmpty());
        require (firmwares.getNumChildren() == 0);
        require (! hasControlCharacter (TerminalText::escapeControlCharacters (message + ": " + reason)));
        return 0;
    }

    require (firmwares.getNumChildren() > 0);

    for (const auto& entry : firmwares)
    {
        require ((int) entry["pid"] == pid);

        const auto fw = entry["fw"].toString();
        const auto url = zorvane::FirmwareImage::getDownloadUrl (entry, serverBase);

        // An entry whose "fw" names no file below the base has no address; one
        // that does is looked for under the server's base address.
        require (url.isEmpty() == ! zorvane::FirmwareImage::isImagePath (fw));
        require (url.isEmpty() || url.toString (true).startsWith (serverBase));

        const auto line = entry["name"].toString() + " v" + entry["version"].toString() + "\t" + url.toString (false);
        const auto printed = TerminalText::escapeControlCharacters (line);
        require (! hasControlCharacter (printed));
    }

    return 0;
}
