/*
 * On Windows, installs a hook on the calling thread that watches every window message for the
 * session-end question and answer, keeping a process-wide flag for isEnding() and running the
 * stored callback once. The constructor, the hook procedure and the destructor share that state,
 * so only one instance may exist at a time. On other platforms the flag is never set here.
 */
#include "app/shell/SessionEnd.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <utility>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

namespace
{
// Atomic, so any thread can read it through isEnding() while the hook writes it.
std::atomic<bool> ending { false };

#if JUCE_WINDOWS
// One at a time, on the message thread, which is the only one the hook sees.
HHOOK hook = nullptr;
std::function<void()> endCallback;

LRESULT CALLBACK seeMessage (int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION)
    {
        const auto& message = *reinterpret_cast<const CWPSTRUCT*> (lParam);

        if (message.message == WM_QUERYENDSESSION)
        {
            ending = true;
        }
        else if (message.message == WM_ENDSESSION)
        {
            // A FALSE wParam means the end was called off, which clears the flag again.
            ending = message.wParam != FALSE;

            // Exchanging empties the callback before it runs, so it runs at most once.
            if (ending && endCallback != nullptr)
                std::exchange (endCallback, nullptr)();
        }
    }

    return ::CallNextHookEx (hook, code, wParam, lParam);
}
#endif
} // namespace

SessionEnd::SessionEnd (std::function<void()> onEnd)
{
#if JUCE_WINDOWS
    jassert (hook == nullptr); // one at a time
    endCallback = std::move (onEnd);
    // Only the current thread's windows are hooked, so the constructor must run on the message
    // thread.
    hook = ::SetWindowsHookExW (WH_CALLWNDPROC, seeMessage, nullptr, ::GetCurrentThreadId());
#else
    juce::ignoreUnused (onEnd);
#endif
}

SessionEnd::~SessionEnd()
{
#if JUCE_WINDOWS
    if (hook != nullptr)
        ::UnhookWindowsHookEx (std::exchange (hook, nullptr));

    endCallback = nullptr;
#endif
    ending = false;
}

bool SessionEnd::isEnding() noexcept
{
    return ending;
}
