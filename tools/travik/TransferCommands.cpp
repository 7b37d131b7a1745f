#include "tools/travik/TransferCommands.h"

#include "app/model/Arrays.h"
#include "tools/travik/Session.h"
#include "zorvane_core/Product.h"
#include "zorvane_core/Services.h"

#include <iostream>

using namespace Travik;

namespace
{
/** Why `midi` has no ports at all, or nothing when it has a MIDI service. */
juce::String missingServiceMessage (zorvane::MidiBackend& midi)
{
    const auto problem = midi.getServiceProblem();
    return problem.isEmpty() ? juce::String() : "travik: no MIDI service: " + problem;
}

/** What the user is told, on standard error, when the ports of `midi` give
    nothing to choose from; false when there are ports.
*/
bool explainMissingPorts (zorvane::MidiBackend& midi)
{
    const auto noService = missingServiceMessage (midi);

    if (noService.isNotEmpty())
    {
        std::cerr << noService << "\n";
        return true;
    }

    if (midi.getOutputNames().isEmpty())
    {
        std::cerr << "There is no MIDI output port.\n";
        return true;
    }

    return false;
}
} // namespace

namespace Travik
{
int runPorts (const Arguments&)
{
    const auto list = [] (zorvane::MidiBackend& midi) {
        // An empty list from a system without MIDI would read as "no device
        // plugged in"; it is a failure of its own, with its reason.
        const auto noService = missingServiceMessage (midi);

        if (noService.isNotEmpty())
        {
            std::cerr << noService << "\n";
            return exitFailed;
        }

        explainMissingPorts (midi);

        for (const auto& name : midi.getOutputNames())
            std::cout << name << "\n";

        return exitOk;
    };

    if (simulatedMidiRequested())
    {
        Session session;
        return list (session.getMidi());
    }

    return list (zorvane::Services::system().midi);
}

int runSend (const Arguments& args)
{
    const auto simulate = args.has ("--simulate");

    if (simulate == args.has ("--port"))
        throw UsageError { "send needs either --port NAME or --simulate", "send" };

    if (simulate)
    {
        Session session;
        session.bus.setDelivery (simulatedDelivery());
        giveSimulatedFaults (session.simulator);
        session.select (args.operands[0]);
        session.sendToSimulator();

        const auto mapping = session.simulator.getMapping();
        std::cout << "Done!\n";
        // Numbered 1 to 4, as the editor's mode box and every other output number the modes.
        std::cout << "device decoded mode " << mapping.mode + 1 << " (" << CtMode::slugForType (mapping.mode) << ")"
                  << (mapping.hui ? ", HUI" : "") << "\n";

        for (int aid = 0; aid < SimulatedDalvi::numControls; ++aid)
        {
            const auto& entry = mapping.entries[(size_t) aid];
            std::cout << "control " << juce::String (Arrays::cids[aid]).paddedLeft (' ', 2) << " (aid "
                      << juce::String (aid).paddedLeft (' ', 2) << "): " << hexBytes (entry.data(), entry.size()) << "\n";
        }

        return exitOk;
    }

    const auto port = args.get ("--port");
    Session session (simulatedMidiRequested() ? nullptr : &zorvane::Services::system().midi, true);
    session.select (args.operands[0]);
    session.model().setCurrentOutputDevice (port);
    const auto result = session.model().sendCurrentMapping();

    if (result.failed())
    {
        std::cerr << "travik: " << failureAbout (port, result.getErrorMessage()).message << "\n";

        // The name has to match a port exactly, so show what there is to match.
        if (result.getErrorMessage().endsWith (": device does not exist") && ! explainMissingPorts (session.getMidi()))
        {
            std::cerr << "The MIDI output ports are:\n";

            for (const auto& name : DalviPlus::getOutputPortsDalviFirst (session.getMidi()))
                std::cerr << "  " << name << "\n";
        }

        return exitFailed;
    }

    std::cout << "Done!\n";
    return exitOk;
}

int runRecognise (const Arguments& args)
{
    const auto product = zorvane::Product::fromDeviceName (args.operands[0]);
    std::cout << (int) product.getPID() << " " << zorvane::Product::getName (product.getPID()) << "\n";
    return exitOk;
}
} // namespace Travik
