/*
 * Gives the view one place for the device model's map files: loading and saving them, choosing the
 * choosers' folder and names, describing the current file, the unsaved maps at quit and a recovery
 * file. Operations that need the model look it up each time and, without one, fail or return an
 * empty value or a fallback. load, save and restore end in refresh(), which compares
 * describeCurrentFile() with the cached lastState and calls onStateChanged only when the text
 * differs.
 */
#include "app/device/MapSession.h"

#include "app/device/ThisProduct.h"

namespace
{
/** The device model when there is one; never makes one. */
DalviPlus* deviceModel()
{
    return DalviPlus::singletonHolder.instance.load();
}

CtMode currentMode()
{
    if (auto* model = deviceModel())
        return model->getCurrentCtMode();

    // Only reached without a model; the callers in this file ask for the model first, so this
    // default is never passed to it.
    return CtMode::Mackie;
}

/** What the user is told after a load that did not take all of the file. */
juce::String describeNotTaken (const juce::StringArray& notes)
{
    // Eleven notes give the heading, the first eight notes and "and 3 more".
    constexpr int maxLines = 8;
    juce::StringArray lines;
    lines.add ("The file was loaded, but not all of it as it stands:");

    for (int i = 0; i < juce::jmin (notes.size(), maxLines); ++i)
        lines.add (notes[i]);

    if (notes.size() > maxLines)
        lines.add ("and " + juce::String (notes.size() - maxLines) + " more");

    return lines.joinIntoString ("\n");
}

MapSession::Outcome outcomeOf (const juce::Result& result)
{
    // A success carries an empty message; a failure carries its error text as the message too.
    return { result, result.failed() ? result.getErrorMessage() : juce::String() };
}
} // namespace

//==============================================================================
MapSession::Outcome MapSession::load (const juce::File& file)
{
    auto* model = deviceModel();

    if (model == nullptr)
        return outcomeOf (juce::Result::fail ("Could not load the mapping"));

    juce::StringArray notes;
    auto outcome = outcomeOf (model->openFile (file, notes));

    // A failed load keeps its error text even if notes were gathered; a load that worked with
    // notes reports them instead of an empty message.
    if (outcome.wasOk() && ! notes.isEmpty())
        outcome.message = describeNotTaken (notes);

    // Runs after a failure too, so the view follows whatever the model holds now.
    refresh();
    return outcome;
}

MapSession::Outcome MapSession::save (CtMode mode, const juce::File& file)
{
    auto* model = deviceModel();

    if (model == nullptr)
        return outcomeOf (juce::Result::fail ("Could not save current mapping to disk"));

    const auto outcome = outcomeOf (model->saveMapping (mode, file));
    refresh();
    return outcome;
}

MapSession::Outcome MapSession::saveToItsFile (CtMode mode)
{
    if (auto* model = deviceModel())
        if (const auto file = model->getSourceFile (mode); file != juce::File())
            return save (mode, file);

    return outcomeOf (juce::Result::fail ("The map has no file to be saved to"));
}

juce::File MapSession::fileToSaveFor (const juce::File& chosen)
{
    const auto extension = chosen.getFileExtension();

    // "my map" and "my map." both become "my map.travik"; "my map.txt" stays as typed.
    if (extension.isNotEmpty() && extension != ".")
        return chosen;

    return chosen.withFileExtension ("travik");
}

bool MapSession::needsReplaceQuestion (const juce::File& chosen)
{
    const auto file = fileToSaveFor (chosen);
    // When the name kept its own extension the two files are equal and the answer is false, since
    // the chooser already asked about that name.
    return file != chosen && file.exists();
}

//==============================================================================
juce::File MapSession::folderForChoosers() const
{
    // A remembered folder that no longer exists is passed over.
    if (auto* model = deviceModel())
        if (const auto folder = model->getMapFolder(); folder.isDirectory())
            return folder;

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (documents.isDirectory())
        return documents;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File MapSession::proposedSaveFile (CtMode mode) const
{
    if (auto* model = deviceModel())
        if (const auto source = model->getSourceFile (mode); source != juce::File())
            return folderForChoosers().getChildFile (source.getFileName());

    return folderForChoosers().getChildFile (CtMode::slugForType (mode) + ".travik");
}

juce::File MapSession::getCurrentFile() const
{
    if (auto* model = deviceModel())
        return model->getSourceFile (currentMode());

    return {};
}

bool MapSession::isCurrentModified() const
{
    if (auto* model = deviceModel())
        return model->isModified (currentMode());

    return false;
}

juce::String MapSession::describeCurrentFile() const
{
    const auto source = getCurrentFile();
    const auto name = source != juce::File() ? source.getFileName() : juce::String ("No file");
    return name + (isCurrentModified() ? ", changed" : ", unchanged");
}

void MapSession::refresh()
{
    if (deviceModel() == nullptr)
        return;

    // lastState starts empty and a description never is, so the first refresh with a model always
    // calls onStateChanged.
    if (auto state = describeCurrentFile(); state != lastState)
    {
        // Stored before the call, so a handler that calls refresh() again finds nothing new and is
        // not called back.
        lastState = std::move (state);

        if (onStateChanged != nullptr)
            onStateChanged();
    }
}

//==============================================================================
juce::Array<CtMode> MapSession::getUnsavedModes() const
{
    if (auto* model = deviceModel())
        return model->getModifiedModes();

    return {};
}

juce::String MapSession::describeUnsavedMaps() const
{
    auto* model = deviceModel();
    const auto modified = getUnsavedModes();

    // Without a model getUnsavedModes is already empty; the null test guards the getSourceFile
    // calls below.
    if (model == nullptr || modified.isEmpty())
        return {};

    juce::StringArray names;

    for (auto mode : modified)
    {
        const auto source = model->getSourceFile (mode);
        // Each line is two spaces, the mode's name, and the file name in parentheses when the map
        // has one.
        names.add ("  " + CtMode::nameForType (mode)
                   + (source != juce::File() ? " (" + source.getFileName() + ")" : juce::String()));
    }

    return juce::String (modified.size() == 1 ? "This map has changes that are not saved:"
                                              : "These maps have changes that are not saved:")
           + "\n" + names.joinIntoString ("\n") + "\n\nSave them before quitting?";
}

//==============================================================================
juce::String MapSession::describeRecovery()
{
    return "The last run of the editor was ended with maps that were not saved. "
           "Restore them as unsaved changes?\n\n"
           "Discard deletes them for good; Later keeps them for the next start.";
}

bool MapSession::canRecoverFrom (const juce::File& recoveryFile) const
{
    return deviceModel() != nullptr && recoveryFile.existsAsFile();
}

juce::Result MapSession::restore (const juce::File& recoveryFile)
{
    auto* model = deviceModel();

    if (model == nullptr)
        return juce::Result::fail ("Could not restore the unsaved maps");

    const auto result = model->restoreUnsavedMaps (recoveryFile);

    // The recovery file is kept and its path added to the message, so the user can find it.
    if (result.failed())
        return juce::Result::fail (result.getErrorMessage() + "\nThe file stays at " + recoveryFile.getFullPathName());

    // Deleted only after a restore that worked; whether the delete succeeds is not checked.
    recoveryFile.deleteFile();
    refresh();
    return juce::Result::ok();
}

void MapSession::discard (const juce::File& recoveryFile)
{
    // Needs no model, so it works even when canRecoverFrom says no.
    recoveryFile.deleteFile();
}
