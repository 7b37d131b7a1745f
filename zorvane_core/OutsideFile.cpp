#include "zorvane_core/OutsideFile.h"

#if JUCE_WINDOWS
 #include "zorvane_core/WindowsFiles.h"

 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace zorvane
{

namespace
{
    juce::Result tooLarge (juce::int64 maxBytes)
    {
        return juce::Result::fail ("the file is larger than " + juce::String (maxBytes) + " bytes");
    }

    juce::Result notRegular()
    {
        return juce::Result::fail ("not a regular file");
    }

    juce::Result changed()
    {
        return juce::Result::fail ("the file changed while it was read");
    }

#if JUCE_WINDOWS
    juce::Result failedWith (const char* what, DWORD error)
    {
        return juce::Result::fail (juce::String (what) + ": error " + juce::String ((juce::int64) error));
    }

    /** Closes a handle on every way out. */
    struct ScopedHandle
    {
        ~ScopedHandle() { ::CloseHandle (handle); }

        HANDLE handle;
    };

    juce::int64 sizeOf (const BY_HANDLE_FILE_INFORMATION& info)
    {
        return (juce::int64) (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);
    }

    bool sameVersion (const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
    {
        return sizeOf (a) == sizeOf (b) && a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime
               && a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
    }
#else
    juce::Result failedWith (const char* what, int error)
    {
        return juce::Result::fail (juce::String (what) + ": " + juce::String (std::strerror (error)));
    }

    /** Closes a file descriptor on every way out. */
    struct ScopedDescriptor
    {
        explicit ScopedDescriptor (int d) noexcept : fd (d) {}

        ~ScopedDescriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        const int fd;

        JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
    };

    bool sameVersion (const struct stat& a, const struct stat& b)
    {
 #if JUCE_MAC || JUCE_IOS
        const auto& ta = a.st_mtimespec;
        const auto& tb = b.st_mtimespec;
 #else
        const auto& ta = a.st_mtim;
        const auto& tb = b.st_mtim;
 #endif
        return a.st_size == b.st_size && ta.tv_sec == tb.tv_sec && ta.tv_nsec == tb.tv_nsec;
    }
#endif
} // namespace

juce::Result OutsideFile::read (const juce::File& file, juce::int64 maxBytes, WhenLarger whenLarger,
                                juce::MemoryBlock& bytes, const std::function<void()>& afterEachRead)
{
    bytes.reset();
    maxBytes = juce::jmax ((juce::int64) 0, maxBytes);

    // Reading one byte past the cap tells a file that grew past it from one that
    // just fills it.
    const auto limit = (size_t) maxBytes + (whenLarger == WhenLarger::refuse ? 1 : 0);
    juce::MemoryBlock block;

#if JUCE_WINDOWS
    // A device's name (NUL, CON, COM1, also "nul.travik" in any folder) is
    // refused before anything is opened: opening CON would read the console.
    // What is opened must then be a file on a disk, not a pipe or a console.
    // Every sharing mode is granted, so a file another program holds open is
    // still read, and the open does not wait for it.
    const auto path = file.getFullPathName();

    if (path.isEmpty() || WindowsFiles::namesDevice (path))
        return notRegular();

    const auto attributes = ::GetFileAttributesW (path.toWideCharPointer());

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return juce::Result::fail ("the file does not exist");

    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return notRegular();

    const auto handle = ::CreateFileW (path.toWideCharPointer(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return failedWith ("the file could not be opened", ::GetLastError());

    const ScopedHandle closer { handle };
    BY_HANDLE_FILE_INFORMATION before {};

    if (::GetFileType (handle) != FILE_TYPE_DISK)
        return notRegular();

    if (! ::GetFileInformationByHandle (handle, &before))
        return failedWith ("the file could not be read", ::GetLastError());

    if ((before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return notRegular();

    if (whenLarger == WhenLarger::refuse && sizeOf (before) > maxBytes)
        return tooLarge (maxBytes);

    char chunk[chunkSize];

    while (block.getSize() < limit)
    {
        DWORD numRead = 0;

        if (! ::ReadFile (handle, chunk, (DWORD) juce::jmin (sizeof (chunk), limit - block.getSize()), &numRead, nullptr))
            return failedWith ("the file could not be read", ::GetLastError());

        if (numRead == 0)
            break;

        block.append (chunk, (size_t) numRead);

        if (afterEachRead)
            afterEachRead();
    }

    BY_HANDLE_FILE_INFORMATION after {};

    if (! ::GetFileInformationByHandle (handle, &after))
        return failedWith ("the file could not be read", ::GetLastError());

    const auto numRead = (juce::int64) block.getSize();
    const auto reachedEnd = block.getSize() < limit;

    if (! sameVersion (before, after) || (reachedEnd ? numRead != sizeOf (before) : sizeOf (before) < numRead))
        return changed();
#else
    // Opening a FIFO waits for a writer that may never come, and opening a device
    // can do things of its own, so the type is looked at before the open. The
    // open itself does not wait either, and the type is looked at again on what
    // was opened, in case the name changed hands in between.
    const auto path = file.getFullPathName();
    struct stat before
    {};

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &before) != 0)
        return juce::Result::fail ("the file does not exist");

    if (! S_ISREG (before.st_mode))
        return notRegular();

    if (whenLarger == WhenLarger::refuse && before.st_size > maxBytes)
        return tooLarge (maxBytes);

    const ScopedDescriptor descriptor (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));

    if (descriptor.fd < 0)
        return failedWith ("the file could not be opened", errno);

    if (::fstat (descriptor.fd, &before) != 0)
        return failedWith ("the file could not be read", errno);

    if (! S_ISREG (before.st_mode))
        return notRegular();

    if (whenLarger == WhenLarger::refuse && before.st_size > maxBytes)
        return tooLarge (maxBytes);

    char chunk[chunkSize];

    while (block.getSize() < limit)
    {
        const auto n = ::read (descriptor.fd, chunk, juce::jmin (sizeof (chunk), limit - block.getSize()));

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return failedWith ("the file could not be read", errno);

        if (n == 0)
            break;

        block.append (chunk, (size_t) n);

        if (afterEachRead)
            afterEachRead();
    }

    // Whatever was read must be the file as it stood before the read: neither its
    // size nor its time of change moved, and the read ended where the file did
    // (or at the cap, in a file at least that large).
    struct stat after
    {};

    if (::fstat (descriptor.fd, &after) != 0)
        return failedWith ("the file could not be read", errno);

    const auto numRead = (juce::int64) block.getSize();
    const auto reachedEnd = block.getSize() < limit;

    if (! sameVersion (before, after) || (reachedEnd ? numRead != before.st_size : before.st_size < numRead))
        return changed();
#endif

    if (whenLarger == WhenLarger::refuse && (juce::int64) block.getSize() > maxBytes)
        return tooLarge (maxBytes);

    bytes.swapWith (block);
    return juce::Result::ok();
}

} // namespace zorvane
