#pragma once

#include <juce_events/juce_events.h>

namespace testsupport
{

/** Runs the message loop until `condition` holds or `timeoutMs` have passed, and
    then gives the condition's value: what a test waits for comes in through the
    loop (a device's answer, a timer, a posted call), so it must run meanwhile.
*/
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMs = 5000)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! condition() && (int) (juce::Time::getMillisecondCounter() - start) < timeoutMs)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}

/** Runs the message loop for `milliseconds`: what is posted meanwhile is handled. */
inline void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace testsupport
