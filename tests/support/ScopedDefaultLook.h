#pragma once

#include "app/ui/TravikLookAndFeel.h"

namespace testsupport
{

/** Makes a look the default for as long as this exists. Fonts find their
    typeface through the default look and keep it in a cache, so the cache is
    emptied on the way in and on the way out.
*/
class ScopedDefaultLook
{
public:
    explicit ScopedDefaultLook (juce::LookAndFeel& look) { makeDefault (&look); }
    ~ScopedDefaultLook() { makeDefault (nullptr); }

private:
    static void makeDefault (juce::LookAndFeel* look)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (look);
        juce::Typeface::clearTypefaceCache();
    }

    JUCE_DECLARE_NON_COPYABLE (ScopedDefaultLook)
};

/** The program's look, the default for as long as this exists. */
struct ScopedTravikLook
{
    TravikLookAndFeel look;
    ScopedDefaultLook asDefault { look };
};

} // namespace testsupport
