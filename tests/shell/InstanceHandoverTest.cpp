#include "app/shell/InstanceHandover.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <future>

// On Linux the hand-over's socket lies in /var/tmp, where a unit test does not
// write: the editor's end-to-end test covers it there. Windows' pipe is no file.
#if JUCE_WINDOWS
namespace
{
using testsupport::runMessageLoopUntil;
} // namespace

// A second start's files reach the running editor as absolute paths, in order,
// Unicode names whole; and only once the editor took them does the start end.
TEST (InstanceHandover, OnWindowsASecondStartsFilesReachTheRunningEditor)
{
    std::vector<juce::StringArray> received;
    InstanceHandover running ([&received] (const juce::StringArray& files) { received.push_back (files); });
    ASSERT_TRUE (running.isListening());

    const juce::StringArray files { "first.travik", juce::String (juce::CharPointer_UTF8 ("Bl\xc3\xa5 \xe2\x99\xaa.travik")),
                                    "C:\\maps\\third.travik" };

    auto start = std::async (std::launch::async, [files] { return InstanceHandover::handOver (files, juce::RelativeTime::seconds (5)); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return start.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000));
    EXPECT_EQ (start.get(), InstanceHandover::Start::handedOver);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! received.empty(); }, 5000));
    ASSERT_EQ (received.size(), 1u);
    ASSERT_EQ (received[0].size(), 3);
    const auto here = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (received[0][0], here.getChildFile ("first.travik").getFullPathName());
    EXPECT_EQ (received[0][1], here.getChildFile (files[1]).getFullPathName());
    EXPECT_EQ (received[0][2], "C:\\maps\\third.travik");

    // A start with no files still reaches it (the window comes to the front).
    start = std::async (std::launch::async, [] { return InstanceHandover::handOver ({}, juce::RelativeTime::seconds (5)); });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return start.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000));
    EXPECT_EQ (start.get(), InstanceHandover::Start::handedOver);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return received.size() == 2; }, 5000));
    EXPECT_TRUE (received[1].isEmpty());
}

// With no editor running, a start goes on to open its own window.
TEST (InstanceHandover, OnWindowsAStartWithNoEditorRunningIsTheFirst)
{
    EXPECT_EQ (InstanceHandover::handOver ({ "a.travik" }, juce::RelativeTime::seconds (1)), InstanceHandover::Start::first);
}
#endif
