#pragma once

#include "zorvane_core/Network.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zorvane
{

namespace FirmwareLimits
{
    inline constexpr int blockSize = 512;

    /** Image sizes the bootloader takes: up to 124 blocks, the last one not quite full. */
    inline constexpr juce::int64 minImageSize = 512;
    inline constexpr juce::int64 maxImageSize = 63487;
} // namespace FirmwareLimits

//==============================================================================
/** What may be written to a device's bootloader, decided in one place for the
    wizard, the command line and the download: the sizes an image may have, the
    names each product's firmware files carry, and what a server's answer must not
    be.

    A firmware list carries no checksum, so nothing here can prove that bytes are
    firmware; it only refuses what plainly is not: a file of the wrong kind or
    size, a file named for another product, a web page.
*/
class FirmwareImage
{
public:
    /** Whether the bootloader takes an image of this many bytes. */
    static bool hasPossibleSize (juce::int64 numBytes) noexcept;

    /** Whether a firmware file's name (without its extension; case and blanks
        around it don't count) fits the product. Products that share a bootloader
        with a sibling only take their own files; the others take any name except
        one that another product's rule takes ("dalvi_k_1" is the Dalvi K's).
    */
    static bool isValidFileName (const juce::String& fileName, int productId);

    /** Whether an HTTP answer is a document rather than an image: sent as a text,
        markup or JSON type, or text throughout (TextDetector).
    */
    static bool looksLikeDocument (const juce::String& contentType, const void* data, size_t numBytes);

    /** Whether a list entry's "fw" names a file below the server's base address: a
        relative path of non-empty segments, none of them "." or ".." (escaped or
        not), with no scheme, query, fragment, back-slash, white space or control
        character.
    */
    static bool isImagePath (const juce::String& path);

    /** The address of a firmware list entry's image: the server's base address
        followed by the entry's "fw" path. An entry whose "fw" is missing or names
        no file below the base (isImagePath) has no image, and gets an empty URL
        rather than the base address or an index page.
    */
    static juce::URL getDownloadUrl (const juce::ValueTree& entry, const juce::String& serverBase);

    //==============================================================================
    /** Reads an image file, at most one byte more than the largest image. Only a
        regular file (or a link to one) is opened, so a FIFO, a device or a folder
        never blocks the caller; for those, and for a file that can't be read, it
        returns false and leaves `image` empty.
    */
    static bool readFile (const juce::File& file, juce::MemoryBlock& image);

    /** Whether a file may go to a product: its name fits the product ("Not the
        matching firmware!"), and it is a regular file holding a binary image of a
        size the bootloader takes, not a text ("Wrong file or cannot find this
        file!"). Never blocks.
    */
    static juce::Result checkFileFor (const juce::File& file, int productId);

    /** The same check, handing back the bytes it was made on: the file is read
        once, and these bytes, not the file's name, are what goes to the device.
        On failure `image` is left empty.
    */
    static juce::Result loadFileFor (const juce::File& file, int productId, juce::MemoryBlock& image);

    /** Downloads an image. Fails with "Could not download firmware file", leaving
        `image` untouched, unless the answer is a whole, plain image: status 200, no
        content encoding, a body as long as its Content-Length and of a size the
        bootloader takes, neither sent as a document type nor text throughout.
        `reason`, when given, says what was wrong.
    */
    static juce::Result download (const juce::URL& url, juce::MemoryBlock& image,
                                  const Network::Settings& settings, juce::String* reason = nullptr);

    /** Downloads an image into `target` (through CheckedFileWriter), replaced
        only when the image was taken and written whole.
    */
    static juce::Result download (const juce::URL& url, const juce::File& target,
                                  const Network::Settings& settings, juce::String* reason = nullptr);
};

} // namespace zorvane
