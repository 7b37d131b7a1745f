#pragma once

#include "zorvane_core/MidiPorts.h"
#include "zorvane_core/Waits.h"

#include "zorvane_firmware/transfer/FirmwareMessages.h"

#include <atomic>
#include <memory>

namespace zorvane
{
class UncutWork;

/** The macOS version's minor number (15 for 10.15), set when the upgrader opens.
    From 15 on, the data blocks go out with a pause before every second message.
*/
extern int _mac_major;

/** Sets _mac_major for the system the program runs on: its type code less 0x100.
    Every front end of the transfer calls this before it sends anything, so the
    data blocks are paced alike whichever front end sends them. Linux and Windows
    have type codes above every macOS version's, so they are paced as well.
*/
void setMacMajorForThisSystem();

//==============================================================================
/** What the transfer reports while it runs: the upgrade wizard shows both. */
struct TransferObserver
{
    virtual ~TransferObserver() = default;

    virtual void setProgress (double newProgress) = 0;
    virtual void setStatusText (const juce::String& newText) = 0;
};

//==============================================================================
/** Owns the bootloader's MIDI ports and the firmware image, and writes the image
    to the device: connect, erase, the blocks, reset, each one acknowledged.

    Everything runs on the message thread except handleIncomingMidiMessage, which
    runs on the MIDI input thread and only records the answer.

    Which packet an answer belongs to
    ---------------------------------
    The device's answers say what was done (connected, erased, block received,
    reset) but not to which packet: a block's answer carries no block number. When
    an answer came is therefore the only thing that ties it to a packet, and the
    transfer holds the device to that:

    - An answer counts for a packet only when it came after the packet's last byte
      went out, and it must be of the packet's kind.
    - Each packet gets exactly one answer. A second one (a duplicate, or a late
      answer to the previous packet arriving while this one goes out), an answer of
      another kind, or, once the connect is answered, any answer while none is
      awaited is a protocol fault: the transfer stops at its next look (before
      the next packet, or while it waits) with the failure of the phase it is in
      ("Could not write new firmware" among the blocks). Without that, a
      duplicate answer to block n arriving while block n + 1 went out would pass
      block n + 1, and a block the device never took would end in success.

    "After the last byte went out" needs care: a fast device, or a MIDI service
    that delivers on the sender's own thread, answers before the port call that
    sends the last byte has returned, so the moment that call returns is too late
    to start listening. The wait for a packet's answer is therefore opened right
    before the last byte is handed to the port. No genuine answer to the packet can
    exist before that moment, and every genuine answer exists after it, however
    fast it comes; an answer that arrived earlier belongs to something before and
    is a fault.

    The state both threads share is one atomic word: the kind of answer awaited, the
    number of the wait (a sequence number, one more for each packet), how many
    answers came since that wait opened (none, one, more) and whether a fault was
    seen. The message thread opens a wait by storing the next number with the
    awaited kind and no answers, and keeps the fault bit; the input thread records
    an answer by compare-and-swap on the word as it found it, so every answer lands
    in exactly one wait: the one open when it arrived, never half in one and half
    in the next. The message thread accepts an answer only for the wait it opened
    itself (its number), so nothing recorded for an earlier packet or by another
    run can pass for it. Outside a transfer answers are ignored, and so is
    whatever comes before the connect is answered but the connect's own answer:
    a device only just given up on by an earlier run may still answer one of its
    packets (a "Continue Upgrade" right after a failure), and nothing has been
    erased yet. A channel message whose second byte is none of the four answers
    (a refusal) counts as an answer of another kind; SysEx and other system
    messages are not answers.

    What the host can and cannot tell
    ---------------------------------
    The host knows when it handed a packet's last byte to the port, never when the
    device sent an answer. An answer that arrives before that moment is not the
    packet's, and is caught. One that arrives after it is taken for the packet's,
    and there timing can't tell more: the answer travels for as long as the MIDI
    service takes (a few milliseconds over USB, give or take about as much),
    while the last two bytes of a packet go out no more than 2 ms apart. So an
    answer the device sent on the last byte but one (before it had the whole
    packet), or a second answer to the packet before, still travelling, arrives
    in the same moments as a true answer would, and looks the same. No choice of
    moment, nor a longer wait per packet, tells them apart.

    What tells is the count. A device that answered before it had the whole
    packet has counted a packet more than it was sent, and answers the whole one
    as well; a device that answers a packet twice gives an answer too many. So
    each wait takes exactly one answer, the next packet goes out only when no
    answer more has come, and before the reset, which starts whatever the device
    holds and can't be taken back, the host waits a moment of quiet in which no
    answer more may come (two slices, or twice the longest an answer of this
    transfer took, when that is longer: an answer sent with one that came can be
    on its way that long): the number of answers must equal the number of
    packets. If not, the reset is not sent, the device stays in its
    upgrade mode to be written again, and the transfer fails with "Could not
    write new firmware".

    What no check of the host can catch: a device that answers a packet early and
    then never again, whose answer arrives after the last byte went out; and an
    answer too many that makes up for one lost, when the extra one arrives after
    the next packet's last byte (a duplicate delayed by most of a block, then no
    answer to that block). The count is then right, and only the device knows.
    A device that did not take a block refuses the next one (its number is not
    the one it waits for) and goes quiet, which does end the transfer, but not
    after the last block. An answer more that comes later than the quiet moment
    (an answer slower than any before it) is seen only once the reset went out.
    And the reset's own answers come when nothing is left to hold back: one too
    many there fails the transfer ("Could not reset the device") after the
    device has started.
*/
class MidiInputHandler final : public juce::MidiInputCallback
{
public:
    /** Callers pass the ports and waits of their own run (see Services). */
    MidiInputHandler (TransferObserver& owner, int pid, MidiBackend& midi, Waits& waits);
    ~MidiInputHandler() override;

    //==============================================================================
    /** Opens the input and the output of exactly this name, replacing any open
        ones. Either may fail to open; check both afterwards.
    */
    void start (const juce::String& portName);

    /** Closes the ports, when an input is open. */
    void stop();

    bool hasInput() const noexcept { return midiInput != nullptr; }
    bool hasOutput() const noexcept { return midiOutput != nullptr; }

    //==============================================================================
    /** Reads the image to send, once: an unreadable file leaves no image, which
        sendProgram() then refuses, as it refuses an image of the wrong size.
        Callers that have checked an image pass the bytes they checked instead.
    */
    void openProgram (const juce::File& file);

    /** Takes the image to send: exactly these bytes are what sendProgram()
        writes; `source` only says where they came from (none for a download).
    */
    void openProgram (const juce::MemoryBlock& image, const juce::File& source);

    const juce::File& getProgramFile() const noexcept { return programFile; }
    const juce::MemoryBlock& getProgramData() const noexcept { return programData; }
    juce::uint64 getProgramSize() const noexcept { return programSize; }
    int getPid() const noexcept { return pid; }

    /** The product the next transfer writes to: its erase parameter, and the file
        names the wizard accepts for it, follow the device connected last.
    */
    void setPid (int newPid) noexcept;

    /** Writes the image to the bootloader. Blocks, keeping the message loop alive
        while it waits for the device. Can be run again after a failure. Refuses,
        before anything is sent, a product id that names none of our products.
    */
    juce::Result sendProgram();

    /** True from the moment a transfer sent an erase or a block until a transfer
        ends in success: the device then holds no usable firmware, and resetting it
        would only start that.
    */
    bool leftDeviceHalfWritten() const noexcept;

    //==============================================================================
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage (juce::MidiInput* source, const juce::uint8* messageData,
                                    int numBytesSoFar, double timestamp) override;

    /** The failure of a product id that is none of ours, or ok. */
    static juce::Result checkProductId (int pid);

private:
    //==============================================================================
    /** The answers the device gives, by the second byte of its message. */
    enum class Answer : juce::uint32
    {
        none = 0,
        connect,
        erase,
        block,
        reset,
        other // a channel message whose second byte acknowledges nothing
    };

    enum class Outcome
    {
        answered,
        noAnswer,
        protocolFault
    };

    juce::Result runTransfer (UncutWork& uncut);
    int numBlocks() const noexcept;
    void beginAnswers() noexcept;
    void endAnswers() noexcept;
    juce::uint32 openWaitFor (Answer expected) noexcept;
    Outcome look (juce::uint32 waitNumber) const noexcept;
    bool faultSeen() const noexcept;
    bool quietBeforeReset();
    Outcome noteHowLongItTook (Outcome outcome) noexcept;
    Outcome waitFor (juce::uint32 waitNumber);
    Outcome waitForBlock (juce::uint32 waitNumber);
    void setProgressForStep (juce::uint64 step, juce::uint64 total);
    juce::uint32 sendCommand (const CommandPacket& packet, Answer expected, int pauseBeforeEachMs, int pauseAfterEachMs);
    juce::uint32 sendBlock (int blockNumber, int& messagesSent);

    TransferObserver& owner;
    MidiBackend& midi;
    Waits& waits;

    std::unique_ptr<MidiInputPort> midiInput;
    std::unique_ptr<MidiOutputPort> midiOutput;
    juce::File programFile;
    juce::MemoryBlock programData;
    juce::uint64 programSize = 0;
    int pid;
    bool halfWritten = false;

    // See "Which packet an answer belongs to" above.
    std::atomic<juce::uint32> answers { 0 };

    // When the last answer came (set on the input thread), when the last wait
    // opened, and the longest an answer of this transfer took: the quiet moment
    // before the reset lasts twice that.
    std::atomic<juce::uint32> lastAnswerMs { 0 };
    juce::uint32 waitOpenedMs = 0;
    int longestAnswerMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputHandler)
};

//==============================================================================
/** A whole upload outside the wizard, as the command line runs it: paces the data
    blocks for this system, opens the bootloader's port of this name, writes the
    image (the bytes the caller checked, never a file read again) and closes the
    port again.
*/
juce::Result uploadFirmwareImage (const juce::MemoryBlock& image, const juce::String& bootPortName, int pid,
                                  TransferObserver& observer, MidiBackend& midi, Waits& waits);

} // namespace zorvane
