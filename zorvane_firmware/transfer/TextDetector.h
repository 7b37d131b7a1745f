#pragma once

#include <juce_core/juce_core.h>

namespace zorvane
{

//==============================================================================
/** Tells text from binary data, so that a web page, an error message or a JSON
    document is never taken for a firmware image, whether it came from a server
    or from a file the user chose.

    The decision is made on the whole of the data: it is text when all of it
    decodes, in one of the encodings text commonly comes in (UTF-8, UTF-16 in
    either byte order, or an 8-bit Latin text that is mostly ASCII), to nothing
    but printable characters and white space, once a byte order mark and any runs
    of NULs at its start and end are left aside. An image is binary throughout:
    random bytes, erased flash (0xFF) or padding never decode that way.
*/
class TextDetector
{
public:
    /** Whether these bytes are text rather than a binary image. Empty data, or
        data that is nothing but NULs, is not text.
    */
    static bool isText (const void* data, size_t numBytes);

    /** Whether a Content-Type names text, markup or JSON: any text type, and the
        XML, HTML, JSON and script types that are sent as application types
        (application/json, application/xml, application/xhtml+xml, image/svg+xml,
        application/javascript and their kind). Parameters and letter case don't
        count.
    */
    static bool isTextMediaType (const juce::String& contentType);
};

} // namespace zorvane
