/*
 * Keeps one process-wide pointer to the live StopOnInterrupt under a lock, so that request() can
 * set its flag, or return false when none exists.
 */
#include "zorvane_core/StopOnInterrupt.h"

namespace zorvane
{

namespace
{
    juce::CriticalSection& lock()
    {
        static juce::CriticalSection l;
        return l;
    }

    StopOnInterrupt* current = nullptr;
} // namespace

StopOnInterrupt::StopOnInterrupt()
{
    const juce::ScopedLock sl (lock());
    jassert (current == nullptr);
    current = this;
}

StopOnInterrupt::~StopOnInterrupt()
{
    const juce::ScopedLock sl (lock());

    // Clears the pointer only if this object is the registered one.
    if (current == this)
        current = nullptr;
}

bool StopOnInterrupt::request()
{
    const juce::ScopedLock sl (lock());

    if (current == nullptr)
        return false;

    current->requested.store (true);
    return true;
}

} // namespace zorvane
