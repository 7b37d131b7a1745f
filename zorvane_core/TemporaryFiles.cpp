/*
 * Builds and recognises the names of hidden temporary save files, which carry the writing
 * process's id and 16 random hex digits. removeLeftOvers() uses the same parser to find such files
 * in a folder and deletes those whose process has ended. On POSIX it walks the folder with
 * opendir/readdir and checks each candidate with lstat. On Windows it uses a JUCE directory
 * iterator and file attributes.
 */
#include "zorvane_core/TemporaryFiles.h"

#include <cstring>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <csignal>
 #include <dirent.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace zorvane::TemporaryFiles
{

namespace
{
    constexpr auto marker = ".travik-save-";
    constexpr int numRandomDigits = 16;

    /** The process id in a temporary file's name, or 0 when the name is not one. */
    int processIdIn (const juce::String& fileName)
    {
        // Every name makeName() gives starts with the dot that hides it.
        if (! fileName.startsWithChar ('.'))
            return 0;

        // The last occurrence is taken, so a target name that itself contains the marker still
        // parses by its final part.
        const auto at = fileName.lastIndexOf (marker);

        // The marker must start at index 2 or later, leaving the leading dot plus at least one
        // character of target name; ".travik-save-…" with an empty target gives 1 and is rejected.
        if (at < 2)
            return 0;

        const auto tail = fileName.substring (at + (int) std::strlen (marker));
        const auto dash = tail.indexOfChar ('-');

        // The process id part must be between 1 and 10 characters long.
        if (dash <= 0 || dash > 10)
            return 0;

        const auto pid = tail.substring (0, dash);
        const auto random = tail.substring (dash + 1);

        // A leading zero is refused, so "0" and "012" never parse; this keeps 0 free to mean "not
        // a temporary name".
        if (! pid.containsOnly ("0123456789") || pid.startsWithChar ('0') || random.length() != numRandomDigits
            || ! random.containsOnly ("0123456789abcdef"))
            return 0;

        return pid.getIntValue();
    }

    int thisProcessId()
    {
#if JUCE_WINDOWS
        return (int) ::GetCurrentProcessId();
#else
        return (int) ::getpid();
#endif
    }

    bool processRuns (int pid)
    {
#if JUCE_WINDOWS
        // A process that cannot be opened for a reason other than its absence
        // (another user's) is taken to run.
        const auto process = ::OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD) pid);

        // ERROR_INVALID_PARAMETER is what OpenProcess gives for an id with no process behind it;
        // every other failure counts as running.
        if (process == nullptr)
            return ::GetLastError() != ERROR_INVALID_PARAMETER;

        DWORD exitCode = 0;
        // If the exit code cannot be read, the process is taken to run, so its file is kept.
        const auto running = ! ::GetExitCodeProcess (process, &exitCode) || exitCode == STILL_ACTIVE;
        ::CloseHandle (process);
        return running;
#else
        // EPERM: it runs, under another user.
        return ::kill ((pid_t) pid, 0) == 0 || errno != ESRCH;
#endif
    }
} // namespace

juce::String makeName (const juce::String& targetName)
{
    auto random = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    // Padding to 16 and then keeping the last 16 gives exactly 16 digits either way: for example,
    // "1f" becomes "000000000000001f".
    random = random.paddedLeft ('0', numRandomDigits).getLastCharacters (numRandomDigits);

    return "." + targetName + marker + juce::String (thisProcessId()) + "-" + random;
}

bool isTemporaryName (const juce::String& fileName)
{
    return processIdIn (fileName) > 0;
}

int removeLeftOvers (const juce::File& folder)
{
    int numRemoved = 0;

#if ! JUCE_WINDOWS
    const auto path = folder.getFullPathName();
    auto* dir = ::opendir (path.toRawUTF8());

    if (dir == nullptr)
        return 0;

    const auto ownPid = thisProcessId();

    while (auto* entry = ::readdir (dir))
    {
        const juce::String name (juce::CharPointer_UTF8 (entry->d_name));
        const auto pid = processIdIn (name);

        // This process's own files, and those of any process that still runs, may belong to a save
        // in progress.
        if (pid <= 0 || pid == ownPid || processRuns (pid))
            continue;

        const auto full = path + "/" + name;
        struct stat info
        {};

        // Not through a link, and only our own regular files.
        if (::lstat (full.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
            continue;

        // A failed unlink is not counted and does not stop the walk.
        if (::unlink (full.toRawUTF8()) == 0)
            ++numRemoved;
    }

    ::closedir (dir);
#else
    const auto ownPid = thisProcessId();

    // Only files are listed, not folders; the attribute check below also rejects reparse points.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto pid = processIdIn (file.getFileName());

        if (pid <= 0 || pid == ownPid || processRuns (pid))
            continue;

        // Not through a link, and only regular files.
        const auto attributes = ::GetFileAttributesW (file.getFullPathName().toWideCharPointer());

        if (attributes == INVALID_FILE_ATTRIBUTES
            || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
            continue;

        if (::DeleteFileW (file.getFullPathName().toWideCharPointer()))
            ++numRemoved;
    }
#endif

    return numRemoved;
}

} // namespace zorvane::TemporaryFiles
