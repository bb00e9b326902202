// The stand-alone application: one window holding the plug-in's editor, run on our own
// plug-in holder (the Standalone target is built with JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP,
// so JUCE asks this file for its application object).

// The app keeps its state when the X connection breaks: it needs the framework's Xlib
// bindings (declared on Linux and BSD only).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "cmn_PluginLookAndFeel.h"
#include "cmn_StndlPluginMainWnd.h"
#include "cmn_StndlPluginHolder.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <utility>

namespace cmn
{
namespace
{
// A process started with a signal ignored (nohup, a script's background job, a launcher)
// expects it to stay ignored. The framework puts its own interrupt handler in place in main(),
// before the app exists, so the dispositions the process started with are read before main().
sigset_t readSignalsIgnoredAtStart()
{
    sigset_t ignored;
    sigemptyset (&ignored);

    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction current {};

        if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            sigaddset (&ignored, signal);
    }

    return ignored;
}

const sigset_t signalsIgnoredAtStart = readSignalsIgnoredAtStart();

bool wasIgnoredAtStart (int signal)
{
    return sigismember (&signalsIgnoredAtStart, signal) == 1;
}

class StndlPluginApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        quitSignals = std::make_unique<QuitSignals>();

        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        appProperties.setStorageParameters (options);

        juce::LookAndFeel::setDefaultLookAndFeel (&getAppLookAndFeel());

        holder = std::make_unique<StndlPluginHolder> (StndlPluginHolder::createStandaloneProcessor(),
                                                      appProperties.getUserSettings());
        mainWindow = std::make_unique<StndlPluginMainWnd> (*holder);
        mainWindow->setVisible (true);

        displayLoss = std::make_unique<DisplayLoss>();
    }

    void shutdown() override
    {
        mainWindow.reset();
        holder.reset();
        appProperties.saveIfNeeded();
        displayLoss.reset();
        quitSignals.reset();
    }

    void systemRequestedQuit() override
    {
        // Open dialogs end first; the quit is asked again once they have gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            return;
        }

        quit();
    }

private:
    // What a quit stores, without a window or a display: the plug-in state, the mute switch
    // and the device set-up into the settings, and the settings into their file. Once only:
    // the process ends right after.
    void storeWithoutDisplay()
    {
        if (std::exchange (storedWithoutDisplay, true))
            return;

        if (holder != nullptr)
            holder->saveState();

        appProperties.saveIfNeeded();
    }

    // SIGTERM (sent at log-out and shut-down) and SIGHUP (the terminal that started it closed) end the app
    // in order, as an interrupt does, so the plug-in state and the settings are saved.
    // The handler only writes a byte to a pipe; the message thread reads it and asks for
    // the quit. Signals that arrive once the quit is under way change nothing.
    // A quit signal that the process was started with ignored stays ignored, the framework's
    // interrupt included.
    class QuitSignals
    {
    public:
        QuitSignals();
        ~QuitSignals();

    private:
        static void handleSignal (int);
        static void requestQuit (int readEnd);

        static constexpr int handledSignals[] = { SIGTERM, SIGHUP };
        inline static std::atomic<int> writeEnd { -1 };

        int pipeEnds[2] = { -1, -1 };
        struct sigaction previousActions[std::size (handledSignals)] {};
        bool handlerInstalled[std::size (handledSignals)] {};
        bool installed = false;

        JUCE_DECLARE_NON_COPYABLE (QuitSignals)
    };

    // When the connection to the X server breaks (the server ended before its clients at
    // log-out, a remote display dropped), Xlib calls its IO error handler and then ends the
    // process. The app's handler, put in front of the framework's, stores what a quit stores
    // first. It runs on the message thread, the only one that talks to the X server here,
    // inside the X call that found the break, where Xlib may hold the display's lock and the
    // message loop is not running: so the store makes no X call, posts nothing and waits for
    // no other thread. The locks it takes (the parameter tree's, the preset uid's, the
    // settings') are re-entrant, so the message thread may already hold them, and no other
    // thread holds them across an X call.
    class DisplayLoss
    {
    public:
        DisplayLoss();
        ~DisplayLoss();

    private:
        static int handleBrokenConnection (::Display*);

        inline static XIOErrorHandler previousHandler = nullptr;
        bool installed = false;

        JUCE_DECLARE_NON_COPYABLE (DisplayLoss)
    };

    std::unique_ptr<QuitSignals> quitSignals;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StndlPluginHolder> holder;
    std::unique_ptr<StndlPluginMainWnd> mainWindow;
    std::unique_ptr<DisplayLoss> displayLoss;
    bool storedWithoutDisplay = false;
};

//==============================================================================
StndlPluginApp::QuitSignals::QuitSignals()
{
    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler reads the pipe's end");

    if (wasIgnoredAtStart (SIGINT))
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset (&ignore.sa_mask);
        sigaction (SIGINT, &ignore, nullptr);
    }

    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    writeEnd = pipeEnds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], requestQuit);

    struct sigaction action {};
    action.sa_handler = handleSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        if (! wasIgnoredAtStart (handledSignals[i]))
            handlerInstalled[i] = sigaction (handledSignals[i], &action, &previousActions[i]) == 0;

    installed = true;
}

StndlPluginApp::QuitSignals::~QuitSignals()
{
    if (! installed)
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        if (handlerInstalled[i])
            sigaction (handledSignals[i], &previousActions[i], nullptr);

    writeEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

void StndlPluginApp::QuitSignals::handleSignal (int)
{
    // Only async-signal-safe work here: one write, errno kept for the interrupted code.
    const auto savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (writeEnd.load(), &byte, 1);
    errno = savedErrno;
}

void StndlPluginApp::QuitSignals::requestQuit (int readEnd)
{
    char bytes[16];

    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
    {
    }

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

//==============================================================================
StndlPluginApp::DisplayLoss::DisplayLoss()
{
    // The framework put its handler in place when it opened the display; without a display
    // there is no connection to lose.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    previousHandler = juce::X11Symbols::getInstance()->xSetIOErrorHandler (handleBrokenConnection);
    installed = true;
}

StndlPluginApp::DisplayLoss::~DisplayLoss()
{
    if (installed)
        juce::X11Symbols::getInstance()->xSetIOErrorHandler (previousHandler);
}

int StndlPluginApp::DisplayLoss::handleBrokenConnection (::Display* display)
{
    if (auto* app = dynamic_cast<StndlPluginApp*> (juce::JUCEApplicationBase::getInstance()))
        app->storeWithoutDisplay();

    // Then what the framework does (it stops the message loop) and Xlib ends the process.
    return previousHandler != nullptr ? previousHandler (display) : 0;
}
} // namespace
} // namespace cmn

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new cmn::StndlPluginApp();
}
