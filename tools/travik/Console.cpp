/*
 * Gets the arguments as Unicode and sets up the standard streams to pass UTF-8 bytes through
 * unchanged. Both only do work on Windows; elsewhere argv is read as UTF-8 and the streams stay as
 * they are.
 */
#include "tools/travik/Console.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>

 #include <cstdio>
 #include <fcntl.h>
 #include <io.h>
 #include <shellapi.h>
#endif

namespace Console
{

juce::StringArray arguments (int argc, char* argv[])
{
    juce::StringArray args;

#if JUCE_WINDOWS
    int count = 0;

    if (auto** wide = ::CommandLineToArgvW (::GetCommandLineW(), &count))
    {
        // Starts at 1 to skip the program's name, as the argv loop does. If CommandLineToArgvW
        // fails, argv is used instead.
        for (int i = 1; i < count; ++i)
            args.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (wide[i]))));

        ::LocalFree (wide);
        return args;
    }
#endif

    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    return args;
}

void useUtf8Streams()
{
#if JUCE_WINDOWS
    ::_setmode (::_fileno (stdin), _O_BINARY);
    ::_setmode (::_fileno (stdout), _O_BINARY);
    ::_setmode (::_fileno (stderr), _O_BINARY);
    ::SetConsoleOutputCP (CP_UTF8);
#endif
}

} // namespace Console
