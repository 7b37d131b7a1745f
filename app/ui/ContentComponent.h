#pragma once

#include "app/device/DeviceWatch.h"
#include "app/device/LiveDevice.h"
#include "app/device/MapSession.h"
#include "app/model/ControlSelection.h"
#include "app/model/MapHistory.h"
#include "app/ui/Buttons.h"
#include "app/ui/ComboBoxes.h"
#include "app/ui/ConnectionLamps.h"
#include "app/ui/ControlSection.h"
#include "app/ui/EditorDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

//==============================================================================
/** The main editor view: the control panel, the mode and attribute combo boxes
    and the command row, over the background with the maker's logo and the
    product wordmark.

    It keeps no map data of its own; every read and write goes through the device
    model and the control buttons. Everything modal is asked of `EditorDialogs`;
    what to ask and what a load or save did comes from the map session
    (MapSession), what the device's presses tell from LiveDevice.
    The lamps on the panel show whether the chosen output port is there and when
    a map has gone out (ConnectionLamps).

    After Connect it also listens to the device's input (DeviceInput): a press of
    one of its buttons selects that button as a click does and flashes it. A line
    right of the boxes says which mode the device seems to be in when its presses
    belong to another mode's buttons, and after Send Data how many buttons have
    confirmed the map by a press ("N of 50 confirmed") and which send otherwise.
    When the device sends faster than the view can take its messages, the line
    also says how many were lost.
*/
class ContentComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener
{
public:
    /** `ports` are the MIDI ports the device model sends to, which the "USB" lamp
        watches.
    */
    ContentComponent (EditorDialogs& dialogs, zorvane::MidiBackend& ports);
    ~ContentComponent() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    //==============================================================================
    /** Where the product wordmark is drawn. */
    juce::Rectangle<int> prodLogoArea() const;

    /** Where the maker's logo is drawn (at half its size); clicking it opens the About box. */
    juce::Rectangle<int> logoArea() const;

    void paintLogos (juce::Graphics&);
    void updLayoutOfComboBoxes();
    void updLayoutOfCommandBtns();
    void showAboutDlg() const;

    /** Loads a map file as "Load File" does once its chooser has answered: the
        file's mode becomes current, and a failure shows the "Load Mapping" alert.
    */
    void openMapFile (const juce::File& file);

    /** The recent files' menu (Load File's right click, Ctrl+Shift+O): opens the
        one chosen, or says that it has gone and takes it off the list.
    */
    void showRecentFiles();

    //==============================================================================
    /** Before the program ends: when a map holds unsaved changes, asks whether to
        save them, throw them away or stay. Saving writes each changed map to its
        file, asking for a file for a map that has none. True when the program may
        end; false to stay (the user said so, cancelled a chooser, or a save failed).
    */
    bool settleUnsavedMapsBeforeQuit();

    /** At start, when the last run left a recovery file: asks whether to restore
        its maps as unsaved changes (the file is then used up) or to throw them
        away (the file is deleted).
    */
    void offerRecovery (const juce::File& recoveryFile);

    /** The line right of the command row that names the current map's file and
        says whether the map has changed since; the view paints it itself.
    */
    const juce::String& getFileStatus() const noexcept { return fileStatus; }
    juce::Rectangle<int> fileStatusArea() const;

    /** The file status line as painted in `width`: the file's name shortened in
        the middle where it must be, the state ("changed", "unchanged") whole.
    */
    juce::String fileStatusFitting (const juce::Font& font, float width) const;

    /** Called with the current map's file name (empty: none) and whether the
        map has changed since, whenever either changes; the window puts them
        in its title.
    */
    std::function<void (const juce::String& fileName, bool changed)> onFileStatusChanged;

    /** Where the choosers open: the folder of the last map file loaded or saved,
        else the user's documents folder.
    */
    juce::File folderForChoosers() const { return session.folderForChoosers(); }

    /** What the save chooser proposes for the current map: its file, or the
        mode's name as a map file in folderForChoosers().
    */
    juce::File proposedSaveFile() const;

    /** The current map's file and whether it has changed, loading and saving. */
    MapSession& getSession() noexcept { return session; }

    //==============================================================================
    /** The selected control button (with several selected, the primary one:
        the last clicked), or nullptr.
    */
    MappableButton* findSelectedControl();
    void clearToggleStates();

    /** Shift+click on control `id`: adds it to the selection, or takes it out. */
    void extendSelection (int id);

    /** A drag across the panel from control `fromId` to `toId`: selects the
        controls in the rectangle between them.
    */
    void dragSelect (int fromId, int toId);

    /** The selected controls' ids, in the panel's order. */
    juce::Array<int> getSelectedIds() const { return selection.getIds(); }

    /** Ctrl+C: keeps the message of the selected control, from any mode's map.
        False when there is nothing to copy (no selection, or a Pro Tools function).
    */
    bool copySelectedMessage();

    /** Ctrl+V: gives every selected control the copied message, as one undo step;
        only the User Defined map takes it. False when nothing changed.
    */
    bool pasteMessage();

    /** Rebinds the panel to the current map and refreshes the attribute boxes of
        the selected control, which stays selected.
    */
    void stabilizeControls();

    /** Sets the value box's caption and fills the three attribute boxes for a control. */
    void updAttrBoxesWith (MappableButton& button);

    /** Fills, enables and selects one attribute box for a control. */
    void updWith (MapComboBox& box, MappableButton& button);

    //==============================================================================
    // The children, for whoever drives the view without a mouse.
    CtModeComboBox& getModeComboBox() { return modeComboBox; }
    MapComboBox& getValueComboBox() { return valueComboBox; }
    MapComboBox& getChannelComboBox() { return channelComboBox; }
    MapComboBox& getMsgTypeComboBox() { return msgTypeComboBox; }
    juce::Label& getValueCaption() { return valueCaption; }
    ControlSection& getControlSection() { return controlSection; }

    /** The command button with this text, or nullptr. */
    CommandButton* findCommandButton (const juce::String& text);

    /** True while the pointer rests on the logo, which is when the About hint shows. */
    bool isLogoHovered() const noexcept { return logoHovered; }

    /** What the "USB" and "MIDI" lamps show. */
    const ConnectionLamps& getLamps() const noexcept { return lamps; }

    //==============================================================================
    /** What Connect does once the user has chosen `outputPort`: the port maps
        go to, and the device whose input is listened to.
    */
    void connectTo (const juce::String& outputPort);

    /** Looks at the MIDI ports about once a second from now on (DeviceWatch):
        the one Dalvi V+ plugged in is connected to and listened to, unless the
        user chose another port; when the port in use goes, the "USB" lamp goes
        out, listening ends quietly and the live line says so; a device that
        comes in its upgrade mode is offered its upgrade's end. The first look
        comes as soon as the message loop runs.
    */
    void startWatchingPorts();

    /** One look at the ports, as the watch's timer makes it; tests call it. */
    void lookAtPorts();

    /** Whether the output port in use was chosen by the user (Connect, the
        command line) rather than found by the watch.
    */
    bool isPortChosenByUser() const noexcept { return portChosenByUser; }

    /** Listens to the input of the device behind `outputPort` (Connect does this);
        an empty name, or one without an input, listens to nothing.
    */
    void listenTo (const juce::String& outputPort);

    /** True while the device's input is open. */
    bool isListening() const noexcept { return live.isListening(); }

    /** Handles whatever the device's input has brought; the message loop calls
        this when something came in, a test may call it directly.
    */
    void handleDeviceMessages() { live.handleMessages(); }

    /** The line that says what the device's presses tell: which mode it seems to
        be in, and what a send confirmed. Empty when there is nothing to say.
    */
    juce::String getLiveStatus() const;
    juce::Rectangle<int> liveStatusArea() const;

    const SendConfirmation& getConfirmation() const noexcept { return live.getConfirmation(); }

    /** The device as it is heard: its input, presses and send confirmation. */
    LiveDevice& getLiveDevice() noexcept { return live; }

    /** Called when a press has selected its button, with the control id and when
        the press arrived at the input (juce::Time::getMillisecondCounterHiRes);
        for measurements.
    */
    std::function<void (int id, double arrivedMs)> onPressSelected;

    /** How many messages the device's input has brought so far. */
    int getNumMessagesHeard() const noexcept { return live.getNumMessagesHeard(); }

    /** How many of the device's messages were lost since Connect, because they
        came faster than the input's queue could keep them; the live line says so.
    */
    int getNumMessagesLost() const noexcept { return live.getNumMessagesLost(); }

    /** Whether control `id` is lit by a press just now. */
    bool isFlashing (int id) const noexcept { return flashingId == id; }

    /** How long a pressed button stays lit. */
    static constexpr int pressFlashMilliseconds = 150;

    /** Where the background draws the two lamps (centres of their lenses). */
    static juce::Point<float> usbLampCentre() { return { 942.0f, 134.0f }; }
    static juce::Point<float> midiLampCentre() { return { 942.0f, 174.0f }; }

private:
    //==============================================================================
    void selectControl (MappableButton&);
    void showSelection();
    void relabelSelection();
    void changeMode();
    void editSelectedControl (juce::ComboBox&);

    /** The value box's item for a typed note name or number, for the selected control. */
    std::optional<int> valueItemForText (const juce::String& text);

    /** Takes back the last change to a map, or does it again (Ctrl+Z, Ctrl+Shift+Z
        or Ctrl+Y), and brings the view to what changed.
    */
    void undo();
    void redo();
    void followHistory (std::optional<MapHistory::Change> change);

    void connect();
    void connectToFound (const juce::String& outputPort);
    void offerToFinishUpgrade (const juce::String& bootloaderPort);
    void runFirmwareUpgrade();
    void sendData();
    void loadFile();
    void saveFile();

    /** Saves the map of `mode` to its file, or to one the user chooses; false
        when nothing was saved.
    */
    bool saveMapOf (CtMode mode);

    /** Saves to the file the user chose, asking before the name with the map
        extension added replaces a file; false when nothing was saved.
    */
    bool saveChosenFile (CtMode mode, const juce::File& chosen);
    void showFileOutcome (const juce::String& title, const MapSession::Outcome& outcome);
    void showMode (CtMode mode);
    void updateFileLabel();

    /** Reads the port list for the "USB" lamp; the user has just done something. */
    void refreshLamps();
    void endMidiFlash (int flash);

    void selectPressed (int id, double arrivedMs);
    void flash (MappableButton& button);
    void endPressFlash();
    void updateLiveStatus();
    void repaintLamp (juce::Point<float> centre);
    void paintLamps (juce::Graphics&);

    //==============================================================================
    EditorDialogs& dialogs;

    juce::Point<float> lastMousePosition;

    juce::Image logoImage;
    juce::Image prodImage;
    juce::Image backgroundImage;

    juce::Label modeCaption, valueCaption, msgTypeCaption, channelCaption;

    CtModeComboBox modeComboBox;
    MapComboBox valueComboBox;
    MapComboBox channelComboBox;
    MapComboBox msgTypeComboBox;

    CommandButton saveButton, loadButton, sendButton, firmwareButton, connectButton;

    ControlSection controlSection;

    ControlSelection selection;
    std::optional<CtAssignment> copiedMessage;

    /** Selects the rectangle a drag from one control button sweeps over. */
    struct PanelDrag final : public juce::MouseListener
    {
        explicit PanelDrag (ContentComponent& viewToUse) : view (viewToUse) {}

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        ContentComponent& view;
        int startId = 0;
        int overId = 0;
    };

    PanelDrag panelDrag { *this };

    juce::String fileStatus, fileStatusName, fileStatusState;

    bool logoHovered = false;

    ConnectionLamps lamps;

    /** Puts "MIDI" out when the flash of the last map sent has lasted its time.
        The view owns it, so no timer outlives the view or the message loop.
    */
    struct MidiFlashTimer final : public juce::Timer
    {
        explicit MidiFlashTimer (ContentComponent& viewToUse) : view (viewToUse) {}

        void timerCallback() override
        {
            stopTimer();
            view.endMidiFlash (flash);
        }

        ContentComponent& view;
        int flash = 0;
    };

    MidiFlashTimer midiFlashTimer { *this };

    //==============================================================================
    MapSession session;
    LiveDevice live;
    juce::String liveStatus;

    int flashingId = 0;
    juce::Colour colourBeforeFlash;

    struct PressFlashTimer final : public juce::Timer
    {
        explicit PressFlashTimer (ContentComponent& viewToUse) : view (viewToUse) {}

        void timerCallback() override
        {
            stopTimer();
            view.endPressFlash();
        }

        ContentComponent& view;
    };

    PressFlashTimer pressFlashTimer { *this };

    //==============================================================================
    // Following the device as it is plugged in and out.
    DeviceWatch deviceWatch;
    bool portChosenByUser = false;
    bool lookingAtPorts = false;
    juce::String deviceLine; // what the watch last said of the devices

    struct PortWatchTimer final : public juce::Timer
    {
        explicit PortWatchTimer (ContentComponent& viewToUse) : view (viewToUse) {}

        void timerCallback() override { view.lookAtPorts(); }

        ContentComponent& view;
    };

    PortWatchTimer portWatchTimer { *this };

    /** How often the ports are looked at: JUCE tells nothing when they change. */
    static constexpr int portWatchMilliseconds = 1000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
};
