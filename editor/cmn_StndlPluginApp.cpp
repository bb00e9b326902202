// The stand-alone application: one window holding the plug-in's editor, run on our own
// plug-in holder (the Standalone target is built with JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP,
// so JUCE asks this file for its application object).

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

namespace cmn
{
namespace
{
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
    }

    void shutdown() override
    {
        mainWindow.reset();
        holder.reset();
        appProperties.saveIfNeeded();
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
    // SIGTERM (sent at log-out and shut-down) and SIGHUP (the terminal that started it closed) end the app
    // in order, as an interrupt does, so the plug-in state and the settings are saved.
    // The handler only writes a byte to a pipe; the message thread reads it and asks for
    // the quit. Signals that arrive once the quit is under way change nothing.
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
        bool installed = false;

        JUCE_DECLARE_NON_COPYABLE (QuitSignals)
    };

    std::unique_ptr<QuitSignals> quitSignals;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<StndlPluginHolder> holder;
    std::unique_ptr<StndlPluginMainWnd> mainWindow;
};

//==============================================================================
StndlPluginApp::QuitSignals::QuitSignals()
{
    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler reads the pipe's end");

    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    writeEnd = pipeEnds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], requestQuit);

    struct sigaction action {};
    action.sa_handler = handleSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        sigaction (handledSignals[i], &action, &previousActions[i]);

    installed = true;
}

StndlPluginApp::QuitSignals::~QuitSignals()
{
    if (! installed)
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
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
} // namespace
} // namespace cmn

juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new cmn::StndlPluginApp();
}
