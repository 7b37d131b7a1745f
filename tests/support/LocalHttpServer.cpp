/*
 * Runs a one-request-per-connection HTTP server on the loopback address for tests. A worker thread
 * polls the listener and passes each accepted socket to handle(), which reads the request head up
 * to its blank line, records the path, copies the matching route out under the lock and writes the
 * answer. The serve(), redirect(), serveRaw() and stall() calls store routes from the test's
 * thread through setRoute() under that same lock, so routes and recorded paths are shared between
 * the two threads. Connections are handled one after another on the worker, so a slow client
 * delays the next. Stalled sockets move into heldOpen and are closed only by the destructor, after
 * the worker has stopped.
 */
#include "tests/support/LocalHttpServer.h"

#include <cerrno>

#if JUCE_WINDOWS
 #include <winsock2.h>
using SendLength = int;
#else
 #include <sys/socket.h>
using SendLength = size_t;
#endif

namespace testsupport
{

namespace
{
    // A request head that reaches 16 KiB, or that is still incomplete after 2 s, is dropped
    // without an answer.
    constexpr int maxRequestBytes = 16 * 1024;
    constexpr int requestTimeoutMs = 2000;
    constexpr int writeTimeoutMs = 5000;
    // The worker wakes at least this often to check whether it should exit, which bounds how long
    // the destructor waits while the server is idle.
    constexpr int acceptPollMs = 20;

    // Only the status line uses this text; codes not listed get a generic phrase, and clients go
    // by the number.
    juce::String reasonPhrase (int status)
    {
        switch (status)
        {
            case 200:
                return "OK";
            case 301:
                return "Moved Permanently";
            case 302:
                return "Found";
            case 307:
                return "Temporary Redirect";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }

    // The socket was left non-blocking by the read of the request, so a full send
    // buffer means waiting until the client has read some. A client that has seen
    // enough closes early; that must not raise SIGPIPE, which would end the run.
    bool writeAll (juce::StreamingSocket& socket, const void* data, size_t numBytes)
    {
#ifdef MSG_NOSIGNAL
        constexpr int flags = MSG_NOSIGNAL;
#else
        constexpr int flags = 0;
#endif

        // This must be called straight after send(), before anything else can overwrite the socket
        // error.
        const auto sendWouldBlock = [] {
#if JUCE_WINDOWS
            return ::WSAGetLastError() == WSAEWOULDBLOCK;
#else
            return errno == EAGAIN || errno == EWOULDBLOCK;
#endif
        };

        auto* bytes = static_cast<const char*> (data);
        // A send that keeps blocking past this deadline falls through to the failure branch below,
        // because written is still negative.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) writeTimeoutMs;

        while (numBytes > 0)
        {
            // The raw handle is cast to the type that socket() returns on this platform. Each call
            // sends at most 64 KiB, and a partial write just moves the pointer on.
            const auto written = ::send ((decltype (::socket (0, 0, 0))) socket.getRawSocketHandle(), bytes,
                                         (SendLength) juce::jmin (numBytes, (size_t) 65536), flags);

            // Only a would-block error before the deadline is retried, after waiting up to 50 ms
            // for the socket to become writable.
            if (written < 0 && sendWouldBlock()
                && juce::Time::getMillisecondCounter() < deadline)
            {
                socket.waitUntilReady (false, 50);
                continue;
            }

            // A closed peer or any other error ends the write. Callers ignore the result, because
            // the test client judges what it received.
            if (written <= 0)
                return false;

            bytes += written;
            numBytes -= (size_t) written;
        }

        return true;
    }

    /** The request's path, or empty when no whole request head came in time. */
    juce::String readRequestPath (juce::StreamingSocket& socket)
    {
        juce::MemoryBlock head;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) requestTimeoutMs;

        // The whole head is searched again after each chunk. Bytes after the blank line, such as a
        // request body, are never looked at.
        while (head.toString().indexOf ("\r\n\r\n") < 0)
        {
            // The size is checked before each read, so the head can pass the limit by up to one
            // chunk before it is dropped.
            if ((int) head.getSize() >= maxRequestBytes || juce::Time::getMillisecondCounter() > deadline)
                return {};

            // An empty wait loops back so that the deadline is checked again.
            if (socket.waitUntilReady (true, 50) <= 0)
                continue;

            char chunk[1024];
            const auto numRead = socket.read (chunk, (int) sizeof (chunk), false);

            // Zero means the client closed the connection, and a negative value means a read
            // error; either way there is no request to answer.
            if (numRead <= 0)
                return {};

            head.append (chunk, (size_t) numRead);
        }

        // "GET /firmware.xml?v=2 HTTP/1.1" gives the target "/firmware.xml?v=2", and the query is
        // cut off below, so routes match on the path alone.
        const auto requestLine = head.toString().upToFirstOccurrenceOf ("\r\n", false, false);
        const auto target = requestLine.fromFirstOccurrenceOf (" ", false, false)
                                .upToFirstOccurrenceOf (" ", false, false);

        return target.upToFirstOccurrenceOf ("?", false, false);
    }
} // namespace

//==============================================================================
class LocalHttpServer::Worker final : public juce::Thread
{
public:
    explicit Worker (LocalHttpServer& s) : juce::Thread ("Local HTTP server"), server (s) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            // Polling with a timeout, rather than blocking in accept, lets the loop notice the
            // exit signal.
            if (server.listener.waitUntilReady (true, acceptPollMs) <= 0)
                continue;

            // The socket closes when the unique_ptr goes out of scope, unless a stall route has
            // taken it over.
            if (auto* connection = server.listener.waitForNextConnection())
                server.handle (std::unique_ptr<juce::StreamingSocket> (connection));
        }
    }

private:
    LocalHttpServer& server;
};

//==============================================================================
LocalHttpServer::LocalHttpServer()
{
    // Port 0 asks the system for a free port. If the listener fails, port stays 0, no worker is
    // started and getBaseUrl() is empty.
    if (listener.createListener (0, "127.0.0.1"))
    {
        port = listener.getBoundPort();
        worker = std::make_unique<Worker> (*this);
        worker->startThread();
    }
}

LocalHttpServer::~LocalHttpServer()
{
    // The worker must stop before heldOpen is cleared, because handle() can still add sockets to
    // it; -1 waits without a limit.
    if (worker != nullptr)
    {
        worker->signalThreadShouldExit();
        worker->waitForThreadToExit (-1);
    }

    // Deleting the held sockets closes the stalled connections, so their clients finally see the
    // end.
    heldOpen.clear();
    listener.close();
}

juce::String LocalHttpServer::getBaseUrl() const
{
    // The trailing slash lets a test append a route path directly.
    return port > 0 ? "http://127.0.0.1:" + juce::String (port) + "/" : juce::String();
}

//==============================================================================
void LocalHttpServer::serve (const juce::String& path, int status, const juce::MemoryBlock& body,
                             const juce::String& contentType)
{
    Route route;
    route.status = status;
    route.body = body;
    route.contentType = contentType;
    setRoute (path, std::move (route));
}

void LocalHttpServer::serve (const juce::String& path, int status, const juce::String& body,
                             const juce::String& contentType)
{
    // The body is sent as its UTF-8 bytes, without a terminating null.
    serve (path, status, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()), contentType);
}

void LocalHttpServer::redirect (const juce::String& path, const juce::String& location, int status)
{
    Route route;
    route.kind = Route::Kind::redirect;
    route.status = status;
    route.location = location;
    setRoute (path, std::move (route));
}

void LocalHttpServer::serveRaw (const juce::String& path, const juce::MemoryBlock& response)
{
    Route route;
    route.kind = Route::Kind::raw;
    route.body = response;
    setRoute (path, std::move (route));
}

void LocalHttpServer::stall (const juce::String& path)
{
    Route route;
    route.kind = Route::Kind::stall;
    setRoute (path, std::move (route));
}

juce::StringArray LocalHttpServer::getRequestedPaths() const
{
    const juce::ScopedLock sl (lock);
    return requestedPaths;
}

bool LocalHttpServer::isHoldingAStall() const
{
    const juce::ScopedLock sl (lock);
    return ! heldOpen.isEmpty();
}

void LocalHttpServer::setRoute (const juce::String& path, Route route)
{
    const juce::ScopedLock sl (lock);
    // "firmware.xml" and "/firmware.xml" name the same route. Setting a path again replaces its
    // earlier route.
    routes[path.startsWithChar ('/') ? path : "/" + path] = std::move (route);
}

//==============================================================================
void LocalHttpServer::handle (std::unique_ptr<juce::StreamingSocket> connection)
{
    // An empty path means no complete head arrived, and the connection is closed without an
    // answer.
    const auto path = readRequestPath (*connection);

    if (path.isEmpty())
        return;

    // This is the answer for unknown paths: a plain body route with status 404.
    Route route;
    route.status = 404;
    route.body = juce::MemoryBlock ("Not found", 9);

    {
        const juce::ScopedLock sl (lock);
        // The path is recorded before the lookup, so requests for unknown paths appear in
        // getRequestedPaths() too.
        requestedPaths.add (path);

        const auto found = routes.find (path);

        if (found != routes.end())
            route = found->second;
    }

    // Raw bytes go out exactly as stored, with no status line or headers added.
    if (route.kind == Route::Kind::raw)
    {
        writeAll (*connection, route.body.getData(), route.body.getSize());
        return;
    }

    juce::String head;
    // Each connection is closed after one answer, which the header tells the client.
    head << "HTTP/1.1 " << route.status << " " << reasonPhrase (route.status) << "\r\n"
         << "Connection: close\r\n";

    switch (route.kind)
    {
        case Route::Kind::body:
            head << "Content-Type: " << route.contentType << "\r\n"
                 << "Content-Length: " << (juce::int64) route.body.getSize() << "\r\n\r\n";
            writeAll (*connection, head.toRawUTF8(), head.getNumBytesAsUTF8());
            writeAll (*connection, route.body.getData(), route.body.getSize());
            break;

        case Route::Kind::redirect:
            head << "Location: " << route.location << "\r\n"
                 << "Content-Length: 0\r\n\r\n";
            writeAll (*connection, head.toRawUTF8(), head.getNumBytesAsUTF8());
            break;

        // Raw routes have already returned above, so nothing is written here.
        case Route::Kind::raw:
            break;

        case Route::Kind::stall:
            // A body is promised and never sent; the connection stays open so the
            // client sees a server that has stopped, not one that has gone.
            head << "Content-Type: application/octet-stream\r\n"
                 << "Content-Length: 4096\r\n\r\n";
            writeAll (*connection, head.toRawUTF8(), head.getNumBytesAsUTF8());

            {
                const juce::ScopedLock sl (lock);
                // Ownership passes to heldOpen, so the unique_ptr no longer closes the socket when
                // this function returns.
                heldOpen.add (connection.release());
            }
            break;
    }
}

} // namespace testsupport
