// JUCE's X11 declarations: its display connection and the XSETTINGS it keeps.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/platform/DesktopScaleReading.h"

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Any setting whose type is not integer yields nullopt, so the matching field of the sources stays
// empty rather than holding a misread value.
std::optional<int> integerSetting (const juce::XWindowSystemUtilities::XSettings& settings, const char* name)
{
    const auto setting = settings.getSetting (name);

    if (setting.type != juce::XWindowSystemUtilities::XSetting::Type::integer)
        return std::nullopt;

    return setting.integerValue;
}

/** The root window's RESOURCE_MANAGER, read now rather than from what Xlib
    kept when the connection opened.
*/
juce::String screenResources (::Display* display)
{
    // getIfExists does not create the atom: with no such atom, no resources were ever set, and the
    // result is an empty string.
    const auto atom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "RESOURCE_MANAGER");

    if (atom == None)
        return {};

    const auto root = juce::X11Symbols::getInstance()->xRootWindow (display, juce::X11Symbols::getInstance()->xDefaultScreen (display));

    // At most a megabyte: xrdb keeps a few kilobytes there.
    juce::XWindowSystemUtilities::GetXProperty property (display, root, atom, 0, 1L << 18, false, XA_STRING);

    // Format 8 is required because the data are read as bytes; numItems is then the byte count
    // passed on below.
    if (! property.success || property.actualFormat != 8 || property.data == nullptr)
        return {};

    return juce::String::fromUTF8 ((const char*) property.data, (int) property.numItems);
}
} // namespace
#endif

DesktopScale::Sources DesktopScaleReading::read()
{
    DesktopScale::Sources sources;

#if JUCE_LINUX || JUCE_BSD
    if (auto* windowSystem = juce::XWindowSystem::getInstance())
    {
        if (auto* display = windowSystem->getDisplay())
        {
            // Missing XSETTINGS only leaves the two setting fields empty; the resources below are
            // still read.
            if (auto* settings = windowSystem->getXSettings())
            {
                sources.xsettingsDpi = integerSetting (*settings, "Xft/DPI");
                sources.xsettingsWindowScale = integerSetting (*settings, "Gdk/WindowScalingFactor");
            }

            // The property read runs on JUCE's own display connection, so it is done under JUCE's
            // X lock.
            juce::XWindowSystemUtilities::ScopedXLock lock;
            sources.xResources = screenResources (display);
        }
    }

    // GDK_SCALE is read whether or not a display was found.
    if (const auto* gdkScale = std::getenv ("GDK_SCALE"))
        sources.gdkScale = gdkScale;
#endif

    return sources;
}

void DesktopScaleReading::apply (juce::Point<int> windowSize)
{
#if JUCE_LINUX || JUCE_BSD
    const auto wanted = DesktopScale::choose (read());

    if (! wanted.has_value())
        return;

    auto& desktop = juce::Desktop::getInstance();
    const auto* main = desktop.getDisplays().getPrimaryDisplay();

    // A zero or negative scale would make the division below meaningless, so nothing is changed.
    if (main == nullptr || main->scale <= 0.0)
        return;

    // What JUCE draws the main display at without our part; the global factor
    // multiplies it.
    const auto global = (double) desktop.getGlobalScaleFactor();
    // For example, a scale of 2.0 under a global factor of 1.25 gives a native scale of 1.6.
    const auto native = main->scale / global;
    // The area is in logical units; times the scale it gives physical pixels, e.g. 1536 x 864 at
    // 1.25 gives 1920 x 1080.
    const auto screen = (main->totalArea.toDouble() * main->scale).toNearestInt();
    const auto scale = DesktopScale::fitting (*wanted, windowSize, { screen.getWidth(), screen.getHeight() });

    // Only a different scale sets the factor: scale / native makes the main display draw at
    // exactly `scale`, e.g. native 1.0 and scale 1.5 give 1.5.
    if (! juce::approximatelyEqual (scale, native * global))
        desktop.setGlobalScaleFactor ((float) (scale / native));
#else
    juce::ignoreUnused (windowSize);
#endif
}
