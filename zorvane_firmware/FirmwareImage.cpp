/*
 * Checks and fetches firmware images. A file name is matched against the wildcard pattern for a
 * product id, and a file or a download is accepted only when its whole content has a size within
 * FirmwareLimits. readFile reads at most one byte past the largest size, so an oversized file is
 * seen as too large instead of being cut to fit. checkFileFor runs the name test, the read and the
 * size test in that order. download fetches the body, turns away a size out of range or anything
 * that looks like an HTML or XML page, and only then writes the target.
 */
#include "zorvane_firmware/FirmwareImage.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace zorvane
{

namespace
{
    // The key of a firmware list entry whose value is the image's path on the server.
    const juce::Identifier fwProperty ("fw");

    bool matches (const juce::String& name, const char* pattern)
    {
        return name.matchesWildcard (pattern, true);
    }

    bool isWhiteSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    }

    // False when the text ends before the prefix does; an empty prefix always matches.
    bool startsWithIgnoreCase (const char* text, size_t length, const char* prefix) noexcept
    {
        for (size_t i = 0; prefix[i] != 0; ++i)
            if (i >= length || juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[i]) != juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) prefix[i]))
                return false;

        return true;
    }

#if ! JUCE_WINDOWS
    /** Closes a file descriptor on every way out. */
    struct ScopedDescriptor
    {
        // A negative descriptor, from a failed open, is kept as it is and never closed.
        explicit ScopedDescriptor (int d) noexcept : fd (d) {}
        ~ScopedDescriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        const int fd;
    };
#endif
} // namespace

//==============================================================================
bool FirmwareImage::hasPossibleSize (juce::int64 numBytes) noexcept
{
    return numBytes >= FirmwareLimits::minImageSize && numBytes <= FirmwareLimits::maxImageSize;
}

bool FirmwareImage::isValidFileName (const juce::String& fileName, int productId)
{
    // Lowercased and trimmed first, so " Dalvi_R_1 " becomes "dalvi_r_1" and matches "*dalvi_r_*".
    const auto name = fileName.toLowerCase().trim();

    const auto isVst = [&name] { return matches (name, "*merrow??t?vst?*"); };
    const auto isTessel = [&name] { return matches (name, "*merrow??t?tessel?iii?*"); };

    switch (productId)
    {
        case 79:
        case 89:
            return matches (name, "*ostra_pro_ex_*");

        case 94:
            return matches (name, "*ostra_pro_r_*");

        case 110:
        case 111:
        case 112:
        case 113:
        case 114:
        case 126:
            return ! isVst() && ! isTessel() && matches (name, "*merrow??t?*");

        case 117:
            return matches (name, "*dalvi_k_*");
        case 118:
            return matches (name, "*dalvi_r_*");
        case 130:
            return matches (name, "*ostra_pro_rs_*");

        case 133:
        case 134:
        case 135:
        case 136:
        case 137:
            return isVst() || isTessel();

        case 147:
        case 148:
        case 149:
        case 150:
        case 151:
            return matches (name, "*merrow_*r_*");

        case 156:
            return matches (name, "*dalvi_k+_*");
        case 161:
            return matches (name, "*dalvi_r+_*");

        case 176:
        case 177:
            return matches (name, "*ostraprog2_ostraexg2_*");

        case 179:
            return matches (name, "*dalvi_lite_*");
        case 186:
            return matches (name, "*dalvi_go_*");

        // A product id not listed accepts any name.
        default:
            return true;
    }
}

bool FirmwareImage::looksLikeDocument (const juce::String& contentType, const void* data, size_t numBytes)
{
    // Parameters after ';' are dropped, so "text/html; charset=utf-8" counts as HTML.
    if (contentType.upToFirstOccurrenceOf (";", false, false).trim().equalsIgnoreCase ("text/html"))
        return true;

    auto* text = static_cast<const char*> (data);

    if (text == nullptr)
        return false;

    // A page saved by an editor may begin with a byte order mark.
    if (numBytes >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        numBytes -= 3;
    }

    // Leading blanks are skipped, so "\n  <!DOCTYPE html>" is still recognised.
    while (numBytes > 0 && isWhiteSpace (*text))
    {
        ++text;
        --numBytes;
    }

    for (auto* start : { "<!doctype", "<html", "<?xml" })
        if (startsWithIgnoreCase (text, numBytes, start))
            return true;

    return false;
}

juce::URL FirmwareImage::getDownloadUrl (const juce::ValueTree& entry, const juce::String& serverBase)
{
    const auto path = entry[fwProperty].toString();

    // Without a path the address would be the server's base, whose answer (an
    // index page, most likely) is no firmware.
    if (path.trim().isEmpty())
        return {};

    // Joined as plain text, with no separator added between the base and the path.
    return juce::URL (serverBase + path);
}

//==============================================================================
bool FirmwareImage::readFile (const juce::File& file, juce::MemoryBlock& image)
{
    // Emptied first, so every failed read leaves the block empty.
    image.reset();

    // One byte past the limit: a file longer than maxImageSize reads as maxImageSize + 1 bytes and
    // fails hasPossibleSize, rather than passing as a truncated image.
    const auto maxBytes = (size_t) FirmwareLimits::maxImageSize + 1;

#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    // Returns true however few bytes were read; an empty file gives an empty block, and the
    // caller's size test rejects it.
    in.readIntoMemoryBlock (image, (juce::pointer_sized_int) maxBytes);
    return true;
#else
    const auto path = file.getFullPathName();

    // Opening a FIFO waits for a writer, and opening a device can do things of its
    // own, so only a regular file is opened at all.
    struct stat info
    {};

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // Should it be swapped for something else in between, the open still returns
    // at once, and the second look refuses it.
    const ScopedDescriptor descriptor (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    if (descriptor.fd < 0 || ::fstat (descriptor.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    juce::MemoryBlock bytes (maxBytes);
    size_t numRead = 0;

    while (numRead < maxBytes)
    {
        const auto n = ::read (descriptor.fd, static_cast<char*> (bytes.getData()) + numRead, maxBytes - numRead);

        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return false;

        // End of file, before the byte limit was reached.
        if (n == 0)
            break;

        numRead += (size_t) n;
    }

    bytes.setSize (numRead);
    // The image is filled only on success, by swapping in the bytes that were read.
    image.swapWith (bytes);
    return true;
#endif
}

juce::Result FirmwareImage::checkFileFor (const juce::File& file, int productId)
{
    // The name is tested without its extension, before anything is read.
    if (! isValidFileName (file.getFileNameWithoutExtension(), productId))
        return juce::Result::fail ("Not the matching firmware!");

    juce::MemoryBlock image;

    // A failed read and an impossible size give the same message.
    if (! readFile (file, image) || ! hasPossibleSize ((juce::int64) image.getSize()))
        return juce::Result::fail ("Wrong file or cannot find this file!");

    return juce::Result::ok();
}

juce::Result FirmwareImage::download (const juce::URL& url, const juce::File& target,
                                      const Network::Settings& settings)
{
    const auto failed = juce::Result::fail ("Could not download firmware file");

    // An error page, a log-in page or a truncated image must never reach the
    // bootloader, so anything that isn't a whole image of a possible size stops here.
    juce::MemoryBlock image;
    juce::StringPairArray headers;

    if (Network::fetchBody (url, FirmwareLimits::maxImageSize, image, settings, &headers).failed())
        return failed;

    if (! hasPossibleSize ((juce::int64) image.getSize())
        || looksLikeDocument (headers.getValue ("Content-Type", {}), image.getData(), image.getSize()))
        return failed;

    // The target is written only after every check has passed, so a refused download leaves any
    // existing file as it was.
    if (! target.replaceWithData (image.getData(), image.getSize()))
        return failed;

    return juce::Result::ok();
}

} // namespace zorvane
