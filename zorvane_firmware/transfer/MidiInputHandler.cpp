#include "zorvane_firmware/transfer/MidiInputHandler.h"

#include "zorvane_firmware/transfer/FirmwareMessages.h"

#include "zorvane_core/Product.h"
#include "zorvane_core/UncutWork.h"

namespace zorvane
{

int _mac_major = 0;

void setMacMajorForThisSystem()
{
    _mac_major = (int) juce::SystemStats::getOperatingSystemType() - 0x100;
}

namespace
{
    constexpr int sliceMs = 33;
    constexpr int slicesPerWait = 180;

    // As long as any other answer is awaited: long enough for a slow flash page,
    // short enough to notice a device that went away.
    constexpr int slicesPerBlock = 180;

    // Before the reset, once per upload: at least two slices (a sixth of a
    // percent of the largest upload), or twice the longest an answer of this
    // transfer took to come, when that is longer: an answer more, sent with
    // one already come, can be on its way that long.
    constexpr int quietSlicesBeforeReset = 2;

    constexpr double progressBase = 0.8;
    constexpr double progressSpan = 0.2;

    //==============================================================================
    // The answer state in one word, so that both threads change all of it at once:
    // bits 0-1 the answers since the wait opened (0, 1, 2 for more), bit 2 a fault
    // seen, bit 3 a transfer running, bits 4-6 the answer awaited, bits 8-31 the
    // number of the wait.
    constexpr juce::uint32 countMask = 0x3;
    constexpr juce::uint32 faultBit = 0x4;
    constexpr juce::uint32 runningBit = 0x8;
    constexpr int awaitedShift = 4;
    constexpr juce::uint32 awaitedMask = 0x7u << awaitedShift;
    constexpr int numberShift = 8;

    constexpr juce::uint32 answerCount (juce::uint32 word) noexcept { return word & countMask; }
    constexpr juce::uint32 awaitedOf (juce::uint32 word) noexcept { return (word & awaitedMask) >> awaitedShift; }
    constexpr juce::uint32 numberOf (juce::uint32 word) noexcept { return word >> numberShift; }
} // namespace

//==============================================================================
MidiInputHandler::MidiInputHandler (TransferObserver& o, int productId, MidiBackend& m, Waits& w)
    : owner (o), midi (m), waits (w), pid (productId)
{
}

MidiInputHandler::~MidiInputHandler()
{
    programData.reset();
    midiOutput.reset();
    midiInput.reset();
}

//==============================================================================
void MidiInputHandler::start (const juce::String& portName)
{
    stop();

    const auto inputIndex = midi.getInputNames().indexOf (portName);
    auto newInput = inputIndex >= 0 ? midi.openInput (inputIndex, *this) : nullptr;
    auto newOutput = MidiPorts::openOutputNamed (midi, portName);

    midiInput = std::move (newInput);
    midiOutput = std::move (newOutput);

    if (midiInput != nullptr)
        midiInput->start();
}

void MidiInputHandler::stop()
{
    if (midiInput == nullptr)
        return;

    midiInput->stop();
    midiInput.reset();
    midiOutput.reset();
}

//==============================================================================
void MidiInputHandler::openProgram (const juce::File& file)
{
    // One byte more than the largest image is enough to know that a file is too
    // large, and nothing but a regular file is opened, so a FIFO can't hang us.
    juce::MemoryBlock image;
    FirmwareImage::readFile (file, image);
    openProgram (image, file);
}

void MidiInputHandler::openProgram (const juce::MemoryBlock& image, const juce::File& source)
{
    programData = image;
    programSize = (juce::uint64) programData.getSize();
    programFile = source;
}

void MidiInputHandler::setPid (int newPid) noexcept
{
    pid = newPid;
}

bool MidiInputHandler::leftDeviceHalfWritten() const noexcept
{
    return halfWritten;
}

juce::Result MidiInputHandler::checkProductId (int productId)
{
    // The erase parameter and the file names are known only for our products; a
    // guessed parameter could erase the wrong part of another device's flash.
    if (! Product::isKnown (productId))
        return juce::Result::fail ("Unknown product id " + juce::String (productId));

    return juce::Result::ok();
}

//==============================================================================
juce::Result MidiInputHandler::sendProgram()
{
    if (midiInput == nullptr)
        return juce::Result::fail ("No MIDI input device is open");

    if (midiOutput == nullptr)
        return juce::Result::fail ("No MIDI output device is open");

    if (! FirmwareImage::hasPossibleSize ((juce::int64) programSize))
        return juce::Result::fail ("Wrong file or cannot find this file!");

    if (const auto known = checkProductId (pid); known.failed())
        return known;

    // A signal or a quit that asks the program to end waits for the end of the
    // upload, which it is told how long that takes.
    UncutWork uncut (UncutWork::Kind::upload);
    uncut.setBlocksLeft (numBlocks());

    beginAnswers();
    const auto result = runTransfer (uncut);
    endAnswers();
    uncut.setSucceeded (result.wasOk());

    if (result.wasOk())
        halfWritten = false;

    return result;
}

int MidiInputHandler::numBlocks() const noexcept
{
    return (int) ((programSize + FirmwareLimits::blockSize - 1) / FirmwareLimits::blockSize);
}

juce::Result MidiInputHandler::runTransfer (UncutWork& uncut)
{
    const auto total = programSize + 3;

    setProgressForStep (0, total);
    owner.setStatusText ("Connecting...");

    const auto connectWait = sendCommand (makeConnectPacket(), Answer::connect, 1, 0);

    if (waitFor (connectWait) != Outcome::answered)
        return juce::Result::fail ("Could not connect to hardware");

    setProgressForStep (1, total);
    owner.setStatusText ("Erasing...");

    const auto eraseFailed = juce::Result::fail ("Could not erase existing firmware");

    if (faultSeen())
        return eraseFailed;

    // From the first erase byte on, the device may no longer hold a whole firmware.
    halfWritten = true;
    const auto eraseWait = sendCommand (makeErasePacket (pid), Answer::erase, 0, 1);
    waits.sleep (100);

    if (waitFor (eraseWait) != Outcome::answered)
        return eraseFailed;

    setProgressForStep (2, total);
    owner.setStatusText ("Installing...");

    const auto writeFailed = juce::Result::fail ("Could not write new firmware");
    int messagesSent = 0;

    // From here on, see "What the host can and cannot tell" in the class comment.

    for (int block = 0; (juce::uint64) block * FirmwareLimits::blockSize < programSize; ++block)
    {
        if (faultSeen())
            return writeFailed;

        const auto blockWait = sendBlock (block, messagesSent);

        if (waitForBlock (blockWait) != Outcome::answered)
            return writeFailed;

        setProgressForStep ((juce::uint64) (block + 1) * FirmwareLimits::blockSize, total);
        uncut.setBlocksLeft (numBlocks() - (block + 1));
    }

    // The reset starts whatever the device holds, and nothing after it can be
    // taken back: it goes out only when the device gave exactly one answer per
    // packet, with a moment's quiet for one still on its way.
    if (! quietBeforeReset())
        return writeFailed;

    owner.setStatusText ("Resetting...");

    const auto resetFailed = juce::Result::fail ("Could not reset the device");

    const auto resetWait = sendCommand (makeResetPacket(), Answer::reset, 2, 0);

    if (waitFor (resetWait) != Outcome::answered)
        return resetFailed;

    return juce::Result::ok();
}

//==============================================================================
void MidiInputHandler::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();

    // The device answers in channel messages. A SysEx message (F0 7F ... is a
    // universal one) or another system message says nothing of our packets,
    // whatever its second byte.
    if (message.getRawDataSize() < 2 || raw[0] >= 0xF0)
        return;

    Answer answer;

    switch (raw[1])
    {
        case 0x7F:
            answer = Answer::connect;
            break;
        case 0x00:
            answer = Answer::erase;
            break;
        case 0x01:
            answer = Answer::block;
            break;
        case 0x02:
            answer = Answer::reset;
            break;
        default:
            answer = Answer::other;
            break;
    }

    auto word = answers.load();

    for (;;)
    {
        if ((word & runningBit) == 0 || (word & faultBit) != 0)
            return;

        // Before the connect is answered, the device can only be answering
        // something sent before this run: a packet an earlier run gave up on.
        // Nothing is erased yet, so it is let go; only the connect's own answer
        // counts, once the connect's last byte is on its way.
        if (numberOf (word) == 0 || (numberOf (word) == 1 && answerCount (word) == 0 && answer != Answer::connect))
            return;

        auto next = word;

        // One answer, of the awaited kind, after the wait opened; anything else
        // means the device and the host no longer agree on where they are.
        if (awaitedOf (word) != (juce::uint32) answer || answerCount (word) != 0)
            next |= faultBit;

        next = (next & ~countMask) | juce::jmin (answerCount (word) + 1, countMask - 1);

        // Noted before the answer is, so that it is there when the answer is seen.
        lastAnswerMs = juce::Time::getMillisecondCounter();

        if (answers.compare_exchange_weak (word, next))
            return;
    }
}

void MidiInputHandler::handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double)
{
}

//==============================================================================
void MidiInputHandler::beginAnswers() noexcept
{
    longestAnswerMs = 0;

    // Whatever came before the transfer (a late answer to an earlier one) is not
    // held against it; from here on every answer is.
    answers = runningBit;
}

void MidiInputHandler::endAnswers() noexcept
{
    answers = 0;
}

juce::uint32 MidiInputHandler::openWaitFor (Answer expected) noexcept
{
    auto word = answers.load();

    for (;;)
    {
        const auto number = (numberOf (word) + 1) & (0xFFFFFFFFu >> numberShift);
        const auto next = (number << numberShift) | ((juce::uint32) expected << awaitedShift) | runningBit | (word & faultBit);

        if (answers.compare_exchange_weak (word, next))
        {
            waitOpenedMs = juce::Time::getMillisecondCounter();
            return number;
        }
    }
}

MidiInputHandler::Outcome MidiInputHandler::look (juce::uint32 waitNumber) const noexcept
{
    const auto word = answers.load();

    // The wait's number changes only here, on this thread: another number means a
    // run re-entered from the message loop, whose answers can't count for ours.
    if ((word & faultBit) != 0 || numberOf (word) != waitNumber)
        return Outcome::protocolFault;

    return answerCount (word) > 0 ? Outcome::answered : Outcome::noAnswer;
}

bool MidiInputHandler::faultSeen() const noexcept
{
    return (answers.load() & faultBit) != 0;
}

bool MidiInputHandler::quietBeforeReset()
{
    // Every wait so far took exactly one answer, or the fault bit is set: an
    // answer more than packets sent, in the quiet moment too, sets it.
    const auto slices = juce::jlimit (quietSlicesBeforeReset, slicesPerWait, (2 * longestAnswerMs + sliceMs - 1) / sliceMs);

    for (int slice = 0; slice < slices && ! faultSeen(); ++slice)
        waits.runMessageLoop (sliceMs);

    return ! faultSeen();
}

MidiInputHandler::Outcome MidiInputHandler::noteHowLongItTook (Outcome outcome) noexcept
{
    // From the moment the wait opened, right before the packet's last byte.
    if (outcome == Outcome::answered)
        longestAnswerMs = juce::jmax (longestAnswerMs, (int) (juce::int32) (lastAnswerMs.load() - waitOpenedMs));

    return outcome;
}

MidiInputHandler::Outcome MidiInputHandler::waitFor (juce::uint32 waitNumber)
{
    for (int slice = 0; slice < slicesPerWait; ++slice)
    {
        const auto outcome = look (waitNumber);

        if (outcome != Outcome::noAnswer)
            return noteHowLongItTook (outcome);

        waits.runMessageLoop (sliceMs);
    }

    return noteHowLongItTook (look (waitNumber));
}

MidiInputHandler::Outcome MidiInputHandler::waitForBlock (juce::uint32 waitNumber)
{
    // Writing a block to flash takes the device a while, so the first look
    // comes after one slice; a fault already seen ends the wait at once.
    if (faultSeen())
        return Outcome::protocolFault;

    for (int slice = 0; slice < slicesPerBlock; ++slice)
    {
        waits.runMessageLoop (sliceMs);

        const auto outcome = look (waitNumber);

        if (outcome != Outcome::noAnswer)
            return noteHowLongItTook (outcome);
    }

    return Outcome::noAnswer;
}

void MidiInputHandler::setProgressForStep (juce::uint64 step, juce::uint64 total)
{
    // The last block of an image that doesn't fill it counts as a whole block,
    // which would take the bar past its end.
    owner.setProgress (juce::jmin (1.0, progressBase + progressSpan * (double) step / (double) total));
}

juce::uint32 MidiInputHandler::sendCommand (const CommandPacket& packet, Answer expected,
                                            int pauseBeforeEachMs, int pauseAfterEachMs)
{
    juce::uint32 waitNumber = 0;

    zorvane::sendPacket (*midiOutput, packet.data(), packet.size(), waits, pauseBeforeEachMs, pauseAfterEachMs,
                         [&] { waitNumber = openWaitFor (expected); });

    return waitNumber;
}

juce::uint32 MidiInputHandler::sendBlock (int blockNumber, int& messagesSent)
{
    const auto packet = makeDataPacket (blockNumber, programData.getData(), (size_t) programSize);
    const auto paced = _mac_major >= 15;
    juce::uint32 waitNumber = 0;

    // Each message goes out alone, as the one event of its buffer. The pacing
    // counts over the whole write phase, so it carries on across blocks.
    juce::MidiBuffer buffer;

    for (size_t i = 0; i < packet.size(); ++i)
    {
        ++messagesSent;

        if (paced && messagesSent % 2 == 0)
            waits.sleep (1);

        // Opened before the last byte is handed over: see the class comment.
        if (i + 1 == packet.size())
            waitNumber = openWaitFor (Answer::block);

        buffer.addEvent (makeCarrierMessage (packet[i]), 0);
        midiOutput->sendBlockOfMessagesNow (buffer);
        buffer.clear();
    }

    return waitNumber;
}

//==============================================================================
juce::Result uploadFirmwareImage (const juce::MemoryBlock& image, const juce::String& bootPortName, int pid,
                                  TransferObserver& observer, MidiBackend& midi, Waits& waits)
{
    if (const auto known = MidiInputHandler::checkProductId (pid); known.failed())
        return known;

    setMacMajorForThisSystem();

    MidiInputHandler handler (observer, pid, midi, waits);
    handler.start (bootPortName);

    if (! handler.hasInput() || ! handler.hasOutput())
        return juce::Result::fail ("Could not open the selected MIDI input device: " + bootPortName);

    handler.openProgram (image, {});
    const auto result = handler.sendProgram();
    handler.stop();
    return result;
}

} // namespace zorvane
