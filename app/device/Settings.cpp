#include "app/device/Settings.h"

namespace
{
constexpr auto vendorFolder = "Zorvane";
constexpr auto productFolder = "DalviVPlus";
constexpr auto fileName = "DalviVPlus.conf";

/** An absolute folder from a variable, or `fallback`: the XDG rules ignore a
    value that is empty or relative.
*/
juce::File absoluteOr (const juce::String& value, const juce::File& fallback)
{
    const auto trimmed = value.trim();

    if (trimmed.isNotEmpty() && juce::File::isAbsolutePath (trimmed))
        return juce::File (trimmed);

    return fallback;
}

juce::File programFolderIn (const juce::File& base)
{
    return base.getChildFile (vendorFolder).getChildFile (productFolder);
}

[[maybe_unused]] juce::String environment (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

[[maybe_unused]] juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

//==============================================================================
juce::PropertiesFile::Options Settings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "DalviVPlus";
    options.folderName = "Zorvane/DalviVPlus";
    options.filenameSuffix = ".conf";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = true;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    return options;
}

Settings::Files Settings::findFiles (const Lookup& lookup, const juce::File& home)
{
    Files files;
    files.user = programFolderIn (absoluteOr (lookup ("XDG_CONFIG_HOME"), home.getChildFile (".config")))
                     .getChildFile (fileName);

    juce::File commonBase ("/etc/xdg");

    for (const auto& folder : juce::StringArray::fromTokens (lookup ("XDG_CONFIG_DIRS"), ":", {}))
    {
        if (folder.trim().isNotEmpty() && juce::File::isAbsolutePath (folder.trim()))
        {
            commonBase = juce::File (folder.trim());
            break;
        }
    }

    files.common = programFolderIn (commonBase).getChildFile (fileName);
    return files;
}

Settings::Files Settings::findSystemFiles()
{
#if JUCE_LINUX || JUCE_BSD
    return findFiles (environment, homeFolder());
#else
    // JUCE's folders: on Windows %PROGRAMDATA% and the user's %APPDATA%. The
    // folder name's "/" is made the system's own separator there.
    const auto withOwnSeparators = [] (const juce::File& file) {
        return juce::File (file.getFullPathName().replaceCharacter ('/', juce::File::getSeparatorChar()));
    };

    auto options = makeOptions();
    Files files;
    files.common = withOwnSeparators (options.getDefaultFile());
    options.commonToAllUsers = false;
    files.user = withOwnSeparators (options.getDefaultFile());
    return files;
#endif
}

juce::File Settings::findDataFolder (const Lookup& lookup, const juce::File& home)
{
    return programFolderIn (absoluteOr (lookup ("XDG_DATA_HOME"), home.getChildFile (".local/share")));
}

juce::File Settings::findSystemDataFolder()
{
#if JUCE_LINUX || JUCE_BSD
    return findDataFolder (environment, homeFolder());
#else
    return findSystemFiles().user.getParentDirectory();
#endif
}

//==============================================================================
Settings::Settings()
{
    open (findSystemFiles());
}

Settings::Settings (const juce::File& folder)
{
    const auto file = folder.getChildFile (fileName);
    open ({ file, file });
}

Settings::~Settings()
{
    // The user's file falls back to the common one: it goes first.
    userProps = nullptr;
    separateUserProps = nullptr;
    commonProps = nullptr;
}

void Settings::open (const Files& files)
{
    auto options = makeOptions();
    commonProps = std::make_unique<juce::PropertiesFile> (files.common, options);

    if (files.user == files.common)
    {
        userProps = commonProps.get();
        return;
    }

    options.commonToAllUsers = false;
    separateUserProps = std::make_unique<juce::PropertiesFile> (files.user, options);
    separateUserProps->setFallbackPropertySet (commonProps.get());
    userProps = separateUserProps.get();
}

juce::PropertiesFile* Settings::getCommonSettings (bool returnUserPropsIfReadOnly)
{
    if (returnUserPropsIfReadOnly)
    {
        if (commonSettingsAreReadOnly == 0)
            commonSettingsAreReadOnly = commonProps->save() ? -1 : 1;

        if (commonSettingsAreReadOnly > 0)
            return userProps;
    }

    return commonProps.get();
}

juce::PropertiesFile& Settings::getUserSettings()
{
    return *userProps;
}
