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

    On Linux the common file is only read, never written: the folders of
    $XDG_CONFIG_DIRS (/etc/xdg) hold defaults an administrator or a package puts
    there for programs to read, not state a program writes, and a file a run as
    root left there would belong to no package and outlive its removal. Every
    run, root's too, writes its settings to its user's own file, which reads
    through to the common one.
*/
class Settings
{
public:
    /** The system's folders. */
    Settings();

    /** Both the common and the user's settings file in this folder (for tests). */
    explicit Settings (const juce::File& folder);

    /** These two files (for tests). */
    struct Files;
    explicit Settings (const Files& files);

    ~Settings();

    //==============================================================================
    /** The common settings; when `returnUserPropsIfReadOnly` is set and the common
        file cannot be written, the user's instead (as
        juce::ApplicationProperties::getCommonSettings). On Linux the common file
        always counts as read-only (see above).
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

    /** Writes every file that holds changes not written yet; fails, naming the
        file and why, when one of them could not be written (the others are
        written all the same). The destructor does it too, without a word.
    */
    juce::Result writeChanges();

private:
    void open (const Files& files);

    std::unique_ptr<juce::PropertiesFile> commonProps, separateUserProps;

    // The separate user's file, or the common one when both are the same file
    // (one object, so that neither's save undoes the other's keys).
    juce::PropertiesFile* userProps = nullptr;
    int commonSettingsAreReadOnly = 0; // 0 not known yet, 1 read-only, -1 writable

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
