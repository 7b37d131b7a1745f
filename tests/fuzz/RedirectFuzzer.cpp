// libFuzzer target: the redirect rule of the firmware server's client. The first
// line is the address that answered (made http or https by the first byte), the
// rest is the Location header it sent. Whatever comes back, a redirect that is
// allowed goes to an http or https address with a host, and never from https
// down to plain http.

#include "zorvane_core/Network.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

bool isScheme (const juce::URL& url, const char* scheme)
{
    return url.getScheme().equalsIgnoreCase (scheme);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto secure = (data[0] & 1) != 0;

    // Built as JUCE's HTTP client builds a header line, one character per byte,
    // from bytes that end in a zero (JUCE reads up to one). A String made with
    // fromUTF8 from bytes that are not UTF-8 would be broken in itself, which no
    // header can be.
    const std::string bytes (reinterpret_cast<const char*> (data + 1), size - 1);
    const juce::String text (bytes.c_str(), bytes.size());

    const auto currentText = (secure ? "https://" : "http://") + text.upToFirstOccurrenceOf ("\n", false, false);
    const auto location = text.fromFirstOccurrenceOf ("\n", false, false);

    const juce::URL current (currentText);
    const auto next = zorvane::Network::resolveLocation (current, location);

    if (! zorvane::Network::isAllowedRedirect (current, next))
        return 0;

    require (isScheme (next, "http") || isScheme (next, "https"));
    require (next.getDomain().isNotEmpty());
    require (! isScheme (current, "https") || isScheme (next, "https"));

    // Resolving the same header from where it led must be as safe.
    juce::ignoreUnused (zorvane::Network::resolveLocation (next, location));
    return 0;
}
