#include "zorvane_core/CheckedFileWriter.h"

#include "zorvane_core/PendingFiles.h"
#include "zorvane_core/TemporaryFiles.h"
#include "zorvane_core/UncutWork.h"

#include <optional>
#include <string>

#if JUCE_WINDOWS
 #include "zorvane_core/WindowsFiles.h"

 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <csignal>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace zorvane
{

namespace
{
    const juce::String isFolder ("it is a folder");
    const juce::String notRegular ("it is not a regular file");
    const juce::String readOnly ("the file is read-only");

#if ! JUCE_WINDOWS
    /** What went wrong, in the words a user knows. */
    juce::String describeError (int error)
    {
        switch (error)
        {
            case ENOSPC:
                return "the disk is full";
            case EDQUOT:
                return "the disk quota is used up";
            case EFBIG:
                return "the file would be larger than this system allows";
            case EROFS:
                return "the file system is read-only";
            case EACCES:
            case EPERM:
                return "permission denied";
            case EISDIR:
                return isFolder;
            case ENOENT:
                return "the folder does not exist";
            case ENOTDIR:
                return "a part of the path is not a folder";
            case ENAMETOOLONG:
                return "the name is too long";
            case ELOOP:
                return "too many symbolic links";
            default:
                return juce::String (std::strerror (error));
        }
    }

    juce::String fromUTF8 (const std::string& path)
    {
        return juce::String (juce::CharPointer_UTF8 (path.c_str()));
    }

    /** Past a file size limit (ulimit -f) a write raises SIGXFSZ, whose default
        ends the process on the spot, the temporary file left behind. Ignored, the
        write fails with EFBIG and is reported like any other failed write. Only
        the default action is replaced: a handler of the program's stays.
    */
    void letFileSizeLimitFailWrites()
    {
        static const bool done = [] {
            struct sigaction old
            {};

            if (::sigaction (SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
                std::signal (SIGXFSZ, SIG_IGN);

            return true;
        }();

        juce::ignoreUnused (done);
    }

    /** The file a path finally names, following symbolic links, each relative one
        from its own folder; a link to nothing gives the file it would create.
        Returns 0, or the error.
    */
    int resolveLinks (std::string path, std::string& result)
    {
        for (int hops = 0; hops < 40; ++hops)
        {
            struct stat info
            {};

            if (::lstat (path.c_str(), &info) != 0)
            {
                if (errno != ENOENT)
                    return errno;

                result = path;
                return 0;
            }

            if (! S_ISLNK (info.st_mode))
            {
                result = path;
                return 0;
            }

            char target[4096];
            const auto length = ::readlink (path.c_str(), target, sizeof (target));

            if (length <= 0 || (size_t) length >= sizeof (target))
                return length < 0 ? errno : ENAMETOOLONG;

            const std::string linked (target, (size_t) length);
            path = linked[0] == '/' ? linked : path.substr (0, path.rfind ('/') + 1) + linked;
        }

        return ELOOP;
    }

    /** Why a file that is there may not be replaced, or nothing. */
    std::optional<juce::String> refusalOf (const std::string& target, const struct stat& info)
    {
        if (S_ISDIR (info.st_mode))
            return isFolder;

        if (! S_ISREG (info.st_mode))
            return notRegular;

        // A file without any write permission is read-only by its owner's wish,
        // even to a user the system would let write it.
        if ((info.st_mode & 0222) == 0)
            return readOnly;

        if (::access (target.c_str(), W_OK) != 0)
            return describeError (errno);

        return std::nullopt;
    }

    /** Writes everything; returns 0, or the error. */
    int writeAll (int fd, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::write (fd, bytes, juce::jmin (size, (size_t) 1 << 20));

            if (n < 0 && errno == EINTR)
                continue;

            if (n < 0)
                return errno;

            if (n == 0)
                return EIO;

            bytes += n;
            size -= (size_t) n;
        }

        return 0;
    }

    juce::Result replaceFile (const juce::File& file, const char* data, size_t numBytes)
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return juce::Result::fail ("no file was named");

        letFileSizeLimitFailWrites();

        std::string target;

        if (const auto error = resolveLinks (path.toStdString(), target); error != 0)
            return juce::Result::fail (describeError (error));

        struct stat old
        {};
        const bool exists = ::stat (target.c_str(), &old) == 0;

        if (! exists && errno != ENOENT)
            return juce::Result::fail (describeError (errno));

        if (exists)
            if (const auto refusal = refusalOf (target, old))
                return juce::Result::fail (*refusal);

        const auto slash = target.rfind ('/');
        const auto folder = slash == 0 ? std::string ("/") : target.substr (0, slash);
        const auto name = target.substr (slash + 1);

        const UncutWork uncut (UncutWork::Kind::save);
        TemporaryFiles::removeLeftOvers (juce::File (fromUTF8 (folder)));

        // The temporary name adds some 40 bytes to the target's: a name near the
        // system's limit lends it only its start.
        auto nameForTemporary = fromUTF8 (name);

        while (nameForTemporary.getNumBytesAsUTF8() > 120)
            nameForTemporary = nameForTemporary.dropLastCharacters (1);

        std::optional<PendingFiles::Scope> pending;
        std::string temporary;
        int fd = -1;

        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
        {
            temporary = (folder == "/" ? folder : folder + "/") + TemporaryFiles::makeName (nameForTemporary).toStdString();
            pending.emplace (juce::File (fromUTF8 (temporary)));
            fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);

            if (fd < 0 && errno != EEXIST)
            {
                // A folder that is there but takes no new file (/proc) is not a
                // missing one.
                struct stat folderInfo
                {};

                if (errno == ENOENT && ::stat (folder.c_str(), &folderInfo) == 0)
                    return juce::Result::fail ("no file can be made in that folder");

                return juce::Result::fail (describeError (errno));
            }
        }

        if (fd < 0)
            return juce::Result::fail ("no temporary file could be made beside it");

        int error = 0;

        if (exists)
        {
            // The owner can only be kept by a user allowed to give files away.
            juce::ignoreUnused (::fchown (fd, old.st_uid, old.st_gid));

            if (::fchmod (fd, old.st_mode & 07777) != 0)
                error = errno;
        }

        if (error == 0)
            error = writeAll (fd, data, numBytes);

        if (error == 0 && ::fsync (fd) != 0)
            error = errno;

        if (::close (fd) != 0 && error == 0)
            error = errno;

        // What stands there now may have changed while we wrote: a folder or a
        // device put there in the meantime is not replaced either.
        std::optional<juce::String> refusal;
        struct stat now
        {};

        if (error == 0 && ::lstat (target.c_str(), &now) == 0)
            refusal = refusalOf (target, now);

        if (error == 0 && ! refusal && ::rename (temporary.c_str(), target.c_str()) != 0)
            error = errno;

        if (error != 0 || refusal)
        {
            ::unlink (temporary.c_str());
            return juce::Result::fail (refusal ? *refusal : describeError (error));
        }

        // The rename itself is on disk once the folder is.
        const int folderFd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (folderFd >= 0)
        {
            juce::ignoreUnused (::fsync (folderFd));
            ::close (folderFd);
        }

        return juce::Result::ok();
    }
#else
    // MinGW's headers lack this one of the system's codes.
    constexpr DWORD diskQuotaExceeded = 1295;

    juce::String describeError (DWORD error)
    {
        switch (error)
        {
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
                return "the disk is full";
            case diskQuotaExceeded:
                return "the disk quota is used up";
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
                return "permission denied";
            case ERROR_WRITE_PROTECT:
                return "the disk is write-protected";
            case ERROR_PATH_NOT_FOUND:
                return "the folder does not exist";
            case ERROR_FILENAME_EXCED_RANGE:
                return "the name is too long";
            default:
                return "error " + juce::String ((juce::int64) error);
        }
    }

    /** On Windows: a temporary file in the same folder is written straight
        through to the disk, then swapped in, by ReplaceFileW over an existing
        file (which keeps its attributes, owner and permissions) or MoveFileExW
        for a new one, itself written through.
    */
    juce::Result replaceFile (const juce::File& file, const char* data, size_t numBytes)
    {
        const auto target = file.getFullPathName();

        if (target.isEmpty())
            return juce::Result::fail ("no file was named");

        if (WindowsFiles::namesDevice (target))
            return juce::Result::fail (notRegular);

        const auto attributes = ::GetFileAttributesW (target.toWideCharPointer());
        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;

        if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return juce::Result::fail (isFolder);

        if (exists && (attributes & FILE_ATTRIBUTE_DEVICE) != 0)
            return juce::Result::fail (notRegular);

        if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return juce::Result::fail (readOnly);

        const UncutWork uncut (UncutWork::Kind::save);
        TemporaryFiles::removeLeftOvers (file.getParentDirectory());

        std::optional<PendingFiles::Scope> pending;
        juce::String temporary;
        HANDLE handle = INVALID_HANDLE_VALUE;

        for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt)
        {
            temporary = file.getSiblingFile (TemporaryFiles::makeName (file.getFileName())).getFullPathName();
            pending.emplace (juce::File (temporary));
            handle = ::CreateFileW (temporary.toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);

            if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
                return juce::Result::fail (describeError (::GetLastError()));
        }

        if (handle == INVALID_HANDLE_VALUE)
            return juce::Result::fail ("no temporary file could be made beside it");

        DWORD error = 0;
        auto remaining = numBytes;

        while (error == 0 && remaining > 0)
        {
            DWORD written = 0;

            if (! ::WriteFile (handle, data, (DWORD) juce::jmin (remaining, (size_t) 1 << 20), &written, nullptr))
                error = ::GetLastError();
            else if (written == 0)
                error = ERROR_WRITE_FAULT;

            data += written;
            remaining -= written;
        }

        if (error == 0 && ! ::FlushFileBuffers (handle))
            error = ::GetLastError();

        if (! ::CloseHandle (handle) && error == 0)
            error = ::GetLastError();

        if (error == 0)
        {
            const auto swapped = exists ? ::ReplaceFileW (target.toWideCharPointer(), temporary.toWideCharPointer(), nullptr,
                                                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                        : ::MoveFileExW (temporary.toWideCharPointer(), target.toWideCharPointer(),
                                                         MOVEFILE_WRITE_THROUGH);

            if (! swapped)
                error = ::GetLastError();
        }

        if (error != 0)
        {
            ::DeleteFileW (temporary.toWideCharPointer());
            return juce::Result::fail (describeError (error));
        }

        return juce::Result::ok();
    }
#endif
} // namespace

//==============================================================================
juce::Result CheckedFileWriter::replace (const juce::File& file, const void* data, size_t numBytes)
{
    return replaceFile (file, static_cast<const char*> (data), numBytes);
}

juce::Result CheckedFileWriter::replace (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return replace (file, bytes.getData(), bytes.getSize());
}

juce::Result CheckedFileWriter::replace (const juce::File& file, const juce::String& text)
{
    return replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace zorvane
