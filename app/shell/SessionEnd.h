#pragma once

#include <functional>

//==============================================================================
/** The end of the desktop session on Windows: log-off, shut-down, restart.

    Windows asks every top-level window whether the session may end
    (WM_QUERYENDSESSION), then tells it that it does (WM_ENDSESSION), and may
    end the process as soon as that has been answered. JUCE's windows answer the
    question by calling systemRequestedQuit(), as for a user's quit; a question
    about unsaved maps put up then would hold the session's end, and be cut off
    with the process, maps and all.

    While one of these exists, a hook on the message thread sees both messages
    before any window does. From the question on, isEnding() is true (until the
    session's end is called off), so that the quit takes the path of a signal,
    as SIGTERM does on Linux: the unsaved maps are kept for the next start, and
    a firmware upload holds the session's end (the answer is no) until it is
    done. `onEnd` is called when the session does end (WM_ENDSESSION with TRUE),
    for what must be written before the process goes.

    Elsewhere it does nothing: the session's end comes as a signal there.
*/
class SessionEnd final
{
public:
    explicit SessionEnd (std::function<void()> onEnd);
    ~SessionEnd();

    /** True while the session is ending: from Windows' question to the end. */
    static bool isEnding() noexcept;
};
