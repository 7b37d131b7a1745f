/*
 * Checks TextDetector, which decides whether a block of bytes is readable text or a binary image.
 * isText takes raw bytes and a size. One test feeds it text in many encodings and shapes, all of
 * which must pass, and the next feeds it random bytes, erased flash, binaries behind a
 * text-looking start and empty input, all of which must be refused. isTextMediaType is checked on
 * its own against Content-Type strings. The helpers in the anonymous namespace build each
 * MemoryBlock, and operator+ joins pieces so a case can put NULs or text before or after other
 * bytes.
 */
#include "zorvane_firmware/transfer/TextDetector.h"

#include <gtest/gtest.h>

#include <cstring>

using zorvane::TextDetector;

namespace
{
// Takes an explicit size, unlike textOf, so the bytes may hold NULs; the executable case's header
// ends in a zero byte that strlen would drop.
juce::MemoryBlock bytesOf (const char* data, size_t size)
{
    return { data, size };
}

juce::MemoryBlock textOf (const char* text)
{
    return { text, std::strlen (text) };
}

// Encodes the UTF-8 text as 16-bit units, two bytes each, in the chosen byte order, optionally led
// by the 0xFEFF mark, with no terminator written. For example "<p>" big-endian without a mark
// gives 00 3C 00 70 00 3E.
juce::MemoryBlock utf16Of (const char* utf8Text, bool bigEndian, bool withMark)
{
    juce::MemoryBlock block;

    const auto append = [&block, bigEndian] (juce::uint16 unit) {
        // Splits a unit into its high byte (unit >> 8) and low byte (unit & 0xff) and orders them
        // by bigEndian, so 0xfeff becomes FE FF big-endian and FF FE little-endian.
        const char pair[] { (char) (bigEndian ? unit >> 8 : unit & 0xff), (char) (bigEndian ? unit & 0xff : unit >> 8) };
        block.append (pair, 2);
    };

    if (withMark)
        append (0xfeff);

    // Walks the converted string up to its terminating zero and appends each character as one
    // 16-bit unit.
    for (auto p = juce::String::fromUTF8 (utf8Text).toUTF16(); ! p.isEmpty(); ++p)
        append ((juce::uint16) *p);

    return block;
}

// Seeded, so each case gets the same bytes on every run and a failure can be repeated; distinct
// seeds keep the cases from sharing data.
juce::MemoryBlock randomBytes (size_t size, int seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);

    for (size_t i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);

    return block;
}

juce::MemoryBlock filled (size_t size, int value)
{
    juce::MemoryBlock block (size);
    block.fillWith ((juce::uint8) value);
    return block;
}

// Takes the left block by value and appends to that copy, so chains such as filled (3, 0) +
// utf16Of (...) leave every operand untouched.
juce::MemoryBlock operator+ (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    a.append (b.getData(), b.getSize());
    return a;
}
} // namespace

TEST (TextDetector, TextInEveryCommonFormIsText)
{
    const auto* html = "<!DOCTYPE html>\n<html><body><p>Not found</p></body></html>\n";
    const auto* json = "{\"error\": \"not found\", \"code\": 404}";

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    // Every entry must count as text: runs of NULs before or after the text, a lone letter, white
    // space only and a page labelled Latin-1 are all accepted.
    const Case cases[] {
        { "ASCII page", textOf (html) },
        { "UTF-8 with accents", textOf ("Datei nicht gefunden: \xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe6\x96\x87\xe4\xbb\xb6 \xf0\x9f\x98\x80") },
        { "UTF-8 with a byte order mark", textOf ("\xef\xbb\xbf<html></html>") },
        { "UTF-16LE with a mark", utf16Of (html, false, true) },
        { "UTF-16BE with a mark", utf16Of (html, true, true) },
        { "UTF-16LE without a mark", utf16Of (html, false, false) },
        { "UTF-16BE without a mark", utf16Of (html, true, false) },
        { "UTF-16BE Cyrillic page", utf16Of ("<p>\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb \xd0\xbd\xd0\xb5 \xd0\xbd\xd0\xb0\xd0\xb9\xd0\xb4\xd0\xb5\xd0\xbd</p>", true, false) },
        { "leading NULs", filled (7, 0) + textOf (html) },
        { "leading NULs before UTF-16BE", filled (3, 0) + utf16Of (html, true, false) },
        { "trailing NULs", textOf (html) + filled (5, 0) },
        { "leading white space", textOf (" \t\r\n\f\v<html>") },
        { "markup starting with a comment", textOf ("<!-- generated --><html></html>") },
        { "markup starting with head", textOf ("<head><title>x</title></head>") },
        { "JSON", textOf (json) },
        { "JSON in UTF-16LE", utf16Of (json, false, false) },
        { "plain words", textOf ("Service temporarily unavailable") },
        { "Latin-1 page", textOf ("<html><body>Fichier introuvable: \xe9t\xe9 \xe0 la page d'accueil</body></html>") },
        { "one letter", textOf ("x") },
        { "white space only", textOf ("   \n") },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (TextDetector::isText (c.data.getData(), c.data.getSize())) << c.name;
}

TEST (TextDetector, ImagesAreNotText)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    // Every entry must be refused. This includes NULs before random bytes, a byte order mark or
    // markup followed by binary, and one NUL between two pieces of markup, even though the test
    // above accepts NUL runs at either end of text.
    const Case cases[] {
        { "random bytes", randomBytes (1024, 1) },
        { "more random bytes", randomBytes (63487, 2) },
        { "erased flash", filled (4096, 0xff) },
        { "NULs before the code", filled (512, 0) + randomBytes (1024, 3) },
        { "code before erased flash", randomBytes (600, 4) + filled (3000, 0xff) },
        { "a mark before binary", bytesOf ("\xff\xfe", 2) + randomBytes (1024, 5) },
        { "UTF-8 mark before binary", bytesOf ("\xef\xbb\xbf", 3) + randomBytes (1024, 6) },
        { "text before binary", textOf ("<html>") + randomBytes (1024, 7) },
        { "text with a NUL inside", textOf ("<html>") + filled (1, 0) + textOf ("</html>") },
        { "control characters", textOf ("\x01\x02\x03\x04") },
        { "an executable", bytesOf ("\x7f"
                                    "ELF\x02\x01\x01\x00",
                                    8)
                               + randomBytes (512, 8) },
        { "nothing but NULs", filled (1024, 0) },
        { "nothing", {} },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (TextDetector::isText (c.data.getData(), c.data.getSize())) << c.name;

    // A null pointer with zero size is refused, the same as an empty block.
    EXPECT_FALSE (TextDetector::isText (nullptr, 0));
}

TEST (TextDetector, MediaTypesOfDocuments)
{
    struct Case
    {
        const char* contentType;
        bool text;
    };

    // The table shows three things: case, surrounding spaces and parameters after a semicolon are
    // ignored; any text/ subtype and the json, xml and javascript types count as text; and an
    // empty or bare word does not.
    const Case cases[] {
        { "text/html", true },
        { "TEXT/HTML; charset=ISO-8859-1", true },
        { " text/plain ", true },
        { "text/x-anything", true },
        { "application/json", true },
        { "application/problem+json", true },
        { "application/xml", true },
        { "application/xhtml+xml", true },
        { "image/svg+xml", true },
        { "application/javascript", true },
        { "application/octet-stream", false },
        { "application/x-binary", false },
        { "application/macbinary", false },
        { "", false },
        { "binary", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TextDetector::isTextMediaType (c.contentType), c.text) << c.contentType;
}
