#include "app/platform/PlatformFixes.h"

#include "app/platform/DesktopScaleReading.h"
#include "app/platform/LostDisplay.h"
#include "app/platform/ModalWindowOrder.h"
#include "app/platform/QueuedWindowEvents.h"
#include "app/platform/RepaintsWithoutBlanks.h"
#include "app/platform/StaleModifierKeys.h"
#include "app/platform/VBlankPause.h"

#include <utility>

PlatformFixes::PlatformFixes()
{
    ModalWindowOrder::install();
    staleModifierKeys = std::make_unique<StaleModifierKeys>();
}

PlatformFixes::~PlatformFixes()
{
    lostDisplay = nullptr;
    stopWatchingMainWindow();
    staleModifierKeys = nullptr;
    ModalWindowOrder::uninstall();
}

void PlatformFixes::watchMainWindow (juce::Component& window)
{
    stopWatchingMainWindow();

    mainWindow = &window;
    mainWindow->addComponentListener (this);
    queuedWindowEvents = std::make_unique<QueuedWindowEvents> (window);
    repaintsWithoutBlanks = std::make_unique<RepaintsWithoutBlanks> (window);

    // Made once the window exists, which it takes in at once.
    vblankPause = std::make_unique<VBlankPause>();
}

void PlatformFixes::scaleAsTheDesktopAsks (juce::Point<int> largestWindow)
{
    DesktopScaleReading::apply (largestWindow);
}

void PlatformFixes::watchDisplay (std::function<bool()> mustHold, std::function<void()> onLostWhileHeld,
                                  std::function<void()> onLost)
{
    // Only one handler of the lost connection at a time: the old one goes first.
    lostDisplay = nullptr;
    lostDisplay = std::make_unique<LostDisplay> (std::move (mustHold), std::move (onLostWhileHeld), std::move (onLost));
}

void PlatformFixes::componentBeingDeleted (juce::Component&)
{
    // Both hold on to the window to the end: they must go before it.
    stopWatchingMainWindow();
}

void PlatformFixes::stopWatchingMainWindow()
{
    vblankPause = nullptr;
    repaintsWithoutBlanks = nullptr;
    queuedWindowEvents = nullptr;

    if (auto* window = std::exchange (mainWindow, nullptr))
        window->removeComponentListener (this);
}
