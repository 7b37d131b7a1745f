#pragma once

// For the fixes that talk to the X server on JUCE's own display connection:
// included after `#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1`, on Linux and BSD.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** A window's X display connection (JUCE's) and its X window id. */
struct X11WindowOf
{
    ::Display* display = nullptr;
    ::Window id = 0;

    /** The X window of `window`'s peer, or nothing while it has none or JUCE has no display. */
    static std::optional<X11WindowOf> find (juce::Component& window)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr || peer->getNativeHandle() == nullptr)
            return std::nullopt;

        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return std::nullopt;

        return X11WindowOf { display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() };
    }
};
