#include "tests/support/DelayedAnswers.h"
#include "tests/support/FakeWaits.h"
#include "tests/support/TempFolder.h"
#include "sim/SimulatedBootloader.h"
#include "sim/SimulatedLatency.h"
#include "zorvane_core/VirtualMidiBackend.h"
#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <cstdlib>
#include <atomic>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;
using Phase = SimulatedBootloader::Phase;

const juce::String bootPort ("Zorvane firmware upgrade");

class RecordingObserver final : public zorvane::TransferObserver
{
public:
    void setProgress (double p) override { progress.push_back (p); }
    void setStatusText (const juce::String& t) override { statusTexts.add (t); }

    std::vector<double> progress;
    juce::StringArray statusTexts;
};

/** Sits on the port in front of another device: records what the host sends,
    then hands it on (or swallows it, when there is nobody behind).
*/
class Tap final : public zorvane::VirtualMidiDevice
{
public:
    void receive (const juce::String& port, const juce::MidiMessage& message) override
    {
        messages.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());

        if (onMessage != nullptr)
            onMessage (messages.size() - 1);

        if (behind != nullptr)
            behind->receive (port, message);
    }

    zorvane::VirtualMidiDevice* behind = nullptr;
    std::vector<Bytes> messages;

    /** Runs as each message arrives, before the device behind sees it, with the
        message's place (from 0) among all received.
    */
    std::function<void (size_t)> onMessage;
};

/** Answers every complete command packet (17 carrier messages) with one fixed message. */
class FixedAnswerDevice final : public zorvane::VirtualMidiDevice
{
public:
    FixedAnswerDevice (zorvane::VirtualMidiBackend& b, juce::MidiMessage a) : bus (b), answer (std::move (a)) {}

    void receive (const juce::String& port, const juce::MidiMessage&) override
    {
        if (++received % 17 == 0)
            bus.sendToHost (port, answer);
    }

private:
    zorvane::VirtualMidiBackend& bus;
    juce::MidiMessage answer;
    int received = 0;
};

/** The virtual bus as it is, but every output refuses to open. */
class NoOutputsBackend final : public zorvane::MidiBackend
{
public:
    explicit NoOutputsBackend (zorvane::MidiBackend& b) : inner (b) {}

    juce::StringArray getOutputNames() override { return inner.getOutputNames(); }
    juce::StringArray getInputNames() override { return inner.getInputNames(); }
    std::unique_ptr<zorvane::MidiOutputPort> openOutput (int) override { return {}; }
    std::unique_ptr<zorvane::MidiInputPort> openInput (int i, juce::MidiInputCallback& c) override { return inner.openInput (i, c); }

private:
    zorvane::MidiBackend& inner;
};

Bytes makeImage (size_t size)
{
    Bytes image (size);
    juce::Random random ((juce::int64) size);

    for (auto& b : image)
        b = (juce::uint8) random.nextInt (256);

    return image;
}

Bytes paddedToBlocks (Bytes image)
{
    image.resize ((image.size() + 511) / 512 * 512, 0xFF);
    return image;
}

Bytes bytesOf (const juce::MemoryBlock& block)
{
    auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

struct ScopedMacMajor
{
    explicit ScopedMacMajor (int value) : previous (zorvane::_mac_major) { zorvane::_mac_major = value; }
    ~ScopedMacMajor() { zorvane::_mac_major = previous; }
    int previous;
};

/** A bootloader on the virtual bus, a handler with its ports open, and instant waits. */
struct UploadRig
{
    explicit UploadRig (int pid = 170)
    {
        tap.behind = &bootloader;
        midi.plugIn (bootPort, tap);
        handler = std::make_unique<zorvane::MidiInputHandler> (observer, pid, midi, waits);
        handler->start (bootPort);
    }

    ~UploadRig()
    {
        handler.reset();
        midi.unplug (bootPort);
    }

    /** Answers as a device does: on the bus's delivery thread, latencyMs
        (give or take jitterMs) after each packet, while each wait slice of
        the transfer really runs the message loop for realSliceMs.
    */
    void answerLikeHardware (int latencyMs, int jitterMs, int realSliceMs)
    {
        midi.setDelivery (zorvane::VirtualMidiBackend::Delivery::delayed (latencyMs, jitterMs));
        waits.realSliceMs = realSliceMs;
    }

    /** Answers as the simulated device of `travik --simulate` and the editor's
        simulation mode does by default, while the transfer waits in slices of
        its real length; the blocks paced as here, so that each packet starts
        the count of real slices afresh (a time-out then costs a few of them).
    */
    void answerAtDefaultLatency()
    {
        midi.setDelivery (SimulatedLatency::standard());
        waits.realSliceMs = 33;
        waits.realSlicesInARow = 8;
        paced.emplace (15);
    }

    void loadImage (const Bytes& image)
    {
        const auto file = temp / "firmware.bin";
        file.replaceWithData (image.data(), image.size());
        handler->openProgram (file);
    }

    bool progressStayedInRange() const
    {
        for (auto p : observer.progress)
            if (p < 0.8 || p > 1.0)
                return false;

        return true;
    }

    zorvane::VirtualMidiBackend midi;
    SimulatedBootloader bootloader { midi, bootPort }; // answers through the tap, not plugged itself
    Tap tap;
    testsupport::FakeWaits waits;
    testsupport::TempFolder temp;
    RecordingObserver observer;
    std::unique_ptr<zorvane::MidiInputHandler> handler;
    std::optional<ScopedMacMajor> paced;
};

enum class Latency
{
    zero,
    standard
};

const char* nameOf (Latency latency)
{
    return latency == Latency::zero ? "at zero latency" : "at the default latency";
}

void answerAt (Latency latency, UploadRig& rig)
{
    if (latency == Latency::standard)
        rig.answerAtDefaultLatency();
}

} // namespace

//==============================================================================
TEST (MidiInputHandler, ImageSizeLimits)
{
    struct Case
    {
        size_t size;
        bool accepted;
        int blocks;
    };

    const Case cases[] = {
        { 0, false, 0 },
        { 511, false, 0 },
        { 512, true, 1 },
        { 1021, true, 2 },
        { 1025, true, 3 },
        { 63487, true, 124 },
        { 63488, false, 0 },
        { 70000, false, 0 }
    };

    for (const auto& c : cases)
    {
        UploadRig rig;
        const auto image = makeImage (c.size);
        rig.loadImage (image);

        const auto result = rig.handler->sendProgram();

        if (! c.accepted)
        {
            EXPECT_EQ (result.getErrorMessage(), "Wrong file or cannot find this file!") << c.size;
            EXPECT_TRUE (rig.tap.messages.empty()) << c.size;
            EXPECT_TRUE (rig.observer.progress.empty()) << c.size;
            continue;
        }

        ASSERT_TRUE (result.wasOk()) << c.size << ": " << result.getErrorMessage();
        EXPECT_EQ (rig.bootloader.getFirstError(), "") << c.size;
        EXPECT_EQ (rig.bootloader.getNumBlocks(), c.blocks) << c.size;
        EXPECT_EQ (bytesOf (rig.bootloader.getImage()), paddedToBlocks (image)) << c.size;
        EXPECT_EQ (rig.bootloader.getNumResets(), 1) << c.size;
        EXPECT_TRUE (rig.progressStayedInRange()) << c.size;

        // Connect, erase and reset are 17 messages each; every block is 530.
        EXPECT_EQ (rig.tap.messages.size(), (size_t) (3 * 17 + c.blocks * 530)) << c.size;
    }
}

TEST (MidiInputHandler, MissingOrUnreadableFileIsRefused)
{
    UploadRig rig;
    rig.handler->openProgram (rig.temp / "nothing-here.bin");

    EXPECT_EQ (rig.handler->sendProgram().getErrorMessage(), "Wrong file or cannot find this file!");
    EXPECT_TRUE (rig.tap.messages.empty());

    // A good image replaced by a missing one leaves none.
    rig.loadImage (makeImage (600));
    rig.handler->openProgram (rig.temp / "gone.bin");
    EXPECT_EQ (rig.handler->getProgramSize(), 0u);
}

TEST (MidiInputHandler, FirstMessagesAreTheConnectPacket)
{
    UploadRig rig;
    rig.loadImage (makeImage (512));
    ASSERT_TRUE (rig.handler->sendProgram().wasOk());

    std::vector<Bytes> connect (10, Bytes { 0x9F, 0x05, 0x05 });
    connect.insert (connect.end(), { Bytes { 0x9F, 0x01, 0x0D }, Bytes { 0x9F, 0x00, 0x03 }, Bytes { 0x9F, 0x00, 0x00 },
                                     Bytes { 0x9F, 0x04, 0x09 }, Bytes { 0x9F, 0x07, 0x0F }, Bytes { 0x9F, 0x00, 0x00 },
                                     Bytes { 0x9F, 0x03, 0x0A } });

    ASSERT_GE (rig.tap.messages.size(), connect.size());
    EXPECT_EQ (std::vector<Bytes> (rig.tap.messages.begin(), rig.tap.messages.begin() + 17), connect);

    // The reset packet closes the transfer: ... 0x02, 0x00, checksum 0xBD.
    const auto& last = rig.tap.messages;
    EXPECT_EQ (last[last.size() - 3], Bytes ({ 0x9F, 0x00, 0x02 }));
    EXPECT_EQ (last[last.size() - 1], Bytes ({ 0x9F, 0x0B, 0x0D }));
}

TEST (MidiInputHandler, EraseParameterFollowsTheProduct)
{
    struct Case
    {
        int pid;
        int eraseParameter;
    };

    for (const auto& c : { Case { 170, 0x70 }, Case { 94, 0x71 }, Case { 130, 0x71 }, Case { 110, 0x70 } })
    {
        UploadRig rig (c.pid);
        rig.loadImage (makeImage (700));

        EXPECT_TRUE (rig.handler->sendProgram().wasOk()) << c.pid;
        EXPECT_EQ (rig.bootloader.getEraseParameter(), c.eraseParameter) << c.pid;
    }
}

//==============================================================================
TEST (MidiInputHandler, ProgressAndStatusThroughATransfer)
{
    UploadRig rig;
    rig.loadImage (makeImage (1025));
    ASSERT_TRUE (rig.handler->sendProgram().wasOk());

    // total = 1,025 + 3; after the third block 0.8 + 0.2 * 1,536 / 1,028 would pass 1.
    const std::vector<double> expected { 0.8,
                                         0.8 + 0.2 * 1.0 / 1028.0,
                                         0.8 + 0.2 * 2.0 / 1028.0,
                                         0.8 + 0.2 * 512.0 / 1028.0,
                                         0.8 + 0.2 * 1024.0 / 1028.0,
                                         1.0 };

    ASSERT_EQ (rig.observer.progress.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ (rig.observer.progress[i], expected[i]) << i;

    EXPECT_EQ (rig.observer.statusTexts, juce::StringArray ({ "Connecting...", "Erasing...", "Installing...", "Resetting..." }));
}

TEST (MidiInputHandler, ProgressAfterConnectOfA1021ByteImage)
{
    UploadRig rig;
    rig.bootloader.setSilentAt (Phase::erase);
    rig.loadImage (makeImage (1021));
    rig.handler->sendProgram();

    ASSERT_GE (rig.observer.progress.size(), 2u);
    EXPECT_DOUBLE_EQ (rig.observer.progress[1], 0.8 + 0.2 * 1.0 / 1024.0);
}

//==============================================================================
namespace
{
/** Every fault the simulated bootloader can be given, and how a transfer of a
    1,200-byte image (three blocks) ends with it.
*/
struct FaultCase
{
    const char* name;
    std::function<void (SimulatedBootloader&)> inject;
    const char* message;
    const char* lastStatus;
    int blocksWritten;
};

const std::vector<FaultCase>& faultCases()
{
    static const std::vector<FaultCase> cases {
        { "silent at connect", [] (SimulatedBootloader& b) { b.setSilentAt (Phase::connect); },
          "Could not connect to hardware", "Connecting...", 0 },
        { "silent at erase", [] (SimulatedBootloader& b) { b.setSilentAt (Phase::erase); },
          "Could not erase existing firmware", "Erasing...", 0 },
        { "silent at blocks", [] (SimulatedBootloader& b) { b.setSilentAt (Phase::block); },
          "Could not write new firmware", "Installing...", 1 },
        { "silent at reset", [] (SimulatedBootloader& b) { b.setSilentAt (Phase::reset); },
          "Could not reset the device", "Resetting...", 3 },
        { "answers stop after block 1", [] (SimulatedBootloader& b) { b.stopAnsweringAfterBlock (1); },
          "Could not write new firmware", "Installing...", 3 },
        { "connect answered as an erase", [] (SimulatedBootloader& b) { b.answerWrongAt (Phase::connect, 0x00); },
          "Could not connect to hardware", "Connecting...", 0 },
        { "erase answered as a block", [] (SimulatedBootloader& b) { b.answerWrongAt (Phase::erase, 0x01); },
          "Could not erase existing firmware", "Erasing...", 0 },
        { "block answered with 0x03", [] (SimulatedBootloader& b) { b.answerWrongAt (Phase::block, 0x03); },
          "Could not write new firmware", "Installing...", 1 },
        { "reset answered as connect", [] (SimulatedBootloader& b) { b.answerWrongAt (Phase::reset, 0x7F); },
          "Could not reset the device", "Resetting...", 3 },
    };

    return cases;
}

void expectFaultEndsInItsMessage (const FaultCase& c, UploadRig& rig)
{
    c.inject (rig.bootloader);
    rig.loadImage (makeImage (1200));

    const auto result = rig.handler->sendProgram();

    EXPECT_EQ (result.getErrorMessage(), c.message) << c.name;
    EXPECT_EQ (rig.observer.statusTexts[rig.observer.statusTexts.size() - 1], c.lastStatus) << c.name;
    EXPECT_EQ (rig.bootloader.getNumBlocks(), c.blocksWritten) << c.name;
    EXPECT_EQ (rig.bootloader.getFirstError(), "") << c.name;
    EXPECT_TRUE (rig.progressStayedInRange()) << c.name;
    EXPECT_EQ (rig.waits.loopMs, rig.waits.numLoops * 33) << c.name;

    // The ports stay open for the wizard to close.
    EXPECT_TRUE (rig.handler->hasInput() && rig.handler->hasOutput()) << c.name;
}
} // namespace

TEST (MidiInputHandler, EachFaultEndsInItsMessage)
{
    for (const auto latency : { Latency::zero, Latency::standard })
    {
        for (const auto& c : faultCases())
        {
            SCOPED_TRACE (nameOf (latency));
            UploadRig rig;
            answerAt (latency, rig);
            expectFaultEndsInItsMessage (c, rig);
        }
    }
}

TEST (MidiInputHandler, PortVanishingMidTransfer)
{
    // The bootloader itself sits on the port and leaves the bus after block 1.
    zorvane::VirtualMidiBackend midi;
    SimulatedBootloader bootloader (midi);
    bootloader.plugIn();
    bootloader.unplugAfterBlock (1);

    testsupport::FakeWaits waits;
    RecordingObserver observer;
    testsupport::TempFolder temp;

    zorvane::MidiInputHandler handler (observer, 170, midi, waits);
    handler.start (bootPort);
    ASSERT_TRUE (handler.hasInput() && handler.hasOutput());

    const auto image = makeImage (2000);
    (temp / "fw.bin").replaceWithData (image.data(), image.size());
    handler.openProgram (temp / "fw.bin");

    EXPECT_EQ (handler.sendProgram().getErrorMessage(), "Could not write new firmware");
    EXPECT_FALSE (bootloader.isPluggedIn());
    EXPECT_EQ (bootloader.getNumBlocks(), 2);
    EXPECT_EQ (observer.statusTexts[observer.statusTexts.size() - 1], "Installing...");
    EXPECT_LE (observer.progress.back(), 1.0);
}

TEST (MidiInputHandler, WaitLengthsInSlices)
{
    struct Case
    {
        Phase silentPhase;
        int expectedSlices;
    };

    // Answered waits cost nothing, except that every block waits one slice first,
    // and the reset waits for two slices of quiet.
    const Case cases[] = {
        { Phase::connect, 180 },
        { Phase::erase, 180 },
        { Phase::block, 180 },
        { Phase::reset, 180 + 2 + 2 }
    };

    for (const auto& c : cases)
    {
        UploadRig rig;
        rig.bootloader.setSilentAt (c.silentPhase);
        rig.loadImage (makeImage (1024));
        rig.handler->sendProgram();

        EXPECT_EQ (rig.waits.numLoops, c.expectedSlices) << (int) c.silentPhase;
    }
}

TEST (MidiInputHandler, PausesOfTheProtocol)
{
    struct Case
    {
        int macMajor;
        size_t imageSize;
        long long sleptMs;
    };

    // Connect 17 x 1 ms, erase 17 x 1 ms + 100 ms, reset 17 x 2 ms; from macOS
    // 10.15 on, 1 ms before every second data message (265 per block).
    const Case cases[] = {
        { 14, 512, 17 + 117 + 34 },
        { 0, 1500, 17 + 117 + 34 },
        { 15, 512, 17 + 117 + 265 + 34 },
        { 15, 1500, 17 + 117 + 3 * 265 + 34 }
    };

    for (const auto& c : cases)
    {
        const ScopedMacMajor macMajor (c.macMajor);
        UploadRig rig;
        rig.loadImage (makeImage (c.imageSize));

        ASSERT_TRUE (rig.handler->sendProgram().wasOk());
        EXPECT_EQ (rig.waits.sleptMs, c.sleptMs) << c.macMajor << " " << c.imageSize;
    }
}

TEST (MidiInputHandler, RunsAgainAfterAFailure)
{
    UploadRig rig;
    rig.bootloader.stopAnsweringAfterBlock (0);
    const auto image = makeImage (1600);
    rig.loadImage (image);

    EXPECT_EQ (rig.handler->sendProgram().getErrorMessage(), "Could not write new firmware");

    rig.bootloader.clearFaults();
    ASSERT_TRUE (rig.handler->sendProgram().wasOk());

    EXPECT_EQ (rig.bootloader.getFirstError(), ""); // block numbers restarted at 0
    EXPECT_EQ (rig.bootloader.getNumConnects(), 2);
    EXPECT_EQ (bytesOf (rig.bootloader.getImage()), paddedToBlocks (image));
    EXPECT_EQ (rig.bootloader.getImageSha256(),
               juce::SHA256 (paddedToBlocks (image).data(), paddedToBlocks (image).size()).toHexString());
}

//==============================================================================
TEST (MidiInputHandler, AnswerHandling)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage answer;
        const char* message; // what the transfer then says
    };

    const juce::uint8 universalSysEx[] { 0x7F, 0x7F, 0x06, 0x01 };
    const juce::uint8 otherMakersSysEx[] { 0x01, 0x02 };

    // The device answers every command with the same message: one that counts as
    // the connect answer gets the transfer as far as the erase.
    const Case cases[] = {
        { "one byte (active sensing)", juce::MidiMessage (0xFE), "Could not connect to hardware" },
        { "second byte 0x03", juce::MidiMessage (0x9F, 0x03, 0x00), "Could not connect to hardware" },
        { "erase answer", juce::MidiMessage (0x9F, 0x00, 0x00), "Could not connect to hardware" },
        { "connect, any first byte", juce::MidiMessage (0x80, 0x7F, 0x40), "Could not erase existing firmware" },
        { "connect in two bytes", juce::MidiMessage (0xC0, 0x7F), "Could not erase existing firmware" },
        // SysEx is no answer, whatever its second byte: F0 7F ... is a universal
        // real-time message, F0 01 ... one of another maker's.
        { "SysEx F0 7F", juce::MidiMessage::createSysExMessage (universalSysEx, 4), "Could not connect to hardware" },
        { "SysEx F0 01", juce::MidiMessage::createSysExMessage (otherMakersSysEx, 2), "Could not connect to hardware" }
    };

    for (const auto& c : cases)
    {
        zorvane::VirtualMidiBackend midi;
        FixedAnswerDevice device (midi, c.answer);
        midi.plugIn (bootPort, device);

        testsupport::FakeWaits waits;
        RecordingObserver observer;
        testsupport::TempFolder temp;
        const auto image = makeImage (512);
        (temp / "fw.bin").replaceWithData (image.data(), image.size());

        zorvane::MidiInputHandler handler (observer, 170, midi, waits);
        handler.start (bootPort);
        handler.openProgram (temp / "fw.bin");

        EXPECT_EQ (handler.sendProgram().getErrorMessage(), c.message) << c.name;
    }
}

//==============================================================================
TEST (MidiInputHandler, PortsOpenAndClose)
{
    zorvane::VirtualMidiBackend midi;
    SimulatedBootloader bootloader (midi);
    bootloader.plugIn();

    testsupport::FakeWaits waits;
    RecordingObserver observer;

    {
        zorvane::MidiInputHandler handler (observer, 170, midi, waits);

        handler.start ("Zorvane firmware upgrade 2"); // the name must match exactly
        EXPECT_FALSE (handler.hasInput() || handler.hasOutput());

        handler.start (bootPort);
        handler.start (bootPort); // replaces, doesn't add
        EXPECT_TRUE (handler.hasInput() && handler.hasOutput());
        EXPECT_EQ (midi.getNumOpenInputs(), 1);
        EXPECT_EQ (midi.getNumOpenOutputs(), 1);

        handler.stop();
        EXPECT_EQ (midi.getNumOpenInputs(), 0);
        EXPECT_EQ (midi.getNumOpenOutputs(), 0);

        handler.start (bootPort);
    }

    EXPECT_EQ (midi.getNumOpenInputs(), 0);
    EXPECT_EQ (midi.getNumOpenOutputs(), 0);
}

TEST (MidiInputHandler, RefusesWithoutPorts)
{
    zorvane::VirtualMidiBackend midi;
    SimulatedBootloader bootloader (midi);
    bootloader.plugIn();

    testsupport::FakeWaits waits;
    RecordingObserver observer;
    testsupport::TempFolder temp;
    const auto image = makeImage (512);
    (temp / "fw.bin").replaceWithData (image.data(), image.size());

    zorvane::MidiInputHandler noPorts (observer, 170, midi, waits);
    noPorts.openProgram (temp / "fw.bin");
    EXPECT_EQ (noPorts.sendProgram().getErrorMessage(), "No MIDI input device is open");

    NoOutputsBackend inputsOnly (midi);
    zorvane::MidiInputHandler inputOnly (observer, 170, inputsOnly, waits);
    inputOnly.start (bootPort);
    inputOnly.openProgram (temp / "fw.bin");
    EXPECT_EQ (inputOnly.sendProgram().getErrorMessage(), "No MIDI output device is open");

    EXPECT_EQ (bootloader.getNumConnects(), 0);
    EXPECT_TRUE (observer.progress.empty());
}

//==============================================================================
namespace
{
/** Waits that take no time and note each pause, with the number of messages
    the device had received when it came.
*/
struct PauseLog final : public zorvane::Waits
{
    explicit PauseLog (const Tap& t) : tap (t) {}

    void sleep (int milliseconds) override { pauses.push_back ({ milliseconds, tap.messages.size() }); }
    void runMessageLoop (int) override {}

    const Tap& tap;
    std::vector<std::pair<int, size_t>> pauses;
};
} // namespace

TEST (FirmwareUpload, Fault3_CommandLineUploadPacesItsDataBlocks)
{
    // The command line never opens the wizard, so nothing else sets the pacing.
    const ScopedMacMajor macMajor (0);

    const auto system = (int) juce::SystemStats::getOperatingSystemType();

    if ((system & 0xff00) == juce::SystemStats::MacOSX && system < juce::SystemStats::MacOSX_10_15)
        GTEST_SKIP() << "macOS before 10.15 sends its data blocks unpaced";

    zorvane::VirtualMidiBackend midi;
    SimulatedBootloader bootloader (midi, bootPort);
    Tap tap;
    tap.behind = &bootloader;
    midi.plugIn (bootPort, tap);

    const auto image = makeImage (1100);

    PauseLog waits (tap);
    RecordingObserver observer;
    const auto result = zorvane::uploadFirmwareImage (juce::MemoryBlock (image.data(), image.size()), bootPort, 170,
                                                      observer, midi, waits);

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (bytesOf (bootloader.getImage()), paddedToBlocks (image));

    // Each pause with the number of messages sent before it: 1 ms before each
    // connect byte, 1 ms after each erase byte and 100 ms after the erase, 1 ms
    // before every second data message (3 blocks of 530), 2 ms before each reset
    // byte.
    std::vector<std::pair<int, size_t>> expected;
    size_t sent = 0;

    for (int i = 0; i < 17; ++i)
        expected.push_back ({ 1, sent++ });

    for (int i = 0; i < 17; ++i)
        expected.push_back ({ 1, ++sent });

    expected.push_back ({ 100, sent });

    for (int i = 0; i < 3 * 530; ++i, ++sent)
        if (i % 2 == 1)
            expected.push_back ({ 1, sent });

    for (int i = 0; i < 17; ++i)
        expected.push_back ({ 2, sent++ });

    EXPECT_EQ (sent, tap.messages.size());
    EXPECT_EQ (waits.pauses, expected);

    midi.unplug (bootPort);
}

TEST (FirmwareUpload, ReportsAPortThatDoesNotOpen)
{
    zorvane::VirtualMidiBackend midi;
    testsupport::FakeWaits waits;
    RecordingObserver observer;

    EXPECT_EQ (zorvane::uploadFirmwareImage (juce::MemoryBlock(), bootPort, 170, observer, midi, waits).getErrorMessage(),
               "Could not open the selected MIDI input device: Zorvane firmware upgrade");
    EXPECT_EQ (midi.getNumOpenInputs() + midi.getNumOpenOutputs(), 0);
}

//==============================================================================
namespace
{
/** Posts the quit message, as the application's quit() does, once the given
    block has been answered.
*/
struct QuitAfterBlock final : public zorvane::TransferObserver
{
    explicit QuitAfterBlock (int b) : block (b) {}

    void setProgress (double) override
    {
        // The connect, the erase and the start of the blocks come first.
        if (++numProgressCalls == 3 + block + 1)
            juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    void setStatusText (const juce::String&) override {}

    const int block;
    int numProgressCalls = 0;
};

/** An upload with the real waits to a bootloader that answers each packet 20 ms
    later from another thread, with a quit after block 3. Ends the process: a
    quit can't be taken back, and the message loop is no good for anything
    else afterwards.
*/
[[noreturn]] void uploadWithAQuitHalfWay()
{
    const ScopedMacMajor unpaced (0); // the pauses don't matter here, the waits do

    zorvane::VirtualMidiBackend bus;
    SimulatedBootloader bootloader (bus);
    bootloader.plugIn();
    testsupport::DelayedAnswers midi (bus, std::chrono::milliseconds (20));

    testsupport::TempFolder temp;
    const auto image = makeImage (8 * 512);
    (temp / "fw.bin").replaceWithData (image.data(), image.size());

    QuitAfterBlock observer (3);
    zorvane::MidiInputHandler handler (observer, 170, midi, zorvane::Waits::real());
    handler.start (bootPort);
    handler.openProgram (temp / "fw.bin");

    const auto result = handler.sendProgram();
    handler.stop();

    std::cerr << "upload: " << (result.wasOk() ? juce::String ("ok") : result.getErrorMessage())
              << ", blocks written: " << bootloader.getNumBlocks() << std::endl;
    std::_Exit (result.wasOk() ? 0 : 1);
}
} // namespace

TEST (FirmwareUploadDeathTest, Fault4_AQuitDoesNotCutAnUploadShort)
{
    // The upload runs in a process of its own, started afresh (threads are about).
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (uploadWithAQuitHalfWay(), ::testing::ExitedWithCode (0), "upload: ok, blocks written: 8");
}

//==============================================================================
// The bootloader's answers as a real device's come: on another thread (the bus's
// delivery thread, standing in for the MIDI service's input thread), some
// milliseconds after each packet, while the transfer waits in its slices.

namespace
{
/** A second listener on a port, counting what reaches it. */
struct CountingInput final : public juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override { ++count; }

    std::atomic<int> count { 0 };
};
} // namespace

TEST (MidiInputHandlerOnTheDeliveryThread, WholeUploadWithAnswersComingLate)
{
    UploadRig rig;
    rig.answerLikeHardware (10, 5, 33);
    const auto image = makeImage (1100);
    rig.loadImage (image);

    const auto result = rig.handler->sendProgram();

    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (rig.bootloader.getFirstError(), "");
    EXPECT_EQ (bytesOf (rig.bootloader.getImage()), paddedToBlocks (image));
    EXPECT_EQ (rig.bootloader.getNumResets(), 1);
    EXPECT_TRUE (rig.progressStayedInRange());
    EXPECT_EQ (rig.observer.statusTexts, juce::StringArray ({ "Connecting...", "Erasing...", "Installing...", "Resetting..." }));

    // No answer was there at the first look: connect, erase and reset each
    // waited at least one slice, as every block does.
    EXPECT_GE (rig.waits.numLoops, 3 + 3);
}

TEST (MidiInputHandlerOnTheDeliveryThread, EachFaultEndsInItsMessage)
{
    for (const auto& c : faultCases())
    {
        UploadRig rig;
        rig.answerLikeHardware (10, 5, 1);
        expectFaultEndsInItsMessage (c, rig);
    }
}

TEST (MidiInputHandlerOnTheDeliveryThread, ThePortVanishingWhileAnAnswerIsOnItsWayEndsCleanly)
{
    for (const auto leavesByItself : { true, false })
    {
        SCOPED_TRACE (leavesByItself ? "the device leaves after answering block 1" : "unplugged while block 1's answer travels");

        zorvane::VirtualMidiBackend midi (zorvane::VirtualMidiBackend::Delivery::delayed (20));
        SimulatedBootloader bootloader (midi);
        bootloader.plugIn();

        testsupport::FakeWaits waits;
        waits.realSliceMs = 1;

        if (leavesByItself)
            bootloader.unplugAfterBlock (1);
        else
            waits.onWait = [&] {
                if (bootloader.getNumBlocks() == 2 && bootloader.isPluggedIn())
                    bootloader.unplug();
            };

        RecordingObserver observer;
        testsupport::TempFolder temp;
        const auto image = makeImage (2000);
        (temp / "fw.bin").replaceWithData (image.data(), image.size());

        zorvane::MidiInputHandler handler (observer, 170, midi, waits);
        handler.start (bootPort);
        handler.openProgram (temp / "fw.bin");

        // Block 1's answer still arrives; block 2 goes nowhere and is never answered.
        EXPECT_EQ (handler.sendProgram().getErrorMessage(), "Could not write new firmware");
        EXPECT_FALSE (bootloader.isPluggedIn());
        EXPECT_EQ (bootloader.getNumBlocks(), 2);
        EXPECT_EQ (observer.statusTexts[observer.statusTexts.size() - 1], "Installing...");

        handler.stop();
        EXPECT_EQ (midi.getNumOpenInputs(), 0);
        EXPECT_EQ (midi.getNumOpenOutputs(), 0);
    }
}

TEST (MidiInputHandlerOnTheDeliveryThread, AnAnswerArrivingAfterTheHostGaveUpAndWentAway)
{
    // The device answers the connect packet only after the host's wait ran out
    // (its slices cost no time here), and by then the host is gone.
    constexpr int latencyMs = 300;

    UploadRig rig;
    rig.answerLikeHardware (latencyMs, 0, 0);
    rig.loadImage (makeImage (600));

    CountingInput other;
    auto otherInput = rig.midi.openInput (rig.midi.getInputNames().indexOf (bootPort), other);
    otherInput->start();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (rig.handler->sendProgram().getErrorMessage(), "Could not connect to hardware");
    EXPECT_EQ (rig.waits.numLoops, 180);

    rig.handler.reset();

    while (other.count.load() == 0 && juce::Time::getMillisecondCounterHiRes() - started < latencyMs + 5000)
        juce::Thread::sleep (5);

    // The answer travelled and reached the listener that was left, nobody else.
    EXPECT_EQ (other.count.load(), 1);
    EXPECT_EQ (rig.bootloader.getNumConnects(), 1);
    EXPECT_EQ (rig.midi.getNumOpenInputs(), 1);
    otherInput.reset();
}

//==============================================================================
// The device's answers carry no block number: only when an answer came ties it
// to a packet. An answer counts only after its packet's last byte went out, once.

namespace
{
using Misbehaviour = SimulatedBootloader::Misbehaviour;

const juce::uint8 blockAnswer[] { 0x9F, 0x01, 0x00 };

/** Where the connect, erase and block packets of a transfer start among the
    messages the device receives: 0, 17, then 34 + 530 n.
*/
constexpr size_t startOfBlock (int n) { return 34 + 530 * (size_t) n; }
} // namespace

TEST (MidiInputHandler, EachAnswerCountsOnlyOnceAndOnlyAfterItsPacket)
{
    struct Case
    {
        const char* name;
        std::function<void (UploadRig&)> inject;
        const char* message; // nullptr: the transfer goes through
        int blocksWritten;
        bool reset; // whether the device was sent its reset (and so started)
    };

    const auto once = [] (Phase phase, Misbehaviour what, int block = -1) {
        return [=] (UploadRig& rig) { rig.bootloader.misbehaveOnceAt (phase, what, block); };
    };

    // Three blocks. At either latency, every answer more than one per packet, or
    // of the wrong kind, ends the transfer; after the blocks, before the reset.
    const Case cases[] {
        { "connect answered twice", once (Phase::connect, Misbehaviour::twice), "Could not connect to hardware", 0, false },
        { "erase answered twice", once (Phase::erase, Misbehaviour::twice), "Could not erase existing firmware", 0, false },
        { "erase answered early", once (Phase::erase, Misbehaviour::early), "Could not erase existing firmware", 0, false },
        { "block 1 answered twice", once (Phase::block, Misbehaviour::twice, 1), "Could not write new firmware", 2, false },
        { "block 1 answered early", once (Phase::block, Misbehaviour::early, 1), "Could not write new firmware", 2, false },
        { "block 0 answered early", once (Phase::block, Misbehaviour::early, 0), "Could not write new firmware", 1, false },
        { "last block answered twice", once (Phase::block, Misbehaviour::twice, 2), "Could not write new firmware", 3, false },
        { "last block answered early", once (Phase::block, Misbehaviour::early, 2), "Could not write new firmware", 3, false },
        { "block 1 answered early, then refused", [] (UploadRig& rig) {
              rig.bootloader.misbehaveOnceAt (Phase::block, Misbehaviour::early, 1);
              rig.bootloader.misbehaveOnceAt (Phase::block, Misbehaviour::refuse, 1); },
          "Could not write new firmware", 2, false },
        { "last block answered early, then refused", [] (UploadRig& rig) {
              rig.bootloader.misbehaveOnceAt (Phase::block, Misbehaviour::early, 2);
              rig.bootloader.misbehaveOnceAt (Phase::block, Misbehaviour::refuse, 2); },
          "Could not write new firmware", 3, false },
        { "reset answered twice", once (Phase::reset, Misbehaviour::twice), "Could not reset the device", 3, true },
        { "reset answered early", once (Phase::reset, Misbehaviour::early), "Could not reset the device", 3, true },
        { "block 1 answered late", once (Phase::block, Misbehaviour::late, 1), "Could not write new firmware", 2, false },
        { "block 1 refused", once (Phase::block, Misbehaviour::refuse, 1), "Could not write new firmware", 2, false },
        { "block 1 vanishes", once (Phase::block, Misbehaviour::vanish, 1), "Could not write new firmware", 2, false },
    };

    for (const auto latency : { Latency::zero, Latency::standard })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + nameOf (latency));

            UploadRig rig;
            answerAt (latency, rig);
            c.inject (rig);
            rig.loadImage (makeImage (1200));

            const auto result = rig.handler->sendProgram();

            EXPECT_EQ (result.getErrorMessage(), c.message);
            EXPECT_EQ (rig.bootloader.getNumBlocks(), c.blocksWritten);
            EXPECT_EQ (rig.bootloader.getNumResets(), c.reset ? 1 : 0);
            EXPECT_EQ (rig.bootloader.getFirstError(), "");
            EXPECT_TRUE (rig.progressStayedInRange());
        }
    }
}

TEST (MidiInputHandler, TheResetWaitsForAnAnswerStillOnItsWay)
{
    // The last block's answer comes a second time, sent once the host has seen
    // the first: the block's wait is over, and before, the reset went out at
    // once and started a device that had answered once too often. A device whose
    // answers take long is waited for longer.
    for (const auto latencyMs : { -1, 100 }) // -1: the simulator's default
    {
        SCOPED_TRACE (latencyMs);
        UploadRig rig;

        if (latencyMs < 0)
            rig.answerAtDefaultLatency();
        else
            rig.answerLikeHardware (latencyMs, 0, 33);

        // Progress: the start, the connect, the erase, then one per block.
        constexpr size_t progressAfterTheBlocks = 3 + 3;
        auto sent = false;

        rig.waits.onWait = [&] {
            if (! sent && rig.observer.progress.size() == progressAfterTheBlocks)
            {
                sent = true;
                rig.midi.sendToHost (bootPort, juce::MidiMessage (blockAnswer, 3));
            }
        };

        rig.loadImage (makeImage (1200));

        EXPECT_EQ (rig.handler->sendProgram().getErrorMessage(), "Could not write new firmware");
        EXPECT_TRUE (sent);
        EXPECT_EQ (rig.bootloader.getNumBlocks(), 3);
        EXPECT_EQ (rig.bootloader.getNumResets(), 0);
        EXPECT_EQ (rig.observer.statusTexts[rig.observer.statusTexts.size() - 1], "Installing...");
    }
}

TEST (MidiInputHandler, AConnectAnsweredEarly)
{
    // The connect erases nothing, and until it is answered whatever comes may be
    // left over from an earlier run: an answer that arrives before the connect's
    // last byte is let go. At zero latency the early answer is such a one, and
    // the connect's true answer counts; where answers travel, the early one
    // arrives after the last byte and the true one is an answer too many.
    for (const auto latency : { Latency::zero, Latency::standard })
    {
        SCOPED_TRACE (nameOf (latency));
        UploadRig rig;
        answerAt (latency, rig);
        rig.bootloader.misbehaveOnceAt (Phase::connect, Misbehaviour::early);
        const auto image = makeImage (1200);
        rig.loadImage (image);

        const auto result = rig.handler->sendProgram();

        if (latency == Latency::zero)
        {
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (bytesOf (rig.bootloader.getImage()), paddedToBlocks (image));
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), "Could not connect to hardware");
            EXPECT_EQ (rig.bootloader.getNumErases(), 0);
        }
    }
}

TEST (MidiInputHandler, ADuplicateAnswerNeverStandsInForALostOne)
{
    // Block 1's answer comes a second time while block 2 goes out, and block 2's
    // own answer is lost: block 2 must not pass on the duplicate. Before, the
    // duplicate raised the flag the next block waited for, and the transfer
    // ended in success with a block the device never took.
    struct Case
    {
        int block;        // the block whose answer is lost
        size_t byteIndex; // where in that block the duplicate of the one before arrives
    };

    const Case cases[] { { 1, 0 }, { 1, 1 }, { 1, 264 }, { 1, 528 }, { 2, 0 }, { 2, 528 }, { 3, 100 } };

    for (const auto& c : cases)
    {
        UploadRig rig;
        rig.bootloader.misbehaveOnceAt (Phase::block, Misbehaviour::never, c.block);
        rig.tap.onMessage = [&rig, at = startOfBlock (c.block) + c.byteIndex] (size_t index) {
            if (index == at)
                rig.midi.sendToHost (bootPort, juce::MidiMessage (blockAnswer, 3));
        };

        rig.loadImage (makeImage (2000));

        EXPECT_EQ (rig.handler->sendProgram().getErrorMessage(), "Could not write new firmware")
            << c.block << " " << c.byteIndex;
        EXPECT_EQ (rig.bootloader.getNumResets(), 0) << c.block << " " << c.byteIndex;
        EXPECT_EQ (rig.bootloader.getNumBlocks(), c.block + 1) << c.block << " " << c.byteIndex;
    }
}

TEST (MidiInputHandler, AStrayAnswerWhileNoneIsAwaitedEndsTheTransfer)
{
    struct Case
    {
        const char* name;
        size_t at;                // the message during which the stray answers come
        juce::MidiMessage answer; // what comes
        int times;                // how many of it, one right after the other
        const char* message;      // nullptr: the transfer goes through
    };

    const auto answer = [] (juce::uint8 code) { return juce::MidiMessage (0x9F, code, 0); };
    const juce::uint8 sysEx[] { 0x01, 0x01, 0x00 };
    const juce::uint8 blockAnswerAndMore[] { 0x9F, 0x01, 0x00, 0x55 };

    const Case cases[] {
        // Before the connect is answered, it is let go: nothing is erased yet, and
        // it may be a late answer to a run that gave up.
        { "a block answer during the connect", 3, answer (0x01), 1, nullptr },
        { "a refusal during the connect", 16, answer (SimulatedBootloader::refusalByte), 1, nullptr },
        { "a reset answer during the erase", 20, answer (0x02), 1, "Could not erase existing firmware" },
        { "a refusal during the erase", 20, answer (SimulatedBootloader::refusalByte), 1, "Could not erase existing firmware" },
        { "erase answers streaming in during the erase", 18, answer (0x00), 5, "Could not erase existing firmware" },
        { "a refusal during block 1", startOfBlock (1) + 300, answer (SimulatedBootloader::refusalByte), 1, "Could not write new firmware" },
        { "a connect answer during block 0", startOfBlock (0) + 10, answer (0x7F), 1, "Could not write new firmware" },
        { "an erase answer during block 1", startOfBlock (1) + 200, answer (0x00), 1, "Could not write new firmware" },
        { "a block answer with a byte more during block 1", startOfBlock (1) + 200,
          juce::MidiMessage (blockAnswerAndMore, 4), 1, "Could not write new firmware" },
        { "SysEx noise during block 1", startOfBlock (1) + 100, juce::MidiMessage::createSysExMessage (sysEx, 3), 20, nullptr },
        { "a block answer during the reset", startOfBlock (2) + 5, answer (0x01), 1, "Could not reset the device" },
    };

    for (const auto latency : { Latency::zero, Latency::standard })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + nameOf (latency));
            UploadRig rig;
            answerAt (latency, rig);
            rig.tap.onMessage = [&rig, &c] (size_t index) {
                for (int i = 0; index == c.at && i < c.times; ++i)
                    rig.midi.sendToHost (bootPort, c.answer);
            };

            rig.loadImage (makeImage (1024));

            EXPECT_EQ (rig.handler->sendProgram().getErrorMessage(), c.message != nullptr ? c.message : "");
            EXPECT_EQ (rig.bootloader.getFirstError(), "");
            EXPECT_EQ (rig.bootloader.getNumResets(), c.message == nullptr || juce::String (c.message).contains ("reset") ? 1 : 0);
        }
    }
}

TEST (MidiInputHandler, AnAnswerTooLateForOneRunIsNotTakenByTheNext)
{
    // An answer is held back until the host sends again: the run gives up, and
    // the stale answer arrives as the next run's connect goes out. It counts for
    // nothing there, and the next run goes through.
    for (const auto latency : { Latency::zero, Latency::standard })
    {
        for (const auto phase : { Phase::connect, Phase::erase, Phase::block, Phase::reset })
        {
            // Here every pause takes no time, and the whole connect goes out before
            // a stale connect answer has travelled: it can't be told from the
            // connect's own, which then comes as one too many and stops this run
            // too (harmlessly: nothing was erased). With the real pauses it arrives
            // while the connect still goes out.
            if (latency == Latency::standard && phase == Phase::connect)
                continue;

            SCOPED_TRACE (juce::String (nameOf (latency)) + ", phase " + juce::String ((int) phase));
            UploadRig rig;
            answerAt (latency, rig);
            rig.bootloader.misbehaveOnceAt (phase, Misbehaviour::late, 1);
            const auto image = makeImage (1600);
            rig.loadImage (image);

            EXPECT_TRUE (rig.handler->sendProgram().failed());

            const auto again = rig.handler->sendProgram();
            ASSERT_TRUE (again.wasOk()) << again.getErrorMessage();
            EXPECT_EQ (bytesOf (rig.bootloader.getImage()), paddedToBlocks (image));
            EXPECT_EQ (rig.bootloader.getFirstError(), "");
        }
    }
}

TEST (MidiInputHandler, AnswersOutsideATransferAreIgnored)
{
    UploadRig rig;
    rig.loadImage (makeImage (600));

    // Before any run, and between runs: nothing is awaited, and nothing is held
    // against the next run either.
    rig.midi.sendToHost (bootPort, juce::MidiMessage (0x9F, 0x01, 0));
    ASSERT_TRUE (rig.handler->sendProgram().wasOk());

    rig.midi.sendToHost (bootPort, juce::MidiMessage (0x9F, 0x02, 0));
    rig.midi.sendToHost (bootPort, juce::MidiMessage (0x9F, 0x7F, 0));
    EXPECT_TRUE (rig.handler->sendProgram().wasOk());
}

TEST (MidiInputHandlerOnTheDeliveryThread, AnswersLateOnAnotherThreadStillCount)
{
    // Answers that arrive well after the packet, from the bus's own thread, are
    // the device's genuine answers and must never be refused.
    for (const auto latencyMs : { 0, 1, 15 })
    {
        UploadRig rig;
        rig.answerLikeHardware (latencyMs, latencyMs / 2, 5);
        const auto image = makeImage (1700);
        rig.loadImage (image);

        const auto result = rig.handler->sendProgram();
        ASSERT_TRUE (result.wasOk()) << latencyMs << ": " << result.getErrorMessage();
        EXPECT_EQ (bytesOf (rig.bootloader.getImage()), paddedToBlocks (image)) << latencyMs;
    }
}

//==============================================================================
TEST (MidiInputHandler, KnowsWhenItLeftTheDeviceHalfWritten)
{
    UploadRig rig;
    rig.loadImage (makeImage (1200));
    EXPECT_FALSE (rig.handler->leftDeviceHalfWritten());

    struct Step
    {
        const char* name;
        std::function<void (SimulatedBootloader&)> fault; // nullptr: a good run
        bool halfWritten;
    };

    // In order, on one handler: what each run leaves behind.
    const Step steps[] {
        { "connect unanswered: nothing was erased", [] (auto& b) { b.setSilentAt (Phase::connect); }, false },
        { "erase unanswered: it went out", [] (auto& b) { b.setSilentAt (Phase::erase); }, true },
        { "a good run", nullptr, false },
        { "block 0 unanswered", [] (auto& b) { b.setSilentAt (Phase::block); }, true },
        { "then connect unanswered: still half written", [] (auto& b) { b.setSilentAt (Phase::connect); }, true },
        { "reset unanswered", [] (auto& b) { b.setSilentAt (Phase::reset); }, true },
        { "a good run at last", nullptr, false },
        { "a duplicate answer to block 1", [] (auto& b) { b.misbehaveOnceAt (Phase::block, Misbehaviour::twice, 1); }, true },
    };

    for (const auto& step : steps)
    {
        rig.bootloader.clearFaults();

        if (step.fault != nullptr)
            step.fault (rig.bootloader);

        const auto result = rig.handler->sendProgram();
        EXPECT_EQ (result.wasOk(), step.fault == nullptr) << step.name;
        EXPECT_EQ (rig.handler->leftDeviceHalfWritten(), step.halfWritten) << step.name;
    }
}

TEST (MidiInputHandler, TheEraseFollowsTheProductSetLast)
{
    struct Case
    {
        int createdFor, setTo, eraseParameter;
    };

    const Case cases[] { { 170, 94, 0x71 }, { 170, 130, 0x71 }, { 94, 170, 0x70 }, { 130, 117, 0x70 }, { 170, 170, 0x70 } };

    for (const auto& c : cases)
    {
        UploadRig rig (c.createdFor);
        rig.handler->setPid (c.setTo);
        EXPECT_EQ (rig.handler->getPid(), c.setTo);
        rig.loadImage (makeImage (700));

        EXPECT_TRUE (rig.handler->sendProgram().wasOk()) << c.createdFor << " " << c.setTo;
        EXPECT_EQ (rig.bootloader.getEraseParameter(), c.eraseParameter) << c.createdFor << " " << c.setTo;
    }
}

TEST (MidiInputHandler, RefusesIdsThatAreNoProductBeforeSendingAnything)
{
    struct Case
    {
        int pid;
        bool known;
    };

    // 182 and 183 have an erase byte of their own but are no product of ours;
    // 999999 is past the erase table; 110 has no port name but is a product.
    const Case cases[] { { 999999, false }, { 182, false }, { 183, false }, { 171, false }, { 0, false }, { -1, false }, { 2000, false }, { 110, true }, { 186, true }, { 79, true } };

    for (const auto& c : cases)
    {
        UploadRig rig;
        rig.handler->setPid (c.pid);
        rig.loadImage (makeImage (600));

        const auto result = rig.handler->sendProgram();

        if (c.known)
        {
            EXPECT_TRUE (result.wasOk()) << c.pid;
            continue;
        }

        EXPECT_EQ (result.getErrorMessage(), "Unknown product id " + juce::String (c.pid));
        EXPECT_TRUE (rig.tap.messages.empty()) << c.pid;
        EXPECT_TRUE (rig.observer.progress.empty()) << c.pid;
        EXPECT_FALSE (rig.handler->leftDeviceHalfWritten()) << c.pid;

        // The command line's upload refuses it before it opens a port.
        zorvane::VirtualMidiBackend midi;
        SimulatedBootloader bootloader (midi);
        bootloader.plugIn();
        const auto upload = zorvane::uploadFirmwareImage (rig.handler->getProgramData(), bootPort, c.pid, rig.observer, midi, rig.waits);
        EXPECT_EQ (upload.getErrorMessage(), "Unknown product id " + juce::String (c.pid));
        EXPECT_EQ (bootloader.getNumConnects(), 0);
        EXPECT_EQ (midi.getNumOpenInputs() + midi.getNumOpenOutputs(), 0);
    }
}
