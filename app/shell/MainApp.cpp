#include "app/shell/MainApp.h"

#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"
#include "app/platform/FixedSizeHints.h"
#include "app/platform/FocusForwarding.h"
#include "app/platform/PlatformFixes.h"
#include "app/platform/Utf8WindowTitle.h"
#include "app/shell/AppServices.h"
#include "app/shell/CommandLine.h"
#include "app/shell/FirstPaintProbe.h"
#include "app/shell/InstanceHandover.h"
#include "app/shell/QuitRequests.h"
#include "app/shell/RunOptions.h"
#include "app/shell/SessionEnd.h"
#include "app/ui/ContentComponent.h"
#include "app/ui/EmbeddedImages.h"
#include "app/ui/TravikLookAndFeel.h"
#include "app/ui/WindowTitle.h"
#include "zorvane_core/MidiPorts.h"
#include "zorvane_core/SignalWatcher.h"
#include "zorvane_core/UncutWork.h"

#include "BinaryData.h"
#include "TravikVersion.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace
{
constexpr auto applicationName = "Dalvi V+ Travik";
constexpr int escapeKeyCode = 27;

const juce::Colour windowBackground { 0xffeeeeee };

/** Puts the modal windows (the firmware wizard, a box it shows) back in front of
    the windows they block.
*/
void bringModalWindowsToFront()
{
    auto* modalWindows = juce::ModalComponentManager::getInstance();

    if (modalWindows->getNumModalComponents() > 0)
        modalWindows->bringModalComponentsToFront (true);
}
} // namespace

//==============================================================================
MainApp::MainApp() = default;

MainApp::~MainApp()
{
    afterFirstFrame = nullptr;
    instanceHandover = nullptr;
    sessionEnd = nullptr;
    platformFixes = nullptr;
    quitSignals = nullptr;
    quitRequests = nullptr;
    firstPaintProbe = nullptr;
    mainWindow = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String MainApp::getApplicationName() { return applicationName; }
const juce::String MainApp::getApplicationVersion() { return juce::String ("V") + TravikVersion::number; }
bool MainApp::moreThanOneInstanceAllowed() { return false; }

void MainApp::initialise (const juce::String&)
{
    // 1. One instance only: the framework has already checked once, and a
    //    second process that gets this far hands over and goes.
    if (sendCommandLineToPreexistingInstance())
    {
        quit();
        return;
    }

    // 2. Quit requests, Ctrl+C and the other signals among them, wait for a
    //    firmware transfer to end: a device cut off half-way holds half an image.
    watchQuitSignals();

    // 3. The pitch-bend names the value lists show.
    Defa::fillPitchNames();

    // 4. The services of this run, MIDI among them, and the device model on
    //    them. Everything below is handed what it uses from here.
    const auto options = RunOptions::fromEnvironment();

    if (options.problem.isNotEmpty())
        std::cerr << options.problem << "; the default is used\n";

    // The program says itself what goes wrong with MIDI; ALSA's own lines on the
    // terminal would only confuse.
    zorvane::MidiPorts::keepSystemErrorsOffTheTerminal();

    services = std::make_unique<AppServices> (options);

    auto& midi = services->getServices().midi;
    juce::ignoreUnused (midi.getInputNames(), midi.getOutputNames());

    DalviPlus::createInstance (services->getDeviceEnvironment());

    // 5. The main window, drawn with the program's own typeface at the scale
    //    the desktop asks for (the view and the title bar must fit the screen).
    lookAndFeel = std::make_unique<TravikLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    platformFixes = std::make_unique<PlatformFixes>();
    platformFixes->scaleAsTheDesktopAsks ({ 1000, 576 + 40 });

    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " " + getApplicationVersion(),
                                               services->getEditorDialogs(), midi);
    platformFixes->watchMainWindow (*mainWindow);

    watchDisplay();
    sessionEnd = std::make_unique<SessionEnd> ([this] { endWithTheSession(); });

    if (options.quitAfterFirstPaint)
        firstPaintProbe = std::make_unique<FirstPaintProbe> (*mainWindow);

    // 6. Map files named on the command line (the desktop entry passes the file
    //    a file manager opens) are loaded in order, each as "Load File" would;
    //    a later start hands its files over to this one.
    openMapFiles (CommandLine::parse (getCommandLineParameterArray()).files);

    // 7. What the first frame does not show waits until it is on the screen
    //    (or a second has passed, for a window that does not paint).
    connectTo = options.connectTo;
    watchPorts = options.watchPorts;
    mainWindow->onFirstPaint = [this] { startAfterFirstFrame(); };
    afterFirstFrame = std::make_unique<AfterFirstFrame> ([this] { startAfterFirstFrame(); });
}

void MainApp::startAfterFirstFrame()
{
    if (std::exchange (startedAfterFirstFrame, true) || mainWindow == nullptr)
        return;

    if (afterFirstFrame != nullptr)
        afterFirstFrame->stop();

    if (auto* content = dynamic_cast<ContentComponent*> (mainWindow->getContentComponent()))
    {
        // The connection the environment asks for, with its live input.
        if (connectTo.isNotEmpty())
            content->connectTo (connectTo);

        // The device is found, and followed in and out, without a click.
        if (watchPorts)
            content->startWatchingPorts();
    }

    // The socket a later start hands its files to; a start that comes before
    // this listens waits for it (InstanceHandover::handOver).
    instanceHandover = std::make_unique<InstanceHandover> ([this] (const juce::StringArray& files) {
        juce::StringArray quoted;

        for (const auto& file : files)
            quoted.add (file.quoted());

        anotherInstanceStarted (quoted.joinIntoString (" "));
    });

    // Maps a signal ended the last run with, offered over the window.
    offerRecovery();
}

void MainApp::openMapFiles (const juce::StringArray& files)
{
    if (mainWindow == nullptr)
        return;

    if (auto* content = dynamic_cast<ContentComponent*> (mainWindow->getContentComponent()))
        for (const auto& argument : files)
            if (argument.isNotEmpty())
                content->openMapFile (juce::File::getCurrentWorkingDirectory().getChildFile (argument));
}

void MainApp::offerRecovery()
{
    if (mainWindow == nullptr || services == nullptr)
        return;

    if (auto* content = dynamic_cast<ContentComponent*> (mainWindow->getContentComponent()))
        content->offerRecovery (services->getRecoveryFile());
}

void MainApp::shutdown()
{
    afterFirstFrame = nullptr;

    // Unsaved maps that could be neither saved nor kept are a failure to report.
    if (unsavedMapsLost)
        setApplicationReturnValue (1);

    instanceHandover = nullptr;
    sessionEnd = nullptr;

    // The signals stay caught until the very end: one that came now would
    // otherwise end the program half-way through writing the settings.
    platformFixes = nullptr;
    quitRequests = nullptr;
    firstPaintProbe = nullptr;

    // The window and with it the view first (reset() lets go of the pointer
    // before deleting), then the device model, whose destructor writes the
    // settings. A model that was never made (a second instance) is not made
    // now: the holder creates only on get().
    mainWindow = nullptr;

    // Nothing that could still use the look is left.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;

    if (DalviPlus::singletonHolder.instance != nullptr)
        DalviPlus::singletonHolder.deleteInstance();

    // The device model held on to the MIDI ports, so the services go last.
    services = nullptr;
}

void MainApp::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;

    mainWindow->toFront (true);

    // A dialog that blocks the window (the firmware wizard) stays in front of it.
    if (mainWindow->isCurrentlyBlockedByAnotherModalComponent())
        bringModalWindowsToFront();

    // The paths come absolute, each in quotes (InstanceHandover).
    auto files = juce::StringArray::fromTokens (commandLine, true);

    for (auto& file : files)
        file = file.unquoted();

    openMapFiles (files);
}

void MainApp::systemRequestedQuit()
{
    // The desktop session ends (Windows asks its windows so): nobody is there to
    // answer a question, so the quit is a signal's.
    if (SessionEnd::isEnding())
    {
        endAskedBySignal = true;

        if (zorvane::UncutWork::isUploadRunning())
            announceQuitAfterUpload();

        quitBySignal();
        return;
    }

    // During an upload nothing may be put in front of the wizard and wait for
    // an answer: the quit waits for the upload's end, and the unsaved maps are
    // kept for the next start, as for a signal.
    if (zorvane::UncutWork::isUploadRunning())
    {
        announceQuitAfterUpload();

        // The window manager has just raised the window whose close button was
        // pressed; the wizard, which shows the upload and that the program ends
        // after it, goes back in front of it.
        bringModalWindowsToFront();
        quitBySignal();
        return;
    }

    if (! mayQuitWithUnsavedMaps())
        return;

    if (quitRequests != nullptr)
        quitRequests->request();
    else
        quit();
}

bool MainApp::mayQuitWithUnsavedMaps()
{
    // A second request while the question is up (Escape again, the desktop
    // session) is answered by the question.
    if (askingAboutUnsavedMaps || mainWindow == nullptr)
        return ! askingAboutUnsavedMaps;

    auto* content = dynamic_cast<ContentComponent*> (mainWindow->getContentComponent());

    if (content == nullptr)
        return true;

    const juce::ScopedValueSetter<bool> asking (askingAboutUnsavedMaps, true);
    return content->settleUnsavedMapsBeforeQuit();
}

bool MainApp::keepUnsavedMapsForRecovery()
{
    auto* model = DalviPlus::singletonHolder.instance.load();

    if (model == nullptr || services == nullptr)
        return true;

    const auto result = model->keepUnsavedMaps (services->getRecoveryFile());

    if (result.wasOk())
        return true;

    unsavedMapsProblem = result.getErrorMessage();
    std::cerr << applicationName << ": the unsaved maps could not be kept for the next start: " << unsavedMapsProblem
              << std::endl;
    return false;
}

void MainApp::quitBySignal()
{
    // A signal cannot wait for an answer: the unsaved maps are kept for the next
    // start instead of asked about, and only an upload is waited for.
    if (! keepUnsavedMapsForRecovery())
    {
        // Ending now would lose them. The first time, while the window is there,
        // the editor says so in it and stays open for them to be saved (an
        // upload still runs to its end, and the program ends after it); asked
        // again, it ends without them, with status 1.
        if (mainWindow != nullptr && ! std::exchange (toldUnsavedMapsNotKept, true))
        {
            juce::AlertWindow::showMessageBoxAsync (
                juce::MessageBoxIconType::WarningIcon, "Unsaved Maps Not Kept",
                "The editor was asked to end, but the maps with unsaved changes could not be kept for the next "
                "start:\n"
                    + unsavedMapsProblem
                    + "\n\nSave them with Save File. Asked to end again, the editor ends without them.");

            if (! zorvane::UncutWork::isUploadRunning())
                return;
        }

        unsavedMapsLost = true;
    }

    if (quitRequests != nullptr)
        quitRequests->request();
    else
        quit();
}

namespace
{
// The signal of a lost terminal; Windows has none, and its console's closing
// comes as SIGTERM (SignalWatcher).
#if JUCE_WINDOWS
constexpr int lostTerminalSignal = SIGTERM;
#else
constexpr int lostTerminalSignal = SIGHUP;
#endif
} // namespace

//==============================================================================
void MainApp::watchQuitSignals()
{
    quitRequests = std::make_unique<QuitRequests> ([] { return zorvane::UncutWork::isUploadRunning(); },
                                                   [this] { quitNow(); });

    // Ctrl+C always, as JUCE itself does; SIGTERM and SIGHUP unless the program
    // was started with them ignored (nohup), which they then stay.
    std::vector<int> signals { SIGINT };

    for (auto signal : { SIGTERM, lostTerminalSignal })
        if (! zorvane::SignalWatcher::isIgnored (signal))
            signals.push_back (signal);

    quitSignals = std::make_unique<QuitSignals> (std::move (signals), [this] (int signal) { quitSignalReceived (signal); });
}

void MainApp::watchDisplay()
{
    // A display that goes away during an upload is a request to quit once it has
    // ended, as a signal is.
    platformFixes->watchDisplay ([] { return zorvane::UncutWork::isUploadRunning(); },
                                 [this] {
                                     endAskedBySignal = true;
                                     std::cerr << applicationName << ": the display has gone\n";
                                     announceQuitAfterUpload();
                                     quitBySignal();
                                     endWhenTheUploadEnds();
                                 },
                                 [this] { endWithoutDisplay(); });
}

void MainApp::endWithoutDisplay()
{
    // Nothing of the windows can be shown or taken down any more, and nobody can
    // be asked: the unsaved maps go to the recovery file, as for a signal, the
    // settings are written, and the program ends here. Its status says whether
    // the unsaved maps were kept.
    endAskedBySignal = true;
    std::cerr << applicationName << ": the display has gone" << std::endl;

    auto* model = DalviPlus::singletonHolder.instance.load();
    const auto hadUnsavedMaps = model != nullptr && ! model->getModifiedModes().isEmpty();
    const auto kept = keepUnsavedMapsForRecovery();

    if (kept && hadUnsavedMaps && services != nullptr)
        std::cerr << applicationName << ": the unsaved maps are kept in " << services->getRecoveryFile().getFullPathName()
                  << " for the next start" << std::endl;

    if (model != nullptr)
        if (const auto written = model->writeSettings(); written.failed())
            std::cerr << applicationName << ": " << written.getErrorMessage() << std::endl;

    std::cerr << std::flush;
    std::_Exit (kept ? 0 : 1);
}

bool MainApp::writeSettingsOrTell (std::function<void()> afterTelling)
{
    if (std::exchange (settingsWritten, true))
        return true;

    auto* model = DalviPlus::singletonHolder.instance.load();

    if (model == nullptr)
        return true;

    const auto written = model->writeSettings();

    if (written.wasOk())
        return true;

    std::cerr << applicationName << ": " << written.getErrorMessage() << std::endl;

    // Told in the window when the user asked for the end there and is there to
    // read it; the program ends once the box is closed.
    if (endAskedBySignal || mainWindow == nullptr)
        return true;

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Settings Not Written",
                                            written.getErrorMessage()
                                                + "\n\nThe editor ends all the same; at its next start it will "
                                                  "not know the folder of the last map file.",
                                            {}, nullptr,
                                            juce::ModalCallbackFunction::create (
                                                [after = std::move (afterTelling)] (int) { after(); }));
    return false;
}

void MainApp::endWhenTheUploadEnds()
{
    // Without a display nothing of the windows can be shown or taken down any
    // more (the wizard would show its result next), so the program ends the
    // moment the upload does, before control goes back to the wizard: the
    // settings are written, and the status is the upload's.
    zorvane::UncutWork::setEndListener ([] (zorvane::UncutWork::Kind kind) {
        if (kind != zorvane::UncutWork::Kind::upload)
            return;

        const auto succeeded = zorvane::UncutWork::lastUploadSucceeded().value_or (false);

        if (DalviPlus::singletonHolder.instance != nullptr)
            DalviPlus::singletonHolder.deleteInstance();

        std::cerr << std::flush;
        std::_Exit (succeeded ? 0 : 1);
    });

    zorvane::UncutWork::holdSignal (lostTerminalSignal);
}

void MainApp::endWithTheSession()
{
    // The process may be ended as soon as this returns. An upload that still
    // runs could not hold the session's end; otherwise the settings are written
    // now, and the program ends as a quit would.
    const auto kept = keepUnsavedMapsForRecovery();

    if (zorvane::UncutWork::isUploadRunning())
        return;

    if (auto* model = DalviPlus::singletonHolder.instance.load())
        if (const auto written = model->writeSettings(); written.failed())
            std::cerr << applicationName << ": " << written.getErrorMessage() << std::endl;

    if (DalviPlus::singletonHolder.instance != nullptr)
        DalviPlus::singletonHolder.deleteInstance();

    std::cerr << std::flush;
    std::_Exit (kept ? 0 : 1);
}

void MainApp::quitSignalReceived (int signal)
{
    endAskedBySignal = true;

    if (zorvane::UncutWork::isUploadRunning())
        announceQuitAfterUpload();

    if (signal == SIGINT)
        systemRequestedQuit();
    else
        quitBySignal();
}

void MainApp::announceQuitAfterUpload()
{
    // The wizard says it in its window, where the upload shows (no alert, which
    // would stand in front of the progress), and keeps the time left up to date.
    zorvane::UncutWork::setProcessEndsAfterWork (true);

    if (std::exchange (quitAfterUploadAnnounced, true))
        return;

    const auto seconds = zorvane::UncutWork::estimateSecondsLeft().value_or (1);
    std::cerr << applicationName << ": finishing the firmware upload first, about " << seconds
              << " s more; the program ends when it is done" << std::endl;
}

void MainApp::quitNow()
{
    // A quit that waited for an upload ends the program with the upload's own
    // status, so that a script that asked it to stop learns how the upload went.
    if (quitRequests != nullptr && quitRequests->hasWaited())
    {
        if (const auto succeeded = zorvane::UncutWork::lastUploadSucceeded())
        {
            // The user asked in the window and is there to read it: an upload that
            // failed has left the device half-written, which the wizard now says
            // and offers to finish. The program stays open for that.
            if (! *succeeded && ! endAskedBySignal)
            {
                stayOpenAfterFailedUpload();
                return;
            }

            setApplicationReturnValue (*succeeded ? 0 : 1);
        }
    }

    // A settings file that cannot be written is said while the window is there.
    if (! writeSettingsOrTell ([] { quit(); }))
        return;

    quit();
}

void MainApp::stayOpenAfterFailedUpload()
{
    std::cerr << applicationName << ": the firmware upload failed; the program stays open to show why" << std::endl;
    zorvane::UncutWork::setProcessEndsAfterWork (false);
    quitAfterUploadAnnounced = false;
}

//==============================================================================
MainApp::MainWindow::MainWindow (const juce::String& title, EditorDialogs& dialogs, zorvane::MidiBackend& midi)
    : DocumentWindow (title, windowBackground, DocumentWindow::minimiseButton | DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    auto* view = new ContentComponent (dialogs, midi);

    // The title names the current map's file and says whether it has changed,
    // from the program's own title on.
    view->onFileStatusChanged = [this, title] (const juce::String& fileName, bool changed) {
        setName (WindowTitle::compose (title, fileName, changed));
        Utf8WindowTitle::apply (*this);
    };

    setContentOwned (view, true);
    centreWithSize (getWidth(), getHeight());
    firstConfigureGuard.holdSize (*this);
    setVisible (true);
    setResizable (false, false);

    // The icon window managers and task bars show. It goes on the native window
    // that setResizable() has just made anew.
    if (auto* peer = getPeer())
        peer->setIcon (EmbeddedImages::getFromMemory (BinaryData::icon128_png, BinaryData::icon128_pngSize));

    FixedSizeHints::apply (*this);

    // Before the window is active this does nothing; focusGained() hands the
    // focus on once it is.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
}

MainApp::MainWindow::~MainWindow()
{
    clearContentComponent();

#if JUCE_MAC
    juce::MenuBarModel::setMacMainMenu (nullptr);
#endif
}

bool MainApp::MainWindow::keyPressed (const juce::KeyPress& key)
{
    // A key that reaches the window without passing through the view (the window
    // itself, or nothing, had the focus) is the view's all the same.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (auto* content = getContentComponent())
        if (focused == nullptr || focused == this)
            content->keyPressed (key);

    // The view leaves its keys unconsumed, so Escape quits from anywhere in the
    // window, whatever the modifier keys.
    // It asks first when a map holds unsaved changes, as the close button does.
    if (key.getKeyCode() == escapeKeyCode)
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
        return true;
    }

    return juce::Component::keyPressed (key);
}

void MainApp::MainWindow::resized()
{
    DocumentWindow::resized();

    // Hints set from a size the window never had would fix it there.
    if (firstConfigureGuard.restoreSize (*this))
        return;

    FixedSizeHints::apply (*this);
}

void MainApp::MainWindow::moved()
{
    DocumentWindow::moved();
    FixedSizeHints::apply (*this);
}

void MainApp::MainWindow::paintOverChildren (juce::Graphics& g)
{
    DocumentWindow::paintOverChildren (g);

    if (! hasPainted)
    {
        hasPainted = true;
        FixedSizeHints::apply (*this);

        // Once this frame is on the screen.
        if (onFirstPaint != nullptr)
            juce::MessageManager::callAsync (std::exchange (onFirstPaint, nullptr));
    }
}

void MainApp::MainWindow::focusGained (FocusChangeType cause)
{
    DocumentWindow::focusGained (cause);

    if (auto* content = getContentComponent())
        FocusForwarding::toContent (*content);
}

void MainApp::MainWindow::activeWindowStatusChanged()
{
    DocumentWindow::activeWindowStatusChanged();

    // A click on the window's frame (its title bar, its close button) makes the
    // window manager raise it and give it the focus, also while a dialog blocks
    // it; JUCE puts the dialog back in front only when nothing inside the window
    // had the focus before. So it goes back here, once the window manager is done.
    if (isActiveWindow() && isCurrentlyBlockedByAnotherModalComponent())
        juce::MessageManager::callAsync ([] { bringModalWindowsToFront(); });
}

void MainApp::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

//==============================================================================
juce::StringArray MainApp::MainWindow::MenuBar::getMenuBarNames()
{
    return {};
}

juce::PopupMenu MainApp::MainWindow::MenuBar::getMenuForIndex (int, const juce::String&)
{
    return {};
}

void MainApp::MainWindow::MenuBar::menuItemSelected (int, int)
{
}
