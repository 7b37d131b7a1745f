#include "app/device/Settings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

namespace
{
struct PathCase
{
    const char* name;
    std::map<std::string, juce::String> variables;
    const char* user;
    const char* common;
    const char* data;
};

[[maybe_unused]] Settings::Lookup lookupIn (const std::map<std::string, juce::String>& variables)
{
    return [variables] (const char* name) {
        const auto found = variables.find (name);
        return found != variables.end() ? found->second : juce::String();
    };
}
} // namespace

#if ! JUCE_WINDOWS
// On Linux the settings follow the XDG base directories, not a visible folder in
// the home directory and one under /var.
TEST (SettingsPaths, FollowTheXdgBaseDirectories)
{
    const juce::File home ("/home/ann");

    const PathCase cases[] {
        { "nothing set", {}, "/home/ann/.config/Zorvane/DalviVPlus/DalviVPlus.conf", "/etc/xdg/Zorvane/DalviVPlus/DalviVPlus.conf", "/home/ann/.local/share/Zorvane/DalviVPlus" },
        { "all set", { { "XDG_CONFIG_HOME", "/cfg" }, { "XDG_CONFIG_DIRS", "/site:/etc/xdg" }, { "XDG_DATA_HOME", "/data" } }, "/cfg/Zorvane/DalviVPlus/DalviVPlus.conf", "/site/Zorvane/DalviVPlus/DalviVPlus.conf", "/data/Zorvane/DalviVPlus" },
        { "empty values count as unset", { { "XDG_CONFIG_HOME", "" }, { "XDG_CONFIG_DIRS", "" }, { "XDG_DATA_HOME", " " } }, "/home/ann/.config/Zorvane/DalviVPlus/DalviVPlus.conf", "/etc/xdg/Zorvane/DalviVPlus/DalviVPlus.conf", "/home/ann/.local/share/Zorvane/DalviVPlus" },
        { "relative values are ignored", { { "XDG_CONFIG_HOME", "cfg" }, { "XDG_CONFIG_DIRS", "site:/opt/xdg" }, { "XDG_DATA_HOME", "data" } }, "/home/ann/.config/Zorvane/DalviVPlus/DalviVPlus.conf", "/opt/xdg/Zorvane/DalviVPlus/DalviVPlus.conf", "/home/ann/.local/share/Zorvane/DalviVPlus" },
        { "empty entries of the list are skipped", { { "XDG_CONFIG_DIRS", "::/first:/second" } }, "/home/ann/.config/Zorvane/DalviVPlus/DalviVPlus.conf", "/first/Zorvane/DalviVPlus/DalviVPlus.conf", "/home/ann/.local/share/Zorvane/DalviVPlus" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto lookup = lookupIn (c.variables);
        const auto files = Settings::findFiles (lookup, home);

        EXPECT_EQ (files.user.getFullPathName(), c.user);
        EXPECT_EQ (files.common.getFullPathName(), c.common);
        EXPECT_EQ (Settings::findDataFolder (lookup, home).getFullPathName(), c.data);
    }
}

#else
// On Windows the user's file is in the roaming application data folder, the
// common one in the machine's; the data folder is the user's settings folder.
TEST (SettingsPaths, AreInApplicationDataAndProgramData)
{
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    const auto programData = juce::SystemStats::getEnvironmentVariable ("PROGRAMDATA", {});
    ASSERT_TRUE (appData.isNotEmpty());
    ASSERT_TRUE (programData.isNotEmpty());

    const auto files = Settings::findSystemFiles();
    EXPECT_EQ (files.user, juce::File (appData).getChildFile ("Zorvane\\DalviVPlus\\DalviVPlus.conf"));
    EXPECT_EQ (files.common, juce::File (programData).getChildFile ("Zorvane\\DalviVPlus\\DalviVPlus.conf"));
    EXPECT_EQ (Settings::findSystemDataFolder(), juce::File (appData).getChildFile ("Zorvane\\DalviVPlus"));
}
#endif

TEST (SettingsPaths, AFolderGivenHoldsOneFileForBoth)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("travik-settings", {}, false);
    folder.createDirectory();

    {
        Settings settings (folder);
        settings.getUserSettings().setValue ("mapFolder", "/maps");
        settings.getCommonSettings (true)->setValue ("modes", "four maps");
    }

    // One file, both keys: neither file's save undid the other's key.
    juce::PropertiesFile file (folder.getChildFile ("DalviVPlus.conf"), Settings::makeOptions());
    EXPECT_EQ (file.getValue ("mapFolder"), "/maps");
    EXPECT_EQ (file.getValue ("modes"), "four maps");

    folder.deleteRecursively();
}

#if ! JUCE_WINDOWS
// Regression: run as root, where every folder may be written, the editor wrote
// its maps to /etc/xdg/Zorvane/DalviVPlus/DalviVPlus.conf, a file no package
// owns. The common file holds defaults to read; every run writes its own.
TEST (SettingsPaths, TheCommonFileIsReadButNeverWritten)
{
    testsupport::TempFolder folder;
    const Settings::Files files { folder / "xdg/Zorvane/DalviVPlus/DalviVPlus.conf",
                                  folder / "home/.config/Zorvane/DalviVPlus/DalviVPlus.conf" };
    ASSERT_TRUE (files.common.getParentDirectory().createDirectory());

    {
        // A default an administrator put there.
        juce::PropertiesFile defaults (files.common, Settings::makeOptions());
        defaults.setValue ("mapFolder", "/srv/maps");
        ASSERT_TRUE (Settings::write (defaults).wasOk());
    }

    juce::MemoryBlock before;
    ASSERT_TRUE (files.common.loadFileAsData (before));

    {
        Settings settings (files);
        EXPECT_EQ (settings.getUserSettings().getValue ("mapFolder"), "/srv/maps");

        auto* common = settings.getCommonSettings (true);
        ASSERT_NE (common, nullptr);
        EXPECT_EQ (common, &settings.getUserSettings());
        common->setValue ("modes", "four maps");
        EXPECT_TRUE (settings.writeChanges().wasOk());
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (files.common.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (juce::PropertiesFile (files.user, Settings::makeOptions()).getValue ("modes"), "four maps");
}

// Settings that cannot be written say which file and why.
TEST (SettingsPaths, AFileThatCannotBeWrittenIsSaid)
{
    testsupport::TempFolder folder;
    const auto file = folder / "DalviVPlus.conf";
    ASSERT_TRUE (file.createDirectory()); // a folder where the file would go

    Settings settings (folder.get());
    settings.getUserSettings().setValue ("modes", "four maps");
    const auto result = settings.writeChanges();

    EXPECT_EQ (result.getErrorMessage(), "The settings could not be written to " + file.getFullPathName() + ":\nit is a folder");
}

// Regression: JUCE's own save of a property file ignored a failed write and
// renamed what it had into place, so a full disk or a quota left a settings
// file cut short. A write cut short now leaves the file it would replace.
TEST (SettingsPaths, Fault_AWriteCutShortLeavesTheEarlierFile)
{
    testsupport::TempFolder folder;
    const auto file = folder / "DalviVPlus.conf";

    {
        Settings settings (folder.get());
        settings.getUserSettings().setValue ("modes", "earlier");
    }

    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    // A file size limit stands in for the full disk: past it a write fails, as
    // it does on a full disk, where the signal it would raise is ignored. The
    // settings compress to less than JUCE's stream buffer, so the failed write
    // is the one when the file is closed, which JUCE's own save never checked.
    juce::String noise;
    juce::Random random (29);

    for (int i = 0; i < 600; ++i)
        noise << juce::String::toHexString (random.nextInt64());

    {
        const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit oldLimit {};
        ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &oldLimit), 0);
        rlimit limit = oldLimit;
        limit.rlim_cur = (rlim_t) before.getSize() + 1024;
        ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &limit), 0);

        {
            Settings settings (folder.get());
            settings.getUserSettings().setValue ("modes", noise);
        }

        ::setrlimit (RLIMIT_FSIZE, &oldLimit);
        std::signal (SIGXFSZ, oldHandler);
    }

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (juce::PropertiesFile (file, Settings::makeOptions()).getValue ("modes"), "earlier");
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
#endif
