#include "app/ui/ContentComponent.h"

#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"
#include "app/model/ValueEntry.h"
#include "app/ui/EmbeddedImages.h"
#include "app/ui/WordFitting.h"

#include "BinaryData.h"

#include <iterator>
#include <utility>

namespace
{
const juce::Colour groundColour { 0xffeeeeee };
const juce::Colour panelColour { 0xffc8c8c8 };
const juce::Colour panelOutlineColour { 0xffbbbbbb };
const juce::Colour aboutHintColour { 0xdfffffff };

// The lit lamps: "USB" green while the port is there, "MIDI" red as a map goes out.
const juce::Colour usbLampColour { 0xff39d353 };
const juce::Colour midiLampColour { 0xffff4a2e };

// A button the device has just pressed: lit brighter than a selected one.
const juce::Colour pressFlashColour { 0xe0b0a0ff };

/** The lens of a lamp as the background draws it (tools/drawart), 7 pixels
    across, and the glow of a lit one around it.
*/
juce::Rectangle<float> lampLens (juce::Point<float> centre) { return juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre); }
juce::Rectangle<float> lampGlow (juce::Point<float> centre) { return lampLens (centre).expanded (5.0f); }

void paintLitLamp (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
{
    const auto lens = lampLens (centre);
    const auto glow = lampGlow (centre);

    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.5f), centre,
                                             colour.withAlpha (0.0f), { glow.getRight(), centre.y }, true));
    g.fillEllipse (glow);

    g.setGradientFill (juce::ColourGradient (colour.brighter (0.7f), lens.getTopLeft(),
                                             colour, lens.getBottomRight(), false));
    g.fillEllipse (lens);

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.fillEllipse (juce::Rectangle<float> (2.5f, 2.0f).withCentre (centre.translated (-1.2f, -1.4f)));
}

constexpr auto aboutHintText = "About..";

constexpr int numChannels = 16;

DalviPlus* deviceModel()
{
    return DalviPlus::singletonHolder.get();
}

CtMode currentMode()
{
    if (auto* model = deviceModel())
        return model->getCurrentCtMode();

    return CtMode::Mackie;
}

/** True when the image, drawn at the view's origin, hides every pixel of it. */
bool coversOpaquely (const juce::Image& image, juce::Rectangle<int> area)
{
    return image.isValid() && ! image.hasAlphaChannel() && image.getBounds().contains (area);
}

void setUpCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, juce::Colours::black);
    caption.setJustificationType (juce::Justification::centred);
}
} // namespace

//==============================================================================
ContentComponent::ContentComponent (EditorDialogs& dialogsToUse, zorvane::MidiBackend& portsToUse)
    : dialogs (dialogsToUse), lamps (portsToUse), live (portsToUse), deviceWatch (portsToUse)
{
    logoImage = EmbeddedImages::getFromMemory (BinaryData::ZorvaneLogo_png, BinaryData::ZorvaneLogo_pngSize);
    prodImage = EmbeddedImages::getFromMemory (BinaryData::prod_png, BinaryData::prod_pngSize);
    backgroundImage = EmbeddedImages::getFromMemory (BinaryData::bg_png, BinaryData::bg_pngSize);

    // The panel reaches below the view's bottom edge, so it goes in first and
    // everything after it lies in front.
    addAndMakeVisible (controlSection);

    const std::pair<juce::Label*, juce::ComboBox*> rows[] {
        { &modeCaption, &modeComboBox },
        { &valueCaption, &valueComboBox },
        { &channelCaption, &channelComboBox },
        { &msgTypeCaption, &msgTypeComboBox },
    };

    const char* captionTexts[] { "Control Mode", "Message", "Channel", "Msg Type" };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        auto [caption, box] = rows[i];
        addAndMakeVisible (caption);
        setUpCaption (*caption, captionTexts[i]);
        addAndMakeVisible (box);
        box->setTitle (captionTexts[i]);
        box->addListener (this);
    }

    // Keys typed after a click on a control button are the view's (R, F1), so
    // the channel and type boxes do not take the focus from it. The value box
    // does, for its typed values and step keys; the keys it leaves (R, F1,
    // Ctrl+Z) come on to the view.
    for (auto* box : { &channelComboBox, &msgTypeComboBox })
        box->setWantsKeyboardFocus (false);

    valueComboBox.setScrollWheelEnabled (true);
    valueComboBox.takeTypedText ([this] (const juce::String& text) { return valueItemForText (text); });
    valueComboBox.setTooltip ("Type a note (C#3) or a number and press Return; "
                              "the wheel, the arrow keys, Home and End step through the values");

    const std::pair<CommandButton*, const char*> commands[] {
        { &saveButton, "Save File" },
        { &loadButton, "Load File" },
        { &sendButton, "Send Data" },
        { &firmwareButton, "Firmware Upgrade" },
        { &connectButton, "Connect" },
    };

    for (auto [button, text] : commands)
    {
        addAndMakeVisible (button);
        button->setButtonText (text);
        button->setTitle (text);
    }

    session.onStateChanged = [this] {
        fileStatus = session.describeCurrentFile();

        // "name, state": the state is drawn whole, the name gives way to it.
        fileStatusName = fileStatus.upToLastOccurrenceOf (", ", false, false);
        fileStatusState = fileStatus.fromLastOccurrenceOf (", ", true, false);
        repaint (fileStatusArea());

        if (onFileStatusChanged != nullptr)
        {
            const auto file = session.getCurrentFile();
            onFileStatusChanged (file != juce::File() ? file.getFileName() : juce::String(), session.isCurrentModified());
        }
    };

    live.onPress = [this] (int id, double arrivedMs) { selectPressed (id, arrivedMs); };
    live.onStatusChanged = [this] { updateLiveStatus(); };

    updateFileLabel();

    for (auto* child : getChildren())
        if (auto* command = dynamic_cast<CommandButton*> (child))
            command->addListener (this);

    for (auto* child : controlSection.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            button->addListener (this);
            button->addMouseListener (&panelDrag, false);
        }

    // The view takes the keyboard focus when nothing inside it has it, so R and
    // F1 work from the start and after a dialog closes, not only once a control
    // button has been clicked.
    setWantsKeyboardFocus (true);

    // paint() covers every pixel, so the window need not paint its background first.
    setOpaque (true);

    setSize (1000, 576);
}

ContentComponent::~ContentComponent()
{
    live.onPress = nullptr;
    live.onStatusChanged = nullptr;
    live.stopListening();

    for (auto* child : controlSection.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            button->removeListener (this);
            button->removeMouseListener (&panelDrag);
        }

    for (auto* child : getChildren())
        if (auto* command = dynamic_cast<CommandButton*> (child))
            command->removeListener (this);

    for (juce::ComboBox* box : std::initializer_list<juce::ComboBox*> { &modeComboBox, &valueComboBox,
                                                                        &channelComboBox, &msgTypeComboBox })
        box->removeListener (this);
}

//==============================================================================
juce::Rectangle<int> ContentComponent::prodLogoArea() const
{
    return { 416 - prodImage.getWidth() / 2, 24, prodImage.getWidth(), prodImage.getHeight() };
}

juce::Rectangle<int> ContentComponent::logoArea() const
{
    return { 34, 24, logoImage.getWidth() / 2, logoImage.getHeight() / 2 };
}

void ContentComponent::resized()
{
    updLayoutOfComboBoxes();
    updLayoutOfCommandBtns();
    controlSection.setBounds (0, prodLogoArea().getBottom(), getWidth(), getHeight());
}

void ContentComponent::updLayoutOfComboBoxes()
{
    const auto boxY = getHeight() - 65;
    const auto captionY = getHeight() - 85;
    constexpr int boxHeight = 22;

    const auto modeWidth = 200;
    const auto msgTypeWidth = 110;
    const auto channelWidth = 110;
    const auto valueWidth = 200;

    modeComboBox.setBounds (45, boxY, modeWidth, boxHeight);
    msgTypeComboBox.setBounds (modeWidth + 75, boxY, msgTypeWidth, boxHeight);
    channelComboBox.setBounds (modeWidth + msgTypeWidth + 105, boxY, channelWidth, boxHeight);
    valueComboBox.setBounds (modeWidth + msgTypeWidth + channelWidth + 135, boxY, valueWidth, boxHeight);

    for (auto [caption, box] : { std::pair<juce::Label*, juce::Component*> { &modeCaption, &modeComboBox },
                                 { &msgTypeCaption, &msgTypeComboBox },
                                 { &channelCaption, &channelComboBox },
                                 { &valueCaption, &valueComboBox } })
        caption->setBounds (box->getX(), captionY, box->getWidth(), boxHeight);
}

void ContentComponent::updLayoutOfCommandBtns()
{
    const auto y = getHeight() - 33;
    constexpr int width = 94;
    constexpr int height = 23;

    firmwareButton.setBounds (65, y, width, height);

    const auto firmwareWidth = firmwareButton.getWidth();
    connectButton.setBounds (firmwareWidth + 249, y, width, height);
    sendButton.setBounds (firmwareWidth + 355, y, width, height);
    loadButton.setBounds (firmwareWidth + 461, y, width, height);
    saveButton.setBounds (firmwareWidth + 567, y, width, height);
}

juce::Rectangle<int> ContentComponent::liveStatusArea() const
{
    // Right of the value box, above the file's line, where nothing else is.
    const auto left = valueComboBox.getRight() + 14;
    return { left, modeCaption.getY(), getWidth() - left - 16, valueComboBox.getBottom() - modeCaption.getY() };
}

juce::Rectangle<int> ContentComponent::fileStatusArea() const
{
    // Right of the command row, where nothing else is.
    const auto left = saveButton.getRight() + 14;
    return { left, saveButton.getY(), getWidth() - left - 16, saveButton.getHeight() };
}

//==============================================================================
void ContentComponent::paint (juce::Graphics& g)
{
    // The background image paints the same panel; this one shows should it fail to
    // load. Under the image it would never be seen.
    if (! coversOpaquely (backgroundImage, getLocalBounds()))
    {
        g.fillAll (groundColour);

        const juce::Rectangle<float> panel (12.0f, 12.0f, (float) getWidth() - 24.0f, 455.0f);
        g.setColour (panelColour);
        g.fillRoundedRectangle (panel, 15.0f);
        g.setColour (panelOutlineColour);
        g.drawRoundedRectangle (panel, 15.0f, 2.0f);
    }

    paintLogos (g);
    paintLamps (g);

    g.setColour (juce::Colours::black);
    g.setFont (13.0f);
    const auto statusArea = fileStatusArea();
    g.drawText (fileStatusFitting (g.getCurrentFont(), (float) statusArea.getWidth()), statusArea,
                juce::Justification::centredLeft, false);

    if (liveStatus.isNotEmpty())
        g.drawFittedText (liveStatus, liveStatusArea(), juce::Justification::bottomLeft, 3, 1.0f);

    if (logoHovered)
    {
        const auto x = lastMousePosition.x;
        const auto y = lastMousePosition.y - 10.0f;

        g.setColour (aboutHintColour);
        g.fillRoundedRectangle (x, y, 51.8f, 20.0f, 5.0f);
        g.setColour (juce::Colours::black);
        g.drawText (aboutHintText, (int) x, (int) y, 51, 20, juce::Justification::centred, true);
    }
}

void ContentComponent::paintLogos (juce::Graphics& g)
{
    g.drawImageAt (backgroundImage, 0, 0);

    const auto logo = logoArea();
    g.drawImage (logoImage, logo.getX(), logo.getY(), logo.getWidth(), logo.getHeight(),
                 0, 0, logoImage.getWidth(), logoImage.getHeight());

    const auto prod = prodLogoArea();
    g.drawImage (prodImage, prod.getX(), prod.getY(), prod.getWidth(), prod.getHeight(),
                 0, 0, prodImage.getWidth(), prodImage.getHeight());
}

void ContentComponent::paintLamps (juce::Graphics& g)
{
    // Out, a lamp is the background's own picture of one.
    if (lamps.isUsbLit())
        paintLitLamp (g, usbLampCentre(), usbLampColour);

    if (lamps.isMidiLit())
        paintLitLamp (g, midiLampCentre(), midiLampColour);
}

void ContentComponent::repaintLamp (juce::Point<float> centre)
{
    repaint (lampGlow (centre).getSmallestIntegerContainer().expanded (1));
}

//==============================================================================
void ContentComponent::mouseMove (const juce::MouseEvent& e)
{
    lastMousePosition = e.position;
    logoHovered = logoArea().contains (e.getMouseDownPosition());
    repaint();
}

void ContentComponent::mouseExit (const juce::MouseEvent&)
{
    logoHovered = false;
    repaint();
}

void ContentComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto point = e.getMouseDownPosition();

    if (prodLogoArea().contains (point))
    {
        repaint();
        return;
    }

    if (logoArea().contains (point))
    {
        logoHovered = false;
        repaint();
        showAboutDlg();
    }
}

bool ContentComponent::keyPressed (const juce::KeyPress& key)
{
    refreshLamps();

    const auto code = key.getKeyCode();
    const auto modifiers = key.getModifiers();

    // Ctrl+O and Ctrl+S (Cmd on a Mac) are the usual keys for opening and saving,
    // Ctrl+Z for undo, and Ctrl+Shift+Z or Ctrl+Y for redo.
    if (modifiers.isCommandDown() && ! modifiers.isAltDown())
    {
        if (code == 'O' || code == 'o')
        {
            if (modifiers.isShiftDown())
                showRecentFiles();
            else
                loadFile();

            return true;
        }

        if (code == 'S' || code == 's')
        {
            saveFile();
            return true;
        }

        if (code == 'Z' || code == 'z')
        {
            if (modifiers.isShiftDown())
                redo();
            else
                undo();

            return true;
        }

        if (code == 'Y' || code == 'y')
        {
            redo();
            return true;
        }

        if (code == 'C' || code == 'c')
        {
            copySelectedMessage();
            return true;
        }

        if (code == 'V' || code == 'v')
        {
            pasteMessage();
            return true;
        }
    }

    // Some platforms report the letter as typed, so r counts as much as R.
    if (code == 'R' || code == 'r')
    {
        // A step of the undo history, so Ctrl+Z brings the edits back.
        if (auto* model = deviceModel())
            model->resetCurrentMap();

        stabilizeControls();
    }
    else if (code == juce::KeyPress::F1Key)
    {
        showAboutDlg();
    }

    // The main window sees every key as well (Escape ends the program there).
    return false;
}

void ContentComponent::focusOfChildComponentChanged (FocusChangeType)
{
    // The keyboard focus has come into the view: the window has become active,
    // or a dialog has closed. A port may have come or gone meanwhile.
    if (hasKeyboardFocus (true))
        refreshLamps();
}

void ContentComponent::showAboutDlg() const
{
    dialogs.showAbout();
}

//==============================================================================
void ContentComponent::buttonClicked (juce::Button* button)
{
    if (button == &connectButton)
        connect();
    else if (button == &sendButton)
        sendData();
    else if (button == &loadButton)
    {
        if (loadButton.getLastClickModifiers().isPopupMenu())
            showRecentFiles();
        else
            loadFile();
    }
    else if (button == &saveButton)
        saveFile();
    else if (button == &firmwareButton)
        runFirmwareUpgrade();
    else if (auto* control = dynamic_cast<MappableButton*> (button))
    {
        if (juce::ModifierKeys::currentModifiers.isShiftDown())
            extendSelection (control->id);
        else
            selectControl (*control);
    }
}

void ContentComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &modeComboBox)
        changeMode();
    else if (box != nullptr)
        editSelectedControl (*box);

    updateFileLabel();
}

CommandButton* ContentComponent::findCommandButton (const juce::String& text)
{
    for (auto* child : getChildren())
        if (auto* command = dynamic_cast<CommandButton*> (child))
            if (command->getButtonText() == text)
                return command;

    return nullptr;
}

//==============================================================================
void ContentComponent::connect()
{
    if (auto name = dialogs.chooseOutputPort (*this))
        connectTo (*name);
    else
        refreshLamps();
}

void ContentComponent::connectTo (const juce::String& outputPort)
{
    // The user's choice: the watch leaves it be, there or not.
    portChosenByUser = true;
    deviceLine.clear();
    connectToFound (outputPort);
}

void ContentComponent::connectToFound (const juce::String& outputPort)
{
    if (auto* model = deviceModel())
        model->setCurrentOutputDevice (outputPort);

    listenTo (outputPort);
    refreshLamps();
    updateLiveStatus();
}

void ContentComponent::runFirmwareUpgrade()
{
    const juce::ScopedValueSetter<bool> busy (lookingAtPorts, true);
    dialogs.runFirmwareUpgrade (*this);

    // The wizard moves the device between its ports itself: nothing of that is news.
    deviceWatch.takeListedAsSeen();
}

void ContentComponent::startWatchingPorts()
{
    portWatchTimer.startTimer (portWatchMilliseconds);
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ContentComponent> (this)] {
        if (safe != nullptr)
            safe->lookAtPorts();
    });
}

void ContentComponent::lookAtPorts()
{
    auto* model = deviceModel();

    // Not while a dialog of this view is open (the port dialog, the wizard, a
    // question): what the user is answering is not changed under them.
    if (model == nullptr || lookingAtPorts || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;

    const juce::ScopedValueSetter<bool> busy (lookingAtPorts, true);
    const auto inUse = model->getCurrentOutputDevice();
    const auto found = deviceWatch.look (inUse, portChosenByUser);

    if (found.connectTo.has_value())
    {
        portChosenByUser = false;
        connectToFound (*found.connectTo);
    }
    else if (found.inUseLeft)
    {
        live.stopListening();
        refreshLamps();
    }
    else if (found.inUseListed && (! isListening() || live.closeIfVanished()))
    {
        // Back, or gone and back between two looks as a new port of the same name.
        listenTo (inUse);
        refreshLamps();
    }

    if (const auto said = found.describe (inUse); said.has_value() && *said != deviceLine)
    {
        deviceLine = *said;
        updateLiveStatus();
    }

    for (const auto& port : found.upgradeModeArrived)
        offerToFinishUpgrade (port);
}

void ContentComponent::offerToFinishUpgrade (const juce::String& bootloaderPort)
{
    const auto message = juce::String ("A Dalvi V+ is waiting in its firmware upgrade mode (\"") + bootloaderPort
                         + "\"): an upgrade was cut off before it ended, and the device holds no firmware that "
                           "starts.\n\nFinish the upgrade now?";

    if (! dialogs.offerToFinishUpgrade (message))
        return;

    dialogs.finishFirmwareUpgrade (*this, bootloaderPort);
    deviceWatch.takeListedAsSeen();
}

void ContentComponent::sendData()
{
    auto* model = deviceModel();

    if (model == nullptr)
        return;

    const auto result = model->sendCurrentMapping();
    refreshLamps();

    if (result.wasOk())
    {
        // From now on the device's presses tell whether it took the map.
        live.mapSent();

        midiFlashTimer.flash = lamps.mapSent();
        repaintLamp (midiLampCentre());
        midiFlashTimer.startTimer (ConnectionLamps::flashMilliseconds);
    }

    // A success is news, not a warning: it takes the information symbol, as the
    // firmware wizard's success does.
    if (result.wasOk())
        dialogs.showInformation ("Send Mapping", "Done!");
    else
        dialogs.showAlert ("Send Mapping", result.getErrorMessage());
}

void ContentComponent::refreshLamps()
{
    const auto* model = deviceModel();

    if (lamps.refresh (model != nullptr ? model->getCurrentOutputDevice() : juce::String()))
        repaintLamp (usbLampCentre());

    // A device that went away takes its input with it, without a word: the
    // "USB" lamp has gone out.
    live.closeIfVanished();
}

void ContentComponent::endMidiFlash (int flash)
{
    if (lamps.flashEnded (flash))
        repaintLamp (midiLampCentre());
}

void ContentComponent::loadFile()
{
    if (const auto file = dialogs.chooseFileToLoad (folderForChoosers()))
        openMapFile (*file);
}

void ContentComponent::showRecentFiles()
{
    auto* model = deviceModel();

    if (model == nullptr)
        return;

    const auto file = dialogs.chooseRecentFile (model->getRecentFiles().getFiles(), loadButton);

    if (! file.has_value())
        return;

    if (const auto there = model->checkRecentFile (*file); there.failed())
    {
        dialogs.showAlert ("Load Mapping", there.getErrorMessage());
        return;
    }

    openMapFile (*file);
}

juce::File ContentComponent::proposedSaveFile() const
{
    return session.proposedSaveFile (currentMode());
}

void ContentComponent::openMapFile (const juce::File& file)
{
    auto* model = deviceModel();

    if (model == nullptr)
        return;

    const auto outcome = session.load (file);

    // The file's mode is current now; the box follows it quietly, since going
    // through comboBoxChanged would switch the mode a second time.
    modeComboBox.setSelectedItemIndex ((int) model->getCurrentMap().getCtMode(), juce::dontSendNotification);
    stabilizeControls();
    showFileOutcome ("Load Mapping", outcome);
}

void ContentComponent::saveFile()
{
    if (deviceModel() == nullptr)
        return;

    if (const auto chosen = dialogs.chooseFileToSave (proposedSaveFile()))
        saveChosenFile (currentMode(), *chosen);

    updateFileLabel();
}

bool ContentComponent::saveChosenFile (CtMode mode, const juce::File& chosen)
{
    const auto file = MapSession::fileToSaveFor (chosen);

    // The chooser asked about the name as typed, not about this one.
    if (MapSession::needsReplaceQuestion (chosen) && ! dialogs.confirmReplace (file))
        return false;

    const auto outcome = session.save (mode, file);
    showFileOutcome ("Save Mapping", outcome);
    return outcome.wasOk();
}

void ContentComponent::showFileOutcome (const juce::String& title, const MapSession::Outcome& outcome)
{
    if (outcome.message.isNotEmpty())
        dialogs.showAlert (title, outcome.message);
}

//==============================================================================
bool ContentComponent::settleUnsavedMapsBeforeQuit()
{
    if (deviceModel() == nullptr)
        return true;

    const auto question = session.describeUnsavedMaps();

    if (question.isEmpty())
        return true;

    switch (dialogs.askAboutUnsavedMaps (question))
    {
        case EditorDialogs::UnsavedMapsAnswer::discard:
            return true;

        case EditorDialogs::UnsavedMapsAnswer::stay:
            return false;

        case EditorDialogs::UnsavedMapsAnswer::save:
            break;
    }

    for (auto mode : session.getUnsavedModes())
        if (! saveMapOf (mode))
            return false;

    return true;
}

bool ContentComponent::saveMapOf (CtMode mode)
{
    auto* model = deviceModel();

    if (model == nullptr)
        return false;

    // The map being saved is the one on show, so the user sees what a chooser
    // asks a file for.
    showMode (mode);

    auto saved = false;

    if (model->getSourceFile (mode) != juce::File())
    {
        const auto outcome = session.saveToItsFile (mode);
        showFileOutcome ("Save Mapping", outcome);
        saved = outcome.wasOk();
    }
    else if (const auto chosen = dialogs.chooseFileToSave (proposedSaveFile()))
    {
        saved = saveChosenFile (mode, *chosen);
    }

    updateFileLabel();
    return saved;
}

void ContentComponent::showMode (CtMode mode)
{
    auto* model = deviceModel();

    if (model == nullptr || model->getCurrentCtMode() == mode)
        return;

    model->setCtMode (mode);
    modeComboBox.setSelectedItemIndex ((int) mode, juce::dontSendNotification);
    stabilizeControls();
}

void ContentComponent::offerRecovery (const juce::File& recoveryFile)
{
    auto* model = deviceModel();

    if (model == nullptr || ! session.canRecoverFrom (recoveryFile))
        return;

    switch (dialogs.askToRestoreMaps (MapSession::describeRecovery()))
    {
        case EditorDialogs::RestoreAnswer::later:
            return;
        case EditorDialogs::RestoreAnswer::discard:
            MapSession::discard (recoveryFile);
            return;
        case EditorDialogs::RestoreAnswer::restore:
            break;
    }

    if (const auto result = session.restore (recoveryFile); result.failed())
    {
        dialogs.showAlert ("Restore Unsaved Maps", result.getErrorMessage());
        return;
    }

    modeComboBox.setSelectedItemIndex ((int) model->getCurrentCtMode(), juce::dontSendNotification);
    stabilizeControls();
}

void ContentComponent::updateFileLabel()
{
    session.refresh();
}

juce::String ContentComponent::fileStatusFitting (const juce::Font& font, float width) const
{
    // The state is what the line is for: the name gives way to it.
    const auto nameWidth = width - font.getStringWidthFloat (fileStatusState);
    return WordFitting::shortenInMiddle (font, fileStatusName, nameWidth) + fileStatusState;
}

//==============================================================================
void ContentComponent::undo()
{
    if (auto* model = deviceModel())
        followHistory (model->undo());
}

void ContentComponent::redo()
{
    if (auto* model = deviceModel())
        followHistory (model->redo());
}

void ContentComponent::followHistory (std::optional<MapHistory::Change> change)
{
    auto* model = deviceModel();

    if (! change.has_value() || model == nullptr)
        return;

    // The step may have been made in another mode; it is current again now, and
    // the box follows it quietly, as after a load.
    modeComboBox.setSelectedItemIndex ((int) model->getCurrentCtMode(), juce::dontSendNotification);

    // An edit of one control brings that control into view, selected, so its
    // boxes show what came back; a whole map keeps the selection.
    if (juce::isPositiveAndBelow (change->controlId - 1, ControlSection::numControls))
    {
        selection.selectOnly (change->controlId);
        showSelection();
    }

    stabilizeControls();
}

void ContentComponent::selectControl (MappableButton& button)
{
    selection.selectOnly (button.id);
    showSelection();

    // Keeps R and F1 coming to this view after the click.
    button.grabKeyboardFocus();

    updAttrBoxesWith (button);
}

void ContentComponent::changeMode()
{
    if (auto* model = deviceModel())
        model->setCtMode (modeComboBox.getSelectedMode());

    stabilizeControls();
}

void ContentComponent::editSelectedControl (juce::ComboBox& box)
{
    auto* selected = findSelectedControl();

    if (selected == nullptr)
        return;

    if (&box == &valueComboBox)
    {
        selected->setValue (valueComboBox.getMappedValue());
    }
    else if (&box == &channelComboBox)
    {
        if (selection.size() > 1)
        {
            // Every selected button at once, as one undo step.
            if (auto* model = deviceModel())
                model->getHistory().assignAll (selection.getIds(), { std::nullopt, channelComboBox.getSelectedId(), std::nullopt });

            relabelSelection();
        }
        else
        {
            selected->setChan (channelComboBox.getSelectedId());
        }
    }
    else if (&box == &msgTypeComboBox)
    {
        selected->setMsgType (Defa::getMstyForSel (msgTypeComboBox.getSelectedId() - 1));

        // The values keep their numbers but change their names with the message type.
        updWith (valueComboBox, *selected);
    }
}

std::optional<int> ContentComponent::valueItemForText (const juce::String& text)
{
    auto* selected = findSelectedControl();

    if (selected == nullptr)
        return std::nullopt;

    const auto mode = currentMode();
    const auto type = CtType (Defa::getMstyStr (Defa::getMsgType (mode, selected->id)));

    if (const auto value = ValueEntry::parse (text, type))
        if (const auto index = Defa::selForval2 (mode, selected->flag, *value); index >= 0)
            return index;

    return std::nullopt;
}

MappableButton* ContentComponent::findSelectedControl()
{
    if (const auto primary = selection.getPrimary(); primary > 0)
        if (auto& button = controlSection.getButton (primary - 1); button.getToggleState())
            return &button;

    for (auto* child : controlSection.getChildren())
        if (auto* button = dynamic_cast<MappableButton*> (child))
            if (button->getToggleState())
                return button;

    return nullptr;
}

void ContentComponent::clearToggleStates()
{
    selection.clear();

    for (auto* child : controlSection.getChildren())
        if (auto* button = dynamic_cast<MappableButton*> (child))
            button->setToggleState (false, juce::dontSendNotification);
}

void ContentComponent::showSelection()
{
    for (int id = 1; id <= ControlSection::numControls; ++id)
        controlSection.getButton (id - 1).setToggleState (selection.contains (id), juce::dontSendNotification);
}

void ContentComponent::relabelSelection()
{
    for (auto id : selection.getIds())
        controlSection.getButton (id - 1).updateText();
}

void ContentComponent::extendSelection (int id)
{
    // What was selected by other means (a press of the device's) counts too.
    if (selection.size() == 0)
        if (auto* selected = findSelectedControl())
            selection.selectOnly (selected->id);

    selection.toggle (id);
    showSelection();

    if (auto* primary = findSelectedControl())
        updAttrBoxesWith (*primary);
}

void ContentComponent::dragSelect (int fromId, int toId)
{
    selection.selectRectangle (fromId, toId);
    showSelection();

    if (auto* primary = findSelectedControl())
        updAttrBoxesWith (*primary);
}

bool ContentComponent::copySelectedMessage()
{
    auto* model = deviceModel();
    auto* selected = findSelectedControl();

    // A Pro Tools button triggers a function, not a message another mode could send.
    if (model == nullptr || selected == nullptr || currentMode() == CtMode::ProTools)
        return false;

    const auto message = model->getCurrentMap().getAssignment (selected->id);

    if (! message.type || ! message.chan || ! message.value)
        return false;

    copiedMessage = message;
    return true;
}

bool ContentComponent::pasteMessage()
{
    auto* model = deviceModel();

    // Only the User Defined map is the user's to change.
    if (model == nullptr || ! copiedMessage.has_value() || currentMode() != CtMode::UserDefined
        || findSelectedControl() == nullptr)
        return false;

    if (selection.size() == 0)
        selection.selectOnly (findSelectedControl()->id);

    const auto result = model->getHistory().assignAll (selection.getIds(), *copiedMessage);
    relabelSelection();

    if (auto* primary = findSelectedControl())
        updAttrBoxesWith (*primary);

    updateFileLabel();
    return result.wasOk();
}

void ContentComponent::PanelDrag::mouseDown (const juce::MouseEvent& e)
{
    const auto* button = dynamic_cast<MappableButton*> (e.eventComponent);
    startId = button != nullptr ? button->id : 0;
    overId = startId;
}

void ContentComponent::PanelDrag::mouseDrag (const juce::MouseEvent& e)
{
    if (startId <= 0)
        return;

    auto& panel = view.controlSection;
    const auto* over = dynamic_cast<MappableButton*> (panel.getComponentAt (e.getEventRelativeTo (&panel).getPosition()));

    // Only once the pointer reaches another button is it a drag, not a click.
    if (over == nullptr || over->id == overId)
        return;

    overId = over->id;
    view.dragSelect (startId, overId);
}

void ContentComponent::stabilizeControls()
{
    controlSection.setButtonTypes();
    flashingId = 0;

    // What the device's presses tell is told again for the mode now shown.
    live.shownModeChanged();

    if (auto* selected = findSelectedControl())
        updAttrBoxesWith (*selected);

    updateFileLabel();
}

//==============================================================================
void ContentComponent::updAttrBoxesWith (MappableButton& button)
{
    const auto mode = currentMode();
    const auto caption = (mode == CtMode::Logic || mode == CtMode::ProTools) ? "Function" : "Message";

    valueCaption.setText (caption, juce::dontSendNotification);
    valueComboBox.setTitle (caption);

    updWith (channelComboBox, button);
    updWith (msgTypeComboBox, button);
    updWith (valueComboBox, button);
}

void ContentComponent::updWith (MapComboBox& box, MappableButton& button)
{
    const auto mode = currentMode();
    const auto id = button.id;
    const auto code = Defa::getMsgType (mode, id);
    const auto noSelection = -1;

    box.clear (juce::dontSendNotification);
    box.get_values().clear();

    if (&box == &channelComboBox)
    {
        for (int channel = 1; channel <= numChannels; ++channel)
            box.addItem (juce::String (channel), channel);

        box.setSelectedItemIndex (mode == CtMode::ProTools ? noSelection : Defa::getChan (mode, id) - 1,
                                  juce::dontSendNotification);
    }
    else if (&box == &msgTypeComboBox)
    {
        for (int i = 1; i <= CtType::numTypes; ++i)
            box.addItem (juce::String (i) + ") " + Arrays::msgTypes[i - 1], i);

        box.setSelectedItemIndex (mode == CtMode::ProTools ? noSelection : Defa::selForMsgType (code),
                                  juce::dontSendNotification);
    }
    else if (&box == &valueComboBox)
    {
        const auto flag = button.flag;
        const auto numValues = Defa::nSelsInFunc2 (mode, flag);

        for (int i = 0; i < numValues; ++i)
        {
            box.addItem (juce::String (i) + ") " + Defa::getName3 (mode, flag, i, code), i + 1);
            box.get_values().add (Defa::getValue2 (mode, flag, i));
        }

        box.setSelectedItemIndex (Defa::selForval2 (mode, flag, (int) button.value.getValue()),
                                  juce::dontSendNotification);
    }

    // Only the User Defined map is the user's to change; the others show their assignment.
    box.setEnabled (mode == CtMode::UserDefined);

    button.updateText();
}

//==============================================================================
void ContentComponent::listenTo (const juce::String& outputPort)
{
    live.listenTo (outputPort);
}

void ContentComponent::selectPressed (int id, double arrivedMs)
{
    auto& button = controlSection.getButton (id - 1);

    // As a click selects it: the same steps, the map untouched.
    selectControl (button);
    flash (button);

    if (onPressSelected != nullptr)
        onPressSelected (id, arrivedMs);
}

void ContentComponent::flash (MappableButton& button)
{
    endPressFlash();
    flashingId = button.id;
    colourBeforeFlash = button.findColour (juce::TextButton::buttonOnColourId);
    button.setColour (juce::TextButton::buttonOnColourId, pressFlashColour);
    pressFlashTimer.startTimer (pressFlashMilliseconds);
}

void ContentComponent::endPressFlash()
{
    if (flashingId <= 0)
        return;

    controlSection.getButton (flashingId - 1).setColour (juce::TextButton::buttonOnColourId, colourBeforeFlash);
    flashingId = 0;
}

juce::String ContentComponent::getLiveStatus() const
{
    return liveStatus;
}

void ContentComponent::updateLiveStatus()
{
    // What the watch said of the devices comes first: it says why nothing is heard.
    auto text = deviceLine;
    const auto heard = live.getStatus();

    if (heard.isNotEmpty())
        text << (text.isEmpty() ? "" : "\n") << heard;

    if (text != liveStatus)
    {
        liveStatus = text;
        repaint (liveStatusArea());
    }
}
