#include "app/shell/SessionEnd.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

// Elsewhere the session's end comes as a signal (CommandLineSignals).
#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>

namespace
{
/** A window of this thread that answers every message as the default does, as
    the editor's windows (JUCE's) are told of the session's end.
*/
struct PlainWindow
{
    PlainWindow() : handle (::CreateWindowExW (0, L"STATIC", L"session end", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) {}
    ~PlainWindow() { ::DestroyWindow (handle); }

    void send (UINT message, WPARAM wParam) const { ::SendMessageW (handle, message, wParam, ENDSESSION_LOGOFF); }

    HWND handle;
};
} // namespace

// Windows asks first, and then says whether the session ends: the program is
// ending from the question on, and writes what it must only once the end is
// certain. An end called off (another program said no) ends nothing.
TEST (SessionEnd, OnWindowsTheQuestionAndTheEndReachTheProgramBeforeAnyWindow)
{
    struct Case
    {
        const char* name;
        WPARAM endsWith;
        bool endingAfterwards;
        int endsCalled;
    };

    const Case cases[] {
        { "the session ends", TRUE, true, 1 },
        { "the session's end is called off", FALSE, false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlainWindow window;
        ASSERT_NE (window.handle, nullptr);

        int endsCalled = 0;
        {
            SessionEnd sessionEnd ([&endsCalled] { ++endsCalled; });
            EXPECT_FALSE (SessionEnd::isEnding());

            window.send (WM_QUERYENDSESSION, 0);
            EXPECT_TRUE (SessionEnd::isEnding());
            EXPECT_EQ (endsCalled, 0);

            window.send (WM_ENDSESSION, c.endsWith);
            EXPECT_EQ (SessionEnd::isEnding(), c.endingAfterwards);
            EXPECT_EQ (endsCalled, c.endsCalled);

            // Told twice, it writes once.
            window.send (WM_ENDSESSION, c.endsWith);
            EXPECT_EQ (endsCalled, c.endsCalled);
        }

        // Gone, it hears nothing more.
        EXPECT_FALSE (SessionEnd::isEnding());
        window.send (WM_QUERYENDSESSION, 0);
        EXPECT_FALSE (SessionEnd::isEnding());
    }
}
#endif
