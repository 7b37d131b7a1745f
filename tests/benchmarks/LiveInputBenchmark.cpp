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
        if (auto* button = waitingFor.load())
            if (button->getToggleState() && g.getClipBounds().intersects (getLocalArea (button, button->getLocalBounds())))
                if (onPainted != nullptr)
                    onPainted();
    }

    ContentComponent& view;
    std::atomic<MappableButton*> waitingFor { nullptr };
    std::function<void()> onPainted;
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
    std::unique_ptr<juce::DocumentWindow> window;

    if (way == "window")
    {
        probe = std::make_unique<PaintProbe> (*view);
        window = std::make_unique<juce::DocumentWindow> ("Live input benchmark", juce::Colours::grey, 0);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (probe.get(), true);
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

    view->onPressSelected = [&] (int id, double arrivedMs) {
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
    // buttons alike in a row, after the window has settled.
    std::thread presser ([&] {
        juce::Thread::sleep (way == "window" ? 1000 : 100);
        juce::Random random (1);

        for (int i = 0; i < numPresses; ++i)
        {
            const auto before = shown.load();
            device.press ((i * 7) % 50);

            const auto start = juce::Time::getMillisecondCounter();

            while (shown.load() == before && juce::Time::getMillisecondCounter() - start < 2000)
                juce::Thread::sleep (1);

            juce::Thread::sleep (2 + random.nextInt (4));
        }

        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    presser.join();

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
