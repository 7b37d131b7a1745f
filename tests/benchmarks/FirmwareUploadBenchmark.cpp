// The firmware upload as `travik firmware upgrade IMAGE --simulate` runs it: the
// largest image the bootloader takes (63,487 bytes, 124 blocks) to the simulated
// Dalvi V+, whose bootloader answers every packet at once, with the real pauses
// and the data blocks paced as on this system.
//
// The floor is what the protocol itself asks for: its pauses (1 ms before each
// connect byte, 1 ms after each erase byte and 100 ms after the erase, 2 ms
// before each reset byte, 1 ms before every second data message) and one 33 ms
// slice per block, the least a block waits for its answer. "ratio_to_floor" is
// the wall time of one upload over that floor (goal: below 1.05).
//
// Beside it, the same pauses and slices with nothing sent: what the sleeps alone
// cost on this machine at this moment. What the upload adds to that baseline is
// what the code costs; the rest is the machine.

#include "sim/SimulatedDalvi.h"
#include "zorvane_core/Product.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_core/Waits.h"
#include "zorvane_firmware/transfer/FirmwareMessages.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
constexpr int imageSize = 63487;
constexpr int numBlocks = (imageSize + 511) / 512;
constexpr int pausesPerBlock = 530 / 2;
constexpr int commandBytes = 17;
constexpr int sliceMs = 33;

constexpr double floorMs = commandBytes * 1         // connect
                           + commandBytes * 1 + 100 // erase
                           + numBlocks * (pausesPerBlock * 1 + sliceMs)
                           + commandBytes * 2; // reset

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

void setRatioToFloor (benchmark::State& state)
{
    state.counters["ratio_to_floor"] = benchmark::Counter ((double) state.iterations() * floorMs / 1000.0,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct NoProgress final : zorvane::TransferObserver
{
    void setProgress (double) override {}
    void setStatusText (const juce::String&) override {}
};

void firmwareUpload (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The image as the command line hands it on: the bytes it read and checked.
    juce::MemoryBlock image ((size_t) imageSize);
    juce::Random random (imageSize);

    for (size_t i = 0; i < image.getSize(); ++i)
        image[i] = (char) random.nextInt (256);

    zorvane::VirtualMidiBackend bus;
    SimulatedDalvi device (bus);
    NoProgress progress;

    for (auto _ : state)
    {
        // As the command line does: the upgrade request to the device's normal
        // port brings up its bootloader (not timed).
        if (auto out = zorvane::MidiPorts::openOutputNamed (bus, device.getPortName()))
            zorvane::sendUpgradeModeEntry (*out, zorvane::Product::dalviVPlus);

        const auto start = Clock::now();
        const auto result = zorvane::uploadFirmwareImage (image, zorvane::bootloaderPortName,
                                                          zorvane::Product::dalviVPlus, progress, bus,
                                                          zorvane::Waits::real());
        state.SetIterationTime (secondsSince (start));

        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
        else if (device.getBootloader().getNumBlocks() != numBlocks)
            state.SkipWithError ("the bootloader did not take every block");
    }

    setRatioToFloor (state);
}

/** The pauses and slices of one upload, in its order, with nothing sent. */
void firmwareUploadPausesAlone (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& waits = zorvane::Waits::real();

    for (auto _ : state)
    {
        const auto start = Clock::now();

        for (int i = 0; i < 2 * commandBytes; ++i)
            waits.sleep (1);

        waits.sleep (100);

        for (int block = 0; block < numBlocks; ++block)
        {
            for (int i = 0; i < pausesPerBlock; ++i)
                waits.sleep (1);

            waits.runMessageLoop (sliceMs);
        }

        for (int i = 0; i < commandBytes; ++i)
            waits.sleep (2);

        state.SetIterationTime (secondsSince (start));
    }

    setRatioToFloor (state);
}
} // namespace

// One upload takes over half a minute, so one of each is a run.
BENCHMARK (firmwareUpload)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (1);
BENCHMARK (firmwareUploadPausesAlone)->Unit (benchmark::kSecond)->UseManualTime()->Iterations (1);
