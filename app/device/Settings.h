#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

//==============================================================================
/** The settings storage: two property files, the one common to all users and
    the current user's, which falls back to the common one for reading.

    The program writes the maps here at shutdown and never reads them back; it
    also keeps the folder of the last map file loaded or saved, which it does
    read at the next start.

    On Linux the files follow the XDG base directories (see findFiles); on other
    systems they are where JUCE's application properties put them.
*/
class Settings
{
public:
    /** The system's folders. */
    Settings();

    /** Both the common and the user's settings file in this folder (for tests). */
    explicit Settings (const juce::File& folder);

    ~Settings();

    //==============================================================================
    /** The common settings; when `returnUserPropsIfReadOnly` is set and the common
        file cannot be written, the user's instead (as
        juce::ApplicationProperties::getCommonSettings).
    */
    juce::PropertiesFile* getCommonSettings (bool returnUserPropsIfReadOnly);

    /** The current user's settings. */
    juce::PropertiesFile& getUserSettings();

    //==============================================================================
    /** The options the program stores its settings with. */
    static juce::PropertiesFile::Options makeOptions();

    /** Where the two files are. */
    struct Files
    {
        juce::File common, user;
    };

    /** Reads an environment variable; empty when it is not set. */
    using Lookup = std::function<juce::String (const char* name)>;

    /** The files on Linux: the user's at $XDG_CONFIG_HOME/Zorvane/DalviVPlus/
        DalviVPlus.conf (~/.config when the variable is unset, empty or not an
        absolute path), the common one in the same place under the first
        absolute folder of $XDG_CONFIG_DIRS (/etc/xdg when there is none).
    */
    static Files findFiles (const Lookup& lookup, const juce::File& home);

    /** The files of this run: findFiles from the environment on Linux, JUCE's
        folders elsewhere.
    */
    static Files findSystemFiles();

    /** The user's data folder of the program: $XDG_DATA_HOME/Zorvane/DalviVPlus
        (~/.local/share when unset, empty or relative) on Linux, the folder of the
        user's settings file elsewhere.
    */
    static juce::File findDataFolder (const Lookup& lookup, const juce::File& home);
    static juce::File findSystemDataFolder();

    /** Writes a property file through zorvane::CheckedFileWriter, in the format
        of the options above; the file is left as it was on failure.
    */
    static juce::Result write (juce::PropertiesFile& properties);

private:
    void open (const Files& files);

    std::unique_ptr<juce::PropertiesFile> commonProps, separateUserProps;

    // The separate user's file, or the common one when both are the same file
    // (one object, so that neither's save undoes the other's keys).
    juce::PropertiesFile* userProps = nullptr;
    int commonSettingsAreReadOnly = 0; // 0 not known yet, 1 read-only, -1 writable

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
