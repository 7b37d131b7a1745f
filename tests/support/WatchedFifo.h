#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Windows has no FIFOs: the tests of code that must not open one are POSIX's.
#if ! JUCE_WINDOWS

 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>

namespace testsupport
{

//==============================================================================
/** A named pipe that notices when it is opened for reading.

    Opening a FIFO for reading blocks until a writer comes, so code that opens one
    by mistake hangs for good. A watcher thread looks every few milliseconds for a
    reader (a non-blocking open for writing only succeeds while one is there);
    when it finds one it records the fact and closes its end again, which lets the
    reader's open return and its read see the end of the file. So a test of code
    that must never open a FIFO fails with wasOpenedForReading() instead of
    hanging.
*/
class WatchedFifo
{
public:
    explicit WatchedFifo (const juce::File& path)
        : file (path),
          made (::mkfifo (path.getFullPathName().toRawUTF8(), 0600) == 0)
    {
        if (made)
            watcher.startThread();
    }

    ~WatchedFifo()
    {
        watcher.stopThread (2000);
        file.deleteFile();
    }

    /** False when no FIFO could be made there. */
    bool exists() const noexcept { return made; }
    const juce::File& getFile() const noexcept { return file; }

    bool wasOpenedForReading() const noexcept { return openedForReading.load(); }

private:
    struct Watcher final : public juce::Thread
    {
        explicit Watcher (WatchedFifo& f) : juce::Thread ("FIFO watcher"), fifo (f) {}

        void run() override
        {
            const auto path = fifo.file.getFullPathName();

            while (! threadShouldExit())
            {
                const auto fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

                if (fd >= 0)
                {
                    fifo.openedForReading = true;
                    ::close (fd);
                }

                wait (5);
            }
        }

        WatchedFifo& fifo;
    };

    const juce::File file;
    const bool made;
    std::atomic<bool> openedForReading { false };
    Watcher watcher { *this };

    JUCE_DECLARE_NON_COPYABLE (WatchedFifo)
};

} // namespace testsupport

#endif
