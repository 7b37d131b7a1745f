/*
 * Tests DesktopScale::choose and DesktopScale::fitting. choose reads a scale factor from XSETTINGS
 * values, X resources text or a GDK_SCALE string, taking the first source that gives a usable
 * answer in that order. fitting lowers a scale until a fixed-size window fits the screen. Each
 * helper fills one field of Sources and leaves the others at their defaults, so a case exercises a
 * single source.
 */
#include "app/platform/DesktopScale.h"

#include <gtest/gtest.h>

namespace
{
// Passed as an Xft/DPI value to stand for a setting that is present but unset, after which the
// window scale decides.
constexpr int unset = -1;

DesktopScale::Sources xsettings (std::optional<int> dpi, std::optional<int> windowScale)
{
    DesktopScale::Sources sources;
    sources.xsettingsDpi = dpi;
    sources.xsettingsWindowScale = windowScale;
    return sources;
}

DesktopScale::Sources resources (const char* text)
{
    DesktopScale::Sources sources;
    sources.xResources = text;
    return sources;
}

DesktopScale::Sources gdk (const char* text)
{
    DesktopScale::Sources sources;
    sources.gdkScale = text;
    return sources;
}
} // namespace

TEST (DesktopScale, EachSourceAsDesktopsWriteIt)
{
    struct Case
    {
        const char* what;
        DesktopScale::Sources sources;
        std::optional<double> scale;
    };

    // Xft/DPI arrives in 1024ths of a dot per inch, so 120 * 1024 is 120 dpi. The dpi is divided
    // by 96, stepped to a quarter and kept between 1 and 4. So 110 / 96, about 1.15, gives 1.25,
    // and 72 dpi gives 1. A window scale of 2 gives 2.0 whether Xft/DPI says 96 or 192.
    const Case cases[] {
        { "nothing said", {}, std::nullopt },

        // XSETTINGS: Xft/DPI in 1024ths, and with a window scale too.
        { "Xft/DPI 96", xsettings (96 * 1024, std::nullopt), 1.0 },
        { "Xft/DPI 120", xsettings (120 * 1024, std::nullopt), 1.25 },
        { "Xft/DPI 144", xsettings (144 * 1024, std::nullopt), 1.5 },
        { "Xft/DPI 192 with window scale 2", xsettings (192 * 1024, 2), 2.0 },
        { "window scale 2 alone", xsettings (std::nullopt, 2), 2.0 },
        { "window scale 2, Xft/DPI unscaled", xsettings (96 * 1024, 2), 2.0 },
        { "Xft/DPI unset: the window scale", xsettings (unset, 2), 2.0 },
        { "both unset", xsettings (unset, 0), std::nullopt },

        // The X resources, as xrdb writes them.
        { "Xft.dpi 192", resources ("Xcursor.size:\t24\nXft.dpi:\t192\nXft.antialias:\t1\n"), 2.0 },
        { "Xft.dpi 144", resources ("Xft.dpi:\t144"), 1.5 },
        { "Xft.dpi 120", resources ("Xft.dpi: 120\n"), 1.25 },
        { "Xft*dpi", resources ("Xft*dpi:\t144\n"), 1.5 },
        { "a fraction of a dpi", resources ("Xft.dpi:\t143.9\n"), 1.5 },
        { "110 dpi is a quarter step", resources ("Xft.dpi:\t110\n"), 1.25 },
        { "the last line wins", resources ("Xft.dpi:\t96\nXft.dpi:\t192\n"), 2.0 },
        { "below 96 stays 1", resources ("Xft.dpi:\t72\n"), 1.0 },
        { "beyond 4 is 4", resources ("Xft.dpi:\t1000\n"), 4.0 },
        { "not a number", resources ("Xft.dpi:\tlarge\n"), std::nullopt },
        { "two points", resources ("Xft.dpi:\t1.9.2\n"), std::nullopt },
        { "zero", resources ("Xft.dpi:\t0\n"), std::nullopt },
        { "negative", resources ("Xft.dpi:\t-192\n"), std::nullopt },
        { "no value", resources ("Xft.dpi:\n"), std::nullopt },
        { "another program's dpi", resources ("XTerm.dpi:\t192\n"), std::nullopt },

        // GDK_SCALE, whole numbers only, as GTK takes it.
        { "GDK_SCALE 2", gdk ("2"), 2.0 },
        { "GDK_SCALE 1", gdk (" 1 "), 1.0 },
        { "GDK_SCALE 1.5", gdk ("1.5"), std::nullopt },
        { "GDK_SCALE 0", gdk ("0"), std::nullopt },
        { "GDK_SCALE empty", gdk (""), std::nullopt },
        { "GDK_SCALE huge", gdk ("99999999999"), std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto scale = DesktopScale::choose (c.sources);
        // Presence is compared first so that *scale is never read when choose gave nothing. A
        // failure here ends the test.
        ASSERT_EQ (scale.has_value(), c.scale.has_value());

        if (c.scale.has_value())
        {
            EXPECT_DOUBLE_EQ (*scale, *c.scale);
        }
    }
}

// 120 dpi from XSETTINGS gives 1.25 and wins over both other sources. Without it, the 144-dpi
// resource gives 1.5.
TEST (DesktopScale, XSettingsFirstThenTheResourcesThenGdkScale)
{
    DesktopScale::Sources all;
    all.xsettingsDpi = 120 * 1024;
    all.xResources = "Xft.dpi:\t144\n";
    all.gdkScale = "2";
    EXPECT_EQ (DesktopScale::choose (all), 1.25);

    all.xsettingsDpi.reset();
    EXPECT_EQ (DesktopScale::choose (all), 1.5);

    // A resource that says nothing usable passes on to the next source.
    all.xResources = "Xft.dpi:\tlarge\n";
    EXPECT_EQ (DesktopScale::choose (all), 2.0);
}

// For the 1000 by 616 window, 2.0 on 1920 by 1080 needs 2000 pixels of width, so the scale steps
// down by quarters to 1.75, which needs 1750 by 1078. On 1280 by 800, 1.25 gives 1250 by 770. The
// scale never drops below 1.0, even when the window is wider than an 800-pixel screen.
TEST (DesktopScale, LoweredUntilTheWindowFitsTheScreen)
{
    struct Case
    {
        double scale;
        juce::Point<int> screen;
        double fitting;
    };

    const juce::Point<int> window { 1000, 616 };

    const Case cases[] {
        { 2.0, { 3840, 2160 }, 2.0 },
        { 2.0, { 1920, 1080 }, 1.75 },
        { 1.5, { 1920, 1080 }, 1.5 },
        { 2.0, { 1280, 800 }, 1.25 },
        { 2.0, { 800, 600 }, 1.0 },
        { 1.0, { 800, 600 }, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.screen.toString());
        EXPECT_DOUBLE_EQ (DesktopScale::fitting (c.scale, window, c.screen), c.fitting);
    }
}
