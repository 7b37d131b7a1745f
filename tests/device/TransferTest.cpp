/*
 * Tests the message stream that sends the current map to a simulated Dalvi V+, first the start and
 * carrier messages alone, then whole transfers through the device model checked against a stream
 * built here from the factory tables. The Transfer fixture pairs a ScopedDeviceModel, whose MIDI
 * layer and wait counter the tests inspect, with a SimulatedDalvi plugged into that MIDI layer, so
 * each send shows up as the bytes the device received. Other tests cover the pause after each
 * control, repeated sends, and ports that are missing, refuse to open, are lost mid-transfer or
 * share a name with another port.
 */
#include "app/device/Messages.h"
#include "app/model/Arrays.h"
#include "tests/support/ScopedDeviceModel.h"
#include "sim/SimulatedDalvi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace Arrays;

namespace
{
using Bytes = std::vector<juce::uint8>;

// The factory codes copied by hand from the device's documentation, by aid
// (the transfer order): the Mackie Control note of each button, all on Note On
// channel 1, and the HUI zone/port pair of each Pro Tools function.
// clang-format off
    const int factoryNotes[50] = { 40, 41, 54, 55, 56, 57, 58, 59, 42, 43, 62, 63, 64, 65, 66, 67, 44, 45, 80, 81,
                                   82, 83, 50, 70, 52, 53, 76, 77, 78, 79, 51, 98, 84, 85, 86, 87, 88, 89, 90, 72,
                                   60, 61, 68, 69, 96, 71, 100, 99, 97, 73 };
// clang-format on

// clang-format off
    const juce::uint8 huiPairs[50][2] = {
        { 0x0B, 0x42 }, { 0xF7, 0xF7 }, { 0x1A, 0x44 }, { 0x1A, 0x43 }, { 0x09, 0x42 }, { 0x09, 0x43 }, { 0x09, 0x45 },
        { 0x1A, 0x41 }, { 0x0C, 0x40 }, { 0x0B, 0x47 }, { 0x18, 0x42 }, { 0x18, 0x44 }, { 0x18, 0x45 }, { 0x18, 0x41 },
        { 0x18, 0x40 }, { 0x18, 0x43 }, { 0x0B, 0x41 }, { 0x0B, 0x40 }, { 0x08, 0x47 }, { 0x08, 0x43 }, { 0x1B, 0x47 },
        { 0x14, 0x40 }, { 0xF7, 0xF6 }, { 0x08, 0x41 }, { 0x17, 0x42 }, { 0x17, 0x45 }, { 0x17, 0x40 }, { 0x17, 0x41 },
        { 0x17, 0x44 }, { 0x17, 0x43 }, { 0xF7, 0xF5 }, { 0x0D, 0x41 }, { 0x1B, 0x40 }, { 0x0C, 0x42 }, { 0x10, 0x42 },
        { 0x10, 0x43 }, { 0x0F, 0x42 }, { 0xF7, 0xF3 }, { 0xF7, 0xF2 }, { 0x08, 0x44 }, { 0x1A, 0x45 }, { 0x1A, 0x40 },
        { 0x19, 0x42 }, { 0x0C, 0x41 }, { 0x0D, 0x44 }, { 0x08, 0x42 }, { 0x0D, 0x42 }, { 0x0D, 0x43 }, { 0x0D, 0x40 },
        { 0x08, 0x45 }
    };
// clang-format on

Bytes bytesOf (const juce::MidiMessage& m)
{
    // Raw bytes of one message, so streams compare as plain byte vectors and a failure prints
    // every byte.
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

/** The whole stream the device must see for a factory map of a mode. */
std::vector<Bytes> expectedFactoryStream (int mode)
{
    std::vector<Bytes> stream;
    // In the start message the byte after 0x2A is 1 only for mode 2, and the next byte is the mode
    // plus one. So mode 0 gives 0x00, 0x01 and mode 2 gives 0x01, 0x03, as StartMessageForEachMode
    // expects.
    stream.push_back ({ 0xF0, 0x1D, 0x03, 0x01, 0x2A, (juce::uint8) (mode == 2 ? 1 : 0), (juce::uint8) (mode + 1), 0x7F, 0xF7 });

    // Each of the 50 controls, in aid order, gives two code bytes: its huiPairs pair in mode 2,
    // otherwise 0x90 followed by its factory note.
    for (int aid = 0; aid < 50; ++aid)
    {
        const juce::uint8 b0 = mode == 2 ? huiPairs[aid][0] : 0x90;
        const juce::uint8 b1 = mode == 2 ? huiPairs[aid][1] : (juce::uint8) factoryNotes[aid];
        // A code byte goes out as its high and low nibble in the two data bytes of a carrier,
        // because MIDI data bytes cannot exceed 0x7F. For example, 0x90 becomes 0x9F, 0x09, 0x00,
        // the same bytes CarrierKeepsAVelocityOfZero checks.
        stream.push_back ({ 0x9F, (juce::uint8) (b0 >> 4), (juce::uint8) (b0 & 0x0F) });
        stream.push_back ({ 0x9F, (juce::uint8) (b1 >> 4), (juce::uint8) (b1 & 0x0F) });
    }

    // One start message, 100 carriers and this end message make the 102 messages the later tests
    // count.
    stream.push_back ({ 0x9E, 0x7F, 0x7F });
    return stream;
}

class Transfer : public ::testing::Test
{
protected:
    juce::Result send()
    {
        return model->sendCurrentMapping();
    }

    testsupport::ScopedDeviceModel model;
    // Declared after model, so model.midi already exists when the simulated device plugs into it.
    SimulatedDalvi device { model.midi };
};
} // namespace

//==============================================================================
TEST (TransferMessages, StartMessageForEachMode)
{
    const struct
    {
        int mode;
        Bytes expected;
    } cases[] = {
        { 0, { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x01, 0x7F, 0xF7 } },
        { 1, { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x02, 0x7F, 0xF7 } },
        { 2, { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x01, 0x03, 0x7F, 0xF7 } },
        { 3, { 0xF0, 0x1D, 0x03, 0x01, 0x2A, 0x00, 0x04, 0x7F, 0xF7 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (Messages::makeStart (170, c.mode)), c.expected) << "mode " << c.mode;

    EXPECT_EQ (bytesOf (Messages::makeEnd()), (Bytes { 0x9E, 0x7F, 0x7F }));
}

TEST (TransferMessages, CarrierKeepsAVelocityOfZero)
{
    // A zero low nibble gives velocity 0, which MIDI reads as a Note Off. These cases check that
    // makeCarrier still emits the 0x9F status with a 0x00 byte.
    EXPECT_EQ (bytesOf (Messages::makeCarrier (0x90)), (Bytes { 0x9F, 0x09, 0x00 }));
    EXPECT_EQ (bytesOf (Messages::makeCarrier (0xF7)), (Bytes { 0x9F, 0x0F, 0x07 }));
    EXPECT_EQ (bytesOf (Messages::makeCarrier (0x00)), (Bytes { 0x9F, 0x00, 0x00 }));
}

//==============================================================================
TEST_F (Transfer, FactoryMapsGoOutAsTheGoldenStreams)
{
    // The port is chosen once, and the device's record is cleared before each mode's send.
    model->setCurrentOutputDevice ("Dalvi V+");

    for (int mode = 0; mode < 4; ++mode)
    {
        SCOPED_TRACE ("mode " + std::to_string (mode));
        device.clear();
        // The loop index is also the CtMode value, so the start message's mode byte and
        // getMapping().mode are both compared against it.
        model->setCtMode ((CtMode::Type) mode);

        ASSERT_TRUE (send().wasOk());
        EXPECT_EQ (device.getReceivedMessages(), expectedFactoryStream (mode));
        EXPECT_EQ (device.getError(), "");
        EXPECT_EQ (device.getMapping().mode, mode);
    }
}

TEST_F (Transfer, UserDefinedEditReachesTheDevice)
{
    // Control id 5 (aid 4) set to Control Change, channel 3, controller 20.
    model->setCtMode (CtMode::UserDefined);
    // Only the code table ud is written here, and the transfer still picks the entry up.
    ud[aids[4] + 1][0] = 0xB2;
    ud[aids[4] + 1][1] = 0x14;
    model->setCurrentOutputDevice ("Dalvi V+");

    ASSERT_TRUE (send().wasOk());

    const auto messages = device.getReceivedMessages();
    // Message 0 is the start, then come two per aid, so aid 4 is messages 9 and 10. 0xB2 splits
    // into 0x0B, 0x02 and 0x14 into 0x01, 0x04.
    EXPECT_EQ (messages[1 + 2 * 4], (Bytes { 0x9F, 0x0B, 0x02 }));
    EXPECT_EQ (messages[2 + 2 * 4], (Bytes { 0x9F, 0x01, 0x04 }));
    EXPECT_EQ (device.getMapping().entries[4], (std::array<juce::uint8, 2> { 0xB2, 0x14 }));
}

TEST_F (Transfer, ProToolsSendsTheEntryOfEachControlsFunction)
{
    // Control id 1 now triggers function 49, whose pair is the last entry.
    model->setCtMode (CtMode::ProTools);
    // Only the function number of control 1 changes; what reaches the device is function 49's pair
    // from huiPairs.
    model->getCurrentMap().getControlById (1).setProperty (Tags::value, 49, nullptr);
    model->setCurrentOutputDevice ("Dalvi V+");

    ASSERT_TRUE (send().wasOk());
    EXPECT_EQ (device.getMapping().entries[0], (std::array<juce::uint8, 2> { 0x08, 0x45 }));
}

TEST_F (Transfer, PausesTwoMillisecondsAfterEachControl)
{
    // Where each pause falls: how many messages the device had when it began.
    std::vector<size_t> receivedAtPause;
    std::vector<long long> sleptSoFar;

    // Runs at each pause and records how many messages had arrived and the sleep time so far. The
    // time already includes the pause just taken, hence 2 at the first pause.
    model.waits.onWait = [&] {
        receivedAtPause.push_back (device.getReceivedMessages().size());
        sleptSoFar.push_back (model.waits.sleptMs);
    };

    model->setCurrentOutputDevice ("Dalvi V+");
    ASSERT_TRUE (send().wasOk());

    // One 2 ms pause per control: 50 × 2 = 100 ms.
    EXPECT_EQ (model.waits.numSleeps, 50);
    EXPECT_EQ (model.waits.sleptMs, 100);

    // After the start message and each control's two: messages 3, 5, ..., 101,
    // so the last pause comes before the end message too.
    std::vector<size_t> expected;
    std::vector<long long> expectedSlept;

    // The first pause follows the start message and control 0's two carriers, which is 3 messages.
    // Each later control adds two, up to 1 + 2 × 50 = 101.
    for (size_t n = 3; n <= 101; n += 2)
    {
        expected.push_back (n);
        expectedSlept.push_back ((long long) n - 1); // 2 ms each: 2, 4, ..., 100
    }

    EXPECT_EQ (receivedAtPause, expected);
    EXPECT_EQ (sleptSoFar, expectedSlept);
    // 101 messages at the last pause plus the end message.
    EXPECT_EQ (device.getReceivedMessages().size(), 102u);
}

TEST_F (Transfer, SendingTwiceSendsTheSameStreamAndClosesThePortEachTime)
{
    model->setCtMode (CtMode::Logic);
    model->setCurrentOutputDevice ("Dalvi V+");

    ASSERT_TRUE (send().wasOk());
    // No output stays open after a send, so the second send has to open the port again.
    EXPECT_EQ (model.midi.getNumOpenOutputs(), 0);
    ASSERT_TRUE (send().wasOk());
    EXPECT_EQ (model.midi.getNumOpenOutputs(), 0);

    const auto messages = device.getReceivedMessages();
    ASSERT_EQ (messages.size(), 204u);
    // The second 102 messages equal the first, so a send carries nothing over from the one before.
    EXPECT_TRUE (std::equal (messages.begin(), messages.begin() + 102, messages.begin() + 102));
    EXPECT_EQ (device.getNumCompleteTransfers(), 2);
}

TEST_F (Transfer, FailuresSendNothing)
{
    struct Case
    {
        const char* port;
        const char* expected;
    };
    // The name match is exact: the lower-case "dalvi v+" does not find the "Dalvi V+" port.
    const Case cases[] = {
        { "", "No device selected" },
        { "dalvi v+", "dalvi v+: device does not exist" },
        { "IAC Bus", "IAC Bus: device does not exist" },
    };

    for (const auto& c : cases)
    {
        model->setCurrentOutputDevice (c.port);
        const auto result = send();
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.expected);
    }

    // Checked once, after all cases: none of the failures sent a message or left a port open.
    EXPECT_TRUE (device.getReceivedMessages().empty());
    EXPECT_EQ (model.midi.getNumOpenOutputs(), 0);
}

TEST_F (Transfer, PortThatCannotBeOpenedIsReported)
{
    model.midi.setRefusesToOpen ("Dalvi V+", true);
    model->setCurrentOutputDevice ("Dalvi V+");

    // The error uses the same "port: reason" form as the other failures.
    EXPECT_EQ (send().getErrorMessage(), "Dalvi V+: could not open device");
    EXPECT_TRUE (device.getReceivedMessages().empty());
}

// Regression: a port that went away or was replaced in the middle of a transfer
// was reported as "Done!" though the device had only part of the map. The port
// is looked at every five controls (ten messages), so the count is what the last
// look still found sent.
TEST_F (Transfer, Fault_PortLostDuringTransferIsAFailureWithTheCountSent)
{
    enum class Loss
    {
        unplugged,
        replugged,        // the same device back under a new port of its name
        replacedByAnother // another device takes the name
    };

    struct Case
    {
        Loss loss;
        int atMessage;
        const char* expected;
        int numReachedBefore;
    };

    // The reported count is the last of messages 11, 21, …, 91 the port check still found sent
    // before the loss. Losing the port at message 20 gives 11, at 50 gives 41 and at 101 gives 91.
    // numReachedBefore equals atMessage because the message that triggers the loss still arrives.
    const Case cases[] = {
        { Loss::unplugged, 20, "Dalvi V+: device disconnected during transfer; 11 of 102 messages sent", 20 },
        { Loss::unplugged, 101, "Dalvi V+: device disconnected during transfer; 91 of 102 messages sent", 101 },
        { Loss::replugged, 20, "Dalvi V+: device disconnected and came back during transfer (send again); 11 of 102 messages sent", 20 },
        { Loss::replacedByAnother, 50, "Dalvi V+: device disconnected and came back during transfer (send again); 41 of 102 messages sent", 50 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        device.clear();
        std::unique_ptr<SimulatedDalvi> other;

        // Runs as each message arrives. At the chosen count it unplugs the device, and in the two
        // "came back" cases it puts a port of the same name back.
        device.onMessage = [&] (int count) {
            if (count != c.atMessage)
                return;

            device.unplug();

            if (c.loss == Loss::replugged)
                device.plugIn();
            else if (c.loss == Loss::replacedByAnother)
                other = std::make_unique<SimulatedDalvi> (model.midi);
        };

        model->setCurrentOutputDevice ("Dalvi V+");
        const auto result = send();

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.expected);
        EXPECT_EQ ((int) device.getReceivedMessages().size(), c.numReachedBefore);
        EXPECT_EQ (device.getNumCompleteTransfers(), 0);
        EXPECT_EQ (model.midi.getNumOpenOutputs(), 0);

        if (other != nullptr)
        {
            // The device that took over the name got nothing, so the transfer did not carry on
            // over the new port.
            EXPECT_TRUE (other->getReceivedMessages().empty());
        }

        // Reset for the next case: no handler, no second device, and the original device plugged
        // in again.
        device.onMessage = nullptr;
        other = nullptr;

        if (! device.isPluggedIn())
            device.plugIn();
    }
}

TEST_F (Transfer, Fault_TwoPortsOfTheChosenNameAreRefusedAsAmbiguous)
{
    // A second device of the same kind, plugged in under the same name.
    struct Listener final : public zorvane::VirtualMidiDevice
    {
        void receive (const juce::String&, const juce::MidiMessage&) override { ++numReceived; }
        std::atomic<int> numReceived { 0 };
    } second;

    // A second port now carries the name the model selects.
    model.midi.plugIn ("Dalvi V+", second);

    model->setCurrentOutputDevice ("Dalvi V+");
    const auto result = send();

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Dalvi V+: more than one MIDI output port has this name, so it is not clear "
                                         "which device is meant; nothing was sent (unplug the other device)");
    EXPECT_TRUE (device.getReceivedMessages().empty());
    // Neither device received anything, so the ambiguity is found before any message goes out.
    EXPECT_EQ (second.numReceived, 0);
    EXPECT_EQ (model.midi.getNumOpenOutputs(), 0);

    // Once the other one has gone, the name is clear again.
    model.midi.unplug ("Dalvi V+", second);
    // With only one port of that name left, the same selection sends normally.
    EXPECT_TRUE (send().wasOk());
    EXPECT_EQ (device.getNumCompleteTransfers(), 1);
}
