/*
 * Checks the DalviPlus device model: it starts with four factory maps and Mackie as the current
 * mode, keeps each mode's edits across switches, and writes all four maps to its settings file
 * only when it is deleted. It writes in a binary format, never reads that file back, and writes
 * nothing when keepsSettings is false. It also checks that its singleton is never rebuilt after
 * deletion, and how output ports are ordered. readSettings reads the saved "modes" XML back
 * through the model's own settings options.
 */
#include "app/model/Arrays.h"
#include "tests/support/ScopedDeviceModel.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::XmlElement> readSettings (const juce::File& file)
{
    // Starting from the model's own options keeps the file name and format the same; only the
    // folder is moved to the file's parent.
    auto options = DalviPlus::getSettingsOptions();
    options.folderName = file.getParentDirectory().getFullPathName();
    juce::PropertiesFile settings (options);
    return settings.getXmlValue ("modes");
}
} // namespace

TEST (DalviPlus, StartsWithTheFourFactoryMapsAndMackieCurrent)
{
    testsupport::ScopedDeviceModel model;

    EXPECT_EQ (model->getCurrentCtMode(), CtMode::Mackie);
    EXPECT_EQ (model->getCurrentOutputDevice(), "");

    // The modes tree holds one child per mode, in the order of the slugs below, and a "current"
    // property naming the current mode.
    const auto modes = model->getModesTree();
    ASSERT_EQ (modes.getNumChildren(), 4);

    const char* slugs[] = { "Mackie", "Logic", "Pro Tools", "User Defined" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (modes.getChild (i)[Tags::mode].toString(), slugs[i]);

    EXPECT_EQ (modes["current"].toString(), "Mackie");
    // A juce::ValueTree compares equal only to the same shared tree, so the current map is the
    // modes tree's first child itself, not a copy of it.
    EXPECT_EQ (model->getCurrentMap().getTree(), modes.getChild (0));
    EXPECT_EQ ((int) model->getCurrentMap().getControlById (1)[Tags::value], 40);
}

TEST (DalviPlus, EditsOfAModeSurviveSwitchingAway)
{
    testsupport::ScopedDeviceModel model;

    model->setCtMode (CtMode::UserDefined);
    // The edit goes into User Defined's own tree; Logic then shows its factory channel 1, and
    // switching back shows the 9 again.
    model->getCurrentMap().getControlById (7).setProperty (Tags::chan, 9, nullptr);
    model->setCtMode (CtMode::Logic);
    EXPECT_EQ ((int) model->getCurrentMap().getControlById (7)[Tags::chan], 1);
    model->setCtMode (CtMode::UserDefined);

    EXPECT_EQ (model->getCurrentCtMode(), CtMode::UserDefined);
    EXPECT_EQ ((int) model->getCurrentMap().getControlById (7)[Tags::chan], 9);
    EXPECT_EQ (model->getModesTree()["current"].toString(), "User Defined");
}

TEST (DalviPlus, SettingTheCurrentModeAgainChangesNothing)
{
    testsupport::ScopedDeviceModel model;
    model->setCtMode (CtMode::ProTools);
    // The whole tree as XML text is a full snapshot, so any change the second setCtMode made would
    // show in the comparison.
    const auto before = model->getModesTree().createXml()->toString();

    model->setCtMode (CtMode::ProTools);

    EXPECT_EQ (model->getModesTree().createXml()->toString(), before);
}

TEST (DalviPlus, WritesAllFourMapsWithTheRunsEditsAtDestruction)
{
    juce::File settingsFile;
    {
        testsupport::ScopedDeviceModel model;
        settingsFile = model.settingsFile();
        model->setCtMode (CtMode::UserDefined);
        model->getCurrentMap().getControlById (3).setProperty (Tags::value, 99, nullptr);
        model->setCurrentOutputDevice ("Dalvi V+");
        // Nothing is written while the model lives.
        EXPECT_FALSE (settingsFile.exists());

        // Deleting the singleton is what writes the settings checked below.
        DalviPlus::singletonHolder.deleteInstance();

        ASSERT_TRUE (settingsFile.existsAsFile());
        const auto xml = readSettings (settingsFile);
        ASSERT_NE (xml, nullptr);

        EXPECT_EQ (xml->getTagName(), "modes");
        EXPECT_EQ (xml->getStringAttribute ("current"), "User Defined");
        EXPECT_EQ (xml->getNumChildElements(), 4);
        // Child 3 is User Defined, the fourth mode. Index 2 of its first child is control 3, which
        // carries the 99 set above.
        EXPECT_EQ (xml->getChildElement (3)->getChildElement (0)->getChildElement (2)->getIntAttribute ("value"), 99);

        // Written in the binary format the settings are kept in, not as text.
        EXPECT_FALSE (settingsFile.loadFileAsString().contains ("<modes"));
    }
}

TEST (DalviPlus, NeverReadsTheSettingsBack)
{
    testsupport::TempFolder folder;
    zorvane::VirtualMidiBackend midi;
    testsupport::FakeWaits waits;
    DalviPlus::Environment env (midi, waits);
    env.settingsFolder = folder.get();

    {
        // The first model writes its Logic edit when it leaves this scope.
        DalviPlus first (env);
        first.setCtMode (CtMode::Logic);
        first.getCurrentMap().getControlById (1).setProperty (Tags::value, 5, nullptr);
    }

    // The second model uses the same folder, yet starts on Mackie with Logic's factory value 40
    // for control 1, so nothing was read from the file.
    DalviPlus second (env);
    EXPECT_EQ (second.getCurrentCtMode(), CtMode::Mackie);
    second.setCtMode (CtMode::Logic);
    EXPECT_EQ ((int) second.getCurrentMap().getControlById (1)[Tags::value], 40);
}

// Fault: a device model made through createInstance (the editor with
// TRAVIK_SETTINGS_DIR, travik, every test) came back after its deletion: the
// next get() built a new one with the system's settings folder and MIDI.
TEST (DalviPlus, NeverComesBackAfterItsDeletionHoweverItWasMade)
{
    {
        testsupport::ScopedDeviceModel model;
        EXPECT_EQ (DalviPlus::singletonHolder.get(), &*model);
    }

    // get() must give nullptr here rather than build a model with the system's folder and MIDI.
    auto* again = DalviPlus::singletonHolder.get();
    EXPECT_EQ (again, nullptr);

    // If one was built anyway, it is deleted so that it cannot reach the tests that follow.
    if (again != nullptr)
        DalviPlus::singletonHolder.deleteInstance();

    // Only an explicit createInstance makes another.
    testsupport::ScopedDeviceModel next;
    EXPECT_EQ (DalviPlus::singletonHolder.get(), &*next);
}

TEST (DalviPlus, WithoutSettingsStorageNothingIsWritten)
{
    testsupport::TempFolder folder;
    zorvane::VirtualMidiBackend midi;
    testsupport::FakeWaits waits;
    DalviPlus::Environment env (midi, waits);
    env.settingsFolder = folder.get();
    // With keepsSettings false, the folder must stay empty even after a mode change and the
    // model's destruction.
    env.keepsSettings = false;

    {
        DalviPlus model (env);
        model.setCtMode (CtMode::Logic);
    }

    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (DalviPlus, OutputPortsAreListedOnceWithTheDalviPortsFirst)
{
    struct Nothing final : zorvane::VirtualMidiDevice
    {
        void receive (const juce::String&, const juce::MidiMessage&) override {}
    };

    Nothing device;
    zorvane::VirtualMidiBackend midi;

    // The blank name " " is left out of the list, and "my DALVI" counts as a Dalvi port despite
    // its letter case. Within each group, ports keep the order they were plugged in.
    for (auto name : { "IAC Bus 1", "Dalvi V+ MIDI 1", "Merrow 5", "my DALVI", " " })
        midi.plugIn (name, device);

    EXPECT_EQ (DalviPlus::getOutputPortsDalviFirst (midi),
               juce::StringArray ({ "Dalvi V+ MIDI 1", "my DALVI", "IAC Bus 1", "Merrow 5" }));
}
