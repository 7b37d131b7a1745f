#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The unit tests need no display, and must use none: JUCE connects to the X
// server of DISPLAY, or of ":0.0" when DISPLAY is unset or empty, and a test run
// on a machine where some Xvfb answers there (another run's end-to-end test,
// say) drew on it and died with it ("XIO: fatal IO error"). Windows always has
// its desktop, which draws on nothing outside the process.
#if JUCE_LINUX || JUCE_BSD
TEST (UnitTests, TalkToNoXServerEvenWhenOneAnswersOnTheDefaultDisplay)
{
    EXPECT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
}
#endif
