#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zorvane
{

//==============================================================================
/** Parses XML that came from outside (a map file from a forum, a firmware list
    from a server) without letting it near the corners of JUCE's parser that hang
    or crash on hostile input.

    The text is checked first: strict UTF-8 of the characters XML allows (so not
    the noncharacters U+FFFE and U+FFFF), one root element, matching tags,
    attributes with quoted values, only the predefined and numeric character
    references, comments and CDATA that end, and a nesting depth within the limit.
    A document type declaration, or any processing instruction but the XML
    declaration at the very start, is refused, and so is any encoding but UTF-8.
    Only a text that passes is handed to juce::XmlDocument.
*/
class XmlGuard
{
public:
    /** Why check() refused a text. */
    struct Refusal
    {
        /** True when the text is well-formed XML that is refused all the same: it
            has a document type or a processing instruction, is nested too deeply,
            or is in an encoding other than UTF-8. False when it is not XML at all.
        */
        bool wellFormed = false;

        /** What was wrong and where. */
        juce::String reason;
    };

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
        it is read. Anything else (a folder, a FIFO, a device) is refused without
        waiting for it.
    */
    static bool readFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);
};

} // namespace zorvane
