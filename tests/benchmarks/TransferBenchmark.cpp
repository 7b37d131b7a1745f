// The mapping transfer against the virtual MIDI bus with the real 2 ms pauses.
// The protocol's floor is its 50 pauses of 2 ms; "ratio_to_floor" is the wall
// time of one transfer divided by that floor (goal: below 1.10). Beside it, the
// 50 pauses alone with nothing sent: what the sleeps cost on this machine at
// this moment, so that what the transfer adds can be told from a busy machine.

#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"
#include "sim/SimulatedDalvi.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_core/Waits.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
constexpr int numPauses = 50;
constexpr double floorSeconds = numPauses * 0.002;

void setRatioToFloor (benchmark::State& state)
{
    state.counters["ratio_to_floor"] = benchmark::Counter ((double) state.iterations() * floorSeconds,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void transferToSimulatedDevice (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto settings = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("travik-bench", {}, false);
    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);

    {
        DalviPlus::Environment env (bus, zorvane::Waits::real());
        env.settingsFolder = settings;
        DalviPlus model (env);
        model.setCtMode ((CtMode::Type) state.range (0));
        model.setCurrentOutputDevice (device.getPortName());

        for (auto _ : state)
            if (model.sendCurrentMapping().failed())
                state.SkipWithError ("transfer failed");

        setRatioToFloor (state);
    }

    settings.deleteRecursively();

    if (device.getNumCompleteTransfers() != (int) state.iterations())
        state.SkipWithError ("the device did not decode every transfer");
}

void transferPausesAlone (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& waits = zorvane::Waits::real();

    for (auto _ : state)
        for (int i = 0; i < numPauses; ++i)
            waits.sleep (2);

    setRatioToFloor (state);
}
} // namespace

BENCHMARK (transferToSimulatedDevice)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
BENCHMARK (transferPausesAlone)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

BENCHMARK_MAIN();
