/*
 * Runs a background thread that reads a script of presses and hands each line to pressFromLine,
 * which turns it into cable events, mode switches or button presses on the simulated device. Each
 * press first waits in waitForRoom until the device reports room at the host, so a long script is
 * slowed down rather than dropped. On Windows the whole file is read at once. Elsewhere it is
 * polled without blocking, and a FIFO is reopened each time its writer closes it.
 */
#include "app/shell/SimulatedPresses.h"

#include "app/model/Arrays.h"
#include "app/model/ControllerMap.h"
#include "sim/SimulatedCable.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// A lone digit 1 to 4 gives a zero-based mode, so "3" gives 2. Otherwise the text must match a
// mode's slug or name, ignoring case.
std::optional<int> modeNamed (const juce::String& text)
{
    const auto t = text.trim();

    if (t.length() == 1 && t.containsOnly ("1234"))
        return t.getIntValue() - 1;

    for (int mode = 0; mode < CtMode::numTypes; ++mode)
        if (t.equalsIgnoreCase (CtMode::slugForType (mode)) || t.equalsIgnoreCase (CtMode::nameForType (mode)))
            return mode;

    return std::nullopt;
}
} // namespace

SimulatedPresses::SimulatedPresses (SimulatedDalvi& d, juce::File file)
    : juce::Thread ("Simulated presses"), device (d), source (std::move (file))
{
    startThread();
}

SimulatedPresses::~SimulatedPresses()
{
    // The reading waits in slices, so it sees this soon.
    stopThread (2000);
}

bool SimulatedPresses::waitForRoom()
{
    // Checks in 1 ms slices so that a stop request is seen quickly while waiting.
    while (device.getRoomAtHost() < SimulatedDalvi::maxMessagesPerPress)
    {
        if (threadShouldExit())
            return false;

        wait (1);
    }

    return ! threadShouldExit();
}

bool SimulatedPresses::pressFromLine (const juce::String& line, SimulatedDalvi& device,
                                      const std::function<bool()>& beforeEachPress)
{
    auto words = juce::StringArray::fromTokens (line, " \t\r,", "");
    words.removeEmptyStrings();

    if (words.isEmpty())
        return true;

    // Cable lines are tried before anything else and, once recognised, consume the whole line.
    if (SimulatedCable::follow (line, device))
        return true;

    if (words[0].equalsIgnoreCase ("mode"))
    {
        words.remove (0);

        // The rest of the line is rejoined, so a mode name containing blanks still matches. An
        // unknown name switches nothing and reports false.
        if (const auto mode = modeNamed (words.joinIntoString (" ")))
        {
            device.switchToMode (*mode);
            return true;
        }

        return false;
    }

    auto allTaken = true;

    for (const auto& word : words)
    {
        const auto id = word.getIntValue();

        // Only plain numbers 1 to 50 press. For example, "3, x, 12" presses 3 and 12 but returns
        // false.
        if (word.containsOnly ("0123456789") && id >= 1 && id <= 50)
        {
            if (beforeEachPress != nullptr && ! beforeEachPress())
                return allTaken;

            device.press (Arrays::aids[id - 1]);
        }
        else
        {
            allTaken = false;
        }
    }

    return allTaken;
}

void SimulatedPresses::run()
{
#if JUCE_WINDOWS
    juce::StringArray lines;
    lines.addLines (source.loadFileAsString());

    for (const auto& line : lines)
    {
        if (threadShouldExit())
            return;

        pressFromLine (line, device, [this] { return waitForRoom(); });
    }
#else
    const auto path = source.getFullPathName();
    struct stat info
    {};
    // Checked once, before any reading, to decide whether to reopen the path after its end.
    const auto isFifo = ::stat (path.toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);

    while (! threadShouldExit())
    {
        // Not blocking: a FIFO without a writer would hold the open, and the
        // editor could not end.
        const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return;

        std::string pending;
        bool ended = false;

        while (! ended && ! threadShouldExit())
        {
            pollfd waiting { fd, POLLIN, 0 };

            // The 100 ms timeout brings the loop back to the exit check even when nothing arrives.
            if (::poll (&waiting, 1, 100) <= 0)
                continue;

            char buffer[256];
            const auto n = ::read (fd, buffer, sizeof (buffer));

            if (n <= 0)
            {
                // The writer has closed it (or the file has ended).
                ended = n == 0 || (errno != EAGAIN && errno != EINTR);
                continue;
            }

            pending.append (buffer, (size_t) n);

            // A line is pressed only when its newline has arrived; an unfinished tail stays in
            // pending.
            for (auto newline = pending.find ('\n'); newline != std::string::npos; newline = pending.find ('\n'))
            {
                pressFromLine (juce::String (pending.substr (0, newline)), device, [this] { return waitForRoom(); });
                pending.erase (0, newline + 1);
            }
        }

        // Text left after the last newline still counts as a line.
        if (! pending.empty())
            pressFromLine (juce::String (pending), device, [this] { return waitForRoom(); });

        ::close (fd);

        if (! isFifo)
            return;
    }
#endif
}
