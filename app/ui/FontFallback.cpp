/*
 * Picks a system font that can draw the characters of a piece of text. On Linux and BSD, fontFor
 * asks fontconfig for its ranked sans-serif fonts for the text's characters and weight. It turns
 * each usable font into a Candidate and a Font at the same index, and lets choose pick one. On
 * other platforms it returns an empty Font.
 */
#include "app/ui/FontFallback.h"

#if JUCE_LINUX || JUCE_BSD
 #include <fontconfig/fontconfig.h>

 #include <memory>
#endif

namespace
{
// Space, C0 controls and 0x7f to 0xa0 are left out, so text made only of them gets -1 from choose.
bool counts (juce::juce_wchar c) noexcept
{
    return c > 0x20 && ! (c >= 0x7f && c <= 0xa0);
}
} // namespace

int FontFallback::choose (const juce::String& text, const std::vector<Candidate>& candidates)
{
    auto best = -1;
    auto bestCount = 0;
    auto needed = 0;

    // Repeated characters count once per occurrence, here and in each candidate's count, so a full
    // match still means count equals needed.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (counts (t.getAndAdvance()))
            ++needed;

    for (size_t i = 0; i < candidates.size(); ++i)
    {
        auto count = 0;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto c = t.getAndAdvance();

            if (counts (c) && candidates[i].has (c))
                ++count;
        }

        // needed > 0 keeps empty text from matching the first candidate; best then stays -1.
        if (count == needed && needed > 0)
            return (int) i;

        // Strictly greater keeps the earliest of equally good candidates. For "a漢", a font with
        // only 'a' scores 1 and becomes best; a later one with both scores 2 and returns at once.
        if (count > bestCount)
        {
            best = (int) i;
            bestCount = count;
        }
    }

    return best;
}

FontFallback::Font FontFallback::fontFor (const juce::String& text, const juce::String& style)
{
#if JUCE_LINUX || JUCE_BSD
    struct PatternDeleter
    {
        void operator() (FcPattern* p) const noexcept { FcPatternDestroy (p); }
    };

    struct CharSetDeleter
    {
        void operator() (FcCharSet* c) const noexcept { FcCharSetDestroy (c); }
    };

    struct FontSetDeleter
    {
        void operator() (FcFontSet* f) const noexcept { FcFontSetDestroy (f); }
    };

    if (! FcInit())
        return {};

    std::unique_ptr<FcPattern, PatternDeleter> pattern (FcPatternCreate());
    std::unique_ptr<FcCharSet, CharSetDeleter> characters (FcCharSetCreate());

    if (pattern == nullptr || characters == nullptr)
        return {};

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        if (counts (c))
            FcCharSetAddChar (characters.get(), (FcChar32) c);
    }

    FcPatternAddString (pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    // Any style other than exactly "Bold" asks for regular weight.
    FcPatternAddInteger (pattern.get(), FC_WEIGHT, style == "Bold" ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddCharSet (pattern.get(), FC_CHARSET, characters.get());
    FcConfigSubstitute (nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute (pattern.get());

    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no new characters, so every ranked font is offered to choose.
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts (FcFontSort (nullptr, pattern.get(), FcFalse, nullptr, &result));

    if (fonts == nullptr)
        return {};

    std::vector<Candidate> candidates;
    std::vector<Font> found;

    for (int i = 0; i < fonts->nfont; ++i)
    {
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;

        // A font without a family, file or charset is skipped. A missing face index leaves index
        // at 0.
        if (FcPatternGetString (fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch
            || FcPatternGetString (fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetCharSet (fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;

        FcPatternGetInteger (fonts->fonts[i], FC_INDEX, 0, &index);

        // The font set owns the charset, and outlives the candidates.
        const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (family));
        // Both vectors are pushed together, so the index choose returns also selects the matching
        // entry in found.
        candidates.push_back ({ name, [charset] (juce::juce_wchar c) { return FcCharSetHasChar (charset, (FcChar32) c) != FcFalse; } });
        found.push_back ({ name, juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (file))), index });
    }

    const auto chosen = choose (text, candidates);
    return chosen >= 0 ? found[(size_t) chosen] : Font {};
#else
    juce::ignoreUnused (text, style);
    return {};
#endif
}
