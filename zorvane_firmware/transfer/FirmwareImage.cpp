#include "zorvane_firmware/transfer/FirmwareImage.h"

#include "zorvane_core/CheckedFileWriter.h"
#include "zorvane_core/OutsideFile.h"
#include "zorvane_firmware/transfer/TextDetector.h"

#include <cstring>
#include <optional>

namespace zorvane
{

namespace
{
    const juce::Identifier fwProperty ("fw");

    bool matches (const juce::String& name, const char* pattern)
    {
        return name.matchesWildcard (pattern, true);
    }
} // namespace

//==============================================================================
bool FirmwareImage::hasPossibleSize (juce::int64 numBytes) noexcept
{
    return numBytes >= FirmwareLimits::minImageSize && numBytes <= FirmwareLimits::maxImageSize;
}

namespace
{
    /** A product's own file-name rule, on the lower-cased, trimmed name; nothing
        for the products whose rule takes every name.
    */
    std::optional<bool> ownRuleAccepts (const juce::String& name, int productId)
    {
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

            default:
                return {};
        }
    }

    // One product of each group of products that share a rule of their own.
    constexpr int productsWithRules[] = { 79, 94, 110, 117, 118, 130, 133, 147, 156, 161, 176, 179, 186 };
} // namespace

bool FirmwareImage::isValidFileName (const juce::String& fileName, int productId)
{
    const auto name = fileName.toLowerCase().trim();

    if (const auto accepted = ownRuleAccepts (name, productId))
        return *accepted;

    // A product without a rule of its own takes any name but one that names
    // another product's firmware: that file was made for another bootloader.
    for (auto other : productsWithRules)
        if (ownRuleAccepts (name, other).value_or (false))
            return false;

    return true;
}

bool FirmwareImage::looksLikeDocument (const juce::String& contentType, const void* data, size_t numBytes)
{
    return TextDetector::isTextMediaType (contentType) || TextDetector::isText (data, numBytes);
}

bool FirmwareImage::isImagePath (const juce::String& path)
{
    if (path.isEmpty() || path.containsAnyOf ("?#\\"))
        return false;

    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        if (juce::CharacterFunctions::isWhitespace (*p) || *p < 0x20 || (*p >= 0x7f && *p < 0xa0))
            return false;

    const auto segments = juce::StringArray::fromTokens (path, "/", {});

    // A colon in the first segment would make it a scheme ("https:", "file:").
    if (segments[0].containsChar (':'))
        return false;

    for (const auto& segment : segments)
    {
        // The server decodes escapes before it looks at the path.
        const auto decoded = juce::URL::removeEscapeChars (segment);

        if (segment.isEmpty() || decoded.isEmpty() || decoded == "." || decoded == ".."
            || decoded.containsAnyOf ("/\\") || decoded.containsChar (0))
            return false;
    }

    return true;
}

juce::URL FirmwareImage::getDownloadUrl (const juce::ValueTree& entry, const juce::String& serverBase)
{
    const auto path = entry[fwProperty].toString();

    // A path that names no file below the base ("", "#", "./", "?x") would have
    // the server's base, an index page most likely, taken for the image.
    if (! isImagePath (path))
        return {};

    return juce::URL (serverBase + path);
}

//==============================================================================
bool FirmwareImage::readFile (const juce::File& file, juce::MemoryBlock& image)
{
    // One byte more than the largest image is enough to know a file is too large.
    const auto maxBytes = (juce::int64) FirmwareLimits::maxImageSize + 1;
    return OutsideFile::read (file, maxBytes, OutsideFile::WhenLarger::readTheStart, image).wasOk();
}

juce::Result FirmwareImage::checkFileFor (const juce::File& file, int productId)
{
    juce::MemoryBlock image;
    return loadFileFor (file, productId, image);
}

juce::Result FirmwareImage::loadFileFor (const juce::File& file, int productId, juce::MemoryBlock& image)
{
    image.reset();

    if (! isValidFileName (file.getFileNameWithoutExtension(), productId))
        return juce::Result::fail ("Not the matching firmware!");

    juce::MemoryBlock bytes;

    if (! readFile (file, bytes) || ! hasPossibleSize ((juce::int64) bytes.getSize())
        || TextDetector::isText (bytes.getData(), bytes.getSize()))
        return juce::Result::fail ("Wrong file or cannot find this file!");

    image.swapWith (bytes);
    return juce::Result::ok();
}

juce::Result FirmwareImage::download (const juce::URL& url, juce::MemoryBlock& image,
                                      const Network::Settings& settings, juce::String* reason)
{
    const auto fail = [reason] (const juce::String& why) {
        if (reason != nullptr)
            *reason = why;

        return juce::Result::fail ("Could not download firmware file");
    };

    if (url.isEmpty())
        return fail ("The firmware list names no file for this version");

    // An error page, a log-in page, a part or a compressed copy of an image must
    // never reach the bootloader, so anything that isn't a whole, plain image of a
    // possible size stops here.
    Network::Answer answer;
    const auto fetched = Network::fetch (url, FirmwareLimits::maxImageSize, settings, answer);

    if (fetched.failed())
        return fail (fetched.getErrorMessage());

    if (answer.statusCode != 200)
        return fail ("The server answered with status " + juce::String (answer.statusCode) + ", not the whole file");

    if (TextDetector::isTextMediaType (answer.headers.getValue ("Content-Type", {})))
        return fail ("The server sent a document (" + answer.headers.getValue ("Content-Type", {}).trim() + "), not an image");

    if (! hasPossibleSize ((juce::int64) answer.body.getSize()))
        return fail ("The server sent " + juce::String ((juce::int64) answer.body.getSize()) + " bytes, no image size the bootloader takes");

    if (TextDetector::isText (answer.body.getData(), answer.body.getSize()))
        return fail ("The server sent text, not an image");

    image.swapWith (answer.body);
    return juce::Result::ok();
}

juce::Result FirmwareImage::download (const juce::URL& url, const juce::File& target,
                                      const Network::Settings& settings, juce::String* reason)
{
    juce::MemoryBlock image;
    const auto result = download (url, image, settings, reason);

    if (result.failed())
        return result;

    if (const auto written = CheckedFileWriter::replace (target, image); written.failed())
    {
        if (reason != nullptr)
            *reason = "Could not write " + target.getFullPathName() + ": " + written.getErrorMessage();

        return juce::Result::fail ("Could not download firmware file");
    }

    return juce::Result::ok();
}

} // namespace zorvane
