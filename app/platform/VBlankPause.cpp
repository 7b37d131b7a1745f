// The X11 declarations of JUCE's windowing layer, for its connection: this
// must come before any other include of juce_gui_basics in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/VBlankPause.h"

#include <algorithm>
#include <vector>

#if (JUCE_LINUX || JUCE_BSD) && defined(__GNUC__)
 #include <malloc.h>

// The table of virtual functions of the timer class JUCE's X11 windows keep
// their blanks with (private to its windowing code), as the Itanium C++ ABI
// names it. Weak: against a JUCE without that class this links all the same,
// and nothing is paused.
// JUCE's way for its OpenGL contexts to hear of every Expose of a window: the
// component given gets handleCommandMessage (0) before the window repaints.
namespace juce
{
void juce_LinuxAddRepaintListener (ComponentPeer*, Component*);
void juce_LinuxRemoveRepaintListener (ComponentPeer*, Component*);
} // namespace juce

extern const void* const juceBlankTimerVtable[] __asm__("_ZTVN4juce18LinuxComponentPeer18LinuxVBlankManagerE")
    __attribute__ ((weak));

 #define TRAVIK_VBLANK_PAUSE 1
#else
 #define TRAVIK_VBLANK_PAUSE 0
#endif

#if TRAVIK_VBLANK_PAUSE
namespace
{
/** The blank timer a window's peer holds as a member, or null when it cannot
    be told: found by the address of its class's table of virtual functions,
    which the first word of the timer holds, within the peer's allocation.
*/
juce::Timer* findBlankTimer (juce::ComponentPeer& peer)
{
    if (juceBlankTimerVtable == nullptr)
        return nullptr;

    // An object's pointer to its table points past the offset and the type
    // information that lead the table.
    const void* const classTable = juceBlankTimerVtable + 2;

    auto* whole = dynamic_cast<void*> (&peer);
    const auto words = ::malloc_usable_size (whole) / sizeof (void*);
    auto* word = static_cast<const void**> (whole);

    for (size_t i = 0; i < words; ++i)
        if (word[i] == classTable)
            return reinterpret_cast<juce::Timer*> (word + i);

    return nullptr;
}

/** The rate JUCE runs a window's blank timer at: the refresh rate of the
    display it is on, or 100 Hz where the display gives none.
*/
int blankRateOf (const juce::ComponentPeer& peer)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (peer.getBounds());
    const auto rate = display != nullptr ? juce::roundToInt (display->verticalFrequencyHz.value_or (0.0)) : 0;
    return rate != 0 ? rate : 100;
}

/** True when Xlib has read events for the program that no one has handled:
    they wait for a blank (see QueuedWindowEvents), so the blanks go on.
*/
bool eventsWaitInXlib()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    return display != nullptr && QLength (display) > 0;
}

/** True when JUCE has the pointer over one of the program's windows, where a
    tooltip asks the X server about it and may leave events in Xlib's queue.
    JUCE may keep it there after it has gone (a window minimised or moved
    from beneath it): see pointerIsReallyOverAWindow().
*/
bool pointerIsOverAWindow()
{
    const auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumMouseSources(); ++i)
        if (auto* source = desktop.getMouseSource (i))
            if (source->getComponentUnderMouse() != nullptr || source->isDragging())
                return true;

    return false;
}

/** True when the X server has the pointer over a window of the program that
    shows, neither hidden nor minimised: asks the server.
*/
bool pointerIsReallyOverAWindow()
{
    const auto position = juce::Desktop::getMousePosition();

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (peer->getBounds().contains (position) && peer->getComponent().isVisible() && ! peer->isMinimised())
                return true;

    return false;
}
} // namespace

//==============================================================================
struct VBlankPause::Impl final : private juce::FocusChangeListener
{
    /** One window taken in: its component, the peer that shows it and the
        peer's blank timer.
    */
    struct Window final : public juce::ComponentPeer::VBlankListener
    {
        Window (Impl& o, juce::Component& c) : owner (o), component (&c), exposes (*this) {}

        ~Window() override { letGoOfPeer(); }

        void onVBlank() override { owner.blank (*this); }

        /** The timer of the peer that shows the component now, taken anew
            when the component has another peer.
        */
        juce::Timer* currentTimer()
        {
            auto* current = component != nullptr ? component->getPeer() : nullptr;

            if (current != peer || ! juce::ComponentPeer::isValidPeer (peer))
            {
                letGoOfPeer();
                peer = current;
                timer = peer != nullptr ? findBlankTimer (*peer) : nullptr;
                paused = false;

                if (peer != nullptr)
                {
                    peer->addVBlankListener (this);
                    juce::juce_LinuxAddRepaintListener (peer, &exposes);
                }
            }

            return timer;
        }

        void letGoOfPeer()
        {
            if (peer != nullptr && juce::ComponentPeer::isValidPeer (peer))
            {
                peer->removeVBlankListener (this);
                juce::juce_LinuxRemoveRepaintListener (peer, &exposes);
            }

            peer = nullptr;
            timer = nullptr;
        }

        /** Hears of every Expose of the window, which JUCE hands to the
            window's repaints without a repaint() of its component.
        */
        struct Exposes final : public juce::Component
        {
            explicit Exposes (Window& w) : window (w) {}
            void handleCommandMessage (int) override { window.owner.repaintAsked (window); }
            Window& window;
        };

        Impl& owner;
        juce::Component::SafePointer<juce::Component> component;
        Exposes exposes;
        juce::ComponentPeer* peer = nullptr;
        juce::Timer* timer = nullptr;
        juce::uint32 lastRepaint = juce::Time::getMillisecondCounter();
        juce::uint32 lastPointerCheck = 0;
        bool paused = false;
    };

    /** Sees every repaint the window's component asks for: a component that is
        the window's own is never painted through its cached image, so this
        draws nothing and lets every repaint through.
    */
    struct RepaintWatch final : public juce::CachedComponentImage
    {
        RepaintWatch (Impl& o, Window& w) : owner (&o), window (&w) {}

        ~RepaintWatch() override
        {
            if (owner != nullptr)
                owner->forget (*window);
        }

        void paint (juce::Graphics& g) override
        {
            if (auto* c = window->component.getComponent())
                c->paintEntireComponent (g, false);
        }

        bool invalidateAll() override { return repaintAsked(); }
        bool invalidate (const juce::Rectangle<int>&) override { return repaintAsked(); }
        void releaseResources() override {}

        bool repaintAsked()
        {
            if (owner != nullptr)
                owner->repaintAsked (*window);

            return true;
        }

        Impl* owner;
        Window* window;
    };

    Impl()
    {
        current = this;
        juce::Desktop::getInstance().addFocusChangeListener (this);
        takeInNewWindows();
    }

    ~Impl() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);

        // Every timer runs again as JUCE left it, and the components keep no
        // watch of this.
        for (auto& window : windows)
        {
            resume (*window);

            if (auto* c = window->component.getComponent())
            {
                if (auto* watch = dynamic_cast<RepaintWatch*> (c->getCachedComponentImage()))
                {
                    watch->owner = nullptr;
                    c->setCachedComponentImage (nullptr);
                }
            }
        }

        windows.clear();
        current = nullptr;
    }

    void globalFocusChanged (juce::Component*) override { takeInNewWindows(); }

    /** Takes in the windows that show and have no watch yet. */
    void takeInNewWindows()
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        {
            auto* peer = juce::ComponentPeer::getPeer (i);

            if (peer == nullptr)
                continue;

            auto& component = peer->getComponent();

            if (component.getCachedComponentImage() != nullptr || findBlankTimer (*peer) == nullptr)
                continue;

            auto window = std::make_unique<Window> (*this, component);

            if (window->currentTimer() == nullptr)
                continue;

            component.setCachedComponentImage (new RepaintWatch (*this, *window));
            windows.push_back (std::move (window));
        }
    }

    void repaintAsked (Window& window)
    {
        window.lastRepaint = juce::Time::getMillisecondCounter();
        resume (window);
    }

    void blank (Window& window)
    {
        auto* timer = window.currentTimer();

        if (timer == nullptr)
            return;

        takeInNewWindows();

        // Stopped here, running again: JUCE has started it (the window was
        // moved or resized), and what it has to paint comes now.
        if (window.paused)
        {
            window.paused = false;
            window.lastRepaint = juce::Time::getMillisecondCounter();
            return;
        }

        const auto now = juce::Time::getMillisecondCounter();

        if (now - window.lastRepaint < (juce::uint32) idleMilliseconds)
            return;

        // Where JUCE has the pointer over a window, the X server is asked
        // whether it is, twice a second.
        if (pointerIsOverAWindow())
        {
            if (now - window.lastPointerCheck < (juce::uint32) idleMilliseconds)
                return;

            window.lastPointerCheck = now;

            if (pointerIsReallyOverAWindow())
                return;
        }

        if (eventsWaitInXlib())
            return;

        // The peer paints what it still holds right after its listeners.
        timer->stopTimer();
        window.paused = true;
    }

    void resume (Window& window)
    {
        if (! window.paused)
            return;

        window.paused = false;

        if (auto* timer = window.currentTimer())
            if (! timer->isTimerRunning())
                timer->startTimerHz (blankRateOf (*window.peer));
    }

    void forget (Window& window)
    {
        resume (window);
        windows.erase (std::remove_if (windows.begin(), windows.end(), [&window] (const auto& w) { return w.get() == &window; }),
                       windows.end());
    }

    bool isPaused (const juce::Component& component) const
    {
        for (auto& window : windows)
            if (window->component.getComponent() == &component)
                return window->paused;

        return false;
    }

    static inline Impl* current = nullptr;
    std::vector<std::unique_ptr<Window>> windows;
};
#else
struct VBlankPause::Impl
{
    bool isPaused (const juce::Component&) const { return false; }
    static inline Impl* current = nullptr;
};
#endif

VBlankPause::VBlankPause()
{
#if TRAVIK_VBLANK_PAUSE
    impl = std::make_unique<Impl>();
#endif
}

VBlankPause::~VBlankPause() = default;

bool VBlankPause::isPaused (const juce::Component& window)
{
    return Impl::current != nullptr && Impl::current->isPaused (window);
}
