/*
 * Names the hidden files used while saving, recognises such names, and deletes the ones whose
 * writing process has ended. A name is "." + target + marker + decimal process id + "-" + 16 hex
 * digits. processIdIn takes such a name apart and gives 0 for anything else, and both
 * isTemporaryName and removeLeftOvers rely on that. Outside Windows, a leftover is removed only
 * when its process is gone, it is not this process's own, and it is a regular file owned by this
 * user.
 */
#include "app/files/TemporaryFiles.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <csignal>
 #include <dirent.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace TemporaryFiles
{

namespace
{
    constexpr auto marker = ".travik-save-";
    constexpr int numRandomDigits = 16;

    /** The process id in a temporary file's name, or 0 when the name is not one. */
    int processIdIn (const juce::String& fileName)
    {
        if (! fileName.startsWithChar ('.'))
            return 0;

        // The last marker is taken, so a target name that itself contains the marker still parses;
        // at least 2 means at least one character of target name after the dot.
        const auto at = fileName.lastIndexOf (marker);

        if (at < 2)
            return 0;

        const auto tail = fileName.substring (at + (int) std::strlen (marker));
        const auto dash = tail.indexOfChar ('-');

        // The id must be 1 to 10 characters, e.g. ".a.travik-save-42-00000000000000ff" gives tail
        // "42-00000000000000ff" and dash 2.
        if (dash <= 0 || dash > 10)
            return 0;

        const auto pid = tail.substring (0, dash);
        const auto random = tail.substring (dash + 1);

        // Digits only without a leading zero, and exactly 16 lowercase hex digits; "007" or an
        // uppercase digit makes the name not count.
        if (! pid.containsOnly ("0123456789") || pid.startsWithChar ('0') || random.length() != numRandomDigits
            || ! random.containsOnly ("0123456789abcdef"))
            return 0;

        return pid.getIntValue();
    }

    int thisProcessId()
    {
#if ! JUCE_WINDOWS
        return (int) ::getpid();
#else
        return 0;
#endif
    }

    bool processRuns (int pid)
    {
#if ! JUCE_WINDOWS
        // EPERM: it runs, under another user.
        return ::kill ((pid_t) pid, 0) == 0 || errno != ESRCH;
#else
        juce::ignoreUnused (pid);
        return true;
#endif
    }
} // namespace

juce::String makeName (const juce::String& targetName)
{
    auto random = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    // Padded and cut to exactly 16 digits, the length processIdIn requires.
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

        // Files of this process or of a running one are still in use and are skipped.
        if (pid <= 0 || pid == ownPid || processRuns (pid))
            continue;

        const auto full = path + "/" + name;
        struct stat info
        {};

        // Not through a link, and only our own regular files.
        if (::lstat (full.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
            continue;

        if (::unlink (full.toRawUTF8()) == 0)
            ++numRemoved;
    }

    ::closedir (dir);
#else
    juce::ignoreUnused (folder);
#endif

    return numRemoved;
}

} // namespace TemporaryFiles
