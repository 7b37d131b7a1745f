#include "zorvane_core/Network.h"

#include <atomic>
#include <cerrno>
#include <memory>

#include <curl/curl.h>

namespace zorvane
{

namespace
{
    // A reserved example domain stands in for the maker's server until
    // ZORVANE_FIRMWARE_SERVER names the real one (or a test server).
    constexpr auto builtInServerBase = "https://firmware.example.com/zorvane/";

    constexpr int maxRedirects = 5;
    constexpr int waitSliceMs = 32;

    bool isHttpScheme (const juce::String& scheme)
    {
        return scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https");
    }

    bool isHttpAddress (const juce::String& text)
    {
        return text.startsWithIgnoreCase ("http://") || text.startsWithIgnoreCase ("https://");
    }

    //==============================================================================
    /** Sets up libcurl once per process, before the first transfer's thread starts
        (curl_global_init is not safe to call while another thread uses libcurl).
    */
    bool initialiseCurl()
    {
        static const bool initialised = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return initialised;
    }

    /** A Content-Length as the server sent it: decimal digits only (no sign, no
        blanks inside), or a list of the same such number repeated (what two
        identical headers combine to). -1 when it is absent, -2 when it is
        anything else: two different lengths, a sign, an empty value.
    */
    juce::int64 parseContentLength (const juce::StringPairArray& headers)
    {
        if (! headers.containsKey ("Content-Length"))
            return -1;

        juce::int64 length = -2;

        for (auto part : juce::StringArray::fromTokens (headers.getValue ("Content-Length", {}), ",", {}))
        {
            part = part.trim();

            // 18 digits always fit an int64, and are far beyond any limit of ours.
            if (part.isEmpty() || ! part.containsOnly ("0123456789") || part.length() > 18)
                return -2;

            const auto value = part.getLargeIntValue();

            if (length >= 0 && value != length)
                return -2;

            length = value;
        }

        return length;
    }

    /** Whether the answer comes in chunks that libcurl takes apart: exactly the one
        coding "chunked", in an HTTP/1.1 answer (HTTP/1.0 has no chunks, and
        libcurl reads no other transfer coding, so anything else would hand us
        its framing as if it were the body).
    */
    bool isChunked (const juce::String& statusLine, const juce::StringPairArray& headers)
    {
        return statusLine.startsWith ("HTTP/1.1 ")
               && headers.getValue ("Transfer-Encoding", {}).trim().equalsIgnoreCase ("chunked");
    }

    juce::String curlText (CURLcode code)
    {
        return juce::String::fromUTF8 (curl_easy_strerror (code));
    }

    /** Why no answer came at all, as a user can act on it. */
    juce::String describeConnectionError (CURLcode code, CURL* handle)
    {
#if JUCE_WINDOWS
        constexpr long connectionRefused = 10061; // WSAECONNREFUSED
#else
        constexpr long connectionRefused = ECONNREFUSED;
#endif

        if (code == CURLE_COULDNT_CONNECT)
        {
            long osError = 0;
            curl_easy_getinfo (handle, CURLINFO_OS_ERRNO, &osError);
            return osError == connectionRefused ? "connection refused" : "the server could not be reached";
        }

        if (code == CURLE_COULDNT_RESOLVE_HOST)
            return "the server's name was not found";

        if (code == CURLE_OPERATION_TIMEDOUT)
            return "the connection timed out";

        if (code == CURLE_PEER_FAILED_VERIFICATION)
            return "the server's certificate was not accepted";

        if (code == CURLE_SSL_CONNECT_ERROR)
            return "the secure connection could not be set up";

        if (code == CURLE_GOT_NOTHING)
            return "the server closed the connection without an answer";

        if (code == CURLE_OK)
            return "the answer's head never ended";

        return curlText (code);
    }

    /** Why a transfer that had begun broke off. */
    juce::String describeTransferError (CURLcode code, CURL* handle)
    {
        if (code == CURLE_PARTIAL_FILE)
            return "the connection closed before the end of the answer";

        if (code == CURLE_RECV_ERROR || code == CURLE_OPERATION_TIMEDOUT)
            return describeConnectionError (code, handle);

        return curlText (code);
    }

    //==============================================================================
    /** One fetch, run on its own thread so that the caller can give up on it.

        libcurl is driven through its multi interface so that the caller giving up
        wakes the transfer at once, wherever it is waiting. Redirects are followed
        here, hop by hop, so that every address is checked before it is asked.

        Every line of every answer's head goes through our own header callback, so
        what the server sent first counts as much as what it sent last.
    */
    class FetchThread final : public juce::Thread
    {
    public:
        enum class Outcome
        {
            pending,
            ok,
            noConnection,
            refusedRedirect,
            tooManyRedirects,
            badStatus,
            tooLarge,
            encoded,
            partial,
            malformedHead,
            unknownTransferCoding,
            badLength,
            unknownLength,
            wrongLength,
            broken,
            abandoned
        };

        FetchThread (const juce::URL& u, juce::int64 limit, bool shouldReadBody, int timeoutMs, Waits& w)
            : juce::Thread ("Firmware server fetch"),
              startUrl (u), maxBytes (limit), readBody (shouldReadBody), connectionTimeoutMs (timeoutMs), waits (w)
        {
        }

        ~FetchThread() override
        {
            abandon();
            waitForThreadToExit (-1);

            if (multi != nullptr)
                curl_multi_cleanup (multi);
        }

        /** Sets up what the thread needs; false when libcurl can't be used. */
        bool prepare()
        {
            if (! initialiseCurl())
                return false;

            multi = curl_multi_init();
            return multi != nullptr;
        }

        void run() override
        {
            settle (fetch());
            finished.signal();
        }

        /** Stops the transfer from another thread; run() returns soon after. */
        void abandon()
        {
            settle (Outcome::abandoned);
            signalThreadShouldExit();

            if (multi != nullptr)
                curl_multi_wakeup (multi);
        }

        juce::uint32 millisecondsSinceLastActivity() const
        {
            return waits.getMillisecondCounter() - lastActivity.load();
        }

        std::atomic<Outcome> outcome { Outcome::pending };
        juce::WaitableEvent finished { true };

        // Written by the thread before `finished` is signalled, read afterwards.
        juce::MemoryBlock body;
        juce::StringPairArray responseHeaders;
        int statusCode = 0;
        juce::String detail; // what went wrong, in more words, where there is more to say

    private:
        void touch() { lastActivity = waits.getMillisecondCounter(); }

        // Whichever comes first, the end of the transfer or the caller giving up, decides.
        void settle (Outcome result)
        {
            auto expected = Outcome::pending;
            outcome.compare_exchange_strong (expected, result);
        }

        Outcome fetch()
        {
            auto url = startUrl;

            for (int hop = 0;; ++hop)
            {
                if (threadShouldExit())
                    return Outcome::abandoned;

                const auto result = transfer (url);

                if (result != Outcome::pending)
                    return result;

                if (hop >= maxRedirects)
                    return Outcome::tooManyRedirects;
            }
        }

        //==============================================================================
        /** What one request's callbacks gather. */
        struct Exchange
        {
            FetchThread& owner;
            juce::String statusLine;
            juce::StringPairArray headers;
            bool headComplete = false;
            bool malformedHead = false;                // a line that is no header, or a name with blanks
            Outcome stoppedBecause = Outcome::pending; // why a callback ended the transfer, if one did
            bool stoppedAfterHead = false;             // the head was all we wanted
            juce::MemoryBlock received;
        };

        static int parseStatus (const juce::String& statusLine)
        {
            // "HTTP/1.1 200 OK": the three digits after the first blank.
            const auto code = statusLine.fromFirstOccurrenceOf (" ", false, false).trimStart().substring (0, 3);
            return code.length() == 3 && code.containsOnly ("0123456789") ? code.getIntValue() : 0;
        }

        static size_t onHeader (char* data, size_t size, size_t count, void* user)
        {
            auto& exchange = *static_cast<Exchange*> (user);
            const auto numBytes = size * count;
            exchange.owner.touch();

            const auto line = juce::String::fromUTF8 (data, (int) numBytes).trimCharactersAtEnd ("\r\n");

            // Trailers after a chunked body (and the blank line that ends them)
            // change nothing of what the head said.
            if (exchange.headComplete)
                return numBytes;

            if (line.startsWith ("HTTP/"))
            {
                // A new answer (after a 100 Continue, say) starts a new head.
                exchange.statusLine = line;
                exchange.headers.clear();
                exchange.malformedHead = false;
                return numBytes;
            }

            if (line.isNotEmpty())
            {
                const auto colon = line.indexOfChar (':');
                const auto name = line.substring (0, juce::jmax (0, colon));

                // A name with blanks ("Transfer-Encoding : chunked"), a folded line
                // or a line without a colon: libcurl may read it otherwise than we
                // would, so the answer's framing can't be told.
                if (colon <= 0 || name.containsAnyOf (" \t"))
                {
                    exchange.malformedHead = true;
                    return numBytes;
                }

                const auto value = line.substring (colon + 1).trim();
                const auto previous = exchange.headers.getValue (name, {});

                exchange.headers.set (name, ! exchange.headers.containsKey (name) ? value : previous + "," + value);
                return numBytes;
            }

            // The blank line that ends a head.
            const auto status = parseStatus (exchange.statusLine);

            if (status >= 100 && status < 200)
                return numBytes;

            exchange.headComplete = true;
            return exchange.owner.decideAfterHead (exchange, status) ? numBytes : 0;
        }

        /** Whether the body of this answer is wanted; false stops the transfer. */
        bool decideAfterHead (Exchange& exchange, int status)
        {
            const auto& headers = exchange.headers;

            if (status < 200 || status >= 300)
            {
                exchange.stoppedAfterHead = true;
                return false;
            }

            // The probe waits for the first bytes of the body (or its end), so a
            // server that sends a head and then nothing counts as unavailable.
            if (! readBody)
                return true;

            // We never ask for a range, so a part is not the file.
            if (status == 206)
            {
                exchange.stoppedBecause = Outcome::partial;
                return false;
            }

            if (exchange.malformedHead)
            {
                exchange.stoppedBecause = Outcome::malformedHead;
                return false;
            }

            // We ask for the bytes as they are stored; anything else can't be
            // taken for them.
            const auto contentEncoding = headers.getValue ("Content-Encoding", {}).trim();

            if (contentEncoding.isNotEmpty() && ! contentEncoding.equalsIgnoreCase ("identity"))
            {
                exchange.stoppedBecause = Outcome::encoded;
                return false;
            }

            // A body is whole only when its end can be told from a cut: it comes
            // in chunks up to the last one, or as many bytes as its length says.
            // Any other transfer coding ("identity", an empty list) would leave
            // only the connection's close to end it.
            const auto chunked = isChunked (exchange.statusLine, headers);

            if (headers.containsKey ("Transfer-Encoding") && ! chunked)
            {
                exchange.stoppedBecause = Outcome::unknownTransferCoding;
                return false;
            }

            const auto length = parseContentLength (headers);

            if (length == -2)
            {
                exchange.stoppedBecause = Outcome::badLength;
                return false;
            }

            if (length < 0 && ! chunked)
            {
                exchange.stoppedBecause = Outcome::unknownLength;
                return false;
            }

            if (length > maxBytes)
            {
                exchange.stoppedBecause = Outcome::tooLarge;
                return false;
            }

            return true;
        }

        static size_t onBody (char* data, size_t size, size_t count, void* user)
        {
            auto& exchange = *static_cast<Exchange*> (user);
            const auto numBytes = size * count;
            exchange.owner.touch();

            if (! exchange.owner.readBody)
            {
                exchange.stoppedAfterHead = true;
                return 0;
            }

            if ((juce::int64) (exchange.received.getSize() + numBytes) > exchange.owner.maxBytes)
            {
                exchange.stoppedBecause = Outcome::tooLarge;
                return 0;
            }

            exchange.received.append (data, numBytes);
            return numBytes;
        }

        static int onProgress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
        {
            return static_cast<Exchange*> (user)->owner.threadShouldExit() ? 1 : 0;
        }

        //==============================================================================
        /** Runs one request. Returns pending (with url changed) when a redirect is to
            be followed.
        */
        Outcome transfer (juce::URL& url)
        {
            std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), &curl_easy_cleanup);

            if (easy == nullptr)
                return Outcome::noConnection;

            Exchange exchange { *this, {}, {}, false, false, Outcome::pending, false, {} };

            // What we take is the bytes as stored, in one piece; a connection that
            // closes after the answer lets us count every byte the server sends,
            // beyond what its Content-Length says as well.
            curl_slist* requestHeaders = nullptr;
            requestHeaders = curl_slist_append (requestHeaders, "Accept-Encoding: identity");
            requestHeaders = curl_slist_append (requestHeaders, "Connection: close");
            const std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)> headerList (requestHeaders, &curl_slist_free_all);

            auto* handle = easy.get();
            const auto address = url.toString (true);

            curl_easy_setopt (handle, CURLOPT_URL, address.toRawUTF8());
            curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt (handle, CURLOPT_HTTP_VERSION, (long) CURL_HTTP_VERSION_1_1);
            curl_easy_setopt (handle, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
            curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headerList.get());
            curl_easy_setopt (handle, CURLOPT_USERAGENT, "Zorvane firmware upgrader");
            curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, connectionTimeoutMs));
            curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, &FetchThread::onHeader);
            curl_easy_setopt (handle, CURLOPT_HEADERDATA, &exchange);
            curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &FetchThread::onBody);
            curl_easy_setopt (handle, CURLOPT_WRITEDATA, &exchange);
            curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, &FetchThread::onProgress);
            curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &exchange);

            touch();
            const auto code = perform (handle);

            if (threadShouldExit())
                return Outcome::abandoned;

            if (! exchange.headComplete)
            {
                detail = describeConnectionError (code, handle);
                return Outcome::noConnection;
            }

            statusCode = parseStatus (exchange.statusLine);

            if (exchange.stoppedBecause != Outcome::pending)
                return exchange.stoppedBecause;

            if (statusCode >= 300 && statusCode < 400)
            {
                const auto location = exchange.headers.getValue ("Location", {});

                if (location.isEmpty())
                    return Outcome::badStatus;

                const auto next = Network::resolveLocation (url, location);

                if (! Network::isAllowedRedirect (url, next))
                    return Outcome::refusedRedirect;

                url = next;
                return Outcome::pending;
            }

            if (statusCode < 200 || statusCode >= 300)
                return Outcome::badStatus;

            responseHeaders = exchange.headers;

            if (! readBody)
            {
                if (exchange.stoppedAfterHead || code == CURLE_OK)
                    return Outcome::ok;

                detail = describeTransferError (code, handle);
                return Outcome::noConnection;
            }

            // The connection broke off, or the server's framing was broken: a
            // chunked body that ends before its last chunk comes here as well.
            if (code != CURLE_OK)
            {
                detail = describeTransferError (code, handle);
                return Outcome::broken;
            }

            // Where a length was given (beside chunks as well), every byte up to
            // the connection's close counts against it.
            const auto length = parseContentLength (exchange.headers);
            const auto received = (juce::int64) exchange.received.getSize();

            if (length >= 0 && length != received)
            {
                detail = juce::String (received) + " bytes of " + juce::String (length);
                return Outcome::wrongLength;
            }

            body.swapWith (exchange.received);
            return Outcome::ok;
        }

        /** Drives one easy handle to its end, waking up when the caller gives up. */
        CURLcode perform (CURL* handle)
        {
            if (curl_multi_add_handle (multi, handle) != CURLM_OK)
                return CURLE_FAILED_INIT;

            auto code = CURLE_OK;

            for (;;)
            {
                int running = 0;

                if (curl_multi_perform (multi, &running) != CURLM_OK)
                {
                    code = CURLE_FAILED_INIT;
                    break;
                }

                if (running == 0)
                {
                    int numMessages = 0;

                    while (auto* message = curl_multi_info_read (multi, &numMessages))
                        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                            code = message->data.result;

                    break;
                }

                if (threadShouldExit())
                {
                    code = CURLE_ABORTED_BY_CALLBACK;
                    break;
                }

                curl_multi_poll (multi, nullptr, 0, 1000, nullptr);
            }

            curl_multi_remove_handle (multi, handle);
            return code;
        }

        const juce::URL startUrl;
        const juce::int64 maxBytes;
        const bool readBody;
        const int connectionTimeoutMs;
        Waits& waits;

        std::atomic<juce::uint32> lastActivity { waits.getMillisecondCounter() };
        CURLM* multi = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FetchThread)
    };

    juce::String describe (FetchThread::Outcome outcome, int statusCode, const juce::String& detail)
    {
        const auto withDetail = [&detail] (const juce::String& text) {
            return detail.isEmpty() ? text : text + " (" + detail + ")";
        };

        switch (outcome)
        {
            case FetchThread::Outcome::ok:
                return {};
            case FetchThread::Outcome::noConnection:
                return withDetail ("No connection to the server");
            case FetchThread::Outcome::refusedRedirect:
                return "The server redirected to an address we don't follow";
            case FetchThread::Outcome::tooManyRedirects:
                return "The server redirected too often";
            case FetchThread::Outcome::badStatus:
                return "The server answered with status " + juce::String (statusCode);
            case FetchThread::Outcome::tooLarge:
                return "The server's answer is too large";
            case FetchThread::Outcome::encoded:
                return "The server sent its answer encoded";
            case FetchThread::Outcome::partial:
                return "The server sent a part of the file (status 206), not the whole";
            case FetchThread::Outcome::malformedHead:
                return "The server's answer has a malformed header line";
            case FetchThread::Outcome::unknownTransferCoding:
                return "The server sent its answer in a transfer coding other than chunked, so a cut could not be told from its end";
            case FetchThread::Outcome::badLength:
                return "The server's answer gives an invalid or conflicting Content-Length";
            case FetchThread::Outcome::unknownLength:
                return "The server's answer does not say how long it is (no Content-Length, not chunked), so a cut could not be told from its end";
            case FetchThread::Outcome::wrongLength:
                return withDetail ("The server's answer is not as long as it said");
            case FetchThread::Outcome::broken:
                return withDetail ("The transfer broke off");
            case FetchThread::Outcome::pending:
            case FetchThread::Outcome::abandoned:
                break;
        }

        return withDetail ("The server stopped answering");
    }

    /** Runs one fetch to its end, keeping the message loop alive meanwhile. */
    juce::Result runFetch (const juce::URL& url, juce::int64 maxBytes, bool readBody,
                           const Network::Settings& settings, Network::Answer* answer)
    {
        auto& waits = settings.waits != nullptr ? *settings.waits : Waits::real();

        FetchThread fetch (url, maxBytes, readBody, settings.connectionTimeoutMs, waits);
        const auto startTime = waits.getMillisecondCounter();
        juce::String timeout;

        if (! fetch.prepare() || ! fetch.startThread())
            return juce::Result::fail ("Could not start the transfer");

        while (! fetch.finished.wait (0))
        {
            waits.runMessageLoop (waitSliceMs);

            // Keeps a fake (instant) wait from spinning the processor.
            if (fetch.finished.wait (1))
                break;

            const auto elapsed = waits.getMillisecondCounter() - startTime;

            const auto stalled = fetch.millisecondsSinceLastActivity() > (juce::uint32) juce::jmax (0, settings.stallTimeoutMs);

            if (stalled || elapsed > (juce::uint32) juce::jmax (0, settings.totalTimeoutMs))
            {
                timeout = stalled ? "timed out: nothing came for " + juce::String (settings.stallTimeoutMs / 1000.0, 1) + " s"
                                  : "timed out: still not done after " + juce::String (settings.totalTimeoutMs / 1000.0, 1) + " s";
                fetch.abandon();
                break;
            }
        }

        fetch.waitForThreadToExit (-1);

        const auto outcome = fetch.outcome.load();

        if (outcome != FetchThread::Outcome::ok)
            return juce::Result::fail (describe (outcome, fetch.statusCode,
                                                 outcome == FetchThread::Outcome::abandoned ? timeout : fetch.detail));

        if (answer != nullptr)
        {
            answer->statusCode = fetch.statusCode;
            answer->headers = fetch.responseHeaders;
            answer->body.swapWith (fetch.body);
        }

        return juce::Result::ok();
    }
} // namespace

//==============================================================================
Network::Settings Network::Settings::standard()
{
    return forServer ({});
}

Network::Settings Network::Settings::forServer (const juce::String& configuredServer)
{
    Settings settings;
    settings.serverBase = serverBaseFrom (configuredServer);
    return settings;
}

juce::String Network::getFirmwareServerBase()
{
    return builtInServerBase;
}

juce::String Network::serverBaseFrom (const juce::String& configuredServer)
{
    auto base = configuredServer.trim();

    if (! isHttpAddress (base))
        return builtInServerBase;

    if (! base.endsWithChar ('/'))
        base << '/';

    return base;
}

bool Network::canConnectToWebsite (const juce::URL& url)
{
    return canConnectToWebsite (url, Settings::standard());
}

bool Network::canConnectToWebsite (const juce::URL& url, const Settings& settings)
{
    return probe (url, settings).wasOk();
}

juce::Result Network::probe (const juce::URL& url, const Settings& settings)
{
    return runFetch (url, 0, false, settings, nullptr);
}

juce::Result Network::fetchBody (const juce::URL& url, juce::int64 maxBytes,
                                 juce::MemoryBlock& body, const Settings& settings,
                                 juce::StringPairArray* responseHeaders)
{
    Answer answer;
    const auto result = fetch (url, maxBytes, settings, answer);

    if (result.failed())
        return result;

    body.swapWith (answer.body);

    if (responseHeaders != nullptr)
        *responseHeaders = answer.headers;

    return result;
}

juce::Result Network::fetch (const juce::URL& url, juce::int64 maxBytes, const Settings& settings, Answer& answer)
{
    return runFetch (url, maxBytes, true, settings, &answer);
}

//==============================================================================
bool Network::isAllowedRedirect (const juce::URL& from, const juce::URL& to)
{
    const auto toScheme = to.getScheme();

    if (! isHttpScheme (toScheme) || to.getDomain().isEmpty())
        return false;

    // A list or an image fetched over https must not come in the clear in the end.
    return ! from.getScheme().equalsIgnoreCase ("https") || toScheme.equalsIgnoreCase ("https");
}

juce::URL Network::resolveLocation (const juce::URL& current, const juce::String& location)
{
    const auto target = location.trim();

    if (target.isEmpty())
        return {};

    // An absolute address carries a scheme before any path, query or fragment.
    const auto colon = target.indexOfChar (':');

    if (colon > 0 && target.substring (0, colon).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return juce::URL (target);

    const auto scheme = current.getScheme();

    if (target.startsWith ("//"))
        return juce::URL (scheme + ":" + target);

    auto base = current.toString (false);
    base = base.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    const auto startOfHost = base.indexOf ("://") + 3;
    const auto startOfPath = base.indexOfChar (startOfHost, '/');
    const auto origin = startOfPath < 0 ? base : base.substring (0, startOfPath);

    if (target.startsWithChar ('/'))
        return juce::URL (origin + target);

    const auto directory = startOfPath < 0 ? origin + "/"
                                           : base.upToLastOccurrenceOf ("/", true, false);
    return juce::URL (directory + target);
}

} // namespace zorvane
