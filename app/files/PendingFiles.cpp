#include "app/files/PendingFiles.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace PendingFiles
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
    };

    std::array<Slot, maxPending> slots;

    static_assert (std::atomic<bool>::is_always_lock_free);

#if ! JUCE_WINDOWS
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
#if ! JUCE_WINDOWS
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

} // namespace PendingFiles
