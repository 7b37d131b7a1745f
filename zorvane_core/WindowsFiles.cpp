#include "zorvane_core/WindowsFiles.h"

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

} // namespace zorvane::WindowsFiles
