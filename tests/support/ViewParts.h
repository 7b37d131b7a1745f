#pragma once

#include "app/ui/ContentComponent.h"

#include <stdexcept>

namespace testsupport
{

/** The main view's button of control `id` (1 to 50). */
inline MappableButton& controlOf (ContentComponent& view, int id)
{
    return view.getControlSection().getButton (id - 1);
}

/** The main view's command button that reads `text`; throws when there is none. */
inline CommandButton& commandOf (ContentComponent& view, const juce::String& text)
{
    if (auto* button = view.findCommandButton (text))
        return *button;

    throw std::runtime_error ("no command " + text.toStdString());
}

} // namespace testsupport
