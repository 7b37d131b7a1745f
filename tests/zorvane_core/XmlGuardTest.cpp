/*
 * Tests XmlGuard, which inspects raw bytes before JUCE's XML parser sees them. check returns a
 * result and can fill a Refusal that tells well-formed but refused text from broken text, with a
 * reason naming the construct and its starting byte. parse runs the same check with a nesting
 * limit and returns null on any refusal; with a Refusal pointer it reports the same
 * classification. readFile loads a regular file up to a byte limit. The helpers below build
 * inputs: parse defaults to a depth of 3, and nested builds chains of elements.
 */
#include "zorvane_core/XmlGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
using zorvane::XmlGuard;

// Passes the string's own size, so embedded NUL bytes and UTF-16 content reach the guard whole.
// The depth defaults to 3, the limit most tests use.
std::unique_ptr<juce::XmlElement> parse (const std::string& text, int depth = 3)
{
    return XmlGuard::parse (text.data(), text.size(), depth);
}

// Builds depth open tags followed by depth close tags. For example, nested (2) is
// "<a><a></a></a>", a document exactly depth elements deep.
std::string nested (int depth)
{
    std::string s;

    for (int i = 0; i < depth; ++i)
        s += "<a>";

    for (int i = 0; i < depth; ++i)
        s += "</a>";

    return s;
}

// One labelled input. The std::string keeps an explicit length, so a case may hold NUL bytes or
// binary UTF-16.
struct Case
{
    const char* what;
    std::string text;
};
} // namespace

// Each of these would reach a corner of JUCE's parser that loops forever,
// overflows the stack or reads past the buffer; the guard must refuse them all
// before the parser sees them.
TEST (XmlGuard, RefusesInputThatBreaksTheParser)
{
    // Checked at a depth limit of 64, so only the 30000-level case exceeds the nesting limit;
    // every other case must be refused for its content alone.
    const Case cases[] = {
        { "processing instruction inside an element, then text", "<a><?x?>b</a>" },
        { "processing instruction after the root", "<a/><?pi x?>" },
        { "self-referencing entity", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>" },
        { "any document type", "<!DOCTYPE a><a/>" },
        { "undeclared entity", "<a>&e;</a>" },
        { "deep nesting", nested (30000) },
        { "invalid UTF-8 lead byte", "<a b=\"\xff\"/>" },
        { "truncated UTF-8 sequence at the end", "<a/>\xe2\x82" },
        { "overlong UTF-8", "<a>\xc0\xaf</a>" },
        { "UTF-8 surrogate", "<a>\xed\xa0\x80</a>" },
        { "NUL byte", std::string ("<a>\0</a>", 8) },
        { "character reference to NUL", "<a>&#0;</a>" },
        { "character reference beyond Unicode", "<a>&#x110000;</a>" },
        { "unterminated comment", "<a><!-- x </a>" },
        { "unterminated CDATA", "<a><![CDATA[ x </a>" },
        { "unterminated attribute", "<a b=\"1/>" },
        { "unquoted attribute", "<a b=1/>" },
        { "repeated attribute", "<a b=\"1\" b=\"2\"/>" },
        { "mismatched end tag", "<a></b>" },
        { "truncated inside an element", "<map mode=\"Logic\"><controls>" },
        { "two roots", "<a/><b/>" },
        { "text outside the root", "x<a/>" },
        { "empty", "" },
        { "only a declaration", "<?xml version=\"1.0\"?>" },
        { "attributes run together", "<a b=\"1\"c=\"2\"/>" },
        { "non-ASCII element name", "<\xc3\xa9/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // check and parse are asserted separately, so a guard that refuses in one but lets the
        // other through still fails the case.
        EXPECT_TRUE (XmlGuard::check (c.text.data(), c.text.size(), 64).failed());
        EXPECT_EQ (parse (c.text, 64), nullptr);
    }
}

TEST (XmlGuard, AcceptsPlainDocuments)
{
    // nested (3) is checked here at a limit of 3, which shows that the limit is inclusive.
    const Case cases[] = {
        { "declaration, blank line, CR LF", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<map mode=\"Logic\"/>\r\n" },
        { "byte order mark", "\xEF\xBB\xBF<a/>" },
        { "comments around and inside", "<!-- c --><a><!-- d --><b/></a><!-- e -->" },
        { "CDATA and references", "<a x=\"&lt;&amp;&#65;&#x42;\"><![CDATA[<not markup>]]>&gt;</a>" },
        { "single quotes and UTF-8 text", "<a b='caf\xc3\xa9 \xf0\x9f\x8e\xb9'>\xe2\x82\xac</a>" },
        { "exactly the allowed depth", nested (3) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The check is run a second time only to stream its error message; gtest builds that
        // message only when the assertion fails.
        EXPECT_TRUE (XmlGuard::check (c.text.data(), c.text.size(), 3).wasOk())
            << XmlGuard::check (c.text.data(), c.text.size(), 3).getErrorMessage();
        EXPECT_NE (parse (c.text), nullptr);
    }
}

// Empty elements such as <c/> count toward depth just like open-close pairs. Three levels pass,
// while a fourth, empty <d/> at limit 3 is refused.
TEST (XmlGuard, DepthLimitCountsElementsIncludingEmptyOnes)
{
    EXPECT_NE (parse (nested (3), 3), nullptr);
    EXPECT_EQ (parse (nested (4), 3), nullptr);
    EXPECT_NE (parse ("<a><b><c/></b></a>", 3), nullptr);
    EXPECT_EQ (parse ("<a><b><c><d/></c></b></a>", 3), nullptr);
}

TEST (XmlGuard, ParsedDocumentKeepsAttributesAndText)
{
    // The text passes the guard with its declaration. The asserts then show the parser still
    // decodes &quot; and &amp; and keeps the UTF-8 attribute value.
    const auto xml = parse ("<?xml version=\"1.0\"?><a x=\"&quot;1&quot;\" y='\xc3\xa9'>t&amp;u</a>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "a");
    EXPECT_EQ (xml->getStringAttribute ("x"), "\"1\"");
    EXPECT_EQ (xml->getStringAttribute ("y"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
    EXPECT_EQ (xml->getAllSubText(), "t&u");
}

TEST (XmlGuard, FileLargerThanTheLimitIsRefusedUnread)
{
    const auto file = juce::File::createTempFile ("xml");
    // The file holds 3 + 2000 + 4 = 2007 bytes, above the 1000-byte limit and below 4096.
    ASSERT_TRUE (file.replaceWithText ("<a>" + juce::String::repeatedString ("x", 2000) + "</a>"));

    juce::MemoryBlock bytes;
    // A refusal for size leaves the output block empty; a missing file is refused too.
    EXPECT_FALSE (XmlGuard::readFile (file, 1000, bytes));
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_FALSE (XmlGuard::readFile (file.getSiblingFile ("does-not-exist.xml"), 4096, bytes));
    // At 4096 the whole file is read, and its size matches the file's size on disk.
    ASSERT_TRUE (XmlGuard::readFile (file, 4096, bytes));
    EXPECT_EQ (bytes.getSize(), (size_t) file.getSize());
    file.deleteFile();
}

// Fault: the raw noncharacters U+FFFE and U+FFFF passed; XML does not allow them,
// and JUCE writes them back as references that the guard refuses.
TEST (XmlGuard, RefusesTheNoncharactersXmlDoesNotAllow)
{
    // Both the raw UTF-8 forms and the numeric reference form are refused, and each refusal is
    // marked as not well-formed.
    const Case refused[] = {
        { "U+FFFE in an attribute", "<a b=\"\xef\xbf\xbe\"/>" },
        { "U+FFFF in text", "<a>\xef\xbf\xbf</a>" },
        { "U+FFFE as a reference", "<a>&#xFFFE;</a>" },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        XmlGuard::Refusal refusal;
        EXPECT_TRUE (XmlGuard::check (c.text.data(), c.text.size(), 3, refusal).failed());
        EXPECT_FALSE (refusal.wellFormed);
        EXPECT_EQ (parse (c.text), nullptr);
    }

    // Their neighbours are ordinary characters.
    for (const std::string text : { "<a>\xef\xbf\xbd</a>", "<a>\xef\xbf\xbc</a>", "<a>\xf0\x9f\xbf\xbe</a>" })
        EXPECT_NE (parse (text), nullptr) << text;
}

// A refusal says whether the text is well-formed XML that is refused all the
// same, or not XML at all; only the first kind is worth explaining to a user.
TEST (XmlGuard, TellsRefusedWellFormedTextFromBrokenText)
{
    // Pairs an input with the expected wellFormed flag and, when it is not null, the exact reason
    // text.
    struct Classified
    {
        const char* what;
        std::string text;
        bool wellFormed;
        const char* reason;
    };
    // The first group is well-formed text refused by policy. For example, byte 21 is the length of
    // <?xml version="1.0"?>, and byte 9 is where <d/> follows <a><b><c> under the limit of 3. The
    // "]" inside the comment of the subset must not end the subset. The second group breaks XML
    // itself, as in "too deep and broken", whose mismatched end tag makes it broken although it is
    // also too deep.
    const Classified cases[] = {
        { "document type", "<!DOCTYPE a><a/>", true, "a document type or markup declaration, which is not accepted (at byte 0)" },
        { "document type with a subset", "<!DOCTYPE a [<!ELEMENT a EMPTY> <!-- ] -->]><a/>", true,
          "a document type or markup declaration, which is not accepted (at byte 0)" },
        { "processing instruction before the root", "<?xml version=\"1.0\"?><?style x?><a/>", true,
          "a processing instruction, which is not accepted (at byte 21)" },
        { "processing instruction inside", "<a><?x?>b</a>", true, "a processing instruction, which is not accepted (at byte 3)" },
        { "processing instruction after the root", "<a/><?pi x?>", true, "a processing instruction, which is not accepted (at byte 4)" },
        { "too deep", "<a><b><c><d/></c></b></a>", true, "elements nested too deeply (at byte 9)" },
        { "UTF-16", std::string ("\xff\xfe<\0a\0/\0>\0", 10), true, "text in UTF-16, which is not accepted (only UTF-8 is)" },
        { "Latin-1 as declared", "<?xml version=\"1.0\" encoding=\"latin1\"?><a b=\"\xe9\"/>", true,
          "text in latin1, which is not accepted (only UTF-8 is)" },

        { "entity that refers to itself", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", false, nullptr },
        { "document type after the root", "<a/><!DOCTYPE a>", false, nullptr },
        { "two document types", "<!DOCTYPE a><!DOCTYPE a><a/>", false, nullptr },
        { "unterminated document type", "<!DOCTYPE a [ <a/>", false, nullptr },
        { "XML declaration not at the start", " <?xml version=\"1.0\"?><a/>", false, nullptr },
        { "processing instruction without a target", "<a><? x?></a>", false, nullptr },
        { "too deep and broken", "<a><b><c><d></c></b></a>", false, nullptr },
        { "UTF-16 with a lone surrogate", std::string ("\xff\xfe<\0a\0\x00\xd8/\0>\0", 12), false, nullptr },
        { "undeclared Latin-1", "<a b=\"\xe9\"/>", false, nullptr },
        { "Latin-1 declared, broken", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xe9\">", false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        XmlGuard::Refusal refusal;
        EXPECT_TRUE (XmlGuard::check (c.text.data(), c.text.size(), 3, refusal).failed());
        // The reason is streamed, so a wrong classification shows what the guard thought it found.
        EXPECT_EQ (refusal.wellFormed, c.wellFormed) << refusal.reason;

        // Broken texts carry no fixed reason, so only the reasons of well-formed refusals are
        // compared.
        if (c.reason != nullptr)
        {
            EXPECT_EQ (refusal.reason, c.reason);
        }

        // parse with a Refusal pointer must give the same flag and reason as check.
        XmlGuard::Refusal fromParse;
        EXPECT_EQ (XmlGuard::parse (c.text.data(), c.text.size(), 3, &fromParse), nullptr);
        EXPECT_EQ (fromParse.wellFormed, refusal.wellFormed);
        EXPECT_EQ (fromParse.reason, refusal.reason);
    }
}

#if ! JUCE_WINDOWS
// Fault: reading a FIFO waited for a writer for ever.
TEST (XmlGuard, ReadsOnlyRegularFilesAndNeverWaits)
{
    // createTempFile supplies an unused name, which is made into a folder to hold the FIFO, the
    // file and the link.
    const auto folder = juce::File::createTempFile ("guard");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("fifo.xml");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The read runs on another thread, so a blocking open or read can be timed out instead of
    // hanging the whole test run.
    auto reading = std::async (std::launch::async, [fifo] {
        juce::MemoryBlock bytes;
        return XmlGuard::readFile (fifo, 4096, bytes);
    });

    const auto finished = reading.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    // If the read is still blocked, opening the FIFO for writing without blocking and closing it
    // at once lets the blocked reader see end of file. The future can then finish, so its
    // destructor does not wait forever.
    if (! finished)
        ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));

    ASSERT_TRUE (finished) << "reading a FIFO blocked";
    // A FIFO must be refused, not read as empty.
    EXPECT_FALSE (reading.get());

    juce::MemoryBlock bytes;
    EXPECT_FALSE (XmlGuard::readFile (folder, 4096, bytes));
    // A folder and /dev/zero, a device that never ends, are refused as well.
    EXPECT_FALSE (XmlGuard::readFile (juce::File ("/dev/zero"), 4096, bytes));

    // A link to a regular file is read like the file.
    const auto file = folder.getChildFile ("a.xml");
    ASSERT_TRUE (file.replaceWithText ("<a/>"));
    // The relative target "a.xml" resolves inside the folder where the link sits.
    ASSERT_EQ (::symlink ("a.xml", folder.getChildFile ("link.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (XmlGuard::readFile (folder.getChildFile ("link.xml"), 4096, bytes));
    EXPECT_EQ (bytes.toString(), "<a/>");

    folder.deleteRecursively();
}
#endif

// Only UTF-8 is read, whatever bytes follow a declaration of another encoding;
// and only UTF-8 is said, in any letter case.
TEST (XmlGuard, RefusesEveryDeclaredEncodingButUtf8)
{
    // The first two cases are plain ASCII, so their refusal rests on the declared name alone and
    // not on the bytes that follow. Each refusal counts as well-formed.
    const Case refused[] = {
        { "ISO-8859-1 in plain ASCII", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>" },
        { "US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a/>" },
        { "windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a b=\"\x80\"/>" },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        XmlGuard::Refusal refusal;
        EXPECT_TRUE (XmlGuard::check (c.text.data(), c.text.size(), 3, refusal).failed());
        EXPECT_TRUE (refusal.wellFormed);
        // Only the start of the reason is checked; the rest names the declared encoding, as "text
        // in latin1" does above.
        EXPECT_TRUE (refusal.reason.startsWith ("text in ")) << refusal.reason;
        EXPECT_EQ (parse (c.text), nullptr);
    }

    // The declared name UTF-8 is accepted in either letter case.
    for (const std::string text : { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>" })
        EXPECT_NE (parse (text), nullptr) << text;
}

// No entity is ever declared, so none is ever expanded: not a nested chain that
// would recurse as deep as it goes, not one that multiplies, not one from outside.
TEST (XmlGuard, NeverDeclaresOrExpandsAnEntity)
{
    // Builds a document type with 20000 entities, each referring to the one before, so expanding
    // e19999 would recurse 20000 levels deep.
    std::string chain = "<!DOCTYPE a [<!ENTITY e0 \"x\">";

    for (int i = 1; i < 20000; ++i)
        chain += "<!ENTITY e" + std::to_string (i) + " \"&e" + std::to_string (i - 1) + ";\">";

    chain += "]><a b=\"&e19999;\">&e19999;</a>";

    // Each of l1 to l39 refers twice to the one before, so the expansion doubles at each of the 39
    // levels.
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"lol\">";

    for (int i = 1; i < 40; ++i)
        laughs += "<!ENTITY l" + std::to_string (i) + " \"&l" + std::to_string (i - 1) + ";&l" + std::to_string (i - 1) + ";\">";

    laughs += "]><a>&l39;</a>";

    // Every declaration is refused, whether it is used or not and however its value would expand,
    // so refusing it never depends on an expansion limit.
    const Case cases[] = {
        { "declared, never used", "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>" },
        { "declared and used", "<!DOCTYPE a [<!ENTITY e \"x\">]><a b=\"&e;\">&e;</a>" },
        { "parameter entity", "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><a>&e;</a>" },
        { "external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>" },
        { "a reference an outside document type might declare", "<!DOCTYPE a SYSTEM \"a.dtd\"><a>&e;</a>" },
        { "a chain of 20000", chain },
        { "2^40 laughs", laughs },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        XmlGuard::Refusal refusal;
        EXPECT_TRUE (XmlGuard::check (c.text.data(), c.text.size(), 3, refusal).failed());
        // Unlike a plain document type, any entity makes the text count as broken rather than as a
        // policy refusal.
        EXPECT_FALSE (refusal.wellFormed) << refusal.reason;
        EXPECT_EQ (parse (c.text), nullptr);
    }

    // Declared in the document type, refused before anything reads it.
    const std::string declared = "<!DOCTYPE a [<!ENTITY e \"x\">]><a/>";
    XmlGuard::Refusal refusal;
    // Byte 13 is where <!ENTITY starts, just after "<!DOCTYPE a [". The reason names the entity
    // declaration rather than the document type at byte 0.
    XmlGuard::check (declared.data(), declared.size(), 3, refusal);
    EXPECT_EQ (refusal.reason, "an entity declaration, which is not accepted (at byte 13)");
}

// The refusals that come on top of well-formedness, where they start.
TEST (XmlGuard, SaysWhereARefusedConstructStarts)
{
    struct Placed
    {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Offsets count raw bytes: 3 for the byte order mark, 21 for the declaration, 10 for the
    // comment and 2 for CR LF put the document type at 36. The quoted "<!DOCTYPE" in its system
    // literal must not be taken as a second one.
    const Placed cases[] = {
        { "document type after a declaration, a comment and a line break",
          "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c -->\r\n<!DOCTYPE a SYSTEM \"<!DOCTYPE\" [<!ELEMENT a EMPTY>]><a/>",
          "a document type or markup declaration, which is not accepted (at byte 36)" },
        { "document type after a byte order mark", "\xEF\xBB\xBF<!DOCTYPE a><a/>",
          "a document type or markup declaration, which is not accepted (at byte 3)" },
        { "too many attributes", [] {
             // Each attribute is "\n x", its index, then ='a"b c', which is 11 bytes plus the
             // digits; the double quote must not end the single-quoted value. The 120 bytes for
             // 0–9, 1170 for 10–99 and 2184 for 100–255 put x256 at 5 + 3474 + 2 = 3481, its name
             // just after the newline and space.
             std::string s = "<a><b";
             for (int i = 0; i < 257; ++i)
                 s += "\n x" + std::to_string (i) + "='a\"b c'";
             return s + "/></a>";
         }(),
          "too many attributes (at byte 3481)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        XmlGuard::Refusal refusal;
        EXPECT_TRUE (XmlGuard::check (c.text.data(), c.text.size(), 3, refusal).failed());
        EXPECT_TRUE (refusal.wellFormed);
        EXPECT_EQ (refusal.reason, c.reason);
    }

    // 256 attributes are still fine.
    std::string most = "<a";

    // 256 attributes with empty values on one element still parse, so the refusal starts at the
    // 257th.
    for (int i = 0; i < 256; ++i)
        most += " x" + std::to_string (i) + "=\"\"";

    EXPECT_NE (parse (most + "/>"), nullptr);
}

// Fault: a UTF-16 text that still declared UTF-8 (as iconv leaves it) was taken
// as not XML at all, where any UTF-16 text that is well-formed is named.
TEST (XmlGuard, NamesUtf16WhateverItsDeclarationSays)
{
    // Widens each ASCII byte to two bytes with a zero byte on the chosen side, optionally behind
    // the matching byte order mark. The encoding named in the declaration is left as written.
    const auto utf16 = [] (const std::string& ascii, bool bigEndian, bool byteOrderMark) {
        std::string out = byteOrderMark ? (bigEndian ? "\xfe\xff" : "\xff\xfe") : "";

        for (auto c : ascii)
            out += bigEndian ? std::string ({ '\0', c }) : std::string ({ c, '\0' });

        return out;
    };

    // Three declarations, two byte orders and with or without a mark make 12 inputs. Each must be
    // named UTF-16 and counted as well-formed.
    for (const auto* declared : { "UTF-8", "UTF-16", "ISO-8859-1" })
    {
        const auto text = std::string ("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>\r\n<a b=\"1\"/>\r\n";

        for (const auto bigEndian : { false, true })
        {
            for (const auto byteOrderMark : { false, true })
            {
                SCOPED_TRACE (std::string (declared) + (bigEndian ? " big-endian" : " little-endian") + (byteOrderMark ? " with a byte order mark" : ""));
                const auto bytes = utf16 (text, bigEndian, byteOrderMark);
                XmlGuard::Refusal refusal;
                EXPECT_TRUE (XmlGuard::check (bytes.data(), bytes.size(), 3, refusal).failed());
                EXPECT_TRUE (refusal.wellFormed);
                EXPECT_EQ (refusal.reason, "text in UTF-16, which is not accepted (only UTF-8 is)");
            }
        }
    }
}
