/*
 * Works out a short reason why a file failed to load, to add to a message. mapReason and
 * imageReason first call fileReason and stop at any reason it gives; only then do they check the
 * size, read the whole file within a limit and test its content, by an XML parse or by text
 * detection. An empty string means no reason was found. explained and oneLine join a message and a
 * reason into a single line.
 */
#include "tools/travik/LoadFailure.h"

#include "app/files/FileFailure.h"
#include "app/files/MapFile.h"
#include "zorvane_core/XmlGuard.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"
#include "zorvane_firmware/transfer/TextDetector.h"

namespace LoadFailure
{
namespace
{
    /** The whole file, if it is a regular file of at most maxBytes that can be read. */
    bool readWhole (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
    {
        return zorvane::XmlGuard::readFile (file, maxBytes, bytes);
    }

    juce::String sizeText (juce::int64 bytes)
    {
        return juce::String (bytes) + (bytes == 1 ? " byte" : " bytes");
    }
} // namespace

juce::String fileReason (const juce::File& file)
{
    return FileFailure::readReason (file);
}

juce::String mapReason (const juce::File& file)
{
    if (const auto reason = fileReason (file); reason.isNotEmpty())
        return reason;

    const auto size = file.getSize();

    // The size is checked before reading, so an oversized file is reported with its size and is
    // never read into memory.
    if (size > MapFile::maxFileSize)
        return "is too large for a map file (" + sizeText (size) + "; at most " + sizeText (MapFile::maxFileSize) + ")";

    juce::MemoryBlock bytes;

    if (! readWhole (file, MapFile::maxFileSize, bytes))
        return "could not be read";

    zorvane::XmlGuard::Refusal refusal;

    // A parse that returns null with no reason from the guard is reported as not XML.
    if (zorvane::XmlGuard::parse (bytes.getData(), bytes.getSize(), MapFile::maxDepth, &refusal) == nullptr)
        return "is not a map file: " + (refusal.reason.isNotEmpty() ? refusal.reason : juce::String ("not XML"));

    return {};
}

juce::String imageReason (const juce::File& file)
{
    if (const auto reason = fileReason (file); reason.isNotEmpty())
        return reason;

    const auto size = file.getSize();

    if (! zorvane::FirmwareImage::hasPossibleSize (size))
        return "has " + sizeText (size) + "; a firmware image has " + juce::String (zorvane::FirmwareLimits::minImageSize)
               + " to " + sizeText (zorvane::FirmwareLimits::maxImageSize);

    juce::MemoryBlock bytes;

    if (! readWhole (file, zorvane::FirmwareLimits::maxImageSize, bytes))
        return "could not be read";

    // This is reached only at a size the bootloader could take, so a text file is named as text
    // rather than by its size.
    if (zorvane::TextDetector::isText (bytes.getData(), bytes.getSize()))
        return "is text, not a firmware image";

    return {};
}

juce::String explained (const juce::String& message, const juce::String& reason)
{
    // For example, "Could not load" with "is empty" gives "Could not load (the file is empty)".
    return reason.isEmpty() ? message : message + " (the file " + reason + ")";
}

juce::String oneLine (const juce::String& message, const juce::File& file)
{
    if (! message.containsChar ('\n'))
        return message;

    // For example, "A\nP: x\nC" with path P gives the reason "P: x; C", then "x; C", then "A (x;
    // C)". Only a leading name is removed.
    auto reason = message.fromFirstOccurrenceOf ("\n", false, false).replace ("\n", "; ");
    const auto named = file.getFullPathName() + ": ";

    if (reason.startsWith (named))
        reason = reason.substring (named.length());

    return message.upToFirstOccurrenceOf ("\n", false, false) + " (" + reason + ")";
}
} // namespace LoadFailure
