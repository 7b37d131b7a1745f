#include "zorvane_core/XmlGuard.h"

#include "zorvane_core/OutsideFile.h"

#include <expat.h>

#include <string_view>

namespace zorvane
{

namespace
{
    constexpr int maxAttributes = 256;

    // Names are plain ASCII: nothing this program reads needs more, and JUCE's
    // parser is least surprising there.
    bool isAsciiName (const XML_Char* name)
    {
        const auto isStart = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; };
        const auto isInside = [&] (char c) { return isStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };

        if (name == nullptr || ! isStart (*name))
            return false;

        while (*++name != 0)
            if (! isInside (*name))
                return false;

        return true;
    }

    /** Whether the bytes at `at` begin one well-formed UTF-8 character. */
    bool startsUtf8Character (const unsigned char* data, size_t size, size_t at)
    {
        if (at >= size)
            return true;

        const auto c = data[at];

        if (c < 0x80)
            return true;

        const size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                                   : (c & 0xF8) == 0xF0   ? 4
                                                                          : 0;

        if (length == 0 || size - at < length)
            return false;

        juce::uint32 code = c & (0x7Fu >> length);

        for (size_t k = 1; k < length; ++k)
        {
            if ((data[at + k] & 0xC0) != 0x80)
                return false;

            code = (code << 6) | (data[at + k] & 0x3Fu);
        }

        const juce::uint32 minimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
        return code >= minimum[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    }

    bool looksLikeUtf16 (const unsigned char* data, size_t size)
    {
        if (size < 2)
            return false;

        const auto a = data[0], b = data[1];
        return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) || (a == 0 && b == '<') || (a == '<' && b == 0);
    }

    bool hasByteOrderMark (const char* data, size_t numBytes)
    {
        return numBytes >= 3 && std::string_view (data, 3) == "\xEF\xBB\xBF";
    }

    //==============================================================================
    // expat reads the text and judges whether it is well-formed; the handlers
    // below add what is refused on top.
    //
    // Two kinds of trouble are told apart. A text that is not well-formed XML
    // stops the parse at once. A construct that is well-formed but refused all the
    // same (a document type, a processing instruction, another encoding, too deep a
    // nesting, too many attributes) is noted, and the parse goes on, so that the
    // caller can say why a file that any XML tool would read is refused here.
    //
    // The parse never goes on past an entity declaration: the expat we build
    // against expands nested entities by recursion, so no entity may ever be
    // declared. Such a text is taken as not well-formed (nothing here can say
    // whether its references would expand), and with no entity declared, every
    // reference but the predefined ones and character references is an error.
    // Nothing outside the text is ever loaded.
    class Check
    {
    public:
        Check (const void* d, size_t n, int depthLimit)
            : data (static_cast<const unsigned char*> (d)), size (d == nullptr ? 0 : n), maxDepth (depthLimit)
        {
        }

        /** Ok, or the first reason the text is not well-formed, or else the reason
            a well-formed text is refused (then isWellFormed() is true).
        */
        juce::Result run()
        {
            if (size == 0)
            {
                fail ("the document is empty", 0);
                return result();
            }

            if (size > XmlGuard::maxDocumentBytes)
            {
                malformed = true;
                malformedReason = "a document too large to read";
                return result();
            }

            if (looksLikeUtf16 (data, size))
            {
                // expat lets a last half character pass.
                if (size % 2 != 0)
                {
                    fail ("text that is not UTF-16", 0);
                    return result();
                }

                refuseEncoding ("UTF-16");
            }
            else if (hasByteOrderMark (reinterpret_cast<const char*> (data), size))
                eventEnd = 3;

            // A text converted to UTF-16 often still declares the encoding it came
            // from; it is read as the UTF-16 it is, to tell whether it is
            // well-formed, and refused for that.
            const char* encoding = nullptr;

            if (encodingRefusal.isNotEmpty())
                encoding = data[0] == 0xFF || data[0] == '<' ? "UTF-16LE" : "UTF-16BE";

            std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> owner (XML_ParserCreate (encoding), &XML_ParserFree);
            parser = owner.get();

            if (parser == nullptr)
            {
                malformed = true;
                malformedReason = "no memory to read the document";
                return result();
            }

            XML_SetUserData (parser, this);
            XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
            XML_SetXmlDeclHandler (parser, onXmlDeclaration);
            XML_SetUnknownEncodingHandler (parser, onUnknownEncoding, nullptr);
            XML_SetStartDoctypeDeclHandler (parser, onDocumentType);
            XML_SetEntityDeclHandler (parser, onEntityDeclaration);
            XML_SetExternalEntityRefHandler (parser, onExternalEntity);
            XML_SetSkippedEntityHandler (parser, onSkippedEntity);
            XML_SetProcessingInstructionHandler (parser, onProcessingInstruction);
            XML_SetElementHandler (parser, onStartElement, onEndElement);
            XML_SetCharacterDataHandler (parser, onText);
            XML_SetDefaultHandlerExpand (parser, onOther);

            if (XML_Parse (parser, reinterpret_cast<const char*> (data), (int) size, XML_TRUE) == XML_STATUS_ERROR
                && ! malformed)
            {
                const auto code = XML_GetErrorCode (parser);
                fail (describe (code), XML_GetErrorByteIndex (parser));
            }

            parser = nullptr;
            return result();
        }

        bool isWellFormed() const noexcept { return ! malformed; }

    private:
        //==============================================================================
        juce::Result result() const
        {
            if (malformed)
                return juce::Result::fail (malformedReason);

            if (encodingRefusal.isNotEmpty())
                return juce::Result::fail (encodingRefusal);

            if (refusedReason.isNotEmpty())
                return juce::Result::fail (refusedReason);

            return juce::Result::ok();
        }

        static juce::String at (const juce::String& what, juce::int64 byte)
        {
            return what + " (at byte " + juce::String (juce::jmax ((juce::int64) 0, byte)) + ")";
        }

        /** Not well-formed: stops the parse. */
        void fail (const juce::String& what, juce::int64 byte)
        {
            if (! malformed)
            {
                malformed = true;
                malformedReason = at (what, byte);
            }

            if (parser != nullptr)
                XML_StopParser (parser, XML_FALSE);
        }

        /** Well-formed but refused: noted, and the parse goes on. */
        void refuse (const juce::String& what, juce::int64 byte)
        {
            if (refusedReason.isEmpty())
                refusedReason = at (what, byte);
        }

        void refuseEncoding (const juce::String& name)
        {
            if (encodingRefusal.isEmpty())
                encodingRefusal = "text in " + name + ", which is not accepted (only UTF-8 is)";
        }

        juce::int64 here() const { return XML_GetCurrentByteIndex (parser); }

        /** Where the latest event that came through a handler ended. */
        void noteEventEnd() { eventEnd = here() + XML_GetCurrentByteCount (parser); }

        juce::String describe (XML_Error code) const
        {
            if (code == XML_ERROR_UNDEFINED_ENTITY)
                return "a reference to an undeclared entity";

            // In a text that is meant to be UTF-8 the likeliest bad token is a byte
            // from another encoding; say so.
            const auto byte = XML_GetErrorByteIndex (parser);

            if (code == XML_ERROR_INVALID_TOKEN && encodingRefusal.isEmpty() && byte >= 0
                && ! startsUtf8Character (data, size, (size_t) byte))
                return "text that is not UTF-8";

            return XML_ErrorString (code);
        }

        /** Where attribute number `index` (from 0) of the start tag that begins at
            `tagStart` begins, found in the bytes, which expat does not report.
        */
        juce::int64 attributeStart (juce::int64 tagStart, int index) const
        {
            const auto isSpace = [] (unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
            const auto end = juce::jmin (size, (size_t) (tagStart + XML_GetCurrentByteCount (parser)));
            auto pos = (size_t) tagStart + 1;

            while (pos < end && ! isSpace (data[pos]))
                ++pos;

            for (int i = 0;; ++i)
            {
                while (pos < end && isSpace (data[pos]))
                    ++pos;

                if (i == index || pos >= end)
                    return (juce::int64) pos;

                while (pos < end && data[pos] != '"' && data[pos] != '\'')
                    ++pos;

                if (pos >= end)
                    return (juce::int64) pos;

                const auto quote = data[pos++];

                while (pos < end && data[pos] != quote)
                    ++pos;

                ++pos;
            }
        }

        static Check& of (void* userData) { return *static_cast<Check*> (userData); }

        //==============================================================================
        static void XMLCALL onXmlDeclaration (void* userData, const XML_Char*, const XML_Char* encoding, int)
        {
            auto& self = of (userData);
            self.noteEventEnd();

            if (encoding != nullptr && ! juce::String (juce::CharPointer_UTF8 (encoding)).equalsIgnoreCase ("UTF-8"))
                self.refuseEncoding (juce::String (juce::CharPointer_UTF8 (encoding)));
        }

        /** Any other single-byte encoding is read as ISO 8859-1 reads: it is refused
            anyway, and for the question of well-formedness they read alike.
        */
        static int XMLCALL onUnknownEncoding (void*, const XML_Char*, XML_Encoding* info)
        {
            for (int i = 0; i < 256; ++i)
                info->map[i] = i;

            info->data = nullptr;
            info->convert = nullptr;
            info->release = nullptr;
            return XML_STATUS_OK;
        }

        static void XMLCALL onDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            // expat reports the declaration once it has read its name and ids; it
            // began where the event before it ended.
            auto& self = of (userData);
            self.refuse ("a document type or markup declaration, which is not accepted", self.eventEnd);
            self.noteEventEnd();
        }

        static void XMLCALL onEntityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int,
                                                 const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            // Reported at its value, like the document type; it began where the
            // event before it ended.
            auto& self = of (userData);
            self.fail ("an entity declaration, which is not accepted", self.eventEnd);
        }

        static int XMLCALL onExternalEntity (XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            return XML_STATUS_ERROR;
        }

        static void XMLCALL onSkippedEntity (void* userData, const XML_Char*, int isParameterEntity)
        {
            // A reference that an external document type might declare: whether the
            // text is well-formed would depend on reading it, which never happens.
            if (! isParameterEntity)
            {
                auto& self = of (userData);
                self.fail ("a reference to an undeclared entity", self.here());
            }
        }

        static void XMLCALL onProcessingInstruction (void* userData, const XML_Char*, const XML_Char*)
        {
            auto& self = of (userData);
            self.refuse ("a processing instruction, which is not accepted", self.here());
            self.noteEventEnd();
        }

        static void XMLCALL onStartElement (void* userData, const XML_Char* name, const XML_Char** attributes)
        {
            auto& self = of (userData);
            const auto start = self.here();

            if (! isAsciiName (name))
                return self.fail ("a malformed start tag", start);

            int count = 0;

            for (auto a = attributes; a[0] != nullptr; a += 2, ++count)
                if (! isAsciiName (a[0]))
                    return self.fail ("a malformed attribute", start);

            if (count > maxAttributes)
                self.refuse ("too many attributes", self.attributeStart (start, maxAttributes));

            if (++self.depth > self.maxDepth)
                self.refuse ("elements nested too deeply", start);
        }

        static void XMLCALL onEndElement (void* userData, const XML_Char*)
        {
            --of (userData).depth;
        }

        static void XMLCALL onText (void*, const XML_Char*, int) {}

        static void XMLCALL onOther (void* userData, const XML_Char*, int)
        {
            of (userData).noteEventEnd();
        }

        //==============================================================================
        const unsigned char* data;
        size_t size;
        int maxDepth;

        XML_Parser parser = nullptr;
        int depth = 0;
        juce::int64 eventEnd = 0;

        bool malformed = false;
        juce::String malformedReason, encodingRefusal, refusedReason;
    };
} // namespace

//==============================================================================
juce::Result XmlGuard::check (const void* data, size_t numBytes, int maxDepth)
{
    Refusal refusal;
    return check (data, numBytes, maxDepth, refusal);
}

juce::Result XmlGuard::check (const void* data, size_t numBytes, int maxDepth, Refusal& refusal)
{
    Check checker (data, numBytes, maxDepth);
    const auto result = checker.run();

    if (result.wasOk())
    {
        refusal = {};
        return result;
    }

    refusal.wellFormed = checker.isWellFormed();
    refusal.reason = result.getErrorMessage();
    return juce::Result::fail ("Not a plain XML document: " + result.getErrorMessage());
}

std::unique_ptr<juce::XmlElement> XmlGuard::parse (const void* data, size_t numBytes, int maxDepth, Refusal* refusal)
{
    Refusal found;
    check (data, numBytes, maxDepth, found);

    if (found.reason.isNotEmpty())
    {
        if (refusal != nullptr)
            *refusal = found;

        return {};
    }

    auto* text = static_cast<const char*> (data);

    if (hasByteOrderMark (text, numBytes))
    {
        text += 3;
        numBytes -= 3;
    }

    // expat found the bytes to be valid UTF-8, so this reads exactly numBytes.
    juce::XmlDocument document (juce::String::fromUTF8 (text, (int) numBytes));
    auto element = document.getDocumentElement();

    if (document.getLastParseError().isNotEmpty() || element == nullptr)
    {
        if (refusal != nullptr)
            *refusal = { false, document.getLastParseError() };

        return {};
    }

    if (refusal != nullptr)
        *refusal = {};

    return element;
}

bool XmlGuard::readFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    juce::MemoryBlock block;

    if (OutsideFile::read (file, maxBytes, OutsideFile::WhenLarger::refuse, block).failed())
        return false;

    bytes.swapWith (block);
    return true;
}

} // namespace zorvane
