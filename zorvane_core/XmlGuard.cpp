#include "zorvane_core/XmlGuard.h"

#include "zorvane_core/WindowsFiles.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace zorvane
{

namespace
{
    // A single forward pass over the bytes with an explicit stack of open tags:
    // nothing here recurses, so neither the nesting nor the length of the input
    // can exhaust the call stack, and every loop advances by at least one byte.
    //
    // Two kinds of trouble are told apart. A text that is not well-formed XML
    // stops the pass at once. A construct that is well-formed but refused all the
    // same (a document type, a processing instruction, too deep a nesting) is
    // noted and skipped, and the pass goes on, so that the caller can say why a
    // file that any XML tool would read is refused here.
    class Checker
    {
    public:
        Checker (const char* d, size_t n, int depthLimit)
            : data (reinterpret_cast<const unsigned char*> (d)), size (n), maxDepth (depthLimit) {}

        /** Ok, or the first reason the text is not well-formed, or else the first
            reason a well-formed text is refused (then isWellFormed() is true).
        */
        juce::Result run()
        {
            if (data == nullptr || size == 0)
            {
                fail ("the document is empty");
                return result();
            }

            if (looksLikeUtf16())
                return checkTranscoded (utf16ToUtf8(), "UTF-16");

            if (! isValidUtf8())
            {
                const auto declared = declaredEncoding();

                if (isSingleByteEncoding (declared))
                    return checkTranscoded (singleByteToUtf8(), declared);

                return result();
            }

            checkStructure();
            return result();
        }

        bool isWellFormed() const noexcept { return ! malformed; }

    private:
        //==============================================================================
        juce::Result result() const
        {
            if (malformed)
                return juce::Result::fail (malformedReason);

            if (refusedReason.isNotEmpty())
                return juce::Result::fail (refusedReason);

            return juce::Result::ok();
        }

        /** Not well-formed: stops the pass. */
        bool fail (const juce::String& what)
        {
            if (! malformed)
            {
                malformed = true;
                malformedReason = what + " (at byte " + juce::String ((juce::int64) pos) + ")";
            }

            return false;
        }

        /** Well-formed but refused: noted, and the pass goes on. */
        void refuse (const juce::String& what, size_t at)
        {
            if (refusedReason.isEmpty())
                refusedReason = what + " (at byte " + juce::String ((juce::int64) at) + ")";
        }

        bool startsWith (std::string_view s) const
        {
            return size - pos >= s.size() && std::string_view (reinterpret_cast<const char*> (data + pos), s.size()) == s;
        }

        static bool isSpace (unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
        // Names are plain ASCII: nothing this program reads needs more, and JUCE's
        // parser is least surprising there.
        static bool isNameStart (unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
        static bool isNameChar (unsigned char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

        void skipSpace()
        {
            while (pos < size && isSpace (data[pos]))
                ++pos;
        }

        /** Moves past the next occurrence of `terminator`, or fails. */
        bool skipPast (std::string_view terminator, const char* whatIfMissing)
        {
            const std::string_view rest (reinterpret_cast<const char*> (data + pos), size - pos);
            const auto found = rest.find (terminator);

            if (found == std::string_view::npos)
                return fail (whatIfMissing);

            pos += found + terminator.size();
            return true;
        }

        //==============================================================================
        void checkStructure()
        {
            if (startsWith ("\xEF\xBB\xBF"))
                pos = 3;

            if (startsWith ("<?xml") && pos + 5 < size && isSpace (data[pos + 5]))
                if (! skipPast ("?>", "an unterminated XML declaration"))
                    return;

            if (! skipMisc (true))
                return;

            if (pos >= size || data[pos] != '<')
            {
                fail ("no document element");
                return;
            }

            if (! parseElements())
                return;

            if (! skipMisc (false))
                return;

            if (pos < size)
                fail ("content after the document element");
        }

        /** White space, comments and processing instructions between the
            declaration, the root and the end; before the root also a document type.
        */
        bool skipMisc (bool beforeRoot)
        {
            for (;;)
            {
                skipSpace();

                if (pos >= size)
                    return true;

                if (startsWith ("<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->", "an unterminated comment"))
                        return false;

                    continue;
                }

                if (startsWith ("<!DOCTYPE"))
                {
                    if (! beforeRoot || sawDocumentType)
                        return fail ("a document type declaration out of place");

                    refuse ("a document type or markup declaration, which is not accepted", pos);
                    sawDocumentType = true;

                    if (! skipDocumentType())
                        return false;

                    continue;
                }

                if (startsWith ("<!"))
                    return fail ("a markup declaration outside a document type");

                if (startsWith ("<?"))
                {
                    if (! skipProcessingInstruction())
                        return false;

                    continue;
                }

                if (data[pos] != '<')
                    return fail ("text outside the document element");

                return true;
            }
        }

        /** From "<!DOCTYPE" to its closing '>', stepping over quoted literals and
            the internal subset. Nothing in it is used.
        */
        bool skipDocumentType()
        {
            pos += 9;

            if (pos >= size || ! isSpace (data[pos]))
                return fail ("a malformed document type declaration");

            skipSpace();

            if (readName().empty())
                return fail ("a malformed document type declaration");

            for (;;)
            {
                if (pos >= size)
                    return fail ("an unterminated document type declaration");

                const auto c = data[pos];

                if (c == '>')
                {
                    ++pos;
                    return true;
                }

                if (c == '"' || c == '\'')
                {
                    if (! skipQuoted())
                        return false;

                    continue;
                }

                if (c == '[')
                {
                    ++pos;

                    if (! skipInternalSubset())
                        return false;

                    continue;
                }

                ++pos;
            }
        }

        bool skipInternalSubset()
        {
            for (;;)
            {
                if (pos >= size)
                    return fail ("an unterminated document type declaration");

                const auto c = data[pos];

                if (c == ']')
                {
                    ++pos;
                    return true;
                }

                if (c == '"' || c == '\'')
                {
                    if (! skipQuoted())
                        return false;

                    continue;
                }

                if (startsWith ("<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->", "an unterminated comment"))
                        return false;

                    continue;
                }

                ++pos;
            }
        }

        bool skipQuoted()
        {
            const auto quote = data[pos++];

            while (pos < size && data[pos] != quote)
                ++pos;

            if (pos >= size)
                return fail ("an unterminated literal");

            ++pos;
            return true;
        }

        /** "<?target ...?>": well-formed unless the target is missing or is "xml"
            (the declaration belongs at the very start), and refused either way.
        */
        bool skipProcessingInstruction()
        {
            const auto start = pos;
            pos += 2;
            const auto target = readName();

            if (target.empty())
                return fail ("a malformed processing instruction");

            if (juce::String (target.data(), target.size()).equalsIgnoreCase ("xml"))
                return fail ("an XML declaration that is not at the start");

            if (! startsWith ("?>") && (pos >= size || ! isSpace (data[pos])))
                return fail ("a malformed processing instruction");

            refuse ("a processing instruction, which is not accepted", start);
            return skipPast ("?>", "an unterminated processing instruction");
        }

        std::string_view readName()
        {
            const auto start = pos;

            if (pos < size && isNameStart (data[pos]))
                while (pos < size && isNameChar (data[pos]))
                    ++pos;

            return { reinterpret_cast<const char*> (data + start), pos - start };
        }

        /** Checks an entity or character reference starting at '&'. */
        bool checkReference()
        {
            ++pos;
            const auto start = pos;

            while (pos < size && data[pos] != ';' && pos - start < 12)
                ++pos;

            if (pos >= size || data[pos] != ';')
                return fail ("a malformed character reference");

            const std::string_view ref (reinterpret_cast<const char*> (data + start), pos - start);
            ++pos;

            if (ref == "lt" || ref == "gt" || ref == "amp" || ref == "quot" || ref == "apos")
                return true;

            // Even after a document type that might declare it, an entity of any
            // other name is taken as undeclared: whether the text is well-formed
            // would then depend on expanding the entities, which is exactly what
            // must not happen here.
            if (ref.size() < 2 || ref[0] != '#')
                return fail ("a reference to an undeclared entity");

            const bool hex = ref[1] == 'x';
            const auto digits = ref.substr (hex ? 2 : 1);

            if (digits.empty() || digits.size() > 8)
                return fail ("a malformed character reference");

            juce::uint32 code = 0;

            for (auto c : digits)
            {
                int v = -1;

                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;

                if (v < 0)
                    return fail ("a malformed character reference");

                code = code * (hex ? 16u : 10u) + (juce::uint32) v;
            }

            const bool allowed = code == 0x9 || code == 0xA || code == 0xD
                                 || (code >= 0x20 && code <= 0xD7FF)
                                 || (code >= 0xE000 && code <= 0xFFFD)
                                 || (code >= 0x10000 && code <= 0x10FFFF);

            return allowed || fail ("a character reference to a character XML does not allow");
        }

        /** The attributes of a start tag, up to and including '>' or '/>'. */
        bool parseAttributes (bool& selfClosing)
        {
            std::unordered_set<std::string_view> seen;

            for (;;)
            {
                const auto before = pos;
                skipSpace();

                if (pos >= size)
                    return fail ("an unterminated start tag");

                if (data[pos] == '>')
                {
                    ++pos;
                    selfClosing = false;
                    return true;
                }

                if (startsWith ("/>"))
                {
                    pos += 2;
                    selfClosing = true;
                    return true;
                }

                if (pos == before)
                    return fail ("a malformed start tag");

                const auto name = readName();

                if (name.empty())
                    return fail ("a malformed attribute");

                if (! seen.insert (name).second)
                    return fail ("a repeated attribute");

                if (seen.size() == maxAttributes + 1)
                    refuse ("too many attributes", pos - name.size());

                skipSpace();

                if (pos >= size || data[pos] != '=')
                    return fail ("an attribute without a value");

                ++pos;
                skipSpace();

                if (pos >= size || (data[pos] != '"' && data[pos] != '\''))
                    return fail ("an attribute value without quotes");

                const auto quote = data[pos++];

                for (;;)
                {
                    if (pos >= size)
                        return fail ("an unterminated attribute value");

                    const auto c = data[pos];

                    if (c == quote)
                    {
                        ++pos;
                        break;
                    }

                    if (c == '<')
                        return fail ("a '<' inside an attribute value");

                    if (c == '&')
                    {
                        if (! checkReference())
                            return false;
                    }
                    else
                    {
                        ++pos;
                    }
                }
            }
        }

        bool parseElements()
        {
            std::vector<std::string_view> open;

            for (;;)
            {
                if (pos >= size)
                    return fail ("an unterminated element");

                const auto c = data[pos];

                if (c != '<')
                {
                    if (c == '&')
                    {
                        if (! checkReference())
                            return false;
                    }
                    else
                    {
                        ++pos;
                    }

                    continue;
                }

                if (startsWith ("<!--"))
                {
                    pos += 4;

                    if (! skipPast ("-->", "an unterminated comment"))
                        return false;

                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    pos += 9;

                    if (! skipPast ("]]>", "an unterminated CDATA section"))
                        return false;

                    continue;
                }

                if (startsWith ("<!"))
                    return fail ("a markup declaration inside an element");

                if (startsWith ("<?"))
                {
                    if (! skipProcessingInstruction())
                        return false;

                    continue;
                }

                if (startsWith ("</"))
                {
                    pos += 2;
                    const auto name = readName();
                    skipSpace();

                    if (pos >= size || data[pos] != '>')
                        return fail ("a malformed end tag");

                    ++pos;

                    if (open.empty() || open.back() != name)
                        return fail ("an end tag that does not match its start tag");

                    open.pop_back();

                    if (open.empty())
                        return true;

                    continue;
                }

                const auto start = pos++;
                const auto name = readName();

                if (name.empty())
                    return fail ("a malformed start tag");

                bool selfClosing = false;

                if (! parseAttributes (selfClosing))
                    return false;

                if ((int) open.size() + 1 > maxDepth)
                    refuse ("elements nested too deeply", start);

                if (selfClosing)
                {
                    if (open.empty())
                        return true;

                    continue;
                }

                open.push_back (name);
            }
        }

        //==============================================================================
        /** Strict UTF-8 of the characters XML allows: no overlong forms, no
            surrogates, nothing above U+10FFFF, neither U+FFFE nor U+FFFF, and no
            control characters but tab, line feed and carriage return.
        */
        bool isValidUtf8()
        {
            for (size_t i = 0; i < size;)
            {
                const auto c = data[i];
                pos = i;

                if (c < 0x80)
                {
                    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                        return fail ("a control character");

                    ++i;
                    continue;
                }

                size_t length = 0;
                juce::uint32 code = 0, minimum = 0;

                if ((c & 0xE0) == 0xC0)
                {
                    length = 2;
                    code = c & 0x1Fu;
                    minimum = 0x80;
                }
                else if ((c & 0xF0) == 0xE0)
                {
                    length = 3;
                    code = c & 0x0Fu;
                    minimum = 0x800;
                }
                else if ((c & 0xF8) == 0xF0)
                {
                    length = 4;
                    code = c & 0x07u;
                    minimum = 0x10000;
                }
                else
                    return fail ("text that is not UTF-8");

                if (size - i < length)
                    return fail ("text that is not UTF-8");

                for (size_t k = 1; k < length; ++k)
                {
                    const auto next = data[i + k];

                    if ((next & 0xC0) != 0x80)
                        return fail ("text that is not UTF-8");

                    code = (code << 6) | (next & 0x3Fu);
                }

                if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return fail ("text that is not UTF-8");

                // JUCE writes these two as character references, which XML does
                // not allow either: a text holding one could be read but, once
                // saved, never read again.
                if (code == 0xFFFE || code == 0xFFFF)
                    return fail ("a character XML does not allow");

                i += length;
            }

            pos = 0;
            return true;
        }

        //==============================================================================
        // Other encodings are refused, but a text in one of them is still checked,
        // in UTF-8, so that a well-formed file is told apart from a broken one.

        bool looksLikeUtf16() const
        {
            if (size < 2)
                return false;

            const auto a = data[0], b = data[1];
            return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE)
                   || (a == 0 && b == '<') || (a == '<' && b == 0);
        }

        /** The transcoded text, or an empty string when the bytes are not UTF-16. */
        std::string utf16ToUtf8() const
        {
            bool bigEndian = data[0] == 0xFE || data[0] == 0;
            size_t i = 0;

            if ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0xFF && data[1] == 0xFE))
                i = 2;

            if ((size - i) % 2 != 0)
                return {};

            std::string out;
            out.reserve (size);

            const auto unitAt = [&] (size_t k) -> juce::uint32 {
                return bigEndian ? (juce::uint32) ((data[k] << 8) | data[k + 1])
                                 : (juce::uint32) ((data[k + 1] << 8) | data[k]);
            };

            while (i < size)
            {
                auto code = unitAt (i);
                i += 2;

                if (code >= 0xDC00 && code <= 0xDFFF)
                    return {};

                if (code >= 0xD800 && code <= 0xDBFF)
                {
                    if (i >= size)
                        return {};

                    const auto low = unitAt (i);

                    if (low < 0xDC00 || low > 0xDFFF)
                        return {};

                    i += 2;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }

                appendUtf8 (out, code);
            }

            return out;
        }

        /** The encoding named in an XML declaration at the start, or an empty string. */
        juce::String declaredEncoding() const
        {
            const std::string_view text (reinterpret_cast<const char*> (data), std::min (size, (size_t) 200));

            if (text.substr (0, 5) != "<?xml")
                return {};

            const auto end = text.find ("?>");
            const auto declaration = text.substr (0, end);
            const auto at = declaration.find ("encoding");

            if (at == std::string_view::npos)
                return {};

            auto rest = declaration.substr (at + 8);

            while (! rest.empty() && (isSpace ((unsigned char) rest[0]) || rest[0] == '='))
                rest.remove_prefix (1);

            if (rest.empty() || (rest[0] != '"' && rest[0] != '\''))
                return {};

            const auto close = rest.find (rest[0], 1);

            if (close == std::string_view::npos)
                return {};

            return juce::String (rest.data() + 1, close - 1);
        }

        static bool isSingleByteEncoding (const juce::String& name)
        {
            const auto n = name.toLowerCase();
            return n.startsWith ("iso-8859-") || n.startsWith ("iso8859-") || n.startsWith ("latin")
                   || n.startsWith ("windows-125") || n.startsWith ("cp125");
        }

        /** Each byte as the character of the same number, as ISO 8859-1 has it; for
            the question of well-formedness the other single-byte encodings read alike.
        */
        std::string singleByteToUtf8() const
        {
            std::string out;
            out.reserve (size * 2);

            for (size_t i = 0; i < size; ++i)
                appendUtf8 (out, data[i]);

            return out;
        }

        static void appendUtf8 (std::string& out, juce::uint32 code)
        {
            if (code < 0x80)
            {
                out += (char) code;
            }
            else if (code < 0x800)
            {
                out += (char) (0xC0 | (code >> 6));
                out += (char) (0x80 | (code & 0x3F));
            }
            else if (code < 0x10000)
            {
                out += (char) (0xE0 | (code >> 12));
                out += (char) (0x80 | ((code >> 6) & 0x3F));
                out += (char) (0x80 | (code & 0x3F));
            }
            else
            {
                out += (char) (0xF0 | (code >> 18));
                out += (char) (0x80 | ((code >> 12) & 0x3F));
                out += (char) (0x80 | ((code >> 6) & 0x3F));
                out += (char) (0x80 | (code & 0x3F));
            }
        }

        juce::Result checkTranscoded (const std::string& text, const juce::String& encoding)
        {
            malformed = false;
            malformedReason.clear();
            pos = 0;

            if (text.empty())
            {
                fail ("text that is not " + encoding);
                return result();
            }

            Checker inner (text.data(), text.size(), maxDepth);
            inner.run();

            if (inner.isWellFormed())
            {
                refusedReason = "text in " + encoding + ", which is not accepted (only UTF-8 is)";
                return result();
            }

            malformed = true;
            malformedReason = inner.malformedReason;
            return result();
        }

        //==============================================================================
        static constexpr size_t maxAttributes = 256;

        const unsigned char* data;
        size_t size;
        int maxDepth;
        size_t pos = 0;

        bool malformed = false, sawDocumentType = false;
        juce::String malformedReason, refusedReason;
    };

    bool hasByteOrderMark (const char* data, size_t numBytes)
    {
        return numBytes >= 3 && std::string_view (data, 3) == "\xEF\xBB\xBF";
    }
} // namespace

//==============================================================================
juce::Result XmlGuard::check (const void* data, size_t numBytes, int maxDepth)
{
    Refusal refusal;
    return check (data, numBytes, maxDepth, refusal);
}

juce::Result XmlGuard::check (const void* data, size_t numBytes, int maxDepth, Refusal& refusal)
{
    Checker checker (static_cast<const char*> (data), numBytes, maxDepth);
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

    if (numBytes > (size_t) std::numeric_limits<int>::max())
        found.reason = "a document too large to read";
    else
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

    // The bytes are known to be valid UTF-8 by now, so this reads exactly numBytes.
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
#if JUCE_WINDOWS
    // Device names are refused unopened, and only a file on a disk is read.
    juce::MemoryBlock block;

    if (WindowsFiles::readRegularFile (file, maxBytes, true, block).failed())
        return false;
#else
    // Only a regular file is read. Opening a FIFO would wait for a writer that may
    // never come, and a device may do anything when opened, so the type is looked
    // at before the open; the open does not wait (O_NONBLOCK), and the type is
    // checked again on what was opened, in case the name changed hands meanwhile.
    const auto path = file.getFullPathName();
    struct stat info
    {};

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
        return false;

    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const auto closeFile = [fd] { ::close (fd); };

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
    {
        closeFile();
        return false;
    }

    // The file may grow between the size check and the read, so read until its
    // end or one byte more than allowed, and refuse if that byte arrives.
    juce::MemoryBlock block;
    char chunk[16384];

    while ((juce::int64) block.getSize() <= maxBytes)
    {
        const auto n = ::read (fd, chunk, sizeof (chunk));

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            closeFile();
            return false;
        }

        if (n == 0)
            break;

        block.append (chunk, (size_t) n);
    }

    closeFile();
#endif

    if ((juce::int64) block.getSize() > maxBytes)
        return false;

    bytes = std::move (block);
    return true;
}

} // namespace zorvane
