/*
 * Times each real pause and message-loop slice on the steady clock, repeating it several times. It
 * then checks that even the shortest of those runs lasted at least the requested milliseconds.
 */
#include "zorvane_core/Waits.h"

#include <gtest/gtest.h>

#include <chrono>

// The pauses are part of the protocols: however they are slept, none may end early.
TEST (Waits, RealPausesAndSlicesNeverEndEarly)
{
    using Clock = std::chrono::steady_clock;
    auto& waits = zorvane::Waits::real();

    struct Case
    {
        const char* name;
        int milliseconds;
        bool slice;
        int repeats;
    };

    const Case cases[] = {
        { "1 ms pause", 1, false, 200 },
        { "2 ms pause", 2, false, 50 },
        { "33 ms slice", 33, true, 5 },
        { "1 ms slice", 1, true, 50 }
    };

    for (const auto& c : cases)
    {
        auto shortest = std::chrono::nanoseconds::max();

        for (int i = 0; i < c.repeats; ++i)
        {
            const auto start = Clock::now();

            if (c.slice)
                waits.runMessageLoop (c.milliseconds);
            else
                waits.sleep (c.milliseconds);

            // Only the minimum is kept, so a single early return among 200 one-millisecond pauses
            // fails the case, while slow runs never do.
            shortest = std::min (shortest, std::chrono::nanoseconds (Clock::now() - start));
        }

        EXPECT_GE (shortest, std::chrono::milliseconds (c.milliseconds)) << c.name;
    }
}
