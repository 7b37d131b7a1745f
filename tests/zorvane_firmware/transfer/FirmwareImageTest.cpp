/*
 * Exercises the checks a firmware image passes before it is uploaded: the size range the
 * bootloader takes, spotting web pages and other text served in place of a binary, turning a list
 * entry's "fw" value into a download address, reading only regular files without blocking,
 * matching file names to a product, and the combined verdict of checkFileFor. The file-system
 * cases build real files, links, a folder and a FIFO in a temporary folder, and they are compiled
 * only where the platform is not Windows.
 */
#include "tests/support/TempFolder.h"
#include "tests/support/WatchedFifo.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"

#include <gtest/gtest.h>

#include <cstring>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using zorvane::FirmwareImage;

namespace
{
// Takes the bytes up to the first NUL, so a literal can't carry a zero byte and an empty literal
// gives an empty block.
juce::MemoryBlock bytesOf (const char* text)
{
    return { text, std::strlen (text) };
}

// The generator is seeded with the size, so a file of a given size has the same content on every
// run.
[[maybe_unused]] juce::File writeFile (const juce::File& file, size_t size)
{
    juce::MemoryBlock data (size);
    juce::Random random ((juce::int64) size);

    for (size_t i = 0; i < size; ++i)
        data[i] = (char) random.nextInt (256);

    // replaceWithData() deletes the file when given nothing.
    if (size == 0)
        file.create();
    else
        file.replaceWithData (data.getData(), data.getSize());

    return file;
}
[[maybe_unused]] juce::File writeText (const juce::File& file, const juce::String& text)
{
    file.replaceWithText (text);
    return file;
}

/** `prefix` followed by 1000 random bytes, or filled with `fill` when it is 0 or more. */
[[maybe_unused]] juce::File writeBytes (const juce::File& file, juce::MemoryBlock data, int fill)
{
    if (fill >= 0)
    {
        data.fillWith ((juce::uint8) fill);
    }
    else
    {
        juce::Random random (99);

        for (int i = 0; i < 1000; ++i)
        {
            const auto b = (char) random.nextInt (256);
            data.append (&b, 1);
        }
    }

    file.replaceWithData (data.getData(), data.getSize());
    return file;
}
} // namespace

//==============================================================================
TEST (FirmwareImage, SizesTheBootloaderTakes)
{
    // clang-format off
    const std::pair<juce::int64, bool> cases[] {
        { 0, false }, { 511, false }, { 512, true }, { 1025, true }, { 63487, true }, { 63488, false }, { -1, false }
    };
    // clang-format on

    for (const auto& [size, possible] : cases)
        EXPECT_EQ (FirmwareImage::hasPossibleSize (size), possible) << size;
}

// looksLikeDocument gets the content type and the body. A text type is enough on its own, whatever
// its case, spaces or parameters. Otherwise the body decides by how it starts once whitespace and
// a UTF-8 byte order mark are skipped: text, even without markup, counts, while a leading 0x01,
// 0x7F or 0xFF, or an empty body, does not.
TEST (FirmwareImage, DocumentsAreNoImages)
{
    struct Case
    {
        const char* contentType;
        juce::MemoryBlock body;
        bool document;
    };

    const Case cases[] {
        { "text/html", bytesOf ("\x02\x03\x04"), true },
        { "text/html;charset=ISO-8859-1", bytesOf ("\x02"), true },
        { " TEXT/Html ; charset=utf-8", bytesOf ("\x02"), true },
        { "application/octet-stream", bytesOf ("<!DOCTYPE html><html>"), true },
        { "application/octet-stream", bytesOf ("<!doctype html>"), true },
        { "", bytesOf ("<html>"), true },
        { "", bytesOf ("<HTML lang=en>"), true },
        { "", bytesOf ("<?xml version=\"1.0\"?><firmwares/>"), true },
        { "", bytesOf (" \t\r\n\f<html>"), true },
        { "", bytesOf ("\xEF\xBB\xBF<!DOCTYPE html>"), true },
        { "", bytesOf ("\xEF\xBB\xBF  <?xml"), true },

        // Any text type, and text of any kind, whatever its type says.
        { "text/plain", bytesOf ("\x02\x03"), true },
        { "application/xhtml+xml", bytesOf ("\x02\x03"), true },
        { "application/json", bytesOf ("\x02\x03"), true },
        { "", bytesOf ("<firmware>"), true },
        { "", bytesOf ("x<html>"), true },
        { "", bytesOf ("\x0B<html>"), true },

        // Binary data sent as such.
        { "application/octet-stream", bytesOf ("\x7F"
                                               "ELF\x01"),
          false },
        { "application/octet-stream", bytesOf ("\xFF\xFF\xFF\xFF"), false },
        { "", bytesOf ("\x01<html>"), false },
        { "", bytesOf (""), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FirmwareImage::looksLikeDocument (c.contentType, c.body.getData(), c.body.getSize()), c.document)
            << c.contentType << " / " << c.body.toString();

    // A null body of length 0 with no content type must give false, the same as an empty download.
    EXPECT_FALSE (FirmwareImage::looksLikeDocument ({}, nullptr, 0));
}

// getDownloadUrl appends an entry's "fw" value to the base only when it is a relative path of
// non-empty segments. A leading or doubled slash, a dot segment (even percent-encoded), a
// backslash, a query, a fragment, a scheme, a tab or newline, or edge whitespace all give an empty
// URL. A colon inside a segment and %20 are kept as written.
TEST (FirmwareImage, ListEntriesWithoutAFileHaveNoAddress)
{
    const juce::String base ("https://firmware.example.com/zorvane/");

    struct Case
    {
        const char* fw; // nullptr: no "fw" at all
        juce::String expected;
    };

    const Case cases[] {
        { "dalvi/dalvi_v_plus_1_3.bin", base + "dalvi/dalvi_v_plus_1_3.bin" },
        { "a.bin", base + "a.bin" },
        { nullptr, {} },
        { "", {} },
        { "   ", {} },
        { "\r\n", {} },
        { "#", {} },
        { ".", {} },
        { "./", {} },
        { "..", {} },
        { "?x", {} },
        { "#top", {} },
        { "/", {} },
        { "fw/", {} },
        { "fw/./a.bin", {} },
        { "fw/../a.bin", {} },
        { "../a.bin", {} },
        { "%2e%2e/a.bin", {} },
        { "fw/%2E/a.bin", {} },
        { "fw//a.bin", {} },
        { "/etc/a.bin", {} },
        { "//cdn.example.net/a.bin", {} },
        { "a.bin?version=2", {} },
        { "a.bin#part", {} },
        { "fw\\a.bin", {} },
        { "fw/a\tb.bin", {} },
        { "a.bin\n", {} },
        { " a.bin", {} },
        { "https://cdn.example.net/a.bin", {} },
        { "file:///etc/passwd", {} },
        { "javascript:alert(1)", {} },
        { "fw/v1.3/dalvi_v_plus.bin", base + "fw/v1.3/dalvi_v_plus.bin" },
        { "fw/a:b.bin", base + "fw/a:b.bin" },
        { "dalvi%20v.bin", base + "dalvi%20v.bin" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree entry ("firmware");
        // The entry always carries a pid, so only the presence and value of "fw" vary between
        // cases.
        entry.setProperty ("pid", 170, nullptr);

        if (c.fw != nullptr)
            entry.setProperty ("fw", c.fw, nullptr);

        const auto url = FirmwareImage::getDownloadUrl (entry, base);
        // toString (false) gives the address without GET parameters, which must equal the base
        // plus the path exactly.
        EXPECT_EQ (url.toString (false), c.expected) << (c.fw != nullptr ? c.fw : "(none)");
        // An empty string and an empty URL must go together, so callers can test a refused entry
        // with isEmpty().
        EXPECT_EQ (url.isEmpty(), c.expected.isEmpty());
    }
}

//==============================================================================
// Only a regular file is opened: a FIFO would block the open until a writer
// came, a device could do anything. Every odd target here is real.
// FIFOs, links and devices as POSIX systems have them.
#if ! JUCE_WINDOWS
TEST (FirmwareImage, ReadsOnlyRegularFilesAndNeverBlocks)
{
    testsupport::TempFolder temp;

    // 1025 bytes is read whole, 200000 is far past the largest image the reader takes, and 0 is a
    // file that exists but is empty.
    const auto image = writeFile (temp / "image.bin", 1025);
    const auto huge = writeFile (temp / "huge.bin", 200000);
    const auto empty = writeFile (temp / "empty.bin", 0);

    // A file without write permission must still be read.
    const auto readOnly = writeFile (temp / "read-only.bin", 600);
    ASSERT_TRUE (readOnly.setReadOnly (true));

    // WatchedFifo notes whether the FIFO was ever opened for reading; an open of it with no writer
    // would hang the test.
    testsupport::WatchedFifo fifo (temp / "fifo.bin");
    ASSERT_TRUE (fifo.exists());

    const auto folder = temp / "folder.bin";
    ASSERT_TRUE (folder.createDirectory());

    const auto linkToImage = temp / "link-to-image.bin";
    const auto linkToFifo = temp / "link-to-fifo.bin";
    const auto danglingLink = temp / "dangling.bin";
    ASSERT_TRUE (image.createSymbolicLink (linkToImage, true));
    ASSERT_TRUE (fifo.getFile().createSymbolicLink (linkToFifo, true));
    // gone.bin is never created, so danglingLink points at nothing.
    ASSERT_TRUE ((temp / "gone.bin").createSymbolicLink (danglingLink, true));

    struct Case
    {
        juce::File file;
        bool read;
        size_t size;
    };

    const Case cases[] {
        { image, true, 1025 },
        { linkToImage, true, 1025 },
        { readOnly, true, 600 },
        { empty, true, 0 },
        { huge, true, 63488 }, // one byte past the largest image is enough to know
        { fifo.getFile(), false, 0 },
        { linkToFifo, false, 0 },
        { folder, false, 0 },
        { danglingLink, false, 0 },
        { temp / "missing.bin", false, 0 },
        { juce::File ("/dev/null"), false, 0 },
        { juce::File ("/dev/zero"), false, 0 },
        { juce::File(), false, 0 },
    };

    for (const auto& c : cases)
    {
        // Each read starts with seven bytes in the block: a failed read must leave it empty, and a
        // good one must hold the file alone, never the old bytes in front.
        juce::MemoryBlock data ("earlier", 7);
        EXPECT_EQ (FirmwareImage::readFile (c.file, data), c.read) << c.file.getFullPathName();
        EXPECT_EQ (data.getSize(), c.size) << c.file.getFullPathName();
    }

    juce::MemoryBlock data;
    // The content read, not only its size, must equal what JUCE loads from the same file.
    ASSERT_TRUE (FirmwareImage::readFile (image, data));
    juce::MemoryBlock expected;
    ASSERT_TRUE (image.loadFileAsData (expected));
    EXPECT_EQ (data, expected);

    // Neither the FIFO nor the link to it was opened, so readFile turned them away before any
    // open.
    EXPECT_FALSE (fifo.wasOpenedForReading());

    // Permissions keep root out of nothing, so this case only means something for
    // an ordinary user.
    if (::geteuid() != 0)
    {
        // chmod to 0 removes every permission. data still holds the image from the read above, so
        // only the returned false is checked.
        const auto unreadable = writeFile (temp / "unreadable.bin", 600);
        ASSERT_EQ (::chmod (unreadable.getFullPathName().toRawUTF8(), 0), 0);
        EXPECT_FALSE (FirmwareImage::readFile (unreadable, data));
    }
}

TEST (FirmwareImage, AFileNamedForAnotherProductIsNotTakenByOneWithoutARule)
{
    struct Case
    {
        int pid;
        const char* name;
        bool accepted;
    };

    // The Dalvi V+, the Merrow 3 and the others without a rule of their own take
    // any name, except one that another product's rule takes: that file was made
    // for another bootloader.
    const Case cases[] {
        { 170, "dalvi_v_plus_1_07", true },
        { 170, "anything at all", true },
        { 170, "", true },
        { 170, "dalvi_k_1", false },
        { 170, "  DALVI_K_1 ", false },
        { 170, "dalvi_k+_2", false },
        { 170, "dalvi_r_1", false },
        { 170, "dalvi_r+_1", false },
        { 170, "dalvi_lite_3", false },
        { 170, "dalvi_go_3", false },
        { 170, "ostra_pro_ex_5", false },
        { 170, "ostra_pro_r_2", false },
        { 170, "ostra_pro_rs_2", false },
        { 170, "ostraprog2_ostraexg2_1", false },
        { 170, "merrow_3t_1", false },
        { 170, "merrow_3t_vst_1", false },
        { 170, "merrow_8t_tessel_iii_1", false },
        { 170, "merrow_3r_1", false },
        { 170, "dalvi_k", true }, // no rule takes it without the separator after
        { 101, "dalvi_k_1", false },
        { 101, "merrow_3_1", true },
        { 145, "merrow_8_lite_1", true },
        { 2000, "ostra_pro_r_2", false },
        // Products with a rule of their own keep it.
        { 117, "dalvi_k_1", true },
        { 156, "dalvi_k+_1", true },
        { 94, "ostra_pro_r_2", true },
        { 130, "ostra_pro_rs_2", true },
        { 111, "merrow_3t_1", true },
        { 133, "merrow_3t_vst_1", true },
    };

    // isValidFileName gets the name and the product id; "  DALVI_K_1 " is refused for 170 just
    // like "dalvi_k_1", so the test trims the name and ignores case.
    for (const auto& c : cases)
        EXPECT_EQ (FirmwareImage::isValidFileName (c.name, c.pid), c.accepted) << c.pid << " " << c.name;
}

// checkFileFor joins the name rule with the read, size and document checks. Its two messages tell
// a file made for another product from one that can't be used at all.
TEST (FirmwareImage, MayThisFileGoToThisProduct)
{
    testsupport::TempFolder temp;
    // The FIFO's name passes the Dalvi K rule for pid 117, so only the read can refuse it, and it
    // must do so without blocking.
    testsupport::WatchedFifo fifo (temp / "dalvi_k_fifo.bin");
    ASSERT_TRUE (fifo.exists());
    // A folder named to pass the same rule must fail at the read too.
    ASSERT_TRUE ((temp / "dalvi_k_folder.bin").createDirectory());

    const auto notMatching = "Not the matching firmware!";
    const auto wrongFile = "Wrong file or cannot find this file!";

    struct Case
    {
        int pid;
        juce::File file;
        const char* message; // nullptr: it may
    };

    // The case for 156 reuses the file the case before it writes, so the order of the list
    // matters. erased.bin is 2048 bytes of 0xFF and padded.bin is 512 zero bytes followed by 1000
    // random ones, 1512 in all: binary content of any pattern is taken, while the saved page and
    // the JSON text under .bin names are refused.
    const Case cases[] {
        { 170, writeFile (temp / "anything.bin", 1025), nullptr },
        { 170, writeFile (temp / "ostra_pro_rs_v2.bin", 512), notMatching }, // the OstraPro RS's
        { 170, writeFile (temp / "largest.bin", 63487), nullptr },
        { 94, writeFile (temp / "OSTRA_PRO_R_v2.BIN", 1025), nullptr },
        { 94, writeFile (temp / "ostra_pro_rs_v2.bin", 1025), notMatching },
        { 117, writeFile (temp / "dalvi_k_v1.bin", 1025), nullptr },
        { 156, temp / "dalvi_k_v1.bin", notMatching },
        { 117, temp / "dalvi_k_missing.bin", wrongFile },
        { 156, temp / "dalvi_k_missing.bin", notMatching }, // the name is looked at first
        { 170, writeFile (temp / "small.bin", 511), wrongFile },
        { 170, writeFile (temp / "large.bin", 63488), wrongFile },
        { 170, writeFile (temp / "empty.bin", 0), wrongFile },
        { 117, fifo.getFile(), wrongFile },
        { 117, temp / "dalvi_k_folder.bin", wrongFile },
        { 170, juce::File ("/dev/zero"), wrongFile },
        { 170, writeText (temp / "page.bin", "<!-- saved page -->\n<html>" + juce::String::repeatedString ("<p>Download</p>", 100)), wrongFile },
        { 170, writeText (temp / "answer.bin", juce::String::fromUTF8 ("\xef\xbb\xbf{\"files\": [") + juce::String::repeatedString ("\"a.bin\", ", 100) + "null]}"), wrongFile },
        { 170, writeBytes (temp / "erased.bin", juce::MemoryBlock (2048, false), 0xff), nullptr },
        { 170, writeBytes (temp / "padded.bin", juce::MemoryBlock (512, true), -1), nullptr },
    };

    for (const auto& c : cases)
    {
        // An empty error message means the file may go to that product.
        const auto verdict = FirmwareImage::checkFileFor (c.file, c.pid);
        EXPECT_EQ (verdict.getErrorMessage(), c.message != nullptr ? c.message : "") << c.pid << " " << c.file.getFileName();
    }

    EXPECT_FALSE (fifo.wasOpenedForReading());
}
#endif
