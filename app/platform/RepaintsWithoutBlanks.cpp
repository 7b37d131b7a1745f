#include "app/platform/RepaintsWithoutBlanks.h"

#if JUCE_WINDOWS
namespace
{
/** Hands on the waiting repaints of every window now, as a blank would. */
void paintWaitingRepaints()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}
} // namespace

struct RepaintsWithoutBlanks::Watch final : private juce::Timer
{
    explicit Watch (juce::Component& window)
        : blanks (&window, [this] { lastBlank = juce::Time::getMillisecondCounter(); })
    {
        startTimerHz (checksPerSecond);
    }

private:
    static constexpr int checksPerSecond = 4;
    static constexpr int paintsPerSecond = 60;

    void timerCallback() override
    {
        // A quarter of a second without a blank: far more than a frame at any
        // rate a display runs at.
        const auto blanksCome = juce::Time::getMillisecondCounter() - lastBlank < 1000u / checksPerSecond;

        if (! blanksCome)
            paintWaitingRepaints();

        const auto rate = blanksCome ? checksPerSecond : paintsPerSecond;

        if (getTimerInterval() != 1000 / rate)
            startTimerHz (rate);
    }

    juce::VBlankAttachment blanks;
    juce::uint32 lastBlank = 0;
};
#else
struct RepaintsWithoutBlanks::Watch
{
};
#endif

RepaintsWithoutBlanks::RepaintsWithoutBlanks ([[maybe_unused]] juce::Component& window)
{
#if JUCE_WINDOWS
    watch = std::make_unique<Watch> (window);
#endif
}

RepaintsWithoutBlanks::~RepaintsWithoutBlanks() = default;
