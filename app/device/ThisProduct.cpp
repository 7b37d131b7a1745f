#include "app/device/ThisProduct.h"

#include "app/device/Messages.h"
#include "app/device/Settings.h"
#include "app/files/MapFile.h"
#include "app/files/RecoveryFile.h"
#include "app/model/Arrays.h"
#include "app/model/MapHistory.h"

#include <array>

using namespace Arrays;

namespace
{
constexpr int dalviPlusProductId = 170;

// The start message, two for each of the 50 controls, the end message.
constexpr int messagesPerTransfer = 102;

// How often a transfer looks whether its port is still there, in controls.
constexpr int controlsBetweenLooks = 5;

constexpr auto ambiguousPortText = "more than one MIDI output port has this name, so it is not clear which "
                                   "device is meant; nothing was sent (unplug the other device)";
const juce::Identifier currentProperty ("current");

// The user's settings key of the folder the file choosers open in.
constexpr auto mapFolderKey = "mapFolder";
constexpr auto recentFilesKey = "recentMapFiles";

const CtMode allModes[] { CtMode::Mackie, CtMode::Logic, CtMode::ProTools, CtMode::UserDefined };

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

        for (auto mode : allModes)
            baselines[(size_t) mode].saved = findMode (mode).createCopy();

        if (settings != nullptr)
        {
            const juce::File folder (settings->getUserSettings().getValue (mapFolderKey));

            if (juce::File::isAbsolutePath (folder.getFullPathName()))
                mapFolder = folder;

            recentFiles.restore (settings->getUserSettings().getValue (recentFilesKey));
        }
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

        auto* common = settings->getCommonSettings (true);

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
        markSaved (CtMap (loaded).getCtMode(), file);
        return juce::Result::ok();
    }

    //==============================================================================
    /** What a map was when it was last loaded or saved, and from where. An
        invalid tree: a map brought back from the recovery file, changed until
        it is saved.
    */
    struct Baseline
    {
        juce::ValueTree saved;
        juce::File source;
    };

    void markSaved (CtMode mode, const juce::File& file)
    {
        auto& baseline = baselines[(size_t) mode];
        baseline.saved = findMode (mode).createCopy();
        baseline.source = file;
        rememberFolder (file.getParentDirectory());
        recentFiles.add (file);
        storeRecentFiles();
    }

    void storeRecentFiles()
    {
        if (settings != nullptr)
            settings->getUserSettings().setValue (recentFilesKey, recentFiles.toString());
    }

    bool isModified (CtMode mode) const
    {
        // A mode without a map has nothing to save.
        const auto map = findMode (mode);

        if (! map.isValid())
            return false;

        const auto& baseline = baselines[(size_t) mode];
        return ! baseline.saved.isValid() || ! map.isEquivalentTo (baseline.saved);
    }

    void rememberFolder (const juce::File& folder)
    {
        mapFolder = folder;

        if (settings != nullptr)
            settings->getUserSettings().setValue (mapFolderKey, folder.getFullPathName());
    }

    juce::Result saveMapping (CtMode mode, const juce::File& file)
    {
        const auto map = findMode (mode);

        if (! map.isValid())
            return juce::Result::fail ("Could not save current mapping to disk");

        const auto result = MapFile::write (map, file);

        if (result.wasOk())
            markSaved (mode, file);

        return result;
    }

    juce::Result keepUnsavedMaps (const juce::File& recoveryFile) const
    {
        juce::Array<RecoveryFile::Entry> entries;

        for (auto mode : allModes)
            if (isModified (mode))
                entries.add ({ findMode (mode).createCopy(), baselines[(size_t) mode].source });

        if (entries.isEmpty())
            return juce::Result::ok();

        return RecoveryFile::keep (entries, recoveryFile);
    }

    juce::Result restoreUnsavedMaps (const juce::File& recoveryFile)
    {
        juce::Array<RecoveryFile::Entry> entries;
        const auto result = RecoveryFile::read (recoveryFile, entries);

        if (result.failed())
            return result;

        for (const auto& entry : entries)
        {
            history.load (entry.map);
            baselines[(size_t) CtMap (entry.map).getCtMode()] = { {}, entry.source };
        }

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

    juce::Result saveCurrentMapping (const juce::File& file)
    {
        if (! currentMap.isValid())
            return juce::Result::fail ("Could not save current mapping to disk");

        const auto result = MapFile::write (currentMap, file);

        if (result.wasOk())
            markSaved (currentMode, file);

        return result;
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

        // Two ports of one name (two devices alike, or one listed twice while it
        // re-enumerates): the name does not say which one the user chose.
        if (zorvane::MidiPorts::countOutputsNamed (midi, outputDeviceName) > 1)
            return juce::Result::fail (outputDeviceName + ": " + ambiguousPortText);

        auto port = midi.openOutput (index);

        if (port == nullptr)
            return juce::Result::fail (outputDeviceName + ": could not open device");

        // Nothing acknowledges a transfer, and the system takes messages for a
        // port that has gone without complaint; a device that went away shows
        // only as a port that is no longer present, and one that came straight
        // back as a port of the same name that is not the one opened. So the
        // port is looked at before, every few controls and after, and what was
        // sent up to the last look that still found it is what the user is told.
        int numSent = 0;
        int numConfirmed = 0;

        const auto stillPresent = [&] {
            if (! port->isStillPresent())
                return false;

            numConfirmed = numSent;
            return true;
        };

        const auto lost = [&] {
            port.reset();
            return juce::Result::fail (describeLostPort (numConfirmed));
        };

        if (! stillPresent())
            return lost();

        port->sendMessageNow (Messages::makeStart (dalviPlusProductId, mode));
        ++numSent;

        juce::MidiBuffer buffer;

        for (int aid = 0; aid < 50; ++aid)
        {
            Messages::mapButton (buffer, mode, map.getControlById (cids[aid]));
            port->sendBlockOfMessagesNow (buffer);
            numSent += buffer.getNumEvents();
            buffer.clear();
            waits.sleep (2);

            if ((aid + 1) % controlsBetweenLooks == 0 && ! stillPresent())
                return lost();
        }

        port->sendMessageNow (Messages::makeEnd());
        ++numSent;

        if (! stillPresent())
            return lost();

        port.reset();

        return juce::Result::ok();
    }

    /** The failure of a transfer whose port went away on the way. */
    juce::String describeLostPort (int numSent) const
    {
        const auto count = juce::String (numSent) + " of " + juce::String (messagesPerTransfer) + " messages sent";

        // Listed again under its name: it came back as a new port, which the one
        // opened does not reach.
        if (midi.getOutputNames().contains (outputDeviceName))
            return outputDeviceName + ": device disconnected and came back during transfer (send again); " + count;

        return outputDeviceName + ": device disconnected during transfer; " + count;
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

    std::array<Baseline, 4> baselines;
    juce::File mapFolder;
    RecentMapFiles recentFiles;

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
juce::ValueTree DalviPlus::getMapOf (CtMode mode) const { return pimpl->findMode (mode); }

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

//==============================================================================
juce::File DalviPlus::getSourceFile (CtMode mode) const { return pimpl->baselines[(size_t) mode].source; }
bool DalviPlus::isModified (CtMode mode) const { return pimpl->isModified (mode); }

juce::Array<CtMode> DalviPlus::getModifiedModes() const
{
    juce::Array<CtMode> modes;

    for (auto mode : allModes)
        if (pimpl->isModified (mode))
            modes.add (mode);

    return modes;
}

juce::Result DalviPlus::saveMapping (CtMode mode, const juce::File& file) { return pimpl->saveMapping (mode, file); }
juce::Result DalviPlus::keepUnsavedMaps (const juce::File& file) const { return pimpl->keepUnsavedMaps (file); }
juce::Result DalviPlus::restoreUnsavedMaps (const juce::File& file) { return pimpl->restoreUnsavedMaps (file); }

juce::Result DalviPlus::writeSettings()
{
    if (pimpl->settings == nullptr)
        return juce::Result::ok();

    pimpl->saveSettings();
    return pimpl->settings->writeChanges();
}
juce::File DalviPlus::getMapFolder() const { return pimpl->mapFolder; }
const RecentMapFiles& DalviPlus::getRecentFiles() const { return pimpl->recentFiles; }

juce::Result DalviPlus::checkRecentFile (const juce::File& file)
{
    const auto result = pimpl->recentFiles.checkStillThere (file);
    pimpl->storeRecentFiles();
    return result;
}
