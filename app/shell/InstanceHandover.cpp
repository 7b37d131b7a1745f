#include "app/shell/InstanceHandover.h"

#include <juce_events/juce_events.h>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#elif JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/stat.h>
 #include <sys/socket.h>
 #include <sys/un.h>
 #include <unistd.h>
#endif

namespace
{
constexpr auto applicationName = "Dalvi V+ Travik";

// A start's files are a few paths; anything larger is not a start of ours.
constexpr size_t maxMessageBytes = 64 * 1024;
constexpr int answerTimeoutMs = 5000;
constexpr char taken = 'k';

// The files of a start's message, each path ended by a NUL.
juce::StringArray filesIn (const std::string& message)
{
    juce::StringArray files;
    size_t start = 0;

    for (size_t i = 0; i < message.size(); ++i)
    {
        if (message[i] == '\0')
        {
            files.add (juce::String::fromUTF8 (message.data() + start, (int) (i - start)));
            start = i + 1;
        }
    }

    return files;
}

#if JUCE_LINUX || JUCE_BSD
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    int fd;
    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

bool addressFor (const juce::File& file, sockaddr_un& address)
{
    const auto path = file.getFullPathName().toStdString();
    address = {};
    address.sun_family = AF_UNIX;

    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::copy (path.begin(), path.end(), address.sun_path);
    return true;
}

void setTimeouts (int fd, int milliseconds)
{
    timeval tv { milliseconds / 1000, (milliseconds % 1000) * 1000 };
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof (tv));
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof (tv));
}

bool sendAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto sent = ::send (fd, data, size, MSG_NOSIGNAL);

        if (sent <= 0)
            return false;

        data += sent;
        size -= (size_t) sent;
    }

    return true;
}

/** One try: true when an editor listened and answered that it took the files. */
bool sendOnce (const juce::StringArray& paths)
{
    sockaddr_un address;

    if (! addressFor (InstanceHandover::socketFile(), address))
        return false;

    Descriptor socket (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));

    if (socket.fd < 0 || ::connect (socket.fd, (const sockaddr*) &address, sizeof (address)) != 0)
        return false;

    setTimeouts (socket.fd, answerTimeoutMs);

    // Paths separated by NUL, the one byte no path holds.
    std::string message;

    for (const auto& path : paths)
    {
        message += path.toStdString();
        message += '\0';
    }

    if (! sendAll (socket.fd, message.data(), message.size()) || ::shutdown (socket.fd, SHUT_WR) != 0)
        return false;

    char answer = 0;
    return ::recv (socket.fd, &answer, 1, 0) == 1 && answer == taken;
}
#elif JUCE_WINDOWS
/** The running editor's pipe: one per user and session, on this machine only. */
juce::String pipeName()
{
    return "\\\\.\\pipe\\DalviVPlusTravik-" + juce::SystemStats::getLogonName() + ".handover";
}

struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()
    {
        if (isValid())
            ::CloseHandle (handle);
    }

    bool isValid() const noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

    HANDLE handle;
    JUCE_DECLARE_NON_COPYABLE (Handle)
};

/** Waits for an overlapped operation on `handle` that did not complete at once;
    gives up (and cancels it) after `timeoutMs` or when `stop` is set.
*/
bool finish (HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD& numBytes, int timeoutMs, HANDLE stop = nullptr)
{
    if (! started)
    {
        const auto error = ::GetLastError();

        if (error == ERROR_PIPE_CONNECTED)
            return true;

        if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA)
            return false;

        if (error == ERROR_IO_PENDING)
        {
            const HANDLE events[] { overlapped.hEvent, stop };
            const auto woken = ::WaitForMultipleObjects (stop != nullptr ? 2 : 1, events, FALSE,
                                                         timeoutMs < 0 ? INFINITE : (DWORD) timeoutMs);

            if (woken != WAIT_OBJECT_0)
            {
                ::CancelIo (handle);
                ::GetOverlappedResult (handle, &overlapped, &numBytes, TRUE);
                return false;
            }
        }
    }

    return ::GetOverlappedResult (handle, &overlapped, &numBytes, FALSE) || ::GetLastError() == ERROR_MORE_DATA;
}

/** One try: true when an editor listened and answered that it took the files. */
bool sendOnce (const juce::StringArray& paths)
{
    Handle pipe (::CreateFileW (pipeName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));

    if (! pipe.isValid())
        return false;

    DWORD mode = PIPE_READMODE_MESSAGE;

    if (! ::SetNamedPipeHandleState (pipe.handle, &mode, nullptr, nullptr))
        return false;

    // Paths separated by NUL, the one character no path holds; one message.
    std::string message;

    for (const auto& path : paths)
    {
        message += path.toStdString();
        message += '\0';
    }

    Handle event (::CreateEventW (nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped {};
    overlapped.hEvent = event.handle;
    DWORD numBytes = 0;

    if (! finish (pipe.handle, overlapped, ::WriteFile (pipe.handle, message.data(), (DWORD) message.size(), nullptr, &overlapped),
                  numBytes, answerTimeoutMs)
        || numBytes != (DWORD) message.size())
        return false;

    char answer = 0;
    overlapped = {};
    overlapped.hEvent = event.handle;
    return finish (pipe.handle, overlapped, ::ReadFile (pipe.handle, &answer, 1, nullptr, &overlapped), numBytes, answerTimeoutMs)
           && numBytes == 1 && answer == taken;
}
#endif
} // namespace

//==============================================================================
juce::File InstanceHandover::socketFile()
{
    // The folder of JUCE's single-instance lock, so that a private /var/tmp
    // keeps both apart from the rest of the machine.
    juce::File folder ("/var/tmp");

    if (! folder.isDirectory())
        folder = juce::File ("/tmp");

#if JUCE_LINUX || JUCE_BSD
    const auto user = juce::String ((int) ::getuid());
#else
    const auto user = juce::SystemStats::getLogonName();
#endif

    return folder.getChildFile ("DalviVPlusTravik-" + user + ".handover");
}

bool InstanceHandover::isLockHeldElsewhere (const juce::String& appName)
{
    // The lock JUCEApplicationBase takes for a program that runs only once.
    juce::InterProcessLock lock ("juceAppLock_" + appName);

    if (! lock.enter (0))
        return true;

    lock.exit();
    return false;
}

InstanceHandover::Start InstanceHandover::handOver (const juce::StringArray& files, juce::RelativeTime patience)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
    juce::StringArray paths;

    for (const auto& file : files)
        paths.add (juce::File::getCurrentWorkingDirectory().getChildFile (file).getFullPathName());

    const auto deadline = juce::Time::getCurrentTime() + patience;

    for (;;)
    {
        if (sendOnce (paths))
            return Start::handedOver;

        // Nobody listens: either no editor runs, or one is still starting.
        if (! isLockHeldElsewhere (applicationName))
            return Start::first;

        if (juce::Time::getCurrentTime() > deadline)
            return Start::noAnswer;

        juce::Thread::sleep (50);
    }
#else
    juce::ignoreUnused (files, patience);
    return Start::first;
#endif
}

//==============================================================================
class InstanceHandover::Listener : private juce::Thread
{
public:
    explicit Listener (std::function<void (const juce::StringArray&)> r)
        : Thread ("Instance handover"), receive (std::move (r))
    {
#if JUCE_LINUX || JUCE_BSD
        const auto file = socketFile();
        sockaddr_un address;

        if (! addressFor (file, address) || ::pipe2 (wake, O_CLOEXEC) != 0)
            return;

        listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (listening < 0)
            return;

        // This process holds the single-instance lock, so a socket left there
        // belongs to an editor that has gone.
        ::unlink (address.sun_path);

        // Only this user may connect (the folder is everyone's).
        const auto oldMask = ::umask (0077);
        const auto bound = ::bind (listening, (const sockaddr*) &address, sizeof (address)) == 0;
        ::umask (oldMask);

        if (! bound || ::listen (listening, 8) != 0)
        {
            ::close (listening);
            listening = -1;
            return;
        }

        socketPath = file;
        startThread();
#elif JUCE_WINDOWS
        // The first instance of the pipe's name: should another process hold it,
        // nothing is taken rather than another's files.
        pipe = ::CreateNamedPipeW (pipeName().toWideCharPointer(),
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                   4096, (DWORD) maxMessageBytes, 0, nullptr);
        stop = ::CreateEventW (nullptr, TRUE, FALSE, nullptr);
        io = ::CreateEventW (nullptr, TRUE, FALSE, nullptr);

        if (pipe == INVALID_HANDLE_VALUE || stop == nullptr || io == nullptr)
        {
            closeHandles();
            return;
        }

        startThread();
#endif
    }

    ~Listener() override
    {
#if JUCE_LINUX || JUCE_BSD
        signalThreadShouldExit();

        if (wake[1] >= 0)
        {
            const char stop = 0;
            juce::ignoreUnused (::write (wake[1], &stop, 1));
        }

        stopThread (-1);

        if (listening >= 0)
            ::close (listening);

        for (auto fd : wake)
            if (fd >= 0)
                ::close (fd);

        if (socketPath != juce::File())
            ::unlink (socketPath.getFullPathName().toRawUTF8());
#elif JUCE_WINDOWS
        signalThreadShouldExit();

        if (stop != nullptr)
            ::SetEvent (stop);

        stopThread (-1);
        closeHandles();
#endif
    }

#if JUCE_WINDOWS
    bool isListening() const noexcept
    {
        return pipe != INVALID_HANDLE_VALUE;
    }
#else
    bool isListening() const noexcept
    {
        return listening >= 0;
    }
#endif

private:
    void run() override
    {
#if JUCE_LINUX || JUCE_BSD
        while (! threadShouldExit())
        {
            // Asleep until a start connects or the editor ends: no wake-ups.
            pollfd fds[] { { listening, POLLIN, 0 }, { wake[0],
                                                       POLLIN,
                                                       0 } };

            if (::poll (fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;

                return;
            }

            if (fds[1].revents != 0)
                return;

            if ((fds[0].revents & POLLIN) != 0)
                serveOne();
        }
#elif JUCE_WINDOWS
        while (! threadShouldExit())
        {
            // Asleep until a start connects or the editor ends: no wake-ups.
            OVERLAPPED overlapped {};
            overlapped.hEvent = io;
            ::ResetEvent (io);
            DWORD numBytes = 0;

            if (! finish (pipe, overlapped, ::ConnectNamedPipe (pipe, &overlapped), numBytes, -1, stop))
            {
                if (threadShouldExit())
                    return;

                ::DisconnectNamedPipe (pipe);
                continue;
            }

            serveOne();
            ::DisconnectNamedPipe (pipe);
        }
#endif
    }

#if JUCE_LINUX || JUCE_BSD
    void serveOne()
    {
        Descriptor client (::accept4 (listening, nullptr, nullptr, SOCK_CLOEXEC));

        if (client.fd < 0)
            return;

        // A start of this user only, whatever the socket's permissions.
        ucred peer {};
        socklen_t size = sizeof (peer);

        if (::getsockopt (client.fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
            return;

        setTimeouts (client.fd, answerTimeoutMs);

        std::string message;
        char buffer[4096];

        for (;;)
        {
            const auto got = ::recv (client.fd, buffer, sizeof (buffer), 0);

            if (got == 0)
                break;

            if (got < 0 || message.size() + (size_t) got > maxMessageBytes)
                return;

            message.append (buffer, (size_t) got);
        }

        juce::MessageManager::callAsync ([r = receive, files = filesIn (message)] { r (files); });
        sendAll (client.fd, &taken, 1);
    }

    int listening = -1;
    int wake[2] { -1, -1 };
    juce::File socketPath;
#elif JUCE_WINDOWS
    void serveOne()
    {
        // A start of this user only: the pipe's default security lets other
        // users connect for reading, never write to it; and the name is the
        // user's own.
        // One message, read whole; a larger one is not a start of ours.
        std::string message (maxMessageBytes, '\0');
        OVERLAPPED overlapped {};
        overlapped.hEvent = io;
        ::ResetEvent (io);
        DWORD got = 0;

        if (! ::ReadFile (pipe, message.data(), (DWORD) message.size(), nullptr, &overlapped))
        {
            if (::GetLastError() != ERROR_IO_PENDING)
                return;

            const HANDLE events[] { io, stop };

            if (::WaitForMultipleObjects (2, events, FALSE, (DWORD) answerTimeoutMs) != WAIT_OBJECT_0)
            {
                ::CancelIo (pipe);
                ::GetOverlappedResult (pipe, &overlapped, &got, TRUE);
                return;
            }
        }

        if (! ::GetOverlappedResult (pipe, &overlapped, &got, FALSE))
            return;

        message.resize (got);

        juce::MessageManager::callAsync ([r = receive, files = filesIn (message)] { r (files); });

        overlapped = {};
        overlapped.hEvent = io;
        ::ResetEvent (io);
        DWORD written = 0;
        finish (pipe, overlapped, ::WriteFile (pipe, &taken, 1, nullptr, &overlapped), written, answerTimeoutMs, stop);
        ::FlushFileBuffers (pipe);
    }

    void closeHandles()
    {
        for (auto* h : { &pipe, &stop, &io })
        {
            if (*h != nullptr && *h != INVALID_HANDLE_VALUE)
                ::CloseHandle (*h);

            *h = nullptr;
        }

        pipe = INVALID_HANDLE_VALUE;
    }

    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;
    HANDLE io = nullptr;
#endif

    std::function<void (const juce::StringArray&)> receive;
};

//==============================================================================
InstanceHandover::InstanceHandover (std::function<void (const juce::StringArray&)> receive)
    : listener (std::make_unique<Listener> (std::move (receive)))
{
}

InstanceHandover::~InstanceHandover() = default;

bool InstanceHandover::isListening() const noexcept { return listener->isListening(); }
