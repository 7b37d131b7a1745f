#include "zorvane_core/WindowsFiles.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace zorvane::WindowsFiles
{

bool namesDevice (const juce::String& path)
{
    if (path.startsWith ("\\\\.\\") || path.startsWith ("//./") || path.startsWithIgnoreCase ("\\\\?\\globalroot"))
        return true;

    // The last part of the path, up to its first dot, without the blanks and a
    // colon Windows drops there: "nul.travik", "CON ", "com1:".
    const auto fileName = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    const auto base = fileName.upToFirstOccurrenceOf (".", false, false)
                          .upToFirstOccurrenceOf (":", false, false)
                          .trimEnd()
                          .toUpperCase();

    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$" })
        if (base == device)
            return true;

    // COM1 to COM9 and LPT1 to LPT9, the superscript digits ¹ ² ³ included.
    if (base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT")))
    {
        const auto digit = base[3];
        return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
    }

    return false;
}

#if JUCE_WINDOWS
juce::Result readRegularFile (const juce::File& file, juce::int64 maxBytes, bool refuseLarger, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto path = file.getFullPathName();

    if (path.isEmpty() || namesDevice (path))
        return juce::Result::fail ("not a regular file");

    const auto handle = ::CreateFileW (path.toWideCharPointer(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return juce::Result::fail ("cannot be opened");

    struct Closer
    {
        HANDLE h;
        ~Closer() { ::CloseHandle (h); }
    } closer { handle };

    BY_HANDLE_FILE_INFORMATION info {};

    if (::GetFileType (handle) != FILE_TYPE_DISK || ! ::GetFileInformationByHandle (handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return juce::Result::fail ("not a regular file");

    const auto size = (juce::int64) (((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow);

    if (size > maxBytes && refuseLarger)
        return juce::Result::fail ("the file is larger than " + juce::String (maxBytes) + " bytes");

    // The file may grow while it is read: read one byte past the cap at most.
    const auto limit = (size_t) juce::jmax ((juce::int64) 0, maxBytes) + (refuseLarger ? 1 : 0);
    juce::MemoryBlock block;
    char chunk[16384];

    while (block.getSize() < limit)
    {
        DWORD numRead = 0;
        const auto wanted = (DWORD) juce::jmin (sizeof (chunk), limit - block.getSize());

        if (! ::ReadFile (handle, chunk, wanted, &numRead, nullptr))
            return juce::Result::fail ("cannot be read");

        if (numRead == 0)
            break;

        block.append (chunk, numRead);
    }

    if (refuseLarger && (juce::int64) block.getSize() > maxBytes)
        return juce::Result::fail ("the file is larger than " + juce::String (maxBytes) + " bytes");

    bytes = std::move (block);
    return juce::Result::ok();
}
#endif

} // namespace zorvane::WindowsFiles
