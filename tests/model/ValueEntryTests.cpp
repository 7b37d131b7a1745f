/*
 * Tests ValueEntry::parse and ValueEntry::indexAfter. parse turns typed text into a value for a
 * CtType and returns nothing when it refuses the text. indexAfter moves a list selection by one
 * Step and returns nothing when the move would leave the selection where it is.
 */
#include "app/model/ValueEntry.h"

#include <gtest/gtest.h>

namespace
{
using ValueEntry::Step;

struct ParseCase
{
    const char* typed;
    CtType type;
    std::optional<int> expected;
};

TEST (ValueEntry, ParsesNumbersAndNoteNames)
{
    // Numbers 0 to 127 are taken, with spaces around them but not inside, and "0060" is refused.
    // Note names count C4 as 60, so C-1 is 0 and G9 is 127. Flats and sharps may cross an octave:
    // B#3 is 60 and Db3 equals C#3. Names are taken only for the Note type.
    const ParseCase cases[] {
        { "60", CtType::Note, 60 },
        { " 7 ", CtType::Cc, 7 },
        { "0", CtType::Pitch, 0 },
        { "127", CtType::Note, 127 },
        { "128", CtType::Note, std::nullopt },
        { "-1", CtType::Note, std::nullopt },
        { "0060", CtType::Note, std::nullopt },
        { "6 0", CtType::Note, std::nullopt },
        { "", CtType::Note, std::nullopt },
        { "C4", CtType::Note, 60 },
        { "c4", CtType::Note, 60 },
        { "C#3", CtType::Note, 49 },
        { "Db3", CtType::Note, 49 },
        { "E(2)", CtType::Note, 40 },
        { " C(4)", CtType::Note, 60 },
        { "C#(4)", CtType::Note, 61 },
        { "C-1", CtType::Note, 0 },
        { "Cb-1", CtType::Note, std::nullopt },
        { "G9", CtType::Note, 127 },
        { "G#9", CtType::Note, std::nullopt },
        { "B#3", CtType::Note, 60 },
        { "H3", CtType::Note, std::nullopt },
        { "C", CtType::Note, std::nullopt },
        { "C#", CtType::Note, std::nullopt },
        { "C4x", CtType::Note, std::nullopt },
        { "C123", CtType::Note, std::nullopt },
        { "C4", CtType::Cc, std::nullopt },
        { "C4", CtType::Pitch, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ValueEntry::parse (c.typed, c.type), c.expected) << "typed \"" << c.typed << "\"";
}

struct StepCase
{
    Step step;
    int current;
    int numItems;
    std::optional<int> expected;
};

TEST (ValueEntry, StepsStopAtTheEnds)
{
    // A current of -1 means nothing is selected, and every step from it lands on 0, except last,
    // which lands on the final index. Pages move 12 and stop at the ends: 120 + 12 gives 127. With
    // no items, next and last give nothing.
    const StepCase cases[] {
        { Step::next, 60, 128, 61 },
        { Step::previous, 60, 128, 59 },
        { Step::next, 127, 128, std::nullopt },
        { Step::previous, 0, 128, std::nullopt },
        { Step::next, -1, 128, 0 },
        { Step::previous, -1, 128, 0 },
        { Step::pageDown, 60, 128, 72 },
        { Step::pageUp, 60, 128, 48 },
        { Step::pageDown, 120, 128, 127 },
        { Step::pageUp, 5, 128, 0 },
        { Step::first, 60, 128, 0 },
        { Step::last, 60, 128, 127 },
        { Step::first, 0, 128, std::nullopt },
        { Step::last, 49, 50, std::nullopt },
        { Step::first, -1, 50, 0 },
        { Step::last, -1, 50, 49 },
        { Step::next, -1, 0, std::nullopt },
        { Step::last, -1, 0, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ValueEntry::indexAfter (c.step, c.current, c.numItems), c.expected)
            << "step " << (int) c.step << " from " << c.current << " of " << c.numItems;
}
} // namespace
