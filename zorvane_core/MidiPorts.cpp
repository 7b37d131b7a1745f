/*
 * Lists and opens MIDI ports through JUCE's device classes, wrapping each opened device in a port
 * object that owns it. openOutput and openInput take a position in the device list as it stands at
 * the moment of opening. On Linux and BSD it also opens the ALSA sequencer to find out why MIDI
 * can't be reached, and sends ALSA's own error printing to a handler that does nothing.
 */
#include "zorvane_core/MidiPorts.h"

#if JUCE_LINUX || JUCE_BSD
 #include <alsa/asoundlib.h>
#endif

namespace zorvane
{

namespace
{
    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;

        for (const auto& info : devices)
            names.add (info.name);

        return names;
    }

    // Built only from a device that opened (see openOutput), so output is never null in these
    // methods.
    class JuceOutputPort final : public MidiOutputPort
    {
    public:
        explicit JuceOutputPort (std::unique_ptr<juce::MidiOutput> o) : output (std::move (o)) {}

        void sendMessageNow (const juce::MidiMessage& m) override { output->sendMessageNow (m); }
        void sendBlockOfMessagesNow (const juce::MidiBuffer& b) override { output->sendBlockOfMessagesNow (b); }

        bool isStillPresent() override
        {
            // A device that is plugged in again gets a new identifier (on ALSA
            // its client number), even when its name is the same.
            const auto opened = output->getDeviceInfo();

            // Lists the devices anew on each call; the port counts as present only while both its
            // identifier and its name are still listed.
            for (const auto& info : juce::MidiOutput::getAvailableDevices())
                if (info.identifier == opened.identifier && info.name == opened.name)
                    return true;

            return false;
        }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };

    class JuceInputPort final : public MidiInputPort
    {
    public:
        explicit JuceInputPort (std::unique_ptr<juce::MidiInput> i) : input (std::move (i)) {}
        // Stops delivery to the callback before the member's destructor closes the device.
        ~JuceInputPort() override { input->stop(); }

        void start() override { input->start(); }
        void stop() override { input->stop(); }

    private:
        std::unique_ptr<juce::MidiInput> input;
    };

#if JUCE_LINUX || JUCE_BSD
    // ALSA calls this instead of printing; what it has to say reaches the user as
    // the program's own message (getServiceProblem) or not at all.
    void ignoreAlsaError (const char*, int, const char*, int, const char*, ...) {}
#endif
} // namespace

//==============================================================================
juce::StringArray JuceMidiBackend::getOutputNames() { return namesOf (juce::MidiOutput::getAvailableDevices()); }
juce::StringArray JuceMidiBackend::getInputNames() { return namesOf (juce::MidiInput::getAvailableDevices()); }

std::unique_ptr<MidiOutputPort> JuceMidiBackend::openOutput (int index)
{
    const auto devices = juce::MidiOutput::getAvailableDevices();

    // Any index outside the current list, negative ones included, gives nullptr.
    if (! juce::isPositiveAndBelow (index, devices.size()))
        return {};

    // openDevice can still fail, for example when the device went away after it was listed; that
    // also gives nullptr.
    if (auto output = juce::MidiOutput::openDevice (devices[index].identifier))
        return std::make_unique<JuceOutputPort> (std::move (output));

    return {};
}

std::unique_ptr<MidiInputPort> JuceMidiBackend::openInput (int index, juce::MidiInputCallback& callback)
{
    const auto devices = juce::MidiInput::getAvailableDevices();

    if (! juce::isPositiveAndBelow (index, devices.size()))
        return {};

    // The input calls this callback on its own thread once started, so the callback has to outlive
    // the returned port.
    if (auto input = juce::MidiInput::openDevice (devices[index].identifier, &callback))
        return std::make_unique<JuceInputPort> (std::move (input));

    return {};
}

juce::String JuceMidiBackend::getServiceProblem()
{
#if JUCE_LINUX || JUCE_BSD
    snd_seq_t* sequencer = nullptr;
    // Opening the sequencer once only tests whether it can be reached; it is closed right away. On
    // other platforms the answer is always empty.
    const auto error = snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, 0);

    if (error < 0)
        return "the ALSA sequencer cannot be opened (" + juce::String (snd_strerror (error)) + ")";

    snd_seq_close (sequencer);
#endif

    return {};
}

//==============================================================================
void MidiPorts::keepSystemErrorsOffTheTerminal()
{
#if JUCE_LINUX || JUCE_BSD
    // Replaces ALSA's default error printer for the whole process.
    snd_lib_error_set_handler (ignoreAlsaError);
#endif
}

std::unique_ptr<MidiOutputPort> MidiPorts::openOutputNamed (MidiBackend& backend, const juce::String& name)
{
    // indexOf finds the first match, so with two outputs of the same name the first one listed
    // opens; countOutputsNamed tells when that happens.
    const auto index = backend.getOutputNames().indexOf (name);
    return index >= 0 ? backend.openOutput (index) : nullptr;
}

int MidiPorts::countOutputsNamed (MidiBackend& backend, const juce::String& name)
{
    int count = 0;

    // Compares exactly and case-sensitively, so "Port" and "port" count as different names.
    for (const auto& listed : backend.getOutputNames())
        if (listed == name)
            ++count;

    return count;
}

} // namespace zorvane
