#include "zorvane_core/Network.h"

#include <atomic>
#include <memory>

#include <curl/curl.h>

namespace zorvane
{

namespace
{
    // A reserved example domain stands in for the maker's server until
    // ZORVANE_FIRMWARE_SERVER names the real one (or a test server).
    constexpr auto builtInServerBase = "https://firmware.example.com/zorvane/";
    constexpr auto serverEnvironmentVariable = "ZORVANE_FIRMWARE_SERVER";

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

    bool isTransferEncodingWeRead (const juce::String& value)
    {
        for (auto coding : juce::StringArray::fromTokens (value, ",", {}))
        {
            coding = coding.trim();

            if (coding.isNotEmpty() && ! coding.equalsIgnoreCase ("chunked") && ! coding.equalsIgnoreCase ("identity"))
                return false;
        }

        return true;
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

            if (line.startsWith ("HTTP/"))
            {
                // A new answer (after a 100 Continue, say) starts a new head.
                exchange.statusLine = line;
                exchange.headers.clear();
                exchange.headComplete = false;
                return numBytes;
            }

            if (line.isNotEmpty())
            {
                const auto colon = line.indexOfChar (':');

                if (colon > 0)
                {
                    const auto name = line.substring (0, colon).trim();
                    const auto value = line.substring (colon + 1).trim();
                    const auto previous = exchange.headers.getValue (name, {});

                    exchange.headers.set (name, previous.isEmpty() || ! exchange.headers.containsKey (name)
                                                    ? value
                                                    : previous + "," + value);
                }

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

            // We ask for the bytes as they are stored; anything else can't be
            // taken for them.
            const auto contentEncoding = headers.getValue ("Content-Encoding", {}).trim();

            if ((contentEncoding.isNotEmpty() && ! contentEncoding.equalsIgnoreCase ("identity"))
                || ! isTransferEncodingWeRead (headers.getValue ("Transfer-Encoding", {})))
            {
                exchange.stoppedBecause = Outcome::encoded;
                return false;
            }

            const auto length = headers.getValue ("Content-Length", {}).trim();

            if (length.isNotEmpty() && length.containsOnly ("0123456789") && length.getLargeIntValue() > maxBytes)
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

            Exchange exchange { *this, {}, {}, false, Outcome::pending, false, {} };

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
                return Outcome::noConnection;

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
                return exchange.stoppedAfterHead || code == CURLE_OK ? Outcome::ok : Outcome::noConnection;

            // The connection broke off, or the server's framing was broken.
            if (code != CURLE_OK)
                return Outcome::broken;

            const auto length = exchange.headers.getValue ("Content-Length", {}).trim();
            const auto chunked = exchange.headers.getValue ("Transfer-Encoding", {}).trim().isNotEmpty();

            if (! chunked && length.isNotEmpty()
                && (! length.containsOnly ("0123456789") || length.getLargeIntValue() != (juce::int64) exchange.received.getSize()))
                return Outcome::wrongLength;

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

    juce::String describe (FetchThread::Outcome outcome, int statusCode)
    {
        switch (outcome)
        {
            case FetchThread::Outcome::ok:
                return {};
            case FetchThread::Outcome::noConnection:
                return "No connection to the server";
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
            case FetchThread::Outcome::wrongLength:
                return "The server's answer is not as long as it said";
            case FetchThread::Outcome::broken:
                return "The transfer broke off";
            case FetchThread::Outcome::pending:
            case FetchThread::Outcome::abandoned:
                break;
        }

        return "The server stopped answering";
    }

    /** Runs one fetch to its end, keeping the message loop alive meanwhile. */
    juce::Result runFetch (const juce::URL& url, juce::int64 maxBytes, bool readBody,
                           const Network::Settings& settings, Network::Answer* answer)
    {
        auto& waits = settings.waits != nullptr ? *settings.waits : Waits::real();

        FetchThread fetch (url, maxBytes, readBody, settings.connectionTimeoutMs, waits);
        const auto startTime = waits.getMillisecondCounter();

        if (! fetch.prepare() || ! fetch.startThread())
            return juce::Result::fail ("Could not start the transfer");

        while (! fetch.finished.wait (0))
        {
            waits.runMessageLoop (waitSliceMs);

            // Keeps a fake (instant) wait from spinning the processor.
            if (fetch.finished.wait (1))
                break;

            const auto elapsed = waits.getMillisecondCounter() - startTime;

            if (fetch.millisecondsSinceLastActivity() > (juce::uint32) juce::jmax (0, settings.stallTimeoutMs)
                || elapsed > (juce::uint32) juce::jmax (0, settings.totalTimeoutMs))
            {
                fetch.abandon();
                break;
            }
        }

        fetch.waitForThreadToExit (-1);

        const auto outcome = fetch.outcome.load();

        if (outcome != FetchThread::Outcome::ok)
            return juce::Result::fail (describe (outcome, fetch.statusCode));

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
    Settings settings;
    settings.serverBase = getFirmwareServerBase();
    return settings;
}

juce::String Network::getFirmwareServerBase()
{
    auto base = juce::SystemStats::getEnvironmentVariable (serverEnvironmentVariable, {}).trim();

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
    return runFetch (url, 0, false, settings, nullptr).wasOk();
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
