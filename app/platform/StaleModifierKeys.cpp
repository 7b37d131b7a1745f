// The X11 declarations of JUCE's windowing layer, for the keyboard's state:
// this must come before any other include of juce_gui_basics in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/StaleModifierKeys.h"

#include <algorithm>

namespace
{
constexpr int keyboardFlags = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                              | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;
}

StaleModifierKeys::StaleModifierKeys()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        globalFocusChanged (focused);
}

StaleModifierKeys::~StaleModifierKeys()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    for (auto& component : listenedTo)
        if (component != nullptr)
            component->removeKeyListener (this);
}

void StaleModifierKeys::globalFocusChanged (juce::Component* focusedComponent)
{
    // The focused component hears a key first, before it or any window around it
    // can take it.
    listenedTo.removeIf ([] (const auto& c) { return c == nullptr; });

    if (focusedComponent == nullptr
        || std::any_of (listenedTo.begin(), listenedTo.end(), [focusedComponent] (const auto& c) { return c == focusedComponent; }))
        return;

    focusedComponent->addKeyListener (this);
    listenedTo.add (focusedComponent);
}

bool StaleModifierKeys::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    const auto reported = key.getModifiers().getRawFlags() & keyboardFlags;

    if (reported == 0 || originatingComponent == nullptr)
        return false;

    const auto now = keyboardModifiersNow();

    if (! now.has_value())
        return false;

    const auto stale = reported & ~now->getRawFlags();

    if (stale == 0)
        return false;

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutFlags (stale);

    auto* peer = originatingComponent->getPeer();

    if (peer == nullptr)
        return false;

    // As JUCE hands on a key: first that the keys' state changed (a button
    // whose shortcut it is notes it down, and clicks when it goes up), then the
    // key itself. Either may close the window, or open a modal one and run its
    // keys, through here as well, before returning. The key comes back here
    // with fewer modifiers each time, so this ends.
    const juce::Component::SafePointer<juce::Component> origin (originatingComponent);
    peer->handleKeyUpOrDown (true);

    if (origin == nullptr || origin->getPeer() == nullptr)
        return true;

    return origin->getPeer()->handleKeyPress (
        juce::KeyPress (key.getKeyCode(), key.getModifiers().withoutFlags (stale), key.getTextCharacter()));
}

#if JUCE_LINUX || JUCE_BSD
std::optional<juce::ModifierKeys> StaleModifierKeys::keyboardModifiersNow()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return std::nullopt;

    auto* symbols = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Alt is whichever of Mod1 to Mod5 holds the left Alt key, as JUCE reads it.
    unsigned int altMask = 0;
    const auto altCode = symbols->xKeysymToKeycode (display, XK_Alt_L);

    if (auto* mapping = symbols->xGetModifierMapping (display))
    {
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < mapping->max_keypermod; ++k)
                if (altCode != 0 && mapping->modifiermap[modifier * mapping->max_keypermod + k] == altCode)
                    altMask = 1u << modifier;

        symbols->xFreeModifiermap (mapping);
    }

    ::Window root {}, child {};
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;

    if (symbols->xQueryPointer (display, symbols->xRootWindow (display, symbols->xDefaultScreen (display)), &root, &child, &rootX,
                                &rootY, &windowX, &windowY, &mask)
        == False)
        return std::nullopt;

    int flags = 0;

    if ((mask & ShiftMask) != 0)
        flags |= juce::ModifierKeys::shiftModifier;

    if ((mask & ControlMask) != 0)
        flags |= juce::ModifierKeys::ctrlModifier;

    if (altMask != 0 && (mask & altMask) != 0)
        flags |= juce::ModifierKeys::altModifier;

    return juce::ModifierKeys (flags);
}
#else
std::optional<juce::ModifierKeys> StaleModifierKeys::keyboardModifiersNow()
{
    // Windows' and macOS' JUCE read the modifiers from each key's own message.
    return std::nullopt;
}
#endif
