#pragma once

#include "zorvane_core/Waits.h"

#include <juce_core/juce_core.h>

namespace zorvane
{

//==============================================================================
/** The firmware server: its address, the reachability probe and bounded fetches.

    The server's base address is built in, and can be replaced for a test server
    or a mirror through the environment variable ZORVANE_FIRMWARE_SERVER, which
    must hold an http:// or https:// address (a missing trailing "/" is added;
    anything else in the variable is ignored). The programs read it with the
    rest of their environment, once at start, and pass the Settings down.

    Everything here is careful with what comes back, because the answers come from
    a network we don't control:
    - redirects are followed by hand, at most 5, only to http or https, and never
      from https down to plain http;
    - a body is read up to a size limit, and a transfer that stalls or drags on
      past its limits is abandoned;
    - only a status of 200 to 299 counts as an answer;
    - a body is taken only as the bytes the server stores: we ask for no
      encoding and refuse any that comes;
    - a body is taken only when it is provably whole: its Content-Length (digits
      only; two that differ are refused) is met byte for byte up to the
      connection's close, or it came chunked (HTTP/1.1, the one coding "chunked")
      and libcurl took it apart up to its last chunk. An answer without either,
      with any other Transfer-Encoding, with a malformed header line or with
      status 206 is refused, as a cut could not be told from its end;
    - certificates are checked as libcurl does by default.
    The calls block the calling thread but keep the message loop running through
    the Waits while the transfer goes on in the background.
*/
class Network
{
public:
    //==============================================================================
    /** Where the server is, and how long we are prepared to wait for it. */
    struct Settings
    {
        /** The server's base address, ending in "/". */
        juce::String serverBase;

        /** How long the HTTP client may take to connect. */
        int connectionTimeoutMs = 4000;

        /** Giving up when no data has come in for this long. */
        int stallTimeoutMs = 15000;

        /** Giving up on any one fetch after this long, however slowly it trickles. */
        int totalTimeoutMs = 120000;

        /** The waits that keep the message loop alive, and whose clock the stall and
            total time-outs are read from; nullptr means the real ones. */
        Waits* waits = nullptr;

        /** The built-in server with the default limits. */
        static Settings standard();

        /** The server a value of ZORVANE_FIRMWARE_SERVER names (see serverBaseFrom),
            with the default limits.
        */
        static Settings forServer (const juce::String& configuredServer);
    };

    /** The environment variable that names another server. */
    static constexpr const char* serverVariableName = "ZORVANE_FIRMWARE_SERVER";

    /** The largest firmware list we accept from the server. */
    static constexpr juce::int64 maxFirmwareListBytes = 256 * 1024;

    //==============================================================================
    /** The base address the program ships with. */
    static juce::String getFirmwareServerBase();

    /** The base address a value of ZORVANE_FIRMWARE_SERVER names: an http:// or
        https:// address, ending in "/"; for anything else (or nothing), the
        built-in one.
    */
    static juce::String serverBaseFrom (const juce::String& configuredServer);

    /** True when the server answers this address with a status of 200 to 299. */
    static bool canConnectToWebsite (const juce::URL& url);
    static bool canConnectToWebsite (const juce::URL& url, const Settings& settings);

    /** The same probe, saying what went wrong: the status the server answered
        with, a refused connection, a name not found, a time-out, a certificate.
    */
    static juce::Result probe (const juce::URL& url, const Settings& settings);

    /** What the server answered: the status of the last answer (after any
        redirects), its headers and its body.
    */
    struct Answer
    {
        int statusCode = 0;
        juce::StringPairArray headers;
        juce::MemoryBlock body;
    };

    /** Reads a whole answer of at most maxBytes, as fetchBody does, and says which
        status and headers it came with. `answer` is only written on success.
    */
    static juce::Result fetch (const juce::URL& url, juce::int64 maxBytes, const Settings& settings, Answer& answer);

    /** Reads a whole answer of at most maxBytes. Fails on a status outside
        200 to 299 or of 206, a larger body, an encoded body, a body not proven
        whole (see above), a refused redirect, a stall or a broken transfer,
        with a message that says which; `body` (and `responseHeaders`, when given:
        those of the answer that was read, after any redirects) are only written
        on success.
    */
    static juce::Result fetchBody (const juce::URL& url, juce::int64 maxBytes,
                                   juce::MemoryBlock& body, const Settings& settings,
                                   juce::StringPairArray* responseHeaders = nullptr);

    /** Whether a redirect from one address to the other may be followed. */
    static bool isAllowedRedirect (const juce::URL& from, const juce::URL& to);

    /** The address a Location header points to, seen from the address that sent it. */
    static juce::URL resolveLocation (const juce::URL& current, const juce::String& location);
};

} // namespace zorvane
