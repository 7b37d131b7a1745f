#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// One main for every test: JUCE's message manager exists for the whole run, so
// components can be built and driven without a window or a display.
int main (int argc, char** argv)
{
    // No display, even where an X server answers: JUCE falls back on ":0.0" when
    // DISPLAY is unset or empty, and the run would draw on, and die with, an
    // Xvfb that happens to answer there. No X server is ever found by this name.
#if ! JUCE_WINDOWS
    ::setenv ("DISPLAY", ":no-display-for-unit-tests", 1);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
