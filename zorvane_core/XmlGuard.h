#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zorvane
{

//==============================================================================
/** Parses XML that came from outside (a map file from a forum, a firmware list
    from a server) without letting it near the corners of JUCE's parser that hang
    or crash on hostile input.

    expat reads the text first and judges whether it is well-formed XML, on top
    of which a document type, an entity declaration, any processing instruction
    but the XML declaration, any encoding but UTF-8, names that are not plain
    ASCII, more than 256 attributes on an element and a nesting deeper than the
    limit are refused. Nothing outside the text is ever loaded. Only a text that
    passes is handed to juce::XmlDocument.
*/
class XmlGuard
{
public:
    /** Why check() refused a text. */
    struct Refusal
    {
        /** True when the text is well-formed XML that is refused all the same: it
            has a document type or a processing instruction, is nested too deeply,
            or is in an encoding other than UTF-8. False when it is not XML at all,
            or declares an entity (which is never expanded, so nothing can tell).
        */
        bool wellFormed = false;

        /** What was wrong and where. */
        juce::String reason;
    };

    /** The largest text that is read at all. */
    static constexpr size_t maxDocumentBytes = 16 * 1024 * 1024;

    /** Checks the text; a failure says what was wrong and where. */
    static juce::Result check (const void* data, size_t numBytes, int maxDepth);

    /** The same, telling a refused well-formed text from one that is not XML. */
    static juce::Result check (const void* data, size_t numBytes, int maxDepth, Refusal& refusal);

    /** The parsed document element, or nullptr when the text fails the check or does
        not parse; then `refusal`, when given, says why.
    */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, int maxDepth,
                                                    Refusal* refusal = nullptr);

    /** Reads a whole regular file of at most maxBytes; a larger one is refused before
        it is read, and so is one that changes while it is read. Anything else (a
        folder, a FIFO, a device) is refused without waiting for it (OutsideFile).
    */
    static bool readFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);
};

} // namespace zorvane
