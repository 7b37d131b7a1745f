#include "zorvane_core/OutsideFile.h"

#if ! JUCE_WINDOWS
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

#if ! JUCE_WINDOWS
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
    if (! file.existsAsFile())
        return notRegular();

    const auto sizeBefore = file.getSize();

    if (whenLarger == WhenLarger::refuse && sizeBefore > maxBytes)
        return tooLarge (maxBytes);

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return in.getStatus();

    char chunk[chunkSize];

    while (block.getSize() < limit)
    {
        const auto n = in.read (chunk, (int) juce::jmin (sizeof (chunk), limit - block.getSize()));

        if (n < 0)
            return juce::Result::fail ("the file could not be read");

        if (n == 0)
            break;

        block.append (chunk, (size_t) n);

        if (afterEachRead)
            afterEachRead();
    }

    const auto reachedEnd = block.getSize() < limit;

    if (file.getSize() != sizeBefore || (reachedEnd && (juce::int64) block.getSize() != sizeBefore))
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
