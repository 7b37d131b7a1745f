/*
 * Stores the window's size once, then sets it back whenever the window reports another; before
 * holdSize() restoreSize() does nothing and returns false.
 */
#include "app/platform/FirstConfigureGuard.h"

void FirstConfigureGuard::holdSize (const juce::Component& window)
{
    size = juce::Point<int> (window.getWidth(), window.getHeight());
}

bool FirstConfigureGuard::restoreSize (juce::Component& window)
{
    if (! size.has_value() || juce::Point<int> (window.getWidth(), window.getHeight()) == *size)
        return false;

    window.setSize (size->x, size->y);
    return true;
}
