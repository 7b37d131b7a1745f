#include "zorvane_firmware/transfer/TextDetector.h"

#include <cstdint>

namespace zorvane
{

namespace
{
    using Bytes = const std::uint8_t*;

    /** A character a text may hold: white space or something printable. Control
        characters, non-characters and the private-use areas are no part of text.
    */
    bool isTextCharacter (std::uint32_t c) noexcept
    {
        if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            return true;

        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            return false;

        if ((c >= 0xd800 && c < 0xe000) || c > 0x10ffff)
            return false;

        if ((c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe)
            return false;

        if ((c >= 0xe000 && c < 0xf900) || c >= 0xf0000)
            return false;

        return true;
    }

    /** The data with the runs of zero units at both ends left out. */
    struct Span
    {
        Bytes start;
        size_t size;
    };

    Span trimZeros (Span s, size_t unit) noexcept
    {
        const auto isZeroAt = [&s, unit] (size_t offset) {
            for (size_t i = 0; i < unit; ++i)
                if (s.start[offset + i] != 0)
                    return false;

            return true;
        };

        while (s.size >= unit && isZeroAt (0))
        {
            s.start += unit;
            s.size -= unit;
        }

        while (s.size >= unit && isZeroAt (s.size - unit))
            s.size -= unit;

        return s;
    }

    /** Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. */
    bool isUtf8Text (Span s) noexcept
    {
        size_t i = 0;

        while (i < s.size)
        {
            const auto lead = s.start[i];
            std::uint32_t c = 0;
            size_t length = 0;
            std::uint32_t minimum = 0;

            if (lead < 0x80)
            {
                c = lead;
                length = 1;
            }
            else if ((lead & 0xe0) == 0xc0)
            {
                c = lead & 0x1fu;
                length = 2;
                minimum = 0x80;
            }
            else if ((lead & 0xf0) == 0xe0)
            {
                c = lead & 0x0fu;
                length = 3;
                minimum = 0x800;
            }
            else if ((lead & 0xf8) == 0xf0)
            {
                c = lead & 0x07u;
                length = 4;
                minimum = 0x10000;
            }
            else
            {
                return false;
            }

            if (i + length > s.size)
                return false;

            for (size_t k = 1; k < length; ++k)
            {
                const auto next = s.start[i + k];

                if ((next & 0xc0) != 0x80)
                    return false;

                c = (c << 6) | (next & 0x3fu);
            }

            if (c < minimum || ! isTextCharacter (c))
                return false;

            i += length;
        }

        return true;
    }

    bool isUtf16Text (Span s, bool bigEndian) noexcept
    {
        if (s.size % 2 != 0)
            return false;

        const auto unitAt = [&s, bigEndian] (size_t i) -> std::uint32_t {
            const std::uint32_t first = s.start[i], second = s.start[i + 1];
            return bigEndian ? (first << 8) | second : (second << 8) | first;
        };

        for (size_t i = 0; i < s.size; i += 2)
        {
            auto c = unitAt (i);

            if (c >= 0xd800 && c < 0xdc00)
            {
                if (i + 4 > s.size)
                    return false;

                const auto low = unitAt (i + 2);

                if (low < 0xdc00 || low >= 0xe000)
                    return false;

                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                i += 2;
            }

            if (! isTextCharacter (c))
                return false;
        }

        return true;
    }

    /** A text in an 8-bit code page (Latin-1, Windows-1252): mostly ASCII, the rest
        letters and signs of the upper half. 0xFF, which erased flash is full of,
        counts as no letter.
    */
    bool isEightBitText (Span s) noexcept
    {
        size_t numAscii = 0;

        for (size_t i = 0; i < s.size; ++i)
        {
            const auto b = s.start[i];

            if (b < 0x80)
            {
                if (! isTextCharacter (b))
                    return false;

                ++numAscii;
            }
            else if (b == 0xff || b == 0x81 || b == 0x8d || b == 0x8f || b == 0x90 || b == 0x9d)
            {
                return false;
            }
        }

        return numAscii * 2 >= s.size;
    }

    /** Without a mark, UTF-16 shows itself by the zero halves of its ASCII
        characters (markup, blanks, digits): at least a quarter of the units.
        Without them, any run of ASCII letters would pass for CJK text.
    */
    bool hasAsciiShare (Span s, bool bigEndian) noexcept
    {
        size_t numZeroHalves = 0;

        for (size_t i = bigEndian ? 0 : 1; i < s.size; i += 2)
            numZeroHalves += s.start[i] == 0 ? 1 : 0;

        return numZeroHalves * 4 >= s.size / 2;
    }

    bool startsWith (Span s, std::initializer_list<std::uint8_t> prefix) noexcept
    {
        if (s.size < prefix.size())
            return false;

        size_t i = 0;

        for (auto b : prefix)
            if (s.start[i++] != b)
                return false;

        return true;
    }

    Span skip (Span s, size_t n) noexcept { return { s.start + n, s.size - n }; }
} // namespace

//==============================================================================
bool TextDetector::isText (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;

    const Span all { static_cast<Bytes> (data), numBytes };
    const auto bytes = trimZeros (all, 1);

    if (bytes.size == 0)
        return false;

    // A byte order mark says which encoding to read.
    if (startsWith (bytes, { 0xef, 0xbb, 0xbf }))
        return isUtf8Text (skip (bytes, 3));

    // UTF-16 is read on whole units: NULs before it come in whole units, or,
    // after an odd number of padding bytes, shifted by one.
    for (const auto bigEndian : { false, true })
    {
        for (const size_t offset : { (size_t) 0, (size_t) 1 })
        {
            const auto aligned = trimZeros (skip (all, offset), 2);

            if (aligned.size == 0)
                continue;

            const auto hasMark = bigEndian ? startsWith (aligned, { 0xfe, 0xff }) : startsWith (aligned, { 0xff, 0xfe });

            if (hasMark)
                return isUtf16Text (skip (aligned, 2), bigEndian);

            if (isUtf16Text (aligned, bigEndian) && hasAsciiShare (aligned, bigEndian))
                return true;
        }
    }

    return isUtf8Text (bytes) || isEightBitText (bytes);
}

bool TextDetector::isTextMediaType (const juce::String& contentType)
{
    const auto mediaType = contentType.upToFirstOccurrenceOf (";", false, false).trim().toLowerCase();
    const auto type = mediaType.upToFirstOccurrenceOf ("/", false, false).trim();
    const auto subtype = mediaType.fromFirstOccurrenceOf ("/", false, false).trim();

    if (type == "text")
        return true;

    if (subtype.endsWith ("+xml") || subtype.endsWith ("+json"))
        return true;

    for (auto* textual : { "json", "xml", "html", "xhtml", "javascript", "ecmascript", "x-javascript", "x-www-form-urlencoded" })
        if (subtype == textual)
            return true;

    return false;
}

} // namespace zorvane
