#include "tools/travik/MonitorCommand.h"

#include "app/device/ButtonCodes.h"
#include "app/device/DeviceInput.h"
#include "app/model/Arrays.h"
#include "sim/SimulatedCable.h"
#include "sim/SimulatedLatency.h"
#include "tools/travik/Session.h"
#include "zorvane_core/Product.h"
#include "zorvane_core/Services.h"
#include "zorvane_core/StopOnInterrupt.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

using namespace Travik;

namespace
{
/** How long the loop sleeps when nothing came in: short enough that a press
    shows at once for a person watching.
*/
constexpr int pollMs = 2;

/** How often a real port is looked for, to notice that it has gone or come back. */
constexpr double presenceCheckMs = 1000.0;

//==============================================================================
/** Standard input, line by line, read on a thread of its own so that the
    monitor keeps printing while it waits for the next line. The thread holds on
    to nothing but this state: it may stay blocked in a read after the command
    has ended.

    It reads no further ahead than a few hundred lines, so an endless writer
    (`yes 1 | travik monitor --simulate`) waits in its pipe rather than filling
    the memory.
*/
struct StandardInputLines
{
    static constexpr size_t maxAhead = 256;

    std::mutex lock;
    std::condition_variable taken;
    std::deque<std::string> lines;
    bool ended = false;

    static std::shared_ptr<StandardInputLines> start()
    {
        auto state = std::make_shared<StandardInputLines>();

        std::thread ([state] {
            std::string line;

            while (std::getline (std::cin, line))
            {
                std::unique_lock<std::mutex> guard (state->lock);
                state->taken.wait (guard, [&] { return state->lines.size() < maxAhead; });
                state->lines.push_back (line);
            }

            const std::lock_guard<std::mutex> guard (state->lock);
            state->ended = true;
        }).detach();

        return state;
    }

    /** The lines read since the last call, and whether input has ended after them. */
    std::deque<std::string> take (bool& hasEnded)
    {
        std::deque<std::string> result;

        {
            const std::lock_guard<std::mutex> guard (lock);
            hasEnded = ended;
            result = std::exchange (lines, {});
        }

        taken.notify_one();
        return result;
    }
};

//==============================================================================
/** Prints each message with the button it comes from. */
class Printer
{
public:
    Printer (std::optional<CtMode> modeToUse, std::array<ButtonCodes, CtMode::numTypes> codesToUse, bool tsvFormat)
        : fixedMode (modeToUse), codes (codesToUse), tsv (tsvFormat)
    {
        if (tsv)
            std::cout << "message\tchannel\tnumber\tvalue\tbutton\tname\tmode\tbytes" << std::endl;
    }

    void print (const HeardMessage& message)
    {
        int id = 0;
        auto mode = fixedMode.value_or (lastMode);

        if (fixedMode.has_value())
        {
            id = codes[(size_t) (int) mode].findButtonOfPressOrRelease (message);
        }
        else
        {
            // The mode the messages match: the one of the last match, else the
            // first that has the button.
            if (const auto sameMode = codes[(size_t) (int) lastMode].findButtonOfPressOrRelease (message))
            {
                id = sameMode;
            }
            else
            {
                for (int m = 0; m < CtMode::numTypes && id == 0; ++m)
                {
                    if ((id = codes[(size_t) m].findButtonOfPressOrRelease (message)) != 0)
                        mode = lastMode = CtMode ((CtMode::Type) m);
                }
            }
        }

        const auto& table = codes[(size_t) (int) mode];
        const auto name = id != 0 ? table.nameOf (id) : juce::String();
        const auto modeName = id != 0 ? CtMode::nameForType (mode) : juce::String();
        const auto number = message.kind == HeardMessage::Kind::pitchBend || message.kind == HeardMessage::Kind::other
                                ? juce::String()
                                : juce::String (message.number);
        const auto channel = message.channel > 0 ? juce::String (message.channel) : juce::String();
        auto value = message.kind == HeardMessage::Kind::other ? juce::String() : juce::String (message.value);

        if (message.kind == HeardMessage::Kind::huiSwitch)
            value = "zone " + juce::String (message.zone) + " port " + juce::String (message.port)
                    + (message.isPress() ? " down" : " up");

        if (tsv)
        {
            std::cout << message.kindName() << "\t" << channel << "\t" << number << "\t" << value << "\t"
                      << (id != 0 ? juce::String (id) : juce::String()) << "\t" << name << "\t" << modeName << "\t"
                      << message.hex() << std::endl;
            return;
        }

        juce::String line;
        line << message.kindName().paddedRight (' ', 11) << "ch " << channel.paddedRight (' ', 3)
             << number.paddedLeft (' ', 3) << "  " << value.paddedRight (' ', 20);

        if (id != 0)
            line << "button " << juce::String (id).paddedLeft (' ', 2) << "  " << name << "  (" << modeName << ")";
        else
            line << "-";

        std::cout << line.trimEnd() << std::endl;
    }

    /** Says where messages were lost: they came faster than the queue could take
        them, and there is a gap here.
    */
    void printLost (int count)
    {
        if (tsv)
            std::cout << "lost\t\t\t" << count << "\t\t\t\t" << std::endl;
        else
            std::cout << "(" << describeLost (count) << ")" << std::endl;
    }

    static juce::String describeLost (int count)
    {
        return juce::String (count) + (count == 1 ? " message" : " messages")
               + " lost here: they came faster than they could be kept";
    }

private:
    std::optional<CtMode> fixedMode;
    CtMode lastMode = CtMode::Mackie;
    std::array<ButtonCodes, CtMode::numTypes> codes;
    bool tsv;
};

std::array<ButtonCodes, CtMode::numTypes> codesOf (DalviPlus& model)
{
    std::array<ButtonCodes, CtMode::numTypes> codes;

    for (int m = 0; m < CtMode::numTypes; ++m)
    {
        const CtMode mode ((CtMode::Type) m);
        codes[(size_t) m] = ButtonCodes::of (mode, model.getMapOf (mode));
    }

    return codes;
}

/** The one input of a Dalvi V+, or empty with `problem` saying why there is none. */
juce::String findDevicePort (zorvane::MidiBackend& midi, juce::String& problem)
{
    juce::StringArray found;

    for (const auto& name : midi.getInputNames())
        if (zorvane::Product::fromDeviceName (name).getPID() == zorvane::Product::dalviVPlus)
            found.addIfNotAlreadyThere (name);

    if (found.size() == 1)
        return found[0];

    if (found.isEmpty())
        problem = "no Dalvi V+ among the MIDI inputs (name one with --port, or try --simulate)";
    else
        problem = "more than one Dalvi V+ (" + found.joinIntoString (", ") + "): name one with --port";

    return {};
}

/** The port to listen to when none is named: the one input of a Dalvi V+. */
juce::String findDevicePort (zorvane::MidiBackend& midi)
{
    juce::String problem;
    const auto port = findDevicePort (midi, problem);

    if (port.isEmpty())
        throw Failure { problem };

    return port;
}

/** One thing a line of --simulate's input asks for: a button's press (a word),
    or the mode a "mode MODE" line names. Lines are split into these so that the
    device can wait between two presses of one line.
*/
struct Step
{
    juce::String word;
    bool isMode = false;

    /** A line that plugs the device in or out (SimulatedCable). */
    bool isCable = false;
};

void addStepsOf (const std::string& text, std::deque<Step>& steps)
{
    auto tokens = juce::StringArray::fromTokens (juce::String (text), " \t\r,", "");
    tokens.removeEmptyStrings();

    if (tokens.isEmpty())
        return;

    if (SimulatedCable::read (juce::String (text)) != SimulatedCable::Line::none)
    {
        steps.push_back ({ juce::String (text), false, true });
        return;
    }

    if (tokens[0].equalsIgnoreCase ("mode"))
    {
        tokens.remove (0);
        steps.push_back ({ tokens.joinIntoString (" "), true });
        return;
    }

    for (const auto& token : tokens)
        steps.push_back ({ token, false });
}

/** Does what a step says to the device; false, saying why, when its word is
    no button or no mode.
*/
bool takeStep (const Step& step, SimulatedDalvi& device)
{
    if (step.isCable)
        return SimulatedCable::follow (step.word, device);

    if (step.isMode)
    {
        if (const auto mode = parseMode (step.word))
        {
            device.switchToMode ((int) *mode);
            return true;
        }

        std::cerr << "travik: not a mode: " << step.word << "\n";
        return false;
    }

    const auto id = step.word.getIntValue();

    if (! step.word.containsOnly ("0123456789") || id < 1 || id > 50)
    {
        std::cerr << "travik: not a button: " << step.word << " (buttons are 1 to 50)\n";
        return false;
    }

    if (! device.isPluggedIn())
        std::cerr << "travik: button " << id << " pressed while the device is unplugged\n";
    else if (! device.press (Arrays::aids[id - 1]))
        std::cerr << "travik: button " << id << " sends nothing in this mode (no HUI switch of its own)\n";

    return true;
}

/** The most messages one press sends (a HUI switch: zone and port, down and up). */
constexpr int maxMessagesPerPress = 4;

//==============================================================================
/** With TRAVIK_MIDI=simulated, the simulated device's buttons pressed from the
    file TRAVIK_SIM_PRESSES names, as fast as it is read, on a thread of its
    own: a device that does not wait for the monitor, as real hardware does not.
*/
class PressesFromFile
{
public:
    PressesFromFile (const juce::File& file, SimulatedDalvi& device)
    {
        if (! file.existsAsFile())
            throw failureAbout (file.getFullPathName(), "no such file (TRAVIK_SIM_PRESSES)");

        auto lines = juce::StringArray::fromLines (file.loadFileAsString());

        thread = std::thread ([this, lines = std::move (lines), &device] {
            for (const auto& line : lines)
            {
                std::deque<Step> steps;
                addStepsOf (line.toStdString(), steps);

                for (const auto& step : steps)
                    if (! stopping.load())
                        takeStep (step, device);
            }
        });
    }

    ~PressesFromFile()
    {
        stopping = true;
        thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace

namespace Travik
{
int runMonitor (const Arguments& args)
{
    const auto simulate = args.has ("--simulate");

    if (simulate && args.has ("--port"))
        throw UsageError { "monitor takes --port NAME or --simulate, not both", "monitor" };

    const auto format = args.has ("--format") ? args.get ("--format") : juce::String ("text");

    if (format != "text" && format != "tsv")
        throw UsageError { "--format is text or tsv, not \"" + format + "\"", "monitor" };

    // The ports: the simulated device's bus, or the system's (or the virtual
    // bus that TRAVIK_MIDI=simulated asks for).
    const auto useSystem = ! simulate && ! simulatedMidiRequested();
    Session session (useSystem ? &zorvane::Services::system().midi : nullptr);

    std::optional<CtMode> mode;

    if (args.has ("--mode"))
    {
        session.select (args.get ("--mode"));
        mode = session.model().getCurrentCtMode();
    }

    if (simulate)
    {
        session.bus.setDelivery (simulatedDelivery());

        if (mode.has_value())
            session.simulator.switchToMode ((int) *mode);
    }

    auto& midi = session.getMidi();

    if (const auto problem = midi.getServiceProblem(); problem.isNotEmpty())
        throw Failure { "no MIDI service: " + problem };

    const auto portNamed = simulate || args.has ("--port");
    auto portName = simulate ? session.simulator.getPortName()
                             : (args.has ("--port") ? args.get ("--port") : findDevicePort (midi));

    DeviceInput input (midi);
    const zorvane::StopOnInterrupt interrupt;
    const auto opened = input.openFor (portName);

    if (opened.failed())
        throw Failure { opened.getErrorMessage() };

    if (! simulate)
        std::cerr << "Listening to " << input.getPortName() << " (Ctrl+C ends)\n";

    Printer printer (mode, codesOf (session.model()), format == "tsv");
    MessageDecoder decoder;
    auto& queue = input.getQueue();
    auto stdinLines = simulate ? StandardInputLines::start() : nullptr;
    std::deque<Step> steps;
    auto status = exitOk;
    int numPrinted = 0, numLost = 0;
    bool inputEnded = false;
    double lastPressAt = 0, lastPresenceCheck = juce::Time::getMillisecondCounterHiRes();

    std::unique_ptr<PressesFromFile> pressesFromFile;
    const auto pressesFile = juce::SystemStats::getEnvironmentVariable ("TRAVIK_SIM_PRESSES", {});

    if (! simulate && ! useSystem && pressesFile.isNotEmpty())
        pressesFromFile = std::make_unique<PressesFromFile> (juce::File::getCurrentWorkingDirectory().getChildFile (pressesFile),
                                                             session.simulator);

    // Whatever could not be kept is said where the gap is, and again at the end,
    // and the status says so.
    const auto finish = [&] {
        if (numLost == 0)
            return status;

        std::cerr << "travik: " << numLost << " of " << (numPrinted + numLost)
                  << " messages from the device were lost: they came faster than they could be kept\n";
        return exitFailed;
    };

    for (;;)
    {
        numPrinted += queue.readAll ([&] (const zorvane::ShortMidiMessage& m) { printer.print (decoder.decode (m)); });

        if (const auto dropped = queue.getNumDropped(); dropped > numLost)
        {
            printer.printLost (dropped - numLost);
            numLost = dropped;
        }

        if (interrupt.isRequested())
            return finish();

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (stdinLines != nullptr)
        {
            if (! inputEnded && steps.size() < StandardInputLines::maxAhead)
            {
                bool ended = false;

                for (const auto& line : stdinLines->take (ended))
                    addStepsOf (line, steps);

                if (ended)
                {
                    inputEnded = true;
                    lastPressAt = now;
                }
            }

            // The device waits for the monitor: a press goes out only when all
            // that is on its way fits into the queue (which holds one message
            // less than its capacity), so nothing from a pipe or a file is
            // dropped however fast it comes.
            const auto room = zorvane::MidiInputQueue::capacity - 1;

            while (! steps.empty())
            {
                const auto onTheirWay = session.simulator.getNumPressMessagesSent() - numPrinted - numLost;
                const auto& step = steps.front();

                // A cable waits for every press before it to come back, and the
                // monitor looks at the port before the next step, as it would
                // notice a real device go and come back between two presses.
                if (step.isCable ? onTheirWay > 0 : (! step.isMode && onTheirWay + maxMessagesPerPress > room))
                    break;

                const auto wasCable = step.isCable;

                if (! takeStep (step, session.simulator))
                    status = exitFailed;

                steps.pop_front();
                lastPressAt = now;

                if (wasCable)
                    break;
            }

            // At the end of input, once every press has come back (or the
            // slowest device would have answered).
            const auto everythingIn = numPrinted + numLost >= session.simulator.getNumPressMessagesSent();
            const auto lastChance = now - lastPressAt > SimulatedLatency::maxMs + 1000;

            if (inputEnded && steps.empty() && ((everythingIn && queue.getNumWaiting() == 0) || lastChance))
                return finish();
        }

        // A device that leaves is waited for: the monitor listens again when it
        // is back, also when it comes back as a new port of the same name.
        if (simulate || now - lastPresenceCheck > presenceCheckMs)
        {
            lastPresenceCheck = now;

            if (input.isOpen())
            {
                if (input.closeIfVanished())
                    std::cerr << "travik: " << portName << ": the device has gone; waiting for it to come back"
                              << (simulate ? "" : " (Ctrl+C ends)") << "\n";
            }
            else
            {
                juce::String problem;
                const auto name = portNamed ? portName : findDevicePort (midi, problem);

                if (name.isNotEmpty() && DeviceInput::findInputFor (midi, name).isNotEmpty()
                    && input.openFor (name).wasOk())
                {
                    portName = name;
                    std::cerr << "Listening to " << input.getPortName() << " again\n";
                }
            }
        }

        juce::Thread::sleep (pollMs);
    }
}
} // namespace Travik
