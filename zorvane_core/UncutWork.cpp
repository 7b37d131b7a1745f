#include "zorvane_core/UncutWork.h"

#include <cmath>
#include <csignal>
#include <mutex>
#include <utility>

namespace zorvane
{

namespace
{
    // What a block takes before its pace has been measured: 530 messages, half
    // of them after a 1 ms pause, and the device's answer.
    constexpr double nominalBlockMs = 350.0;

    // The connect, the erase and the reset around the blocks.
    constexpr double restOfUploadMs = 1000.0;

    struct State
    {
        std::mutex lock;
        int numRunning = 0;
        int numUploads = 0;
        int blocksLeft = 0;
        int blocksAtStart = 0;
        double blocksStartMs = 0;
        std::optional<bool> lastUploadSucceeded;
        int heldSignal = 0;
        bool processEnds = false;
        std::function<void (UncutWork::Kind)> endListener;
    };

    State& state()
    {
        static State s;
        return s;
    }

    /** A write to a pipe nobody reads any more (standard error into `head`, or
        into a `tee` that the terminal's Ctrl+C ended) then fails as a write
        instead of ending the process half-way through an upload. It stays so
        after the upload: its result is still to be told, and the process to end
        with that result's status.
    */
    void ignoreClosedPipes()
    {
#ifdef SIGPIPE
        std::signal (SIGPIPE, SIG_IGN);
#endif
    }
} // namespace

//==============================================================================
UncutWork::UncutWork (Kind k) : kind (k)
{
    if (kind == Kind::upload)
        ignoreClosedPipes();

    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    ++s.numRunning;

    if (kind == Kind::upload && s.numUploads++ == 0)
        s.blocksLeft = s.blocksAtStart = 0;
}

UncutWork::~UncutWork()
{
    auto& s = state();
    std::function<void (Kind)> listener;

    {
        const std::lock_guard<std::mutex> sl (s.lock);

        if (kind == Kind::upload)
            --s.numUploads;

        if (--s.numRunning == 0 && s.heldSignal != 0)
            listener = s.endListener;
    }

    if (listener != nullptr)
        listener (kind);
}

void UncutWork::setBlocksLeft (int numBlocksLeft)
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);

    if (s.blocksAtStart == 0)
    {
        s.blocksAtStart = numBlocksLeft;
        s.blocksStartMs = juce::Time::getMillisecondCounterHiRes();
    }

    s.blocksLeft = numBlocksLeft;
}

void UncutWork::setSucceeded (bool succeeded)
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    s.lastUploadSucceeded = succeeded;
}

//==============================================================================
bool UncutWork::isRunning()
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    return s.numRunning > 0;
}

bool UncutWork::isUploadRunning()
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    return s.numUploads > 0;
}

std::optional<int> UncutWork::estimateSecondsLeft()
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);

    if (s.numUploads == 0)
        return std::nullopt;

    const auto blocksDone = s.blocksAtStart - s.blocksLeft;
    const auto blockMs = blocksDone > 0 ? (juce::Time::getMillisecondCounterHiRes() - s.blocksStartMs) / blocksDone
                                        : nominalBlockMs;
    const auto ms = s.blocksLeft * blockMs + restOfUploadMs;
    return juce::jmax (1, (int) std::ceil (ms / 1000.0));
}

std::optional<bool> UncutWork::lastUploadSucceeded()
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    return s.lastUploadSucceeded;
}

bool UncutWork::holdSignal (int signal, const std::function<void()>& otherwise)
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);

    if (s.numRunning == 0)
    {
        if (otherwise != nullptr)
            otherwise();

        return false;
    }

    s.heldSignal = signal;
    return true;
}

void UncutWork::setProcessEndsAfterWork (bool shouldEnd)
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    s.processEnds = shouldEnd;
}

bool UncutWork::processEndsAfterWork()
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    return s.processEnds;
}

int UncutWork::takeHeldSignal()
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    return std::exchange (s.heldSignal, 0);
}

void UncutWork::setEndListener (std::function<void (Kind)> listener)
{
    auto& s = state();
    const std::lock_guard<std::mutex> sl (s.lock);
    s.endListener = std::move (listener);
}

} // namespace zorvane
