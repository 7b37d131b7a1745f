#include "zorvane_core/PendingFiles.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace zorvane::PendingFiles
{

namespace
{
    // A signal handler may only do what is safe at any moment, so the list is a
    // fixed array of fixed-size paths: a slot is claimed, filled, then marked
    // ready, and the handler reads only ready slots.
    constexpr size_t maxPending = 8;
    constexpr size_t maxPathBytes = 4096;

    struct Slot
    {
        std::atomic<bool> claimed { false };
        std::atomic<bool> ready { false };
        char path[maxPathBytes] {};
#if JUCE_WINDOWS
        wchar_t widePath[maxPathBytes] {};
#endif
    };

    std::array<Slot, maxPending> slots;

    static_assert (std::atomic<bool>::is_always_lock_free);

#if JUCE_WINDOWS
    // Windows calls a console's handlers on a thread of their own, for Ctrl+C
    // and Ctrl+Break, the console window's closing, log-off and shut-down.
    // Returning FALSE hands the event on, in the end to the system's handler,
    // which ends the process.
    BOOL WINAPI removeAndEnd (DWORD event)
    {
        switch (event)
        {
            case CTRL_C_EVENT:
            case CTRL_BREAK_EVENT:
            case CTRL_CLOSE_EVENT:
            case CTRL_LOGOFF_EVENT:
            case CTRL_SHUTDOWN_EVENT:
                for (auto& slot : slots)
                    if (slot.ready.load())
                        ::DeleteFileW (slot.widePath);

                break;

            default:
                break;
        }

        return FALSE;
    }
#else
    void removeAndEnd (int signal)
    {
        for (auto& slot : slots)
            if (slot.ready.load())
                ::unlink (slot.path);

        std::signal (signal, SIG_DFL);
        std::raise (signal);
    }
#endif
} // namespace

void removeOnSignal()
{
#if JUCE_WINDOWS
    ::SetConsoleCtrlHandler (removeAndEnd, TRUE);
#else
    struct sigaction action
    {};
    action.sa_handler = removeAndEnd;
    sigemptyset (&action.sa_mask);
    action.sa_flags = (int) SA_RESETHAND;

    for (auto signal : { SIGINT, SIGTERM })
        ::sigaction (signal, &action, nullptr);
#endif
}

//==============================================================================
Scope::Scope (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto numBytes = path.getNumBytesAsUTF8();

    if (numBytes == 0 || numBytes >= maxPathBytes)
        return;

    for (size_t i = 0; i < maxPending; ++i)
    {
        bool expected = false;

        if (slots[i].claimed.compare_exchange_strong (expected, true))
        {
            std::memcpy (slots[i].path, path.toRawUTF8(), numBytes + 1);
#if JUCE_WINDOWS
            path.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (slots[i].widePath), sizeof (slots[i].widePath));
#endif
            slots[i].ready = true;
            slot = (int) i;
            return;
        }
    }
}

Scope::~Scope()
{
    if (slot < 0)
        return;

    auto& s = slots[(size_t) slot];
    s.ready = false;
    s.claimed = false;
}

} // namespace zorvane::PendingFiles
