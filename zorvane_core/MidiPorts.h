#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace zorvane
{

//==============================================================================
/** An open MIDI output port. Closing is deleting. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    virtual void sendBlockOfMessagesNow (const juce::MidiBuffer& buffer) = 0;

    /** Whether the port this object opened is still one the system lists. A port
        that went away takes whatever is sent to it without complaint, and one
        that came back under the same name (the device started again) is another
        port that the one opened no longer reaches: the system's identifier of the
        port tells them apart, not its name.
    */
    virtual bool isStillPresent() { return true; }
};

/** An open MIDI input port that delivers to the callback it was opened with.
    Closing is deleting; a port is stopped before it goes.
*/
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
};

//==============================================================================
/** The MIDI ports as the operating system (or a stand-in for it) lists them.

    Everything in the program that lists or opens MIDI ports goes through one of
    these, handed in (see Services), so the same code runs against JUCE's MIDI
    service and against the in-process virtual bus that the simulated devices sit on.
*/
class MidiBackend
{
public:
    virtual ~MidiBackend() = default;

    /** Port names in the order the system lists them; duplicates are kept. */
    virtual juce::StringArray getOutputNames() = 0;
    virtual juce::StringArray getInputNames() = 0;

    /** Opens the port at this position of the current list, or returns nullptr. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;
    virtual std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) = 0;

    /** Empty when the MIDI service can be reached; otherwise what is wrong, for
        the user (an empty port list alone does not tell the two apart).
    */
    virtual juce::String getServiceProblem() { return {}; }
};

//==============================================================================
/** The operating system's MIDI service, through juce::MidiOutput and juce::MidiInput. */
class JuceMidiBackend final : public MidiBackend
{
public:
    juce::StringArray getOutputNames() override;
    juce::StringArray getInputNames() override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;
    juce::String getServiceProblem() override;
};

//==============================================================================
namespace MidiPorts
{
    /** The system's MIDI library prints its own errors on standard error (ALSA's
        "ALSA lib seq_hw.c:..." lines); this routes them away from the terminal, so
        that the program alone says what went wrong. Called once at start.
    */
    void keepSystemErrorsOffTheTerminal();

    /** Opens the first output whose name equals `name` exactly, or returns nullptr. */
    std::unique_ptr<MidiOutputPort> openOutputNamed (MidiBackend& backend, const juce::String& name);

    /** How many outputs the system lists under exactly this name: with more than
        one, a name does not say which device is meant.
    */
    int countOutputsNamed (MidiBackend& backend, const juce::String& name);
} // namespace MidiPorts

} // namespace zorvane
