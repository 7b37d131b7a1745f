/*
 * Checks how the editor's run options come from environment variables, and how a simulated device
 * takes the place of the system's MIDI when they ask for it. Each option test feeds a map of
 * variables through optionsFrom into RunOptions::fromVariables. It then compares the resulting
 * fields, including the problem text that collects refused values. The SimulationMode tests build
 * the simulation's bus and device either directly or through AppServices. They drive it with a
 * DalviPlus model, by hand, or with a presses script, then read back the log, the messages the
 * device sent and the effect of its faults.
 */
#include "app/device/ThisProduct.h"
#include "app/shell/AppServices.h"
#include "app/shell/RunOptions.h"
#include "app/shell/SimulatedPresses.h"
#include "app/shell/SimulationMode.h"
#include "app/ui/DeviceSelectComponent.h"
#include "tests/support/FakeWaits.h"
#include "tests/support/TempFolder.h"
#include "zorvane_core/MidiInputQueue.h"
#include "zorvane_core/MidiPorts.h"
#include "zorvane_firmware/window/DeviceSelectComponent.h"

#include <gtest/gtest.h>

#include <map>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Reads a variable from the map rather than the process environment; a name missing from the map
// reads as an empty string, which the cases treat as the variable not being set.
RunOptions optionsFrom (const std::map<std::string, juce::String>& variables)
{
    return RunOptions::fromVariables ([&] (const char* name) -> juce::String {
        const auto it = variables.find (name);
        return it != variables.end() ? it->second : juce::String();
    });
}

/** A device model of its own on the simulated bus, as the program's is. */
struct ModelOnInstalledMidi
{
    // The model talks over whatever bus it is handed, here the simulation's, with FakeWaits as its
    // waits.
    explicit ModelOnInstalledMidi (zorvane::MidiBackend& midi)
    {
        DalviPlus::Environment env (midi, waits);
        // The model's settings folder is the temporary one this object holds.
        env.settingsFolder = settings.get();
        model = std::make_unique<DalviPlus> (env);
    }

    juce::Result send()
    {
        // Picks the simulated device's output by the name the bus lists for it, then sends the
        // current mapping; the Result carries the error text for the test to print.
        model->setCurrentOutputDevice ("Dalvi V+");
        return model->sendCurrentMapping();
    }

    // Declared before model, so the folder and the waits outlive the model that was given them.
    testsupport::TempFolder settings;
    testsupport::FakeWaits waits;
    std::unique_ptr<DalviPlus> model;
};
} // namespace

//==============================================================================
TEST (RunOptions, TakeTheirSwitchesFromTheEnvironmentVariables)
{
    // Relative paths in the variables are expected back as children of the working directory.
    const auto here = juce::File::getCurrentWorkingDirectory();

    struct Case
    {
        std::map<std::string, juce::String> variables;
        bool simulated;
        juce::File log, settings;
    };

    // Spaces around the TRAVIK_MIDI value and its letter case do not matter, and any other value
    // leaves the system's MIDI. A log is kept only for the simulated device. Relative paths become
    // absolute, and a settings value of only spaces names no folder.
    const Case cases[] = {
        { {}, false, {}, {} },
        { { { "TRAVIK_MIDI", "simulated" } }, true, {}, {} },
        { { { "TRAVIK_MIDI", " Simulated " } }, true, {}, {} },
        { { { "TRAVIK_MIDI", "alsa" } }, false, {}, {} },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_LOG", "/tmp/x/device.log" } }, true, juce::File ("/tmp/x/device.log"), {} },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_LOG", "device.log" } }, true, here.getChildFile ("device.log"), {} },
        // The log belongs to the simulated device; without it there is none.
        { { { "TRAVIK_SIM_LOG", "/tmp/x/device.log" } }, false, {}, {} },
        { { { "TRAVIK_SETTINGS_DIR", "/tmp/x/settings" } }, false, {}, juce::File ("/tmp/x/settings") },
        { { { "TRAVIK_SETTINGS_DIR", "settings" } }, false, {}, here.getChildFile ("settings") },
        { { { "TRAVIK_SETTINGS_DIR", "  " } }, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        const auto options = optionsFrom (c.variables);
        EXPECT_EQ (options.simulatedMidi, c.simulated);
        EXPECT_EQ (options.simulationLog, c.log) << options.simulationLog.getFullPathName();
        EXPECT_EQ (options.settingsFolder, c.settings) << options.settingsFolder.getFullPathName();
    }

    // A value that names no MIDI is reported (and the system's service used),
    // not taken in silence.
    EXPECT_EQ (optionsFrom ({ { "TRAVIK_MIDI", "system" } }).problem, "");
    // A refused value becomes problem text that names the variable, what it held and the two
    // values that are accepted; the option itself reads as if unset.
    EXPECT_EQ (optionsFrom ({ { "TRAVIK_MIDI", "alsa" } }).problem,
               "TRAVIK_MIDI is \"alsa\": expected \"simulated\" (a simulated Dalvi V+ on a virtual MIDI bus) or "
               "\"system\" (the system's MIDI service, as when it is not set)");

    // TRAVIK_CONNECT is passed on as given, and is empty when absent.
    EXPECT_EQ (optionsFrom ({}).connectTo, "");
    EXPECT_EQ (optionsFrom ({ { "TRAVIK_CONNECT", "Dalvi V+" } }).connectTo, "Dalvi V+");
    // A presses file needs the simulated device, so TRAVIK_SIM_PRESSES on its own is dropped.
    EXPECT_EQ (optionsFrom ({ { "TRAVIK_SIM_PRESSES", "p" } }).simulationPresses, juce::File()) << "no device to press";

    // Only a value that reads 1 after trimming asks to quit after the first paint; 0 and absence
    // do not.
    EXPECT_FALSE (optionsFrom ({}).quitAfterFirstPaint);
    EXPECT_FALSE (optionsFrom ({ { "TRAVIK_QUIT_AFTER_FIRST_PAINT", "0" } }).quitAfterFirstPaint);
    EXPECT_TRUE (optionsFrom ({ { "TRAVIK_QUIT_AFTER_FIRST_PAINT", " 1 " } }).quitAfterFirstPaint);
}

// The firmware server the upgrader is handed is the one the variable names,
// read with the rest of the environment; without it, the built-in one.
TEST (RunOptions, TheFirmwareServerOfTheVariableReachesTheServices)
{
    // With no variable, the services carry the network's built-in base.
    AppServices builtIn (optionsFrom ({}));
    EXPECT_EQ (builtIn.getServices().network.serverBase, zorvane::Network::getFirmwareServerBase());

    // The variable's value reaches the services with a trailing slash added.
    AppServices mirror (optionsFrom ({ { "ZORVANE_FIRMWARE_SERVER", "http://127.0.0.1:8080/fw" } }));
    EXPECT_EQ (mirror.getServices().network.serverBase, "http://127.0.0.1:8080/fw/");
}

TEST (RunOptions, TheSimulatedDeviceAnswersAfterTheLatencyOfTheVariable)
{
    struct Case
    {
        std::map<std::string, juce::String> variables;
        int latencyMs, jitterMs;
        bool problem;
    };

    // Answers always travel on the delivery thread, as a real device's do; a value
    // that is not understood is reported and changes nothing.
    const Case cases[] = {
        { { { "TRAVIK_MIDI", "simulated" } }, 3, 1, false },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_LATENCY", "20" } }, 20, 0, false },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_LATENCY", "20+-5" } }, 20, 5, false },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_LATENCY", juce::CharPointer_UTF8 ("15\xc2\xb1"
                                                                                            "4") } },
          15,
          4,
          false },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_LATENCY", "soon" } }, 3, 1, true },
        // Without the simulated device there is nothing to delay.
        { { { "TRAVIK_SIM_LATENCY", "soon" } }, 3, 1, false },
    };

    // With no latency variable the device answers 3 ms late with 1 ms of jitter. A bare number
    // such as 20 gives no jitter, while 20+-5 gives both. A value like soon is refused only when
    // the simulated device is asked for, and the defaults stay.
    for (const auto& c : cases)
    {
        const auto options = optionsFrom (c.variables);
        // Delivery is threaded in every case, a refused value included.
        EXPECT_TRUE (options.simulationDelivery.threaded);
        EXPECT_EQ (options.simulationDelivery.latencyMs, c.latencyMs);
        EXPECT_EQ (options.simulationDelivery.jitterMs, c.jitterMs);
        EXPECT_EQ (options.problem.contains ("TRAVIK_SIM_LATENCY"), c.problem) << options.problem;
    }
}

//==============================================================================
TEST (SimulationMode, IsTheProgramsMidiWhenTheOptionsAskForIt)
{
    // Kept past the first program's block only so its address can be compared with the second
    // program's MIDI.
    const zorvane::MidiBackend* simulatedBus = nullptr;

    {
        AppServices program (optionsFrom ({ { "TRAVIK_MIDI", "simulated" } }));
        ASSERT_NE (program.getSimulation(), nullptr);
        simulatedBus = &program.getSimulation()->getBus();
        auto& midi = program.getServices().midi;

        // In simulation, the services' MIDI and the device environment's MIDI are the very bus the
        // simulation owns, and that bus lists the device's ports by name.
        EXPECT_EQ (&midi, simulatedBus);
        EXPECT_TRUE (midi.getOutputNames().contains ("Dalvi V+"));
        EXPECT_TRUE (midi.getInputNames().contains ("Dalvi V+"));
        EXPECT_EQ (&program.getDeviceEnvironment().midi, simulatedBus);
    }

    // Without the variable there is no simulation, and the device environment uses the services'
    // own MIDI.
    AppServices program (optionsFrom ({}));
    EXPECT_EQ (program.getSimulation(), nullptr);
    EXPECT_NE (&program.getServices().midi, simulatedBus);
    EXPECT_EQ (&program.getDeviceEnvironment().midi, &program.getServices().midi);
}

TEST (SimulationMode, TheDeviceAnswersOnTheDeliveryThreadByDefault)
{
    // Built with no arguments, the simulation delivers on a thread at the default latency; passing
    // a Delivery, as delayed (25) below, replaces it.
    SimulationMode simulation;
    const auto delivery = simulation.getBus().getDelivery();

    EXPECT_TRUE (delivery.threaded);
    EXPECT_EQ (delivery.latencyMs, SimulatedLatency::defaultLatencyMs);
    EXPECT_EQ (SimulationMode ({}, zorvane::VirtualMidiBackend::Delivery::delayed (25)).getBus().getDelivery().latencyMs, 25);
}

TEST (SimulationMode, LogsEachCompleteTransferAsTravikBytesPrintsIt)
{
    testsupport::TempFolder folder;
    const auto log = folder / "device.log";
    // Given a log file, the simulation writes each message of a transfer as one line of spaced
    // uppercase hex.
    SimulationMode simulation (log);
    ModelOnInstalledMidi program (simulation.getBus());

    const auto result = program.send();
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (simulation.getDevice().getError(), juce::String());

    // trimEnd drops the final newline, so fromLines yields no empty last line; one transfer makes
    // 102 lines.
    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 102);
    EXPECT_EQ (lines[0], "F0 1D 03 01 2A 00 01 7F F7"); // product 170, Mackie
    EXPECT_EQ (lines[1], "9F 09 00");                   // aid 0: Note On channel 1 ...
    EXPECT_EQ (lines[2], "9F 02 08");                   // ... note 40
    EXPECT_EQ (lines[101], "9E 7F 7F");
    EXPECT_TRUE (log.loadFileAsString().endsWith ("\n"));

    // A second transfer is appended, not merged with the first.
    ASSERT_TRUE (program.send().wasOk());
    const auto twice = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
    ASSERT_EQ (twice.size(), 204);
    EXPECT_EQ (twice[102], lines[0]);
    EXPECT_EQ (twice[203], lines[101]);
}

TEST (SimulationMode, LogsNothingOfWhatCameBeforeTheTransfer)
{
    testsupport::TempFolder folder;
    const auto log = folder / "device.log";
    SimulationMode simulation (log);

    {
        auto& bus = simulation.getBus();
        // Opens the device's output by hand and sends one note before any transfer; the port
        // closes at the end of the block, before the model opens its own.
        auto port = bus.openOutput (bus.getOutputNames().indexOf ("Dalvi V+"));
        ASSERT_NE (port, nullptr);
        port->sendMessageNow (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    }

    EXPECT_FALSE (log.exists()); // a stray message is no transfer

    // The log then starts with the transfer's first message, not with the stray note.
    ModelOnInstalledMidi program (simulation.getBus());
    ASSERT_TRUE (program.send().wasOk());

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
    ASSERT_EQ (lines.size(), 102);
    EXPECT_EQ (lines[0], "F0 1D 03 01 2A 00 01 7F F7");
}

//==============================================================================
TEST (RunOptions, TheSimulatedDeviceTakesTheFaultsOfTheVariable)
{
    struct Case
    {
        std::map<std::string, juce::String> variables;
        size_t numFaults;
        bool problem;
    };

    const Case cases[] = {
        { { { "TRAVIK_MIDI", "simulated" } }, 0, false },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_FAULTS", "twice@block:2, never@reset" } }, 2, false },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_FAULTS", "twice@block:200" } }, 0, true },
        { { { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_FAULTS", "often" }, { "TRAVIK_SIM_LATENCY", "soon" } }, 0, true },
        // Without the simulated device there is nothing to break.
        { { { "TRAVIK_SIM_FAULTS", "often" } }, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto options = optionsFrom (c.variables);
        // Faults come as a comma-separated list. One that cannot be taken, such as block:200,
        // refuses the whole variable: there are no faults, and a problem is reported. A refused
        // TRAVIK_SIM_LATENCY alongside it does not hide that problem.
        EXPECT_EQ (options.simulationFaults.size(), c.numFaults) << options.problem;
        EXPECT_EQ (options.problem.contains ("TRAVIK_SIM_FAULTS"), c.problem) << options.problem;
    }

    // Both refusals are reported.
    const auto both = optionsFrom ({ { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_FAULTS", "often" }, { "TRAVIK_SIM_LATENCY", "soon" } });
    EXPECT_TRUE (both.problem.contains ("TRAVIK_SIM_LATENCY")) << both.problem;
}

TEST (SimulationMode, TheEditorsSimulatedDeviceHasTheFaultsItIsGiven)
{
    // The fault must reach the device that AppServices builds, not only the parsed options.
    AppServices program (optionsFrom ({ { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_FAULTS", "never@request" } }));
    ASSERT_NE (program.getSimulation(), nullptr);

    auto& midi = program.getServices().midi;
    auto output = zorvane::MidiPorts::openOutputNamed (midi, "Dalvi V+");
    ASSERT_NE (output, nullptr);

    // A request written by hand and sent through the services' MIDI; under never@request the
    // device ignores it, stays out of upgrade mode and keeps its port.
    const juce::uint8 request[] { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x7F, 0x7F, 0xF7 };
    output->sendMessageNow (juce::MidiMessage (request, (int) sizeof (request)));

    EXPECT_FALSE (program.getSimulation()->getDevice().isInUpgradeMode());
    EXPECT_TRUE (midi.getOutputNames().contains ("Dalvi V+"));
}

//==============================================================================
namespace
{
/** The host's input of the simulated device: the messages its presses send. */
struct PressRecorder final : public juce::MidiInputCallback
{
    // Listens on the bus's first input, where these tests expect the simulated device, and starts
    // at once so no press is missed.
    explicit PressRecorder (zorvane::VirtualMidiBackend& bus) : input (bus.openInput (0, *this)) { input->start(); }
    // Closes the input first, so no callback reaches lines or lock while they are destroyed.
    ~PressRecorder() override { input.reset(); }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        const juce::ScopedLock sl (lock);
        // Messages may arrive on the delivery thread, hence the lock; each is kept as its bytes in
        // uppercase hex, e.g. 90 28 7F.
        lines.add (juce::String::toHexString (m.getRawData(), m.getRawDataSize()).toUpperCase());
    }

    // Polls every 10 ms for up to 500 rounds, about five seconds, and returns what has arrived
    // even when it is fewer than count, so the caller's check shows what is missing.
    juce::StringArray waitFor (int count)
    {
        for (int i = 0; i < 500; ++i)
        {
            {
                const juce::ScopedLock sl (lock);

                if (lines.size() >= count)
                    return lines;
            }

            juce::Thread::sleep (10);
        }

        const juce::ScopedLock sl (lock);
        return lines;
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
    std::unique_ptr<zorvane::MidiInputPort> input;
};
} // namespace

TEST (SimulationMode, PressesTheDevicesButtonsAsAFileSays)
{
    testsupport::TempFolder folder;
    const auto script = folder / "presses.txt";
    ASSERT_TRUE (script.replaceWithText ("1, 29\nnot a button 51\nmode HUI\n1\nmode 1\n2"));

    SimulationMode simulation ({}, zorvane::VirtualMidiBackend::Delivery::delayed (1));
    PressRecorder recorder (simulation.getBus());
    SimulatedPresses presses (simulation.getDevice(), script);

    // Asks for twelve where ten are expected, so the whole wait passes and any extra message would
    // show up in the joined string.
    const auto got = recorder.waitFor (12);
    EXPECT_EQ (got.joinIntoString ("|"), "90 28 7F|90 28 00|90 60 7F|90 60 00"
                                         "|B0 0F 0B|B0 2F 42|B0 0F 0B|B0 2F 02"
                                         "|90 29 7F|90 29 00");
}

TEST (SimulationMode, AFileOfPressesWaitsForTheEditorsInputAndLosesNothing)
{
    // 10,000 messages from a file, at once or over the delivery thread, to an
    // input whose reader takes them slowly: the device waits for room.
    testsupport::TempFolder folder;
    const auto script = folder / "presses.txt";
    juce::String text;

    // Cycles through buttons 1 to 50. Each line gives a press and a release, so the 5,000 lines
    // make the 10,000 messages read below.
    for (int i = 0; i < 5000; ++i)
        text << (i % 50 + 1) << "\n";

    ASSERT_TRUE (script.replaceWithText (text));

    // Run once with delivery during the send itself, and once over the delivery thread.
    for (const auto delivery : { zorvane::VirtualMidiBackend::Delivery::immediate(), zorvane::VirtualMidiBackend::Delivery::delayed (1) })
    {
        SCOPED_TRACE (delivery.threaded ? "delivered later" : "delivered at once");
        SimulationMode simulation ({}, delivery);
        zorvane::MidiInputQueue queue;
        auto input = zorvane::MidiPorts::openInputNamed (simulation.getBus(), simulation.getDevice().getPortName(), queue);
        ASSERT_NE (input, nullptr);
        input->start();

        SimulatedPresses presses (simulation.getDevice(), script);
        std::array<zorvane::ShortMidiMessage, 256> batch;
        int numRead = 0;
        const auto start = juce::Time::getMillisecondCounter();

        // Reads in batches of 256 until everything has come or 20 seconds have passed; the
        // unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
        // counter.
        while (numRead < 10000 && juce::Time::getMillisecondCounter() - start < 20000)
        {
            numRead += queue.read (batch.data(), (int) batch.size());
            juce::Thread::sleep (1);
        }

        EXPECT_EQ (numRead, 10000);
        EXPECT_EQ (queue.getNumDropped(), 0);
        input->stop();
    }
}

TEST (SimulationMode, AFifoOfPressesIsReadAgainAfterEachWriter)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "no FIFOs";
#else
    testsupport::TempFolder folder;
    const auto fifo = folder / "presses";
    // Only the owner may read or write the FIFO; mkfifo returns 0 on success.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto options = optionsFrom ({ { "TRAVIK_MIDI", "simulated" }, { "TRAVIK_SIM_PRESSES", fifo.getFullPathName() } });
    ASSERT_EQ (options.simulationPresses, fifo);

    // The fourth argument is the presses source, which the simulation reads itself; no
    // SimulatedPresses is made here.
    SimulationMode simulation ({}, zorvane::VirtualMidiBackend::Delivery::delayed (1), {}, options.simulationPresses);
    PressRecorder recorder (simulation.getBus());

    // Two writers one after the other, as two "echo N > FIFO" would be.
    for (const std::string text : { "1\n", "9\n" })
    {
        // Opening a FIFO for writing blocks until a reader has it open, so reaching the write
        // shows the simulation is reading. Closing the FIFO ends that writer.
        const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (::write (fd, text.data(), text.size()), (ssize_t) text.size());
        ::close (fd);
        // Waiting for this writer's press and release before opening the next keeps the writers
        // apart, so the second is read only after the first has closed.
        recorder.waitFor (text == "1\n" ? 2 : 4);
    }

    EXPECT_EQ (recorder.waitFor (4).joinIntoString ("|"), "90 28 7F|90 28 00|90 3C 7F|90 3C 00");
#endif
}
