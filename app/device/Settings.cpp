#include "app/device/Settings.h"

#include "zorvane_core/CheckedFileWriter.h"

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

Settings::Settings (const Files& files)
{
    open (files);
}

Settings::~Settings()
{
    // The files are written here, through the program's writer; JUCE's own save,
    // which each file would make as it goes, is not needed then. The program
    // calls writeChanges() itself while it can still say what failed; what is
    // left unwritten now is left as it was.
    juce::ignoreUnused (writeChanges());

    // The user's file falls back to the common one: it goes first.
    userProps = nullptr;
    separateUserProps = nullptr;
    commonProps = nullptr;
}

void Settings::open (const Files& files)
{
    // JUCE's save of a property file (after a delay, or when it goes) checks
    // none of its writes: the files are only written by write(), below.
    auto options = makeOptions();
    options.millisecondsBeforeSaving = -1;
    commonProps = std::make_unique<juce::PropertiesFile> (files.common, options);

    if (files.user == files.common)
    {
        userProps = commonProps.get();
        return;
    }

#if JUCE_LINUX || JUCE_BSD
    // Defaults to read, not a place to write (see the class comment).
    commonSettingsAreReadOnly = 1;
#endif

    options.commonToAllUsers = false;
    separateUserProps = std::make_unique<juce::PropertiesFile> (files.user, options);
    separateUserProps->setFallbackPropertySet (commonProps.get());
    userProps = separateUserProps.get();
}

juce::Result Settings::writeChanges()
{
    juce::StringArray failures;

    for (auto* properties : { separateUserProps.get(), commonProps.get() })
    {
        if (properties == nullptr || ! properties->needsToBeSaved())
            continue;

        const auto result = write (*properties);

        // Tried once: a file that cannot be written now is not tried again.
        properties->setNeedsToBeSaved (false);

        if (result.failed())
            failures.add ("The settings could not be written to " + properties->getFile().getFullPathName() + ":\n"
                          + result.getErrorMessage());
    }

    return failures.isEmpty() ? juce::Result::ok() : juce::Result::fail (failures.joinIntoString ("\n"));
}

juce::PropertiesFile* Settings::getCommonSettings (bool returnUserPropsIfReadOnly)
{
    if (returnUserPropsIfReadOnly)
    {
        if (commonSettingsAreReadOnly == 0)
            commonSettingsAreReadOnly = write (*commonProps).wasOk() ? -1 : 1;

        if (commonSettingsAreReadOnly > 0)
            return userProps;
    }

    return commonProps.get();
}

juce::PropertiesFile& Settings::getUserSettings()
{
    return *userProps;
}

juce::Result Settings::write (juce::PropertiesFile& properties)
{
    // The bytes JUCE's save would write for this storage format (the magic
    // number, then the keys and values, compressed), written whole or not at
    // all, so that JUCE reads the file as its own.
    juce::MemoryOutputStream bytes;
    bytes.writeInt ((int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));

    {
        const juce::ScopedLock sl (properties.getLock());
        const auto& all = properties.getAllProperties();
        juce::GZIPCompressorOutputStream zipped (bytes, 9);
        zipped.writeInt (all.size());

        for (int i = 0; i < all.size(); ++i)
        {
            zipped.writeString (all.getAllKeys()[i]);
            zipped.writeString (all.getAllValues()[i]);
        }
    }

    const auto file = properties.getFile();

    if (! file.getParentDirectory().createDirectory())
        return juce::Result::fail ("Could not make the folder " + file.getParentDirectory().getFullPathName());

    const auto result = zorvane::CheckedFileWriter::replace (file, bytes.getData(), bytes.getDataSize());

    if (result.wasOk())
        properties.setNeedsToBeSaved (false);

    return result;
}
