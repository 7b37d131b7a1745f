#include "app/shell/QuitRequests.h"

#include "zorvane_core/SignalWatcher.h"

#include <utility>

namespace
{
constexpr int recheckIntervalMs = 50;
}

//==============================================================================
QuitRequests::QuitRequests (std::function<bool()> shouldWait, std::function<void()> doQuit)
    : mustWait (std::move (shouldWait)), quit (std::move (doQuit))
{
}

QuitRequests::~QuitRequests()
{
    stopTimer();
}

void QuitRequests::request()
{
    // A request after one that waited and was then turned down starts afresh.
    if (! isTimerRunning())
        waited = false;

    if (mustWait())
    {
        waited = true;

        // A transfer runs the message loop while it waits for the device, so the
        // timer comes round during it and again once it has ended.
        startTimer (recheckIntervalMs);
        return;
    }

    stopTimer();
    quit();
}

void QuitRequests::timerCallback()
{
    if (mustWait())
        return;

    stopTimer();
    quit();
}

//==============================================================================
QuitSignals::QuitSignals (std::vector<int> signals, std::function<void (int)> callback)
    : onSignal (std::move (callback))
{
#if JUCE_LINUX || JUCE_BSD
    auto newWatcher = std::make_unique<zorvane::SignalWatcher> (std::move (signals), [weakThis = juce::WeakReference<QuitSignals> (this)] (int signal) {
        juce::MessageManager::callAsync ([weakThis, signal] {
            if (auto* quitSignals = weakThis.get(); quitSignals != nullptr && quitSignals->onSignal != nullptr)
                quitSignals->onSignal (signal);
        });
    });

    if (newWatcher->isActive())
        watcher = std::move (newWatcher);
#else
    juce::ignoreUnused (signals);
#endif
}

QuitSignals::~QuitSignals()
{
    masterReference.clear();
    watcher = nullptr;
}
