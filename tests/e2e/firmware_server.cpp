// A firmware server on 127.0.0.1 for the end-to-end test of the upgrader: it
// serves a firmware list with one Dalvi V+ entry and that entry's image, and
// runs until it is sent SIGTERM or SIGINT.
//
// usage: travik_firmware_server IMAGE BASE_URL_FILE [--cases | --cut]
//
// The base address ("http://127.0.0.1:<port>/") is written to BASE_URL_FILE once
// the server listens; the requested paths go to standard output as they come.
//
// With --cases, the list holds one Dalvi V+ entry per kind of answer a download
// must take or refuse, the entry's version naming the case ("good" first, then
// "redirect", "partial", "text-html", ...), each served as raw bytes with the
// headers in the order the case needs; the base address itself answers with
// the image, so that an entry whose "fw" names no file would take it. Its first
// entry is an older version ("0.1", another image), its last the newest ("2.0",
// the image), so that what picks the highest version can be told from what
// takes the first.
//
// With --cut, the list is the usual one, but the image is cut: its whole
// Content-Length, "Transfer-Encoding: identity", two thirds of its bytes and a
// close, as a server or a proxy that broke off would send it.

#include "tests/support/LocalHttpServer.h"

#include <csignal>
#include <iostream>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

void requestStop (int)
{
    stopRequested = 1;
}

const char* const imagePath = "fw/dalvi_v_plus_1_3.bin";

juce::MemoryBlock rawAnswer (const juce::String& head, const juce::MemoryBlock& body)
{
    const auto text = head.replace ("\n", "\r\n") + "\r\n";
    juce::MemoryBlock answer (text.toRawUTF8(), text.getNumBytesAsUTF8());
    answer.append (body.getData(), body.getSize());
    return answer;
}

juce::MemoryBlock textOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock utf16le (const juce::String& text)
{
    juce::MemoryBlock block ("\xff\xfe", 2);

    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
    {
        const char pair[] { (char) (*p & 0xff), (char) (*p >> 8) };
        block.append (pair, 2);
    }

    return block;
}

/** The list and the answers of --cases. */
void serveCases (testsupport::LocalHttpServer& server, const juce::MemoryBlock& image)
{
    const auto length = [] (const juce::MemoryBlock& b) { return "Content-Length: " + juce::String ((juce::int64) b.getSize()) + "\n"; };
    const auto page = textOf ("<!-- portal -->\n<html><head><title>Sign in</title></head><body>"
                              + juce::String::repeatedString ("<p>Sign in to download.</p>\n", 40) + "</body></html>\n");
    const auto json = textOf ("{\"error\": \"not found\", \"files\": [" + juce::String::repeatedString ("\"dalvi_v_plus.bin\", ", 40) + "null]}");
    const auto ok = juce::String ("HTTP/1.1 200 OK\n");

    struct Case
    {
        const char* version;
        const char* fw;
        juce::MemoryBlock answer; // empty: the path is not served
    };

    auto shorter = image;
    shorter.setSize (image.getSize() - 100);

    // Another image of the same size: the bytes of the image backwards.
    juce::MemoryBlock older (image.getSize());

    for (size_t i = 0; i < image.getSize(); ++i)
        older[i] = image[image.getSize() - 1 - i];

    juce::String chunked;
    chunked << juce::String::toHexString ((int) image.getSize()) << "\r\n";
    auto chunkedImage = textOf (chunked);
    chunkedImage.append (image.getData(), image.getSize());
    auto longer = image;
    longer.append ("0123456789", 10);

    const Case cases[] {
        { "0.1", "cases/old.bin", rawAnswer (ok + "Content-Type: application/octet-stream\n" + length (older), older) },
        { "good", "cases/good.bin", rawAnswer (ok + "Content-Type: application/octet-stream\n" + length (image), image) },
        { "redirect", "cases/redirect.bin", rawAnswer ("HTTP/1.1 302 Found\nLocation: good.bin\nContent-Length: 0\n", {}) },
        { "type-first", "cases/type-first.bin", rawAnswer (ok + "Content-Type: text/html\n" + length (image), image) },
        { "partial", "cases/partial.bin", rawAnswer ("HTTP/1.1 206 Partial Content\nContent-Range: bytes 0-" + juce::String ((juce::int64) image.getSize() - 1) + "/99999\n" + length (image), image) },
        { "gzip", "cases/gzip.bin", rawAnswer (ok + "Content-Encoding: gzip\n" + length (image), image) },
        { "short", "cases/short.bin", rawAnswer (ok + length (image), shorter) },
        { "long", "cases/long.bin", rawAnswer (ok + length (image), longer) },
        { "text-html", "cases/page.bin", rawAnswer (ok + "Content-Type: application/octet-stream\n" + length (page), page) },
        { "text-utf16", "cases/utf16.bin", rawAnswer (ok + length (utf16le (page.toString())), utf16le (page.toString())) },
        { "text-json", "cases/json.bin", rawAnswer (ok + length (json), json) },
        { "identity-cut", "cases/identity-cut.bin", rawAnswer (ok + length (image) + "Transfer-Encoding: identity\n", shorter) },
        { "empty-coding-cut", "cases/empty-coding-cut.bin", rawAnswer (ok + length (image) + "Transfer-Encoding: ,\n", shorter) },
        { "spaced-chunked-cut", "cases/spaced-chunked-cut.bin", rawAnswer (ok + length (image) + "Transfer-Encoding : chunked\n", shorter) },
        { "no-length", "cases/no-length.bin", rawAnswer (ok + "Content-Type: application/octet-stream\n", image) },
        { "chunked-cut", "cases/chunked-cut.bin", rawAnswer (ok + "Transfer-Encoding: chunked\n", chunkedImage) },
        { "fw-hash", "#", {} },
        { "fw-dot", ".", {} },
        { "fw-dot-slash", "./", {} },
        { "fw-query", "?x", {} },
        { "fw-parent", "../good.bin", {} },
        { "2.0", "cases/latest.bin", rawAnswer (ok + "Content-Type: application/octet-stream\n" + length (image), image) },
    };

    juce::String list ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<firmwares>\n");

    for (const auto& c : cases)
    {
        list << "  <firmware pid=\"170\" name=\"Dalvi V+\" version=\"" << c.version << "\" fw=\"" << c.fw << "\"/>\n";

        if (c.answer.getSize() > 0)
            server.serveRaw (c.fw, c.answer);
    }

    list << "</firmwares>\n";
    server.serve ("/firmware.xml", 200, list);

    // What an entry that names no file would fetch: it must never be taken.
    server.serve ("/", 200, image);
    server.serve ("/good.bin", 200, image);
}

/** The image as a server that broke off sends it (see --cut). */
juce::MemoryBlock cutAnswer (const juce::MemoryBlock& image)
{
    const auto head = "HTTP/1.1 200 OK\nContent-Type: application/octet-stream\nContent-Length: "
                      + juce::String ((juce::int64) image.getSize()) + "\nTransfer-Encoding: identity\n";
    return rawAnswer (head, { image.getData(), image.getSize() * 2 / 3 });
}
} // namespace

int main (int argc, char** argv)
{
    const auto option = argc == 4 ? juce::String (argv[3]) : juce::String();
    const auto cases = option == "--cases";
    const auto cut = option == "--cut";

    if (argc != 3 && ! cases && ! cut)
    {
        std::cerr << "usage: " << argv[0] << " IMAGE BASE_URL_FILE [--cases | --cut]\n";
        return 2;
    }

    const juce::File image (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File baseUrlFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::MemoryBlock imageData;

    if (! image.loadFileAsData (imageData))
    {
        std::cerr << "cannot read " << image.getFullPathName() << "\n";
        return 1;
    }

    std::signal (SIGTERM, requestStop);
    std::signal (SIGINT, requestStop);

    testsupport::LocalHttpServer server;

    if (server.getBaseUrl().isEmpty())
    {
        std::cerr << "no port to listen on\n";
        return 1;
    }

    if (cases)
        serveCases (server, imageData);
    else
        server.serve ("/firmware.xml", 200,
                      juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<firmwares>\n")
                          + "  <firmware pid=\"161\" name=\"Dalvi R+\" version=\"2.0\" fw=\"fw/dalvi_r_plus_2_0.bin\"/>\n"
                          + "  <firmware pid=\"170\" name=\"Dalvi V+\" version=\"1.3\" fw=\"" + imagePath + "\"/>\n"
                          + "</firmwares>\n");

    if (cut)
        server.serveRaw (imagePath, cutAnswer (imageData));
    else
        server.serve (imagePath, 200, imageData);

    // Written in one go, so the test never reads half an address.
    if (! baseUrlFile.replaceWithText (server.getBaseUrl()))
    {
        std::cerr << "cannot write " << baseUrlFile.getFullPathName() << "\n";
        return 1;
    }

    int numReported = 0;

    while (stopRequested == 0)
    {
        juce::Thread::sleep (50);

        const auto paths = server.getRequestedPaths();

        for (; numReported < paths.size(); ++numReported)
            std::cout << paths[numReported] << std::endl;
    }

    return 0;
}
