#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// One main for every test: JUCE's message manager exists for the whole run, so
// components can be built and driven without a window or a display.
int main (int argc, char** argv)
{
   #if JUCE_LINUX
    // Nor may the tests borrow a display: with DISPLAY unset JUCE connects to
    // ":0", which on a shared machine can be another program's virtual display
    // that ends in the middle of the run and takes the test process with it.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", ":no-display", 1);
   #endif

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
