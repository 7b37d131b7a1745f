/*
 * Builds the text shown when a file can't be read or written. compose keeps the program's message
 * as the first line and adds the path and reason beneath it, and firstLine takes that message back
 * out. readReason checks the file in order: device name, existence, folder, non-regular type, read
 * access, then size.
 */
#include "app/files/FileFailure.h"

#if JUCE_WINDOWS
 #include "zorvane_core/WindowsFiles.h"
#else
 #include <sys/stat.h>
#endif

namespace FileFailure
{
juce::String compose (const juce::String& message, const juce::File& file, const juce::String& reason)
{
    if (reason.isEmpty())
        return message;

    return message + "\n" + file.getFullPathName() + ": " + reason;
}

juce::String firstLine (const juce::String& message)
{
    return message.upToFirstOccurrenceOf ("\n", false, false);
}

juce::String readReason (const juce::File& file)
{
#if JUCE_WINDOWS
    // NUL, CON, COM1 and the like, in any folder and with any extension.
    if (zorvane::WindowsFiles::namesDevice (file.getFullPathName()))
        return "is a device, not a regular file";
#endif

    if (! file.exists())
        return "does not exist";

    if (file.isDirectory())
        return "is a folder";

#if ! JUCE_WINDOWS
    struct stat info
    {};

    // When stat itself fails, this check is skipped and the later checks decide.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        return S_ISFIFO (info.st_mode) ? "is a FIFO (a pipe), not a regular file" : "is a device or socket, not a regular file";
#endif

    if (! file.hasReadAccess())
        return "may not be read (permission denied)";

    if (file.getSize() == 0)
        return "is empty";

    return {};
}
} // namespace FileFailure
