#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

//==============================================================================
/** The scale a Linux desktop asks its programs to draw at, worked out from the
    settings the desktop gives: its XSETTINGS, the X resources, GDK_SCALE. Pure
    text and number work; DesktopScaleReading fetches the settings from X.

    JUCE 7 reads only XSETTINGS' whole-number "Gdk/WindowScalingFactor": a
    desktop that gives its scale as a dots-per-inch figure ("Xft/DPI", the
    "Xft.dpi" resource) or a fraction of it (1.25, 1.5) gets a window at 1.
*/
class DesktopScale
{
public:
    /** What a desktop may say, each as it comes; a source the desktop does not
        give is left empty.
    */
    struct Sources
    {
        /** XSETTINGS "Xft/DPI": dots per inch times 1024; -1 means "not set". */
        std::optional<int> xsettingsDpi;

        /** XSETTINGS "Gdk/WindowScalingFactor", a whole number. */
        std::optional<int> xsettingsWindowScale;

        /** The X resources of the screen (the root window's RESOURCE_MANAGER,
            as xrdb leaves it): "name:\tvalue" lines.
        */
        juce::String xResources;

        /** The environment's GDK_SCALE. */
        juce::String gdkScale;
    };

    /** The scale the first source that says something gives, in this order:
        XSETTINGS, the "Xft.dpi" resource, GDK_SCALE; none when no source says
        anything usable. Always a step of a quarter between 1 and 4.
    */
    static std::optional<double> choose (const Sources& sources);

    /** The scale XSETTINGS gives: "Xft/DPI" over 96 (it already holds the
        window scale where a desktop sets both), or else the window scale.
    */
    static std::optional<double> fromXSettings (std::optional<int> dpi, std::optional<int> windowScale);

    /** The "Xft.dpi" (or "Xft*dpi") resource over 96; the last line wins, as in
        Xlib's own database.
    */
    static std::optional<double> fromXResources (const juce::String& resources);

    /** GDK_SCALE: a whole number from 1 up, as GTK takes it. */
    static std::optional<double> fromGdkScale (const juce::String& text);

    /** The largest quarter step from `scale` down to 1 at which a window of
        `windowSize` (in the program's own pixels) fits on a screen of
        `screenSize` physical pixels; 1 when none does.
    */
    static double fitting (double scale, juce::Point<int> windowSize, juce::Point<int> screenSize);

    static constexpr double smallest = 1.0;
    static constexpr double largest = 4.0;
    static constexpr double step = 0.25;

private:
    static std::optional<double> fromDpi (double dpi);
    static std::optional<double> snapped (double scale);
};
