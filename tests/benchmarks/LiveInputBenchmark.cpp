// How long a press of the device's button takes to show: from the message
// arriving at the input (the port seam's callback, on a thread of its own, as
// the MIDI service's) to the pressed button painted as selected. 1,000 presses,
// one at a time, each after the last has shown; median, 90th and 99th
// percentile and the worst, in milliseconds.
//
// Two ways of painting: "offscreen" paints the button into an image as soon as
// the view has selected it (the work of the program alone); "window" shows the
// view in a window (needs a display) and takes the time of the window's first
// paint that covers the button, as the user sees it (the window paints in step
// with the display's refresh). Goal: p99 within one frame, 16 ms.
//
// Every wait has a deadline: a press not shown within pressDeadlineMs, or a
// window that never paints, ends the run at once with what was and was not seen
// and status 1, rather than waiting on.
//
// usage: travik_live_bench [offscreen|window] [PRESSES]

#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"
#include "app/ui/ContentComponent.h"
#include "app/ui/EditorDialogs.h"
#include "sim/SimulatedDalvi.h"
#include "zorvane_core/VirtualMidiBackend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct NoWaits final : zorvane::Waits
{
    void sleep (int) override {}
    void runMessageLoop (int) override {}
};

/** No dialog is ever opened here. */
struct NoDialogs final : EditorDialogs
{
    std::optional<juce::File> chooseFileToLoad (const juce::File&) override { return {}; }
    std::optional<juce::File> chooseFileToSave (const juce::File&) override { return {}; }
    UnsavedMapsAnswer askAboutUnsavedMaps (const juce::String&) override { return UnsavedMapsAnswer::stay; }
    RestoreAnswer askToRestoreMaps (const juce::String&) override { return RestoreAnswer::later; }
    std::optional<juce::String> chooseOutputPort (juce::Component&) override { return {}; }
    bool confirmReplace (const juce::File&) override { return false; }
    void showAlert (const juce::String&, const juce::String&) override {}
    void showInformation (const juce::String&, const juce::String&) override {}
    void showAbout() override {}
    void runFirmwareUpgrade (juce::Component&) override {}
    std::optional<juce::File> chooseRecentFile (const juce::Array<juce::File>&, juce::Component&) override { return {}; }
    bool offerToFinishUpgrade (const juce::String&) override { return false; }
    void finishFirmwareUpgrade (juce::Component&, const juce::String&) override {}
};

/** The window's content: the view, and a note of when a paint covered the
    button being waited for (paintOverChildren runs after the children of the
    same paint).
*/
struct PaintProbe final : juce::Component
{
    explicit PaintProbe (ContentComponent& v) : view (v)
    {
        addAndMakeVisible (view);
        setSize (view.getWidth(), view.getHeight());
        setOpaque (true);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        ++numPaints;

        {
            const std::lock_guard<std::mutex> guard (lastPaintLock);
            lastPaint = "clip " + g.getClipBounds().toString();

            if (auto* peer = getPeer())
                lastPaint << ", window " << peer->getBounds().toString();
        }

        if (auto* button = waitingFor.load())
            if (button->getToggleState() && g.getClipBounds().intersects (getLocalArea (button, button->getLocalBounds())))
                if (onPainted != nullptr)
                    onPainted();
    }

    ContentComponent& view;
    std::atomic<MappableButton*> waitingFor { nullptr };
    std::atomic<int> numPaints { 0 };

    /** What the last paint covered, for a failure to tell. */
    juce::String describeLastPaint()
    {
        const std::lock_guard<std::mutex> guard (lastPaintLock);
        return lastPaint.isEmpty() ? juce::String ("none") : lastPaint;
    }

    std::mutex lastPaintLock;
    juce::String lastPaint;
    std::function<void()> onPainted;
};

/** How long one press may take to show, and the window to paint first, before
    the run gives up: far beyond any latency worth measuring.
*/
constexpr int pressDeadlineMs = 2000;
constexpr int firstPaintDeadlineMs = 10000;

/** How long the message thread may take to leave its loop once asked. */
constexpr int loopEndDeadlineMs = 5000;

/** The window of the view. Now and then, as a window first shows on a loaded
    machine, the native window reports a size it never had (128 x 128): left so,
    the button would lie outside every paint and no press would ever show. The
    editor's main window puts its size back, and so does this one.
*/
struct ProbeWindow final : juce::DocumentWindow
{
    explicit ProbeWindow (PaintProbe& content) : juce::DocumentWindow ("Live input benchmark", juce::Colours::grey, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        fixedSize = { getWidth(), getHeight() };
    }

    void resized() override
    {
        juce::DocumentWindow::resized();

        if (! fixedSize.isOrigin() && getBounds().getBottomRight() - getPosition() != fixedSize)
        {
            std::fprintf (stderr, "travik_live_bench: the window reported %d x %d; its size is put back\n", getWidth(),
                          getHeight());
            setSize (fixedSize.x, fixedSize.y);
        }
    }

    juce::Point<int> fixedSize;
};

double percentile (std::vector<double> values, double p)
{
    std::sort (values.begin(), values.end());
    const auto index = (size_t) juce::jlimit (0.0, (double) values.size() - 1, std::ceil (p / 100.0 * (double) values.size()) - 1);
    return values[index];
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::String way = argc > 1 ? argv[1] : "offscreen";
    const int numPresses = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 1000;

    juce::ScopedJuceInitialiser_GUI gui;
    Defa::fillPitchNames();

    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    NoWaits waits;
    DalviPlus::Environment environment (bus, waits);
    environment.keepsSettings = false;
    DalviPlus::createInstance (environment);

    NoDialogs dialogs;
    auto view = std::make_unique<ContentComponent> (dialogs, bus);
    view->connectTo (SimulatedDalvi::defaultPortName);

    if (! view->isListening())
    {
        std::fprintf (stderr, "travik_live_bench: the view does not listen\n");
        return 1;
    }

    std::unique_ptr<PaintProbe> probe;
    std::unique_ptr<ProbeWindow> window;

    if (way == "window")
    {
        probe = std::make_unique<PaintProbe> (*view);
        window = std::make_unique<ProbeWindow> (*probe);
        window->setVisible (true);
    }
    else if (way != "offscreen")
    {
        std::fprintf (stderr, "usage: travik_live_bench [offscreen|window] [PRESSES]\n");
        return 2;
    }

    std::vector<double> latencies;
    latencies.reserve ((size_t) numPresses);
    std::atomic<int> shown { 0 };
    double arrived = 0;

    const auto done = [&] {
        latencies.push_back (juce::Time::getMillisecondCounterHiRes() - arrived);
        ++shown;
    };

    std::atomic<int> numSelected { 0 };

    view->onPressSelected = [&] (int id, double arrivedMs) {
        ++numSelected;
        arrived = arrivedMs;
        auto& button = view->getControlSection().getButton (id - 1);

        if (probe != nullptr)
        {
            probe->waitingFor = &button;
            return;
        }

        // What the window's paint of it would draw.
        juce::ignoreUnused (button.createComponentSnapshot (button.getLocalBounds()));
        done();
    };

    if (probe != nullptr)
        probe->onPainted = [&] {
            probe->waitingFor = nullptr;
            done();
        };

    // The device presses on its own thread, one press at a time, never two
    // buttons alike in a row, after the window has painted and settled. Every
    // wait has its deadline; the first one missed says what was seen and ends
    // the run.
    juce::String failure;
    std::atomic<bool> loopEnded { false };

    std::thread presser ([&] {
        const auto waitUntil = [] (int deadlineMs, auto&& isDone) {
            const auto start = juce::Time::getMillisecondCounter();

            while (! isDone())
            {
                if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) deadlineMs)
                    return false;

                juce::Thread::sleep (1);
            }

            return true;
        };

        if (probe != nullptr && ! waitUntil (firstPaintDeadlineMs, [&] { return probe->numPaints.load() > 0; }))
            failure = "the window did not paint within " + juce::String (firstPaintDeadlineMs) + " ms";

        juce::Thread::sleep (way == "window" ? 1000 : 100);
        juce::Random random (1);

        for (int i = 0; i < numPresses && failure.isEmpty(); ++i)
        {
            const auto before = shown.load();
            const auto selectedBefore = numSelected.load();
            const auto paintsBefore = probe != nullptr ? probe->numPaints.load() : 0;
            const auto aid = (i * 7) % 50;
            device.press (aid);

            if (! waitUntil (pressDeadlineMs, [&] { return shown.load() != before; }))
            {
                failure << "press " << (i + 1) << " of " << numPresses << " (button " << Arrays::cids[aid]
                        << ") was not shown within " << pressDeadlineMs << " ms: the view "
                        << (numSelected.load() != selectedBefore ? "selected it" : "did not select it");

                if (probe != nullptr)
                    failure << ", the window painted " << (probe->numPaints.load() - paintsBefore)
                            << " times since and " << (probe->waitingFor.load() != nullptr ? "still" : "no longer")
                            << " waits for the paint of the button (last paint: " << probe->describeLastPaint() << ")";
            }

            juce::Thread::sleep (2 + random.nextInt (4));
        }

        juce::MessageManager::getInstance()->stopDispatchLoop();

        // A message thread that never comes back to its loop would hold the
        // join below for ever.
        if (! waitUntil (loopEndDeadlineMs, [&] { return loopEnded.load(); }))
        {
            std::fprintf (stderr, "travik_live_bench: the message thread did not leave its loop within %d ms%s%s\n",
                          loopEndDeadlineMs, failure.isEmpty() ? "" : "; before that, ", failure.toRawUTF8());
            std::_Exit (1);
        }
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    loopEnded = true;
    presser.join();

    if (failure.isNotEmpty())
    {
        std::fprintf (stderr, "travik_live_bench: %s, %s\n", way.toRawUTF8(), failure.toRawUTF8());
        window.reset();
        probe.reset();
        view.reset();
        DalviPlus::singletonHolder.deleteInstance();
        return 1;
    }

    window.reset();
    probe.reset();
    view.reset();
    DalviPlus::singletonHolder.deleteInstance();

    if (latencies.empty())
    {
        std::fprintf (stderr, "travik_live_bench: no press was shown\n");
        return 1;
    }

    std::printf ("live input, %s: %d presses shown of %d; ms from the input to the button painted selected: "
                 "median %.3f, p90 %.3f, p99 %.3f, max %.3f\n",
                 way.toRawUTF8(), (int) latencies.size(), numPresses, percentile (latencies, 50), percentile (latencies, 90),
                 percentile (latencies, 99), *std::max_element (latencies.begin(), latencies.end()));

    return (int) latencies.size() == numPresses ? 0 : 1;
}
