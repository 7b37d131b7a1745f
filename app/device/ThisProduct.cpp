#include "app/device/ThisProduct.h"

#include "app/device/Messages.h"
#include "app/device/Settings.h"
#include "app/files/MapFile.h"
#include "app/model/Arrays.h"
#include "app/model/MapHistory.h"

using namespace Arrays;

namespace
{
constexpr int dalviPlusProductId = 170;
const juce::Identifier currentProperty ("current");

// The holder remembers, inside get(), that it has made an instance, and after
// that never makes another. createInstance() has the holder make every
// instance, handing it the environment through this pointer, so that the rule
// holds however the device model came into being.
const DalviPlus::Environment* environmentForHolder = nullptr;
bool holderHasMadeOne = false;
} // namespace

//==============================================================================
class DalviPlus::Impl : public MapHistory::Store
{
public:
    explicit Impl (const Environment& env)
        : settings (! env.keepsSettings                  ? nullptr
                    : env.settingsFolder == juce::File() ? std::make_unique<Settings>()
                                                         : std::make_unique<Settings> (env.settingsFolder)),
          midi (env.midi),
          waits (env.waits)
    {
        createDefaultMaps();
    }

    ~Impl() override = default;

    //==============================================================================
    void createDefaultMaps()
    {
        if (modesTree.getNumChildren() > 0)
            return;

        for (auto mode : { CtMode::Mackie, CtMode::Logic, CtMode::ProTools, CtMode::UserDefined })
            modesTree.appendChild (createDefaultMapFor (mode), nullptr);

        setCurrentMode (CtMode::Mackie);
    }

    juce::ValueTree createDefaultMapFor (CtMode mode)
    {
        return CtMap (mode).getTree();
    }

    void setCurrentMode (CtMode mode) override
    {
        currentMode = mode;
        currentMap = findMode (mode);
        modesTree.setProperty (currentProperty, CtMode::slugForType (mode), nullptr);
    }

    juce::ValueTree findMode (CtMode mode) const override
    {
        const auto slug = CtMode::slugForType (mode);

        for (const auto& map : modesTree)
            if (map[Tags::mode].toString() == slug)
                return map;

        return {};
    }

    void saveSettings()
    {
        if (settings == nullptr)
            return;

        auto* common = settings->getProperties().getCommonSettings (true);

        if (common == nullptr)
            return;

        if (auto xml = modesTree.createXml())
            common->setValue ("modes", xml.get());
    }

    //==============================================================================
    juce::Result openFile (const juce::File& file, juce::StringArray& notes)
    {
        juce::ValueTree loaded;
        const auto result = MapFile::read (file, loaded, &notes);

        if (result.failed())
            return result;

        // Stored, made current and, for a User Defined map, copied into the code
        // table, as one step of the undo history.
        history.load (loaded);
        return juce::Result::ok();
    }

    CtMode getCurrentMode() const override
    {
        return currentMode;
    }

    void replaceMap (const juce::ValueTree& map) override
    {
        const auto old = findMode (CtMap (map).getCtMode());
        const auto index = modesTree.indexOf (old);

        if (index >= 0)
            modesTree.removeChild (index, nullptr);

        modesTree.addChild (map, index, nullptr);
    }

    juce::Result saveCurrentMapping (const juce::File& file) const
    {
        if (! currentMap.isValid())
            return juce::Result::fail ("Could not save current mapping to disk");

        return MapFile::write (currentMap, file);
    }

    //==============================================================================
    juce::Result sendCurrentMapping()
    {
        const CtMap map (currentMap);
        const int mode = map.getCtMode();

        if (outputDeviceName.isEmpty())
            return juce::Result::fail ("No device selected");

        const auto index = midi.getOutputNames().indexOf (outputDeviceName);

        if (index < 0)
            return juce::Result::fail (outputDeviceName + ": device does not exist");

        auto port = midi.openOutput (index);

        if (port == nullptr)
            return juce::Result::fail (outputDeviceName + ": could not open device");

        port->sendMessageNow (Messages::makeStart (dalviPlusProductId, mode));

        juce::MidiBuffer buffer;

        for (int aid = 0; aid < 50; ++aid)
        {
            Messages::mapButton (buffer, mode, map.getControlById (cids[aid]));
            port->sendBlockOfMessagesNow (buffer);
            buffer.clear();
            waits.sleep (2);
        }

        port->sendMessageNow (Messages::makeEnd());
        port.reset();

        // Nothing acknowledges a transfer, and the system takes messages for a
        // port that has gone without complaint: a device that was unplugged on
        // the way shows only as a port that is no longer listed.
        if (! midi.getOutputNames().contains (outputDeviceName))
            return juce::Result::fail (outputDeviceName + ": device disconnected during transfer");

        return juce::Result::ok();
    }

    //==============================================================================
    std::unique_ptr<Settings> settings;
    juce::String outputDeviceName;
    juce::ValueTree modesTree { Tags::modes };
    juce::ValueTree currentMap;
    CtMode currentMode { CtMode::Mackie };

    zorvane::MidiBackend& midi;
    zorvane::Waits& waits;

    MapHistory history { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Impl)
};

//==============================================================================
DalviPlus::Environment::Environment (zorvane::Services& services)
    : settingsFolder (services.settingsFolder),
      midi (services.midi),
      waits (services.waits)
{
}

DalviPlus::Environment::Environment (zorvane::MidiBackend& midiPorts, zorvane::Waits& transferWaits)
    : midi (midiPorts),
      waits (transferWaits)
{
}

//==============================================================================
juce::SingletonHolder<DalviPlus, juce::CriticalSection, true> DalviPlus::singletonHolder;

DalviPlus::DalviPlus()
    : DalviPlus (environmentForHolder != nullptr ? *environmentForHolder : Environment (zorvane::Services::system()))
{
    holderHasMadeOne = true;
}

DalviPlus::DalviPlus (const Environment& environment)
    : pimpl (std::make_unique<Impl> (environment))
{
}

DalviPlus& DalviPlus::createInstance (const Environment& environment)
{
    // All of it under the holder's own critical section, the one its get() and
    // deleteInstance() take, so that no caller of those sees a half-made
    // instance. The section is a private base of the holder, which an explicit
    // conversion may still name; it is re-entrant, so the holder's calls below
    // take it again.
    const juce::ScopedLock lock ((const juce::CriticalSection&) singletonHolder);
    singletonHolder.deleteInstance();

    // The holder makes its first instance in get(), which then never makes
    // another; the ones after that are made by the holder all the same, under
    // this lock, without that check.
    environmentForHolder = &environment;
    auto* made = holderHasMadeOne ? singletonHolder.getWithoutChecking() : singletonHolder.get();
    environmentForHolder = nullptr;

    jassert (made != nullptr);
    return *made;
}

DalviPlus::~DalviPlus()
{
    pimpl->saveSettings();
    pimpl.reset(); // closing the settings storage writes the file
    singletonHolder.clear (this);
}

CtMode DalviPlus::getCurrentCtMode() const { return CtMap (pimpl->currentMap).getCtMode(); }
void DalviPlus::setCtMode (CtMode mode) { pimpl->setCurrentMode (mode); }
void DalviPlus::setCurrentOutputDevice (const juce::String& name) { pimpl->outputDeviceName = name; }
juce::String DalviPlus::getCurrentOutputDevice() const { return pimpl->outputDeviceName; }
CtMap DalviPlus::getCurrentMap() const { return CtMap (pimpl->currentMap); }
juce::ValueTree DalviPlus::getModesTree() const { return pimpl->modesTree; }

juce::Result DalviPlus::openFile (const juce::File& file)
{
    juce::StringArray notes;
    return pimpl->openFile (file, notes);
}

juce::Result DalviPlus::openFile (const juce::File& file, juce::StringArray& notes)
{
    return pimpl->openFile (file, notes);
}

juce::Result DalviPlus::saveCurrentMapping (const juce::File& file) { return pimpl->saveCurrentMapping (file); }
juce::Result DalviPlus::sendCurrentMapping() { return pimpl->sendCurrentMapping(); }

juce::Result DalviPlus::assignControl (int id, const CtAssignment& change) { return pimpl->history.assign (id, change); }
void DalviPlus::resetCurrentMap() { pimpl->history.resetCurrentMap(); }
std::optional<MapHistory::Change> DalviPlus::undo() { return pimpl->history.undo(); }
std::optional<MapHistory::Change> DalviPlus::redo() { return pimpl->history.redo(); }
MapHistory& DalviPlus::getHistory() { return pimpl->history; }

juce::StringArray DalviPlus::getOutputPortsDalviFirst (zorvane::MidiBackend& midi)
{
    auto names = midi.getOutputNames();
    names.removeDuplicates (false);
    names.removeEmptyStrings (true);

    juce::StringArray dalvi, others;

    for (const auto& name : names)
        (name.containsIgnoreCase ("Dalvi") ? dalvi : others).add (name);

    dalvi.addArray (others);
    return dalvi;
}

juce::PropertiesFile::Options DalviPlus::getSettingsOptions() { return Settings::makeOptions(); }
