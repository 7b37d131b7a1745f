#pragma once

#include <juce_core/juce_core.h>

/** travik's command line and standard streams, the same on every system: the
    arguments as Unicode text, and the streams passing UTF-8 bytes through as
    they are.
*/
namespace Console
{
/** The arguments after the program's name. On Windows they are taken from the
    system's UTF-16 command line, since argv holds them in the ANSI code page,
    which loses every character outside it.
*/
juce::StringArray arguments (int argc, char* argv[]);

/** On Windows: the standard streams in binary mode, so that a map file written
    to standard output has the same bytes as one written with -o (no CR added
    before each LF), and a console that shows UTF-8. Nothing elsewhere.
*/
void useUtf8Streams();
} // namespace Console
