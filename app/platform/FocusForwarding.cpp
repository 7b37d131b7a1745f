/*
 * Focuses the content only while it shows and nothing inside it is focused.
 */
#include "app/platform/FocusForwarding.h"

void FocusForwarding::toContent (juce::Component& content)
{
    if (content.isShowing() && ! content.hasKeyboardFocus (true))
        content.grabKeyboardFocus();
}
