#pragma once

#include "app/platform/FirstConfigureGuard.h"
#include "zorvane_core/Services.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class AppServices;
class EditorDialogs;
class FirstPaintProbe;
class InstanceHandover;
class PlatformFixes;
class QuitRequests;
class QuitSignals;
class SessionEnd;
class TravikLookAndFeel;

//==============================================================================
/** The application object: keeps the program to one running instance, builds the
    services everything else is handed, prepares the pitch names and the device
    model, opens the main window, and takes it all down again in a fixed order,
    which is when the settings file is written.
*/
class MainApp : public juce::JUCEApplication,
                public zorvane::Services::Owner
{
public:
    MainApp();
    ~MainApp() override;

    //==============================================================================
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Quits because the system asked the process to end (SIGTERM, SIGHUP, a lost
        display): there is no time to ask, so unsaved maps go to the recovery file;
        then it quits as a quit request does, so an upload still running goes on
        to its end.
    */
    void quitBySignal();

    /** The services of this run, once initialise() has built them. */
    zorvane::Services* getServices() override;

    //==============================================================================
    /** Writes the maps that hold unsaved changes to the recovery file, for the
        next start to offer back; for an end that cannot ask the user first (a
        signal). Nothing when no map holds unsaved changes. False, and the
        reason on standard error, when they could not be kept.
    */
    bool keepUnsavedMapsForRecovery();

    //==============================================================================
    /** The one window of the program; its content is the main editor view. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& title, EditorDialogs& dialogs, zorvane::MidiBackend& midi);
        ~MainWindow() override;

        //==============================================================================
        bool keyPressed (const juce::KeyPress& key) override;
        void closeButtonPressed() override;

        /** Keep the window at its one size, and the window manager's size hints
            at it, which JUCE replaces each time it places the window.
        */
        void resized() override;
        void moved() override;

        /** The same once the window has painted for the first time: JUCE places
            the window once more then, without moving or resizing it.
        */
        void paintOverChildren (juce::Graphics&) override;

        /** Passes the focus on to the view, whose keys (R, F1) would otherwise not
            work while the window itself holds it: JUCE gives the focus to the window
            when it becomes active with nothing inside it focused, which is the case
            at start and after some dialogs.
        */
        void focusGained (FocusChangeType cause) override;

        /** Keeps a dialog that blocks the window (the firmware wizard) in front of
            it when the window is activated through its frame.
        */
        void activeWindowStatusChanged() override;

        /** Called once, on the message thread, after the window's first frame. */
        std::function<void()> onFirstPaint;

        //==============================================================================
        /** The program shows no menu of its own; on macOS the menu bar carries
            only the framework's application menu, whose Quit arrives as
            systemRequestedQuit().
        */
        class MenuBar : public juce::MenuBarModel
        {
        public:
            juce::StringArray getMenuBarNames() override;
            juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
            void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
        };

    private:
        // The view keeps a reference to the menu bar, so it must outlive it: the
        // destructor removes the view before the members go.
        MenuBar menuBar;

        bool hasPainted = false;

        // The view's size: the window has no other.
        FirstConfigureGuard firstConfigureGuard;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    //==============================================================================
    /** True when the program may end now: no map holds unsaved changes, or the
        user has saved or discarded them. Asks at most once at a time.
    */
    bool mayQuitWithUnsavedMaps();

    /** Loads map files through the view, as "Load File" does. */
    void openMapFiles (const juce::StringArray& files);

    /** Offers back the maps of a run that a signal ended. */
    void offerRecovery();

    /** What start-up leaves until the first frame is on the screen: the
        connection the environment asks for, the socket a later start hands its
        files to, and the offer of the maps a signal ended the last run with.
        Runs once.
    */
    void startAfterFirstFrame();

    /** Starts what comes after the first frame a second after start-up, for a
        window that does not paint (one shown minimised).
    */
    class AfterFirstFrame final : private juce::Timer
    {
    public:
        explicit AfterFirstFrame (std::function<void()> start) : callback (std::move (start)) { startTimer (1000); }
        ~AfterFirstFrame() override { stopTimer(); }
        void stop() { stopTimer(); }

    private:
        void timerCallback() override
        {
            stopTimer();
            juce::MessageManager::callAsync (callback);
        }

        std::function<void()> callback;
    };

    juce::String connectTo;
    bool startedAfterFirstFrame = false;

    bool askingAboutUnsavedMaps = false;

    //==============================================================================
    // The MIDI ports (the simulated bus when the environment asks for it), the
    // waits, the server, the settings folder and the dialogs. Declared first:
    // the window and the device model hold on to them.
    std::unique_ptr<AppServices> services;

    // The default look while the program runs; declared before the window, which
    // must go first.
    std::unique_ptr<TravikLookAndFeel> lookAndFeel;

    // The fixes of JUCE's platform layer for every window of the program; some
    // run at the main window's blanks, and go before it.
    std::unique_ptr<PlatformFixes> platformFixes;
    std::unique_ptr<MainWindow> mainWindow;

    // Only when the environment asks for it (see RunOptions): the start-up probe.
    std::unique_ptr<FirstPaintProbe> firstPaintProbe;

    // A quit that comes while a firmware transfer writes to the device waits for
    // its end; Ctrl+C, SIGTERM and SIGHUP come the same way.
    std::unique_ptr<QuitRequests> quitRequests;
    std::unique_ptr<QuitSignals> quitSignals;

    // Windows' end of the desktop session, which comes as a quit request.
    std::unique_ptr<SessionEnd> sessionEnd;
    bool quitAfterUploadAnnounced = false;

    // The end was asked for by a signal, the display's loss or the session's end,
    // not by the user in the window.
    bool endAskedBySignal = false;

    // The run ends with unsaved maps that could not be kept (status 1), and the
    // window has said so once.
    bool unsavedMapsLost = false;
    bool toldUnsavedMapsNotKept = false;
    juce::String unsavedMapsProblem;

    // The settings were written, or why not was said, before the window went.
    bool settingsWritten = false;

    void endWithoutDisplay();
    bool writeSettingsOrTell (std::function<void()> afterTelling);

    void watchQuitSignals();
    void watchDisplay();
    void endWhenTheUploadEnds();
    void endWithTheSession();
    void quitSignalReceived (int signal);
    void announceQuitAfterUpload();
    void quitNow();
    void stayOpenAfterFailedUpload();

    // Takes the files of a second start (InstanceHandover).
    std::unique_ptr<InstanceHandover> instanceHandover;
    std::unique_ptr<AfterFirstFrame> afterFirstFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainApp)
};
