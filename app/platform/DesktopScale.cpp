/*
 * Turns what a Linux desktop reports about its scale into a factor on a quarter-step grid from 1
 * to 4, and shrinks a factor until a window fits the screen. Each source is parsed on its own, and
 * every result passes through snapped. choose tries XSETTINGS, then the X resources, then
 * GDK_SCALE, and takes the first that yields a value.
 */
#include "app/platform/DesktopScale.h"

#include <cmath>

namespace
{
constexpr double referenceDpi = 96.0;

/** A number of dots per inch as a resource or the environment writes it: digits
    with at most one point, nothing else.
*/
std::optional<double> positiveNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The digit test refuses a lone ".", and comparing the first and last point refuses more than
    // one point.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.')
        || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    const auto value = trimmed.getDoubleValue();
    return value > 0.0 ? std::optional<double> (value) : std::nullopt;
}
} // namespace

//==============================================================================
std::optional<double> DesktopScale::snapped (double scale)
{
    // 144 dpi gives exactly 1.5, and 60 dpi gives 0.625, which rounds to 0.75 and is held at 1.
    if (! std::isfinite (scale) || scale <= 0.0)
        return std::nullopt;

    // Quarter steps draw the program's pixel grid on whole device pixels every
    // four; a desktop's 110 dpi means 1.25 (as it does on other desktops).
    return juce::jlimit (smallest, largest, std::round (scale / step) * step);
}

std::optional<double> DesktopScale::fromDpi (double dpi)
{
    return snapped (dpi / referenceDpi);
}

std::optional<double> DesktopScale::fromXSettings (std::optional<int> dpi, std::optional<int> windowScale)
{
    const auto window = windowScale.has_value() && *windowScale > 0 ? std::optional<double> ((double) *windowScale)
                                                                    : std::nullopt;

    // Xft/DPI holds dots per inch times 1024, so 98304 is 96 dpi and scale 1; a set window scale
    // of 2 then wins through jmax. The -1 that means "not set" fails the > 0 test and falls
    // through to the window scale.
    if (dpi.has_value() && *dpi > 0)
        if (const auto fromXftDpi = fromDpi (*dpi / 1024.0))
            return window.has_value() ? snapped (juce::jmax (*fromXftDpi, *window)) : fromXftDpi;

    return window.has_value() ? snapped (*window) : std::nullopt;
}

std::optional<double> DesktopScale::fromXResources (const juce::String& resources)
{
    std::optional<double> found;

    for (const auto& line : juce::StringArray::fromLines (resources))
    {
        const auto colon = line.indexOfChar (':');

        if (colon < 0)
            continue;

        const auto name = line.substring (0, colon).trim();

        // Each matching line overwrites found, so the last one decides even when its value is not
        // a usable number.
        if (name == "Xft.dpi" || name == "Xft*dpi")
            found = positiveNumber (line.substring (colon + 1));
    }

    return found.has_value() ? fromDpi (*found) : std::nullopt;
}

std::optional<double> DesktopScale::fromGdkScale (const juce::String& text)
{
    const auto trimmed = text.trim();

    // More than three digits are refused before getIntValue. A value of 0 is refused below, and
    // values above 4 are held at 4 by snapped.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 3)
        return std::nullopt;

    const auto value = trimmed.getIntValue();
    return value >= 1 ? snapped ((double) value) : std::nullopt;
}

std::optional<double> DesktopScale::choose (const Sources& sources)
{
    if (const auto scale = fromXSettings (sources.xsettingsDpi, sources.xsettingsWindowScale))
        return scale;

    if (const auto scale = fromXResources (sources.xResources))
        return scale;

    return fromGdkScale (sources.gdkScale);
}

double DesktopScale::fitting (double scale, juce::Point<int> windowSize, juce::Point<int> screenSize)
{
    // With scale 2, a window of 800x600 and a screen of 1366x768, scales 2 and 1.75 are too wide
    // and 1.5 is too tall at 900, while 1.25 gives 1000x750 and fits. A scale of 1 or less returns
    // 1 without any check.
    for (auto candidate = scale; candidate > smallest; candidate -= step)
        if (windowSize.x * candidate <= screenSize.x && windowSize.y * candidate <= screenSize.y)
            return candidate;

    return smallest;
}
