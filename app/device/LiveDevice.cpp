/*
 * Ties the device's input to the editor: handleMessages drains the input queue on the message
 * thread and passes each decoded message to hear, which feeds the send confirmation and looks the
 * press up in every mode's ButtonCodes. The per-mode code tables are cached and rebuilt lazily
 * after the watched modes tree changes. getStatus builds its lines on demand; statusChanged only
 * tells the view to ask again. The device model is only ever looked up, never created, so without
 * one the shown mode falls back to Mackie and the tables are never filled.
 */
#include "app/device/LiveDevice.h"

#include "app/device/ThisProduct.h"

#include <utility>
#include <vector>

namespace
{
/** The device model when there is one; never makes one. */
DalviPlus* deviceModel()
{
    return DalviPlus::singletonHolder.instance.load();
}

CtMode shownMode()
{
    if (auto* model = deviceModel())
        return model->getCurrentCtMode();

    // Without a device model the Mackie mode is taken as shown.
    return CtMode::Mackie;
}
} // namespace

//==============================================================================
LiveDevice::LiveDevice (zorvane::MidiBackend& portsToUse)
    : ports (portsToUse)
{
    // The modes tree is watched only if a model exists at construction; any change there marks the
    // code tables stale.
    if (auto* model = deviceModel())
    {
        watchedModes = model->getModesTree();
        watchedModes.addListener (this);
    }
}

LiveDevice::~LiveDevice()
{
    stopListening();
    watchedModes.removeListener (this);
}

//==============================================================================
void LiveDevice::listenTo (const juce::String& outputPort)
{
    stopListening();
    listenProblem.clear();
    numMessagesLost = 0;

    if (outputPort.isNotEmpty())
    {
        // The wakeup holds a weak reference, so a wakeup delivered after this object is gone does
        // nothing.
        wakeup = std::make_unique<zorvane::MessageThreadWakeup> ([safe = juce::WeakReference<LiveDevice> (this)] {
            if (auto* live = safe.get())
                live->handleMessages();
        });

        input = std::make_unique<DeviceInput> (ports, wakeup.get());
        const auto opened = input->openFor (outputPort);

        // On failure everything made above is torn down again and the reason kept for getStatus.
        if (opened.failed())
        {
            stopListening();
            listenProblem = "Not listening: " + opened.getErrorMessage();
        }
    }

    // Reached on every path, an empty port included, so the view shows the cleared or new problem.
    statusChanged();
}

void LiveDevice::stopListening()
{
    // The input first: it delivers to the wakeup until it is closed.
    input.reset();
    wakeup.reset();
    // The apparent mode was learned from this input, so it goes with it.
    apparentMode.reset();
}

bool LiveDevice::closeIfVanished()
{
    if (input == nullptr || ! input->closeIfVanished())
        return false;

    stopListening();
    statusChanged();
    return true;
}

void LiveDevice::handleMessages()
{
    if (input == nullptr)
        return;

    auto& queue = input->getQueue();
    // Whatever readAll returns is added to the heard count; the messages go through the one
    // decoder in order, so HUI zones carry over.
    numMessagesHeard += queue.readAll ([this] (const zorvane::ShortMidiMessage& m) { hear (decoder.decode (m), m.arrivedMs); });

    // A queue that overflowed has counted what it could not keep: the user is
    // told that some presses never arrived.
    if (const auto lost = queue.getNumDropped(); lost != numMessagesLost)
    {
        numMessagesLost = lost;
        statusChanged();
    }
}

const std::array<ButtonCodes, CtMode::numTypes>& LiveDevice::currentCodes()
{
    if (codesAreStale)
    {
        if (auto* model = deviceModel())
        {
            for (int m = 0; m < CtMode::numTypes; ++m)
            {
                const CtMode mode ((CtMode::Type) m);
                codes[(size_t) m] = ButtonCodes::of (mode, model->getMapOf (mode));
            }
        }

        // Cleared even without a device model, in which case the tables keep their previous
        // contents.
        codesAreStale = false;
    }

    return codes;
}

void LiveDevice::hear (const HeardMessage& message, double arrivedMs)
{
    // Presses only: a button coming up says nothing new.
    if (! message.isPress())
        return;

    // The description is taken before and after, so the view is told only when the confirmation's
    // text moved or a button matched.
    const auto before = confirmation.describe();
    // The confirmation hears every press, whichever mode it matches.
    const auto heard = confirmation.hear (message);

    const auto shown = shownMode();
    const auto match = ButtonCodes::findInModes (message, shown, currentCodes());

    if (match.has_value() && match->inShownMode)
    {
        // A press in the shown mode shows the device is in that mode, dropping any earlier hint.
        apparentMode.reset();

        if (onPress != nullptr)
            onPress (match->id, arrivedMs);
    }
    else if (match.has_value() && heard.outcome != SendConfirmation::Outcome::differs)
    {
        // A button that differs from the map just sent is the confirmation's
        // to tell; this is for a device in another mode altogether.
        apparentMode = match->mode;
        // Remembers which mode was shown when the hint was made, so shownModeChanged can drop it
        // once another mode is shown.
        hintShownFor = shown;
    }

    if (before != confirmation.describe() || match.has_value())
        statusChanged();
}

//==============================================================================
void LiveDevice::mapSent()
{
    const auto mode = shownMode();
    const auto& tables = currentCodes();
    // The shown mode's factory codes come first among the alternatives, then each other mode's
    // current codes, all handed to the confirmation beside the shown table.
    std::vector<ButtonCodes> others { ButtonCodes::factory (mode) };

    for (int m = 0; m < CtMode::numTypes; ++m)
        if (m != (int) mode)
            others.push_back (tables[(size_t) m]);

    confirmation.start (tables[(size_t) (int) mode], std::move (others));
    // Recorded so that a later change of shown mode can cancel this confirmation.
    confirmationMode = mode;
    statusChanged();
}

void LiveDevice::shownModeChanged()
{
    const auto shown = shownMode();

    if (confirmation.isActive() && confirmationMode != shown)
        confirmation.clear();

    if (hintShownFor != shown)
        apparentMode.reset();

    statusChanged();
}

juce::String LiveDevice::getStatus() const
{
    juce::StringArray lines;

    if (listenProblem.isNotEmpty())
        lines.add (listenProblem);

    // The hint is shown only while it differs from the mode now shown.
    if (apparentMode.has_value() && *apparentMode != shownMode())
        lines.add ("The device seems to be in " + CtMode::nameForType (*apparentMode) + " mode");

    if (confirmation.isActive())
        lines.add (confirmation.describe());

    if (numMessagesLost > 0)
        lines.add ("Lost " + juce::String (numMessagesLost) + (numMessagesLost == 1 ? " message" : " messages")
                   + ": the device sent too fast");

    return lines.joinIntoString ("\n");
}

void LiveDevice::statusChanged()
{
    if (onStatusChanged != nullptr)
        onStatusChanged();
}
