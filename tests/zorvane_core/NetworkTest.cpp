/*
 * Tests fetching the firmware list, probing the server, the redirect rules and
 * FirmwareImage::download against a LocalHttpServer on the loopback address. Each request gets
 * Network::Settings from settingsFor, whose FakeWaits advance a private clock only while the
 * server holds a stalled request, so stalls time out at once and slow answers never do. Most tests
 * are tables of server setups, each run with its own server. serveRaw writes answers byte for
 * byte, which pins how status, headers, length and transfer coding decide whether a body is taken,
 * with the reason string naming the rule.
 */
#include "tests/support/FakeWaits.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempFolder.h"
#include "zorvane_core/Network.h"
#include "zorvane_core/Product.h"
#include "zorvane_firmware/transfer/FirmwareImage.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::LocalHttpServer;
using zorvane::Network;

namespace
{
// Two entries for product 170, one for 161, and one with no pid that matches no product. The third
// entry carries a child element that must come through.
const char* const firmwareList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<firmwares>\n"
    "  <firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.2\" fw=\"dalvi/dalvi_v_plus_1_2.bin\"/>\n"
    "  <firmware pid=\"161\" name=\"Dalvi R+\" version=\"2.0\" fw=\"dalvi_r_plus_2_0.bin\"/>\n"
    "  <firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.3\" fw=\"dalvi/dalvi_v_plus_1_3.bin\"><notes>Faster</notes></firmware>\n"
    "  <firmware name=\"Without pid\" version=\"0.1\" fw=\"none.bin\"/>\n"
    "</firmwares>\n";

// A list with another root element name, served at its own path, for products 94 and 130.
const char* const specialList =
    "<list>"
    "<entry pid=\"94\" name=\"OstraPro R\" version=\"3.1\" fw=\"ostra_pro_r_3_1.bin\"/>"
    "<entry pid=\"130\" name=\"OstraPro RS\" version=\"1.0\" fw=\"ostra_pro_rs_1_0.bin\"/>"
    "</list>";

/** Waits that return at once, on a clock that moves only while the server holds
    a stalled request open: a stall is seen at the next wait, and a slow answer
    on a busy machine never runs into the time-outs.
*/
struct StallClock
{
    // ownClock keeps the waits off real time. Each wait moves the clock 100 ms while a stall is
    // held, so the 300 ms stall time-out from settingsFor is reached after about three waits.
    explicit StallClock (const LocalHttpServer& server)
    {
        waits.ownClock = true;
        // Captures this, so a StallClock must stay where it was built. It also captures the server
        // by reference, so the server must outlive the clock.
        waits.onWait = [this, &server] { if (server.isHoldingAStall()) waits.advanceClock (100); };
    }

    testsupport::FakeWaits waits;
};

// The connection (2 s) and total (20 s) limits are far beyond what the clock reaches unless a
// stall keeps advancing it, so only the 300 ms stall limit decides.
Network::Settings settingsFor (const LocalHttpServer& server, StallClock& clock)
{
    Network::Settings settings;
    settings.waits = &clock.waits;
    settings.serverBase = server.getBaseUrl();
    settings.connectionTimeoutMs = 2000;
    settings.stallTimeoutMs = 300;
    settings.totalTimeoutMs = 20000;
    return settings;
}

// Deterministic bytes: the same size and seed always give the same block, so every run of a case
// sees the same data.
juce::MemoryBlock bytes (size_t size, int seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);

    for (size_t i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);

    return block;
}

// Collects the version attribute of each direct child, in order.
juce::StringArray versionsIn (const juce::ValueTree& tree)
{
    juce::StringArray versions;

    for (const auto& entry : tree)
        versions.add (entry["version"].toString());

    return versions;
}

} // namespace

//==============================================================================
TEST (FirmwareList, ListFileAndEntriesFollowTheProduct)
{
    struct Case
    {
        int pid;
        const char* path;
        const char* rootType;
        juce::StringArray versions;
    };

    // Products 94 and 130 read the second list with its own root type, and the others read
    // firmware.xml. 170 gets both of its entries in server order.
    const Case cases[] = {
        { 94, "/firmware-special.xml", "list", { "3.1" } },
        { 130, "/firmware-special.xml", "list", { "1.0" } },
        { 170, "/firmware.xml", "firmwares", { "1.2", "1.3" } },
        { 161, "/firmware.xml", "firmwares", { "2.0" } }
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        // Both lists are served in every pass, so the requested paths show which one the product
        // asked for.
        server.serve ("/firmware.xml", 200, juce::String (firmwareList));
        server.serve ("/firmware-special.xml", 200, juce::String (specialList));

        juce::ValueTree tree ("firmwares");
        const auto result = zorvane::Product::fetchAvailableFirmwares (c.pid, tree, settingsFor (server, waits));

        ASSERT_TRUE (result.wasOk()) << c.pid << ": " << result.getErrorMessage();
        EXPECT_EQ (tree.getType().toString(), c.rootType) << c.pid;
        EXPECT_EQ (versionsIn (tree), c.versions) << c.pid;

        // The probe and the read, both on the product's list.
        EXPECT_EQ (server.getRequestedPaths(), juce::StringArray ({ c.path, c.path })) << c.pid;
    }
}

TEST (FirmwareList, EntriesKeepEverythingTheServerSent)
{
    LocalHttpServer server;
    StallClock waits (server);
    server.serve ("/firmware.xml", 200, juce::String (firmwareList));

    juce::ValueTree tree ("firmwares");
    ASSERT_TRUE (zorvane::Product::fetchAvailableFirmwares (170, tree, settingsFor (server, waits)).wasOk());

    // Only the two entries for 170 are taken. Attributes such as fw and the child notes element
    // come through unchanged.
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0)["fw"].toString(), "dalvi/dalvi_v_plus_1_2.bin");
    EXPECT_EQ (tree.getChild (1)["name"].toString(), "Dalvi V+");
    EXPECT_EQ (tree.getChild (1).getChild (0).getType().toString(), "notes");
}

TEST (FirmwareList, FailuresLeaveTheTreeAsItWas)
{
    // The two messages the user sees: one when no usable answer came, one when an answer came but
    // could not be read as a list.
    const auto unavailable = "The firmware server is currently unavailable.";
    const auto badAnswer = "Error connecting to server";

    juce::String oversized ("<firmwares>");
    // Repeats entries until the text passes maxFirmwareListBytes, so the list is refused for its
    // size alone although it is well-formed XML.
    while (oversized.length() <= (int) Network::maxFirmwareListBytes)
        oversized << "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.0\" fw=\"dalvi_v_plus.bin\"/>\n";
    oversized << "</firmwares>";

    struct Case
    {
        const char* name;
        int pid;
        std::function<void (LocalHttpServer&)> setUp;
        const char* message;
        bool bareRoot;
    };

    // Redirects to a file address or to itself count as an unavailable server. Malformed, non-XML,
    // empty, entity-declaring and oversized bodies count as a bad answer.
    const Case cases[] = {
        { "unknown product", 2000, [] (auto& s) { s.serve ("/firmware.xml", 200, juce::String (firmwareList)); },
          "Cannot fetch firmware details for Unknown product", false },
        { "negative product", -1, [] (auto& s) { s.serve ("/firmware.xml", 200, juce::String (firmwareList)); },
          "Cannot fetch firmware details for Unknown product", false },
        { "status 404", 170, [] (auto&) {}, unavailable, false },
        { "status 500", 170, [] (auto& s) { s.serve ("/firmware.xml", 500, juce::String (firmwareList)); }, unavailable, false },
        { "stalled", 170, [] (auto& s) { s.stall ("/firmware.xml"); }, unavailable, false },
        { "redirect to a local file", 170, [] (auto& s) { s.redirect ("/firmware.xml", "file:///etc/hostname"); }, unavailable, false },
        { "endless redirects", 170, [] (auto& s) { s.redirect ("/firmware.xml", "/firmware.xml"); }, unavailable, false },
        { "unclosed element", 170, [] (auto& s) { s.serve ("/firmware.xml", 200, "<firmwares><firmware pid=\"170\"></firmwares>"); }, badAnswer, false },
        { "not XML", 170, [] (auto& s) { s.serve ("/firmware.xml", 200, "Service temporarily down"); }, badAnswer, false },
        { "empty body", 170, [] (auto& s) { s.serve ("/firmware.xml", 200, juce::String()); }, badAnswer, false },
        { "entity expansion", 170, [] (auto& s) { s.serve ("/firmware.xml", 200,
                                                           "<?xml version=\"1.0\"?><!DOCTYPE f [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                                           "<firmwares><firmware pid=\"170\" name=\"&b;\"/></firmwares>"); }, badAnswer, false },
        { "oversized", 170, [oversized] (auto& s) { s.serve ("/firmware.xml", 200, oversized); }, badAnswer, false },
        { "no entry for the product", 186, [] (auto& s) { s.serve ("/firmware.xml", 200, juce::String (firmwareList)); },
          "No firmware matches in the server, please try again manually!", true }
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        c.setUp (server);

        juce::ValueTree tree ("firmwares");
        // The earlier child shows whether a failure touched the tree.
        tree.appendChild (juce::ValueTree ("earlier"), nullptr);
        // A ValueTree copy refers to the same shared tree, and its equality compares identity. So
        // the child count below is what proves the tree kept its single child.
        const auto original = tree;

        const auto result = zorvane::Product::fetchAvailableFirmwares (c.pid, tree, settingsFor (server, waits));

        EXPECT_EQ (result.getErrorMessage(), c.message) << c.name;

        // Only the no-match case leaves a bare root: a list was read and held nothing for product
        // 186, so the old children are gone.
        if (c.bareRoot)
        {
            EXPECT_EQ (tree.getType().toString(), "firmwares") << c.name;
            EXPECT_EQ (tree.getNumChildren(), 0) << c.name;
        }
        else
        {
            EXPECT_EQ (tree, original) << c.name;
            EXPECT_EQ (tree.getNumChildren(), 1) << c.name;
        }

        // An unknown or negative id is refused before any request is sent.
        if (c.pid == 2000 || c.pid < 0)
        {
            EXPECT_TRUE (server.getRequestedPaths().isEmpty()) << c.name;
        }
    }
}

// The wizard shows none of this, but the command line tells why a list that came
// in was refused, after the message the wizard would get.
TEST (FirmwareList, ARefusedListSaysWhy)
{
    juce::String oversized ("<firmwares>");
    while (oversized.length() <= (int) Network::maxFirmwareListBytes)
        oversized << "<firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.0\" fw=\"dalvi_v_plus.bin\"/>\n";

    // A raw 0xE9 byte inside the name is not valid UTF-8. It sits at byte 46: 11 bytes of the root
    // tag, then 35 more up to the end of the name text before it.
    const char latin1[] = "<firmwares><firmware pid=\"170\" name=\"Dalvi V+ \xe9\" fw=\"a.bin\"/></firmwares>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock body;
        juce::String reason;
    };

    // A string's UTF-8 bytes without a terminating zero.
    const auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };

    // Byte 22 in the style-sheet case follows the 21-byte XML declaration and its newline, so the
    // declaration is accepted and only the second processing instruction is refused.
    const Case cases[] {
        { "document type", text ("<!DOCTYPE firmwares><firmwares/>"),
          "Not a plain XML document: a document type or markup declaration, which is not accepted (at byte 0)" },
        { "style sheet", text ("<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"a.xsl\"?><firmwares/>"),
          "Not a plain XML document: a processing instruction, which is not accepted (at byte 22)" },
        { "Latin-1", juce::MemoryBlock (latin1, sizeof (latin1) - 1),
          "Not a plain XML document: text that is not UTF-8 (at byte 46)" },
        { "oversized", text (oversized), "The server's answer is too large" },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        server.serve ("/firmware.xml", 200, c.body);

        juce::ValueTree tree ("firmwares");
        juce::String reason;
        // The optional last argument receives the reason for the command line, while the returned
        // message stays the one the wizard shows.
        const auto result = zorvane::Product::fetchAvailableFirmwares (170, tree, settingsFor (server, waits), &reason);

        // Each refusal gives the same message, and the reason names the rule and, for content, the
        // byte offset.
        EXPECT_EQ (result.getErrorMessage(), "Error connecting to server") << c.name;
        EXPECT_EQ (reason, c.reason) << c.name;
        EXPECT_EQ (tree.getNumChildren(), 0) << c.name;
    }

    // A list that was read has nothing to explain.
    LocalHttpServer server;
    StallClock waits (server);
    server.serve ("/firmware.xml", 200, juce::String (firmwareList));

    juce::ValueTree tree ("firmwares");
    juce::String reason;
    // Product 186 has no entry: the list itself was read, so the reason stays empty although the
    // call fails.
    EXPECT_EQ (zorvane::Product::fetchAvailableFirmwares (186, tree, settingsFor (server, waits), &reason).getErrorMessage(),
               "No firmware matches in the server, please try again manually!");
    EXPECT_EQ (reason, "");
}

TEST (FirmwareList, RedirectsOverHttpAreFollowed)
{
    LocalHttpServer server;
    StallClock waits (server);
    // A relative Location with 301, then an absolute one with 307. Both must be followed, the
    // first resolved against the address it came from.
    server.redirect ("/firmware.xml", "lists/current.xml", 301);
    server.redirect ("/lists/current.xml", server.getBaseUrl() + "lists/v2.xml", 307);
    server.serve ("/lists/v2.xml", 200, juce::String (firmwareList));

    juce::ValueTree tree ("firmwares");
    const auto result = zorvane::Product::fetchAvailableFirmwares (170, tree, settingsFor (server, waits));

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (versionsIn (tree), juce::StringArray ({ "1.2", "1.3" }));
}

TEST (FirmwareServer, BaseAddress)
{
    struct Case
    {
        const char* configured;
        const char* expected; // nullptr: the built-in one
    };

    // Only an http or https address is taken, trimmed of blanks and given a trailing slash. An
    // empty string, another scheme or a bare host name falls back to the built-in base.
    const Case cases[] = {
        { "", nullptr },
        { "ftp://mirror.example.org/fw/", nullptr },
        { "mirror.example.org", nullptr },
        { "https://mirror.example.org/fw", "https://mirror.example.org/fw/" },
        { " http://127.0.0.1:8080/ ", "http://127.0.0.1:8080/" }
    };

    const auto builtIn = Network::getFirmwareServerBase();
    // The built-in base must itself be https and end in a slash, the same form serverBaseFrom
    // gives.
    EXPECT_TRUE (builtIn.startsWith ("https://") && builtIn.endsWithChar ('/')) << builtIn;
    EXPECT_EQ (Network::Settings::standard().serverBase, builtIn);

    for (const auto& c : cases)
    {
        const auto expected = c.expected != nullptr ? juce::String (c.expected) : builtIn;
        EXPECT_EQ (Network::serverBaseFrom (c.configured), expected) << c.configured;
        EXPECT_EQ (Network::Settings::forServer (c.configured).serverBase, expected) << c.configured;
    }
}

//==============================================================================
TEST (FirmwareServer, Probe)
{
    struct Case
    {
        const char* name;
        std::function<void (LocalHttpServer&)> setUp;
        bool reachable;
    };

    // Any 2xx answer, including 204 with no body, counts as reachable, and a redirect is followed.
    // 404, 503 and a stall do not count.
    const Case cases[] = {
        { "status 200", [] (auto& s) { s.serve ("/probe", 200, "ok"); }, true },
        { "status 204", [] (auto& s) { s.serve ("/probe", 204, juce::String()); }, true },
        { "status 404", [] (auto&) {}, false },
        { "status 503", [] (auto& s) { s.serve ("/probe", 503, "busy"); }, false },
        { "stalled", [] (auto& s) { s.stall ("/probe"); }, false },
        { "redirected", [] (auto& s) { s.redirect ("/probe", "/here"); s.serve ("/here", 200, "ok"); }, true }
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        c.setUp (server);

        EXPECT_EQ (Network::canConnectToWebsite (juce::URL (server.getBaseUrl() + "probe"), settingsFor (server, waits)), c.reachable) << c.name;
    }

    // Nobody listening.
    juce::StreamingSocket closedPort;
    // Port 0 lets the system pick a free port. Closing the listener leaves a port with nobody
    // listening, so the connection is refused.
    ASSERT_TRUE (closedPort.createListener (0, "127.0.0.1"));
    const auto port = closedPort.getBoundPort();
    closedPort.close();

    // Default settings with real waits and a short stall time-out, since no test server runs here.
    Network::Settings settings;
    settings.stallTimeoutMs = 300;
    EXPECT_FALSE (Network::canConnectToWebsite (juce::URL ("http://127.0.0.1:" + juce::String (port) + "/"), settings));
}

TEST (FirmwareDownload, OnlyWholeImagesOfAPossibleSize)
{
    struct Case
    {
        const char* name;
        std::function<void (LocalHttpServer&, const juce::MemoryBlock&)> setUp;
        size_t imageSize;
        bool ok;
    };

    const auto serveImage = [] (int status) {
        return [status] (LocalHttpServer& s, const juce::MemoryBlock& image) { s.serve ("/fw/image.bin", status, image); };
    };

    // Accepted sizes run from 512 to 63487 bytes, and one byte fewer or more is refused. HTML,
    // plain-text or JSON types are refused even at a valid size.
    const Case cases[] = {
        { "image", serveImage (200), 1000, true },
        { "smallest image", serveImage (200), 512, true },
        { "largest image", serveImage (200), 63487, true },
        { "too small", serveImage (200), 511, false },
        { "too large", serveImage (200), 63488, false },
        { "error page, 500", serveImage (500), 1000, false },
        { "error page, 404", serveImage (404), 1000, false },
        { "nothing there", [] (auto&, auto&) {}, 1000, false },
        { "stalled", [] (auto& s, auto&) { s.stall ("/fw/image.bin"); }, 1000, false },
        { "redirected", [] (auto& s, auto& image) { s.redirect ("/fw/image.bin", "/cdn/image.bin"); s.serve ("/cdn/image.bin", 200, image); }, 2000, true },
        { "redirected to a file", [] (auto& s, auto&) { s.redirect ("/fw/image.bin", "file:///etc/hostname"); }, 1000, false },
        { "sent as a web page", [] (auto& s, auto& image) { s.serve ("/fw/image.bin", 200, image, "text/html; charset=utf-8"); }, 1000, false },
        { "redirected to a web page", [] (auto& s, auto& image) { s.redirect ("/fw/image.bin", "/login"); s.serve ("/login", 200, image, "text/html"); }, 1000, false },
        { "a log-in page", [] (auto& s, auto&) { s.serve ("/fw/image.bin", 200, "\n<!DOCTYPE html>" + juce::String::repeatedString ("<p>Sign in</p>", 100)); }, 1000, false },
        { "an XML document", [] (auto& s, auto&) { s.serve ("/fw/image.bin", 200, "<?xml version=\"1.0\"?>" + juce::String::repeatedString ("<a/>", 200)); }, 1000, false },
        { "sent as plain text", [] (auto& s, auto& image) { s.serve ("/fw/image.bin", 200, image, "text/plain"); }, 1000, false },
        { "sent as JSON", [] (auto& s, auto& image) { s.serve ("/fw/image.bin", 200, image, "application/json"); }, 1000, false }
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        testsupport::TempFolder temp;

        // The size doubles as the seed, so each case gets different bytes.
        const auto image = bytes (c.imageSize, (int) c.imageSize);
        c.setUp (server, image);

        const auto target = temp / "download.bin";
        // The target starts with other content, so a refused download can be seen to leave it as
        // it was.
        ASSERT_TRUE (target.replaceWithText ("earlier content"));

        const auto result = zorvane::FirmwareImage::download (juce::URL (server.getBaseUrl() + "fw/image.bin"), target, settingsFor (server, waits));

        if (c.ok)
        {
            ASSERT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();

            juce::MemoryBlock written;
            ASSERT_TRUE (target.loadFileAsData (written));
            EXPECT_EQ (written, image) << c.name;
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), "Could not download firmware file") << c.name;
            EXPECT_EQ (target.loadFileAsString(), "earlier content") << c.name;
        }
    }
}

//==============================================================================
TEST (FirmwareServer, RedirectPolicy)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };

    const Case cases[] = {
        { "https://firmware.example.com/a.xml", "https://cdn.example.net/a.xml", true },
        { "https://firmware.example.com/a.xml", "HTTPS://cdn.example.net/a.xml", true },
        { "https://firmware.example.com/a.xml", "http://firmware.example.com/a.xml", false },
        { "https://firmware.example.com/a.xml", "file:///etc/passwd", false },
        { "https://firmware.example.com/a.xml", "ftp://firmware.example.com/a.xml", false },
        { "https://firmware.example.com/a.xml", "https://", false },
        { "http://127.0.0.1:8080/a.xml", "http://127.0.0.1:8080/b.xml", true },
        { "http://127.0.0.1:8080/a.xml", "https://firmware.example.com/a.xml", true },
        { "http://127.0.0.1:8080/a.xml", "gopher://127.0.0.1/", false },
        { "http://127.0.0.1:8080/a.xml", "", false }
    };

    for (const auto& c : cases)
        EXPECT_EQ (Network::isAllowedRedirect (juce::URL (c.from), juce::URL (c.to)), c.allowed) << c.from << " -> " << c.to;
}

TEST (FirmwareServer, RedirectLocations)
{
    struct Case
    {
        const char* current;
        const char* location;
        const char* expected;
    };

    const Case cases[] = {
        { "https://firmware.example.com/zorvane/firmware.xml", "/other/list.xml", "https://firmware.example.com/other/list.xml" },
        { "https://firmware.example.com/zorvane/firmware.xml", "v2/list.xml", "https://firmware.example.com/zorvane/v2/list.xml" },
        { "https://firmware.example.com/zorvane/firmware.xml", "//cdn.example.net/list.xml", "https://cdn.example.net/list.xml" },
        { "https://firmware.example.com/zorvane/firmware.xml", "http://cdn.example.net/x", "http://cdn.example.net/x" },
        { "https://firmware.example.com", "list.xml", "https://firmware.example.com/list.xml" },
        { "http://127.0.0.1:8080/a/b.xml", "/c.xml", "http://127.0.0.1:8080/c.xml" },
        { "http://127.0.0.1:8080/a/b.xml", "  c.xml ", "http://127.0.0.1:8080/a/c.xml" }
    };

    for (const auto& c : cases)
        EXPECT_EQ (Network::resolveLocation (juce::URL (c.current), c.location).toString (true), c.expected) << c.location;
}

//==============================================================================
namespace
{
/** An answer written byte for byte: the status line, the headers in the order
    given, and a body that need not be as long as its Content-Length says.
*/
juce::MemoryBlock rawAnswer (const juce::String& statusLine, const juce::StringArray& headers, const juce::MemoryBlock& body)
{
    // Each line ends with CR LF, and an empty line ends the head, as HTTP/1.1 requires.
    juce::String head (statusLine + "\r\n");

    for (const auto& header : headers)
        head << header << "\r\n";

    head << "\r\n";

    juce::MemoryBlock answer (head.toRawUTF8(), head.getNumBytesAsUTF8());
    answer.append (body.getData(), body.getSize());
    return answer;
}

juce::MemoryBlock utf8 (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock utf16 (const juce::String& text, bool bigEndian, bool withMark)
{
    juce::MemoryBlock block;

    // Writes one 16-bit unit as two bytes, high byte first when bigEndian. For example, 0xfeff
    // gives fe ff big-endian and ff fe little-endian.
    const auto append = [&block, bigEndian] (juce::uint16 unit) {
        const char pair[] { (char) (bigEndian ? unit >> 8 : unit & 0xff), (char) (bigEndian ? unit & 0xff : unit >> 8) };
        block.append (pair, 2);
    };

    if (withMark)
        append (0xfeff);

    // Walks the text in UTF-16 code units, so a character outside the basic plane comes out as two
    // units.
    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
        append ((juce::uint16) *p);

    return block;
}

juce::MemoryBlock concat (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    // a is taken by value, so the caller's block is not changed.
    a.append (b.getData(), b.getSize());
    return a;
}

juce::MemoryBlock filled (size_t size, char value)
{
    juce::MemoryBlock block (size);
    block.fillWith ((juce::uint8) value);
    return block;
}

// Long enough for the bootloader, so only the text test can refuse them.
const juce::String page = "<!-- served by the portal -->\n<html><head><title>Sign in</title></head><body>"
                          + juce::String::repeatedString (juce::String::fromUTF8 ("<p>Please sign in to download this file \xc3\xa9t\xc3\xa9.</p>\n"), 20)
                          + "</body></html>\n";
} // namespace

TEST (FirmwareDownload, EveryHeaderOfTheAnswerCounts)
{
    const auto image = bytes (1000, 7);
    // The decimal length of the 1000-byte image.
    const auto length = "Content-Length: " + juce::String ((int) image.getSize());

    struct Case
    {
        const char* name;
        std::function<void (LocalHttpServer&)> setUp;
        bool taken;
    };

    // Status, header order, Content-Encoding and Transfer-Encoding all count. A type or a Location
    // is read wherever it stands among the headers. 3e8 is the image's 1000 bytes in hex, sent as
    // one chunk.
    const Case cases[] {
        { "plain image", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Content-Type: application/octet-stream", length, "Connection: close" }, image)); }, true },
        { "Content-Type first", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Content-Type: text/html", length, "Connection: close" }, image)); }, false },
        { "JSON type first", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Content-Type: application/problem+json", length }, image)); }, false },
        { "Location first", [&] (auto& s) {
             // The 302 has Location before its other headers and an empty body; the download must
             // follow it to the second path.
             s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 302 Found", { "Location: /cdn/image.bin", "Content-Length: 0", "Connection: close" }, {}));
             s.serveRaw ("/cdn/image.bin", rawAnswer ("HTTP/1.1 200 OK", { length, "Content-Type: application/octet-stream" }, image)); },
          true },
        { "Location first, to a file", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 302 Found", { "Location: file:///etc/hostname", "Content-Length: 0" }, {})); }, false },
        { "partial content", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 206 Partial Content", { "Content-Range: bytes 0-999/4000", length }, image)); }, false },
        { "non-authoritative", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 203 Non-Authoritative Information", { length }, image)); }, false },
        { "gzip encoded", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Content-Encoding: gzip", length }, image)); }, false },
        { "identity encoded", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Content-Encoding: identity", length }, image)); }, true },
        { "shorter than its length", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Content-Length: 1100" }, image)); }, false },
        { "longer than its length", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Content-Length: 900" }, image)); }, false },
        { "without a length", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Connection: close" }, image)); }, false },
        { "chunked", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Transfer-Encoding: chunked" },
                                                                             concat (concat (utf8 ("3e8\r\n"), image), utf8 ("\r\n0\r\n\r\n")))); },
          true },
        { "chunked and gzip", [&] (auto& s) { s.serveRaw ("/fw/image.bin", rawAnswer ("HTTP/1.1 200 OK", { "Transfer-Encoding: gzip, chunked" },
                                                                                      concat (concat (utf8 ("3e8\r\n"), image), utf8 ("\r\n0\r\n\r\n")))); },
          false },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        testsupport::TempFolder temp;
        c.setUp (server);

        const auto target = temp / "download.bin";
        juce::String reason;
        const auto result = zorvane::FirmwareImage::download (juce::URL (server.getBaseUrl() + "fw/image.bin"), target, settingsFor (server, waits), &reason);

        if (c.taken)
        {
            // On failure the reason, not the bare message, says which header refused the answer.
            ASSERT_TRUE (result.wasOk()) << c.name << ": " << reason;

            juce::MemoryBlock written;
            ASSERT_TRUE (target.loadFileAsData (written));
            EXPECT_EQ (written, image) << c.name;
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), "Could not download firmware file") << c.name;
            EXPECT_TRUE (reason.isNotEmpty()) << c.name;
            // A refused download leaves no file, since the target did not exist beforehand.
            EXPECT_FALSE (target.exists()) << c.name;
        }
    }
}

TEST (FirmwareDownload, TextIsNoImageWhateverItsType)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock body;
        bool taken;
    };

    // In these cases a page in UTF-8, with or without a mark, in UTF-16 either way, behind NULs
    // and blanks, or a JSON document counts as text. Random bytes, all-0xff bytes and bytes after
    // NULs count as an image.
    const Case cases[] {
        { "UTF-8 page", utf8 (page), false },
        { "UTF-8 page with a byte order mark", concat (juce::MemoryBlock ("\xef\xbb\xbf", 3), utf8 (page)), false },
        { "UTF-16LE page with a mark", utf16 (page, false, true), false },
        { "UTF-16BE page with a mark", utf16 (page, true, true), false },
        { "UTF-16LE page without a mark", utf16 (page, false, false), false },
        { "UTF-16BE page without a mark", utf16 (page, true, false), false },
        { "page after NULs and blanks", concat (filled (16, 0), utf8 ("  \r\n\t" + page)), false },
        { "head first", utf8 ("<head><meta charset=utf-8></head>" + page), false },
        { "JSON document", utf8 ("{ \"error\": \"not found\", \"files\": [" + juce::String::repeatedString ("\"dalvi_v_plus_1_3.bin\", ", 30) + "null] }"), false },
        { "random bytes", bytes (2048, 3), true },
        { "erased flash", filled (4096, (char) 0xff), true },
        { "image after NULs", concat (filled (256, 0), bytes (1024, 4)), true },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        // Every body is typed as octet-stream, so only its content decides.
        server.serve ("/fw/image.bin", 200, c.body, "application/octet-stream");

        // This overload fills a memory block instead of a file. On refusal the block must stay
        // empty.
        juce::MemoryBlock image;
        const auto result = zorvane::FirmwareImage::download (juce::URL (server.getBaseUrl() + "fw/image.bin"), image, settingsFor (server, waits));

        EXPECT_EQ (result.wasOk(), c.taken) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (image, c.taken ? c.body : juce::MemoryBlock()) << c.name;
    }
}

TEST (FirmwareList, ALocationFirstRedirectIsFollowed)
{
    LocalHttpServer server;
    StallClock waits (server);
    server.serveRaw ("/firmware.xml", rawAnswer ("HTTP/1.1 301 Moved Permanently", { "Location: lists/v2.xml", "Content-Type: text/html", "Content-Length: 0" }, {}));
    server.serve ("/lists/v2.xml", 200, juce::String (firmwareList), "application/xml");

    juce::ValueTree tree ("firmwares");
    const auto result = zorvane::Product::fetchAvailableFirmwares (170, tree, settingsFor (server, waits));

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (versionsIn (tree), juce::StringArray ({ "1.2", "1.3" }));
}

namespace
{
juce::MemoryBlock chunk (const juce::MemoryBlock& data)
{
    // A chunk as chunked coding writes it: the size in hex, CR LF, the bytes, CR LF.
    return concat (utf8 (juce::String::toHexString ((int) data.getSize()) + "\r\n"), concat (data, utf8 ("\r\n")));
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& data, size_t size)
{
    // Clamps to the block's size, so asking for more gives the whole block.
    return { data.getData(), juce::jmin (size, data.getSize()) };
}
} // namespace

// A body is whole only when its end can be told from a cut: as many bytes as its
// Content-Length says, or chunks up to the last one. Whatever else ends only with
// the connection's close, and a close is what a cut looks like.
TEST (FirmwareDownload, OnlyABodyProvenWholeIsTaken)
{
    const auto image = bytes (3000, 11);
    // The first 2048 of 3000 bytes: a body cut short.
    const auto cut = firstBytes (image, 2048);
    const auto ok = juce::String ("HTTP/1.1 200 OK");
    const auto length = "Content-Length: " + juce::String ((int) image.getSize());
    const auto lastChunk = utf8 ("0\r\n\r\n");
    // Chunks of 1000 and 2000 bytes and the closing zero chunk, which together carry the whole
    // 3000-byte image.
    const auto chunked = concat (concat (chunk (firstBytes (image, 1000)), chunk ({ image.begin() + 1000, 2000 })), lastChunk);

    struct Case
    {
        const char* name;
        juce::MemoryBlock answer;
        bool taken;
    };

    // A body is taken only with one decimal length (repeats must agree) or the single coding
    // chunked, and only when it arrives whole. Any other coding, a blank before a colon, a folded
    // line, or HTTP/1.0 without a length is refused even when every byte came. 0xbb8 is 3000 in
    // hex, refused because only decimal counts.
    const Case cases[] {
        // Cut short after a length that the transfer coding was taken to switch off.
        { "identity coding, cut", rawAnswer (ok, { length, "Transfer-Encoding: identity" }, cut), false },
        { "identity coding, whole", rawAnswer (ok, { length, "Transfer-Encoding: identity" }, image), false },
        { "an empty coding list, cut", rawAnswer (ok, { length, "Transfer-Encoding: ," }, cut), false },
        { "a blank before the colon, cut", rawAnswer (ok, { length, "Transfer-Encoding : chunked" }, cut), false },
        { "a blank before the colon, chunked", rawAnswer (ok, { "Transfer-Encoding : chunked" }, chunked), false },
        { "an empty coding", rawAnswer (ok, { length, "Transfer-Encoding:" }, image), false },
        { "chunked twice", rawAnswer (ok, { "Transfer-Encoding: chunked, chunked" }, chunked), false },
        { "a folded header line", rawAnswer (ok, { "Transfer-Encoding:", " chunked" }, chunked), false },
        { "no length, cut by a close", rawAnswer (ok, { "Content-Type: application/octet-stream" }, cut), false },
        { "HTTP/1.0 without a length", rawAnswer ("HTTP/1.0 200 OK", {}, image), false },
        { "HTTP/1.0 with its length", rawAnswer ("HTTP/1.0 200 OK", { length }, image), true },
        { "HTTP/1.0 that says chunked", rawAnswer ("HTTP/1.0 200 OK", { "Transfer-Encoding: chunked" }, chunked), false },

        // Lengths that are no number, or two numbers.
        { "a length with a plus", rawAnswer (ok, { "Content-Length: +3000" }, image), false },
        { "a negative length", rawAnswer (ok, { "Content-Length: -1" }, image), false },
        { "an empty length", rawAnswer (ok, { "Content-Length:" }, image), false },
        { "two lengths that differ", rawAnswer (ok, { "Content-Length: 2048", length }, cut), false },
        { "two lengths that differ, longer first", rawAnswer (ok, { length, "Content-Length: 2048" }, image), false },
        { "the same length twice", rawAnswer (ok, { length, length }, image), true },
        { "a length in hex", rawAnswer (ok, { "Content-Length: 0xbb8" }, image), false },
        { "a length beyond any number", rawAnswer (ok, { "Content-Length: 99999999999999999999999" }, image), false },
        { "a huge length", rawAnswer (ok, { "Content-Length: 1000000000000" }, image), false },
        { "nothing, as its length says", rawAnswer (ok, { "Content-Length: 0" }, {}), false },
        { "no content", rawAnswer ("HTTP/1.1 204 No Content", {}, {}), false },

        // Chunks, whole or not.
        { "chunked", rawAnswer (ok, { "Transfer-Encoding: chunked" }, chunked), true },
        { "chunked, in capitals", rawAnswer (ok, { "TRANSFER-ENCODING: Chunked" }, chunked), true },
        { "chunked with a trailer", rawAnswer (ok, { "Transfer-Encoding: chunked" }, concat (chunk (image), utf8 ("0\r\nX-Checksum: 1\r\nContent-Length: 5\r\n\r\n"))),
          true },
        { "chunked with an extension", rawAnswer (ok, { "Transfer-Encoding: chunked" }, concat (concat (utf8 ("bb8;name=value\r\n"), image), concat (utf8 ("\r\n"), lastChunk))),
          true },
        { "chunked, closed before the last chunk", rawAnswer (ok, { "Transfer-Encoding: chunked" }, chunk (image)), false },
        { "chunked, closed inside a chunk", rawAnswer (ok, { "Transfer-Encoding: chunked" }, firstBytes (chunked, 2500)), false },
        { "chunked and a length that agree", rawAnswer (ok, { length, "Transfer-Encoding: chunked" }, chunked), true },
        { "chunked and a length that differ", rawAnswer (ok, { "Content-Length: 2048", "Transfer-Encoding: chunked" }, chunked), false },
        { "chunked, then gzip", rawAnswer (ok, { "Transfer-Encoding: chunked, gzip" }, chunked), false },
        { "identity, then chunked", rawAnswer (ok, { "Transfer-Encoding: identity, chunked" }, chunked), false },
        { "a coding on each of two lines", rawAnswer (ok, { "Transfer-Encoding: identity", "Transfer-Encoding: chunked" }, chunked), false },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        server.serveRaw ("/fw/image.bin", c.answer);

        juce::MemoryBlock taken;
        juce::String reason;
        const auto result = zorvane::FirmwareImage::download (juce::URL (server.getBaseUrl() + "fw/image.bin"), taken, settingsFor (server, waits), &reason);

        EXPECT_EQ (result.wasOk(), c.taken) << c.name << ": " << reason;
        EXPECT_EQ (taken, c.taken ? image : juce::MemoryBlock()) << c.name;

        if (! c.taken)
        {
            // Every refusal must come with a reason.
            EXPECT_TRUE (reason.isNotEmpty()) << c.name;
        }
    }
}

// The same for a firmware list: a list cut after a whole entry would still parse.
TEST (FirmwareList, OnlyAListProvenWholeIsRead)
{
    const auto list = utf8 (firmwareList);
    // The decimal length of firmwareList as UTF-8, which the cut-short reason gives as 408 bytes.
    const auto length = "Content-Length: " + juce::String ((int) list.getSize());

    struct Case
    {
        const char* name;
        juce::MemoryBlock answer;
        const char* reason; // nullptr: read
    };

    // Each refused answer has its own reason text. The 206 reason quotes the status, and the
    // cut-short one counts the bytes received against the 4000 claimed.
    const Case cases[] {
        { "whole", rawAnswer ("HTTP/1.1 200 OK", { length }, list), nullptr },
        { "identity coding", rawAnswer ("HTTP/1.1 200 OK", { length, "Transfer-Encoding: identity" }, list),
          "The server sent its answer in a transfer coding other than chunked, so a cut could not be told from its end" },
        { "no length", rawAnswer ("HTTP/1.1 200 OK", {}, list),
          "The server's answer does not say how long it is (no Content-Length, not chunked), so a cut could not be told from its end" },
        { "cut short", rawAnswer ("HTTP/1.1 200 OK", { "Content-Length: 4000" }, list),
          "The server's answer is not as long as it said (408 bytes of 4000)" },
        { "two lengths", rawAnswer ("HTTP/1.1 200 OK", { length, "Content-Length: 12" }, list),
          "The server's answer gives an invalid or conflicting Content-Length" },
        { "malformed header", rawAnswer ("HTTP/1.1 200 OK", { length, "Content-Type : text/xml" }, list),
          "The server's answer has a malformed header line" },
        { "part of it", rawAnswer ("HTTP/1.1 206 Partial Content", { length, "Content-Range: bytes 0-375/900" }, list),
          "The server sent a part of the file (status 206), not the whole" },
        { "chunked, cut", rawAnswer ("HTTP/1.1 200 OK", { "Transfer-Encoding: chunked" }, chunk (list)),
          "The transfer broke off (the connection closed before the end of the answer)" },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        server.serveRaw ("/firmware.xml", c.answer);

        juce::ValueTree tree ("firmwares");
        juce::String reason;
        const auto result = zorvane::Product::fetchAvailableFirmwares (170, tree, settingsFor (server, waits), &reason);

        if (c.reason == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << c.name << ": " << reason;
            EXPECT_EQ (tree.getNumChildren(), 2) << c.name;
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), "Error connecting to server") << c.name;
            EXPECT_EQ (reason, c.reason) << c.name;
            // A refused list leaves the tree without children.
            EXPECT_EQ (tree.getNumChildren(), 0) << c.name;
        }
    }
}

// "The firmware server is currently unavailable." stays the message; the reason
// tells a missing list from a server that is not there or does not answer.
TEST (FirmwareList, AnUnavailableServerSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<void (LocalHttpServer&)> setUp;
        const char* reason;
    };

    // The 0.3 s in the stall reason is the 300 ms stallTimeoutMs from settingsFor. Sending no
    // bytes at all is told apart from a refused connection.
    const Case cases[] {
        { "status 404", [] (auto&) {}, "The server answered with status 404" },
        { "status 503", [] (auto& s) { s.serve ("/firmware.xml", 503, "busy"); }, "The server answered with status 503" },
        { "no answer", [] (auto& s) { s.stall ("/firmware.xml"); }, "The server stopped answering (timed out: nothing came for 0.3 s)" },
        { "redirected to a file", [] (auto& s) { s.redirect ("/firmware.xml", "file:///etc/hostname"); }, "The server redirected to an address we don't follow" },
        { "closed without an answer", [] (auto& s) { s.serveRaw ("/firmware.xml", {}); }, "No connection to the server (the server closed the connection without an answer)" },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        StallClock waits (server);
        c.setUp (server);

        juce::ValueTree tree ("firmwares");
        juce::String reason;
        const auto result = zorvane::Product::fetchAvailableFirmwares (170, tree, settingsFor (server, waits), &reason);

        EXPECT_EQ (result.getErrorMessage(), "The firmware server is currently unavailable.") << c.name;
        EXPECT_EQ (reason, c.reason) << c.name;
    }

    // Nobody listening.
    juce::StreamingSocket closedPort;
    ASSERT_TRUE (closedPort.createListener (0, "127.0.0.1"));
    const auto port = closedPort.getBoundPort();
    closedPort.close();

    // Default settings pointed at the closed port. This time the reason names the refused
    // connection.
    Network::Settings settings;
    settings.serverBase = "http://127.0.0.1:" + juce::String (port) + "/";
    settings.stallTimeoutMs = 2000;

    juce::ValueTree tree ("firmwares");
    juce::String reason;
    EXPECT_EQ (zorvane::Product::fetchAvailableFirmwares (170, tree, settings, &reason).getErrorMessage(),
               "The firmware server is currently unavailable.");
    EXPECT_EQ (reason, "No connection to the server (connection refused)");
}

// A product id is decimal digits and nothing else: an entry whose "pid" only
// starts like the product's, or is the product's number in another spelling, is
// not for it.
TEST (FirmwareList, ProductIdsAreReadStrictly)
{
    struct Case
    {
        const char* pid;
        bool forTheDalviVPlus;
    };

    // Only the plain decimal spelling matches. Signs, blanks, fractions, leading zeros, exponents,
    // hex and non-ASCII digits do not.
    const Case cases[] {
        { "170", true },
        { "170abc", false },
        { " 170 ", false },
        { "170 ", false },
        { "170.9", false },
        { "170.0", false },
        { "+170", false },
        { "-170", false },
        { "0170", false },
        { "00170", false },
        { "4294967466", false }, // 170 once it wraps round 32 bits
        { "1e2", false },
        { "0xaa", false },
        { "\u0661\u0667\u0660", false }, // Arabic-Indic digits
        { "", false },
    };

    for (const auto& c : cases)
    {
        // CharPointer_UTF8 reads the case text as UTF-8, so the Arabic-Indic digits arrive as
        // those characters.
        const auto list = "<firmwares><firmware pid=\"" + juce::String (juce::CharPointer_UTF8 (c.pid))
                          + "\" name=\"Dalvi V+\" version=\"1.0\" fw=\"a.bin\"/></firmwares>";

        juce::ValueTree tree ("firmwares");
        // readFirmwareList parses given bytes directly, with no server involved.
        const auto result = zorvane::Product::readFirmwareList (170, list.toRawUTF8(), list.getNumBytesAsUTF8(), tree);

        EXPECT_EQ (result.wasOk(), c.forTheDalviVPlus) << "pid \"" << c.pid << "\"";
        // A matching entry gives one child; any other pid leaves the tree empty.
        EXPECT_EQ (tree.getNumChildren(), c.forTheDalviVPlus ? 1 : 0) << "pid \"" << c.pid << "\"";
    }

    struct Parse
    {
        const char* text;
        std::optional<int> value;
    };

    // 0 alone is a valid id while 00 is not. 2147483647 is the largest int, and one more, or an
    // 11-digit number, gives no id rather than a wrapped one.
    const Parse parses[] {
        { "0", 0 },
        { "2147483647", 2147483647 },
        { "2147483648", std::nullopt },
        { "00", std::nullopt },
        { "12345678901", std::nullopt },
    };

    for (const auto& p : parses)
        EXPECT_EQ (zorvane::Product::parseProductId (p.text), p.value) << p.text;
}
