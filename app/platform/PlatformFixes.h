#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LostDisplay;
class QueuedWindowEvents;
class RepaintsWithoutBlanks;
class StaleModifierKeys;
class VBlankPause;

//==============================================================================
/** The fixes of JUCE's platform layer that serve every window of the program,
    installed while one of these exists and all taken out with it.

    Made, it installs those that need no window: keys that come with a modifier
    key the keyboard no longer holds (StaleModifierKeys), and a modal dialog kept
    in front of the windows it blocks (ModalWindowOrder). watchMainWindow() adds
    those that run at a window's vertical blanks (QueuedWindowEvents,
    RepaintsWithoutBlanks) and the stop of every window's blank timer while it
    has nothing to paint (VBlankPause), watchDisplay() what happens when the X connection
    breaks (LostDisplay). A window that is not resizable calls the fixes of its
    own (FirstConfigureGuard, FixedSizeHints, FocusForwarding) itself.

    Make one on the message thread once JUCE runs and before the first window,
    and destroy it there.
*/
class PlatformFixes final : private juce::ComponentListener
{
public:
    PlatformFixes();
    ~PlatformFixes() override;

    /** Hands Xlib's waiting events and the waiting repaints of every window on
        at the blanks of this one, and stops the blank timers of the windows
        that have nothing to paint; taken out when the window goes, if before.
    */
    void watchMainWindow (juce::Component& window);

    /** See DesktopScaleReading: draws every window at the scale the desktop asks
        for, as far as a window of `largestWindow` fits the screen. Call it
        before the first window is made.
    */
    void scaleAsTheDesktopAsks (juce::Point<int> largestWindow);

    /** See LostDisplay: while mustHold() is true, a lost display calls
        onLostWhileHeld in place of ending the program; otherwise onLost, which
        keeps what must not be lost and ends the program itself.
    */
    void watchDisplay (std::function<bool()> mustHold, std::function<void()> onLostWhileHeld,
                       std::function<void()> onLost = nullptr);

private:
    void componentBeingDeleted (juce::Component&) override;
    void stopWatchingMainWindow();

    std::unique_ptr<StaleModifierKeys> staleModifierKeys;
    std::unique_ptr<LostDisplay> lostDisplay;

    juce::Component* mainWindow = nullptr;
    std::unique_ptr<QueuedWindowEvents> queuedWindowEvents;
    std::unique_ptr<RepaintsWithoutBlanks> repaintsWithoutBlanks;
    std::unique_ptr<VBlankPause> vblankPause;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlatformFixes)
};
