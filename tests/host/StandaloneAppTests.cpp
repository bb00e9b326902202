// Starts the built stand-alone app on an X display, as a user would, works it through the
// X server's test extension and ends it as a desktop or a terminal does.

#include "HostTestHelpers.h"
#include "MessageLoopSupport.h"

#include "cmn_ParamRotaryKnob.h"
#include "cmn_PluginControlPanel.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginToolbar.h"
#include "cmn_StndlPluginClientWnd.h"
#include "cmn_StndlPluginHolder.h"
#include "cmn_StndlPluginMainWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "DesktopWorkAreaSupport.h"

extern char** environ;

namespace
{
constexpr auto deadlineMs = quorvex_test::generousDeadlineMs;
const juce::String appTitle { "Quorvex" };

// The app as a child process with its output in a log file, on the given X display (the
// test's own when empty), started through `launcher` when one is given (a program that execs
// the app, such as nohup); killed if a test leaves it running. The quit signals start at their
// default actions, whatever the test process has, so that only a launcher ignores them.
class ChildApp
{
public:
    ChildApp (const juce::File& app, const juce::File& logFile, const juce::String& display = {},
              const juce::StringArray& launcher = {})
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, logFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t quitSignals;
        sigemptyset (&quitSignals);

        for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
            sigaddset (&quitSignals, signal);

        posix_spawnattr_setsigdefault (&attributes, &quitSignals);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        std::vector<std::string> environment;

        for (auto** entry = environ; *entry != nullptr; ++entry)
            if (display.isEmpty() || ! juce::String (*entry).startsWith ("DISPLAY="))
                environment.emplace_back (*entry);

        if (display.isNotEmpty())
            environment.push_back (("DISPLAY=" + display).toStdString());

        std::vector<char*> envp;

        for (auto& entry : environment)
            envp.push_back (entry.data());

        envp.push_back (nullptr);

        std::vector<std::string> arguments;

        for (const auto& word : launcher)
            arguments.push_back (word.toStdString());

        arguments.push_back (app.getFullPathName().toStdString());
        std::vector<char*> argv;

        for (auto& argument : arguments)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        // A launcher is looked up on PATH; it execs the app, which keeps the launcher's process id.
        started = (launcher.isEmpty() ? posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                                      : posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), envp.data()))
                  == 0;
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&actions);
    }

    ~ChildApp()
    {
        if (started && ! exited)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool isRunning()
    {
        if (! started || exited)
            return false;

        if (waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        return ! exited;
    }

    // Waits for the app to end; returns false on time-out.
    bool waitForExit() { return quorvex_test::pumpUntil ([this] { return ! isRunning(); }); }

    bool exitedNormally() const { return exited && WIFEXITED (status) && WEXITSTATUS (status) == 0; }

    // Ended through exit(), with any status, rather than killed by a signal.
    bool exitedByItself() const { return exited && WIFEXITED (status); }

    juce::String describeEnd() const
    {
        if (! exited)
            return "still running";

        if (WIFSIGNALED (status))
            return "killed by signal " + juce::String (WTERMSIG (status));

        return "exited with " + juce::String (WEXITSTATUS (status));
    }

    bool started = false;
    bool exited = false;
    pid_t pid = 0;
    int status = 0;
};

// An X server of the test's own with one screen of the given size.
class PrivateXServer
{
public:
    PrivateXServer (int width, int height)
    {
        int fds[2];

        if (pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        std::string screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
        std::string arguments[] = { "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp" };
        std::vector<char*> argv;

        for (auto& argument : arguments)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy (&actions);
        close (fds[1]);

        if (pid != 0)
            name = readDisplayNumber (fds[0]);

        close (fds[0]);
    }

    ~PrivateXServer() { stop (SIGTERM); }

    // Ends the server with `signal` and waits until it has gone.
    void stop (int signal)
    {
        if (pid != 0)
        {
            kill (pid, signal);
            waitpid (pid, nullptr, 0);
            pid = 0;
        }
    }

    juce::String name; // ":N", empty when the server did not start

private:
    // The server writes its display number and a newline once it accepts clients.
    static juce::String readDisplayNumber (int fd)
    {
        std::string number;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            pollfd readable { fd, POLLIN, 0 };

            if (poll (&readable, 1, 100) <= 0)
                continue;

            char c = 0;

            if (read (fd, &c, 1) != 1)
                break;

            if (c == '\n')
                return ":" + juce::String (number);

            number += c;
        }

        return {};
    }

    pid_t pid = 0;
};

// A connection to an X display through which the test looks at the screen and its windows
// and moves the pointer as a user's mouse would.
class XConnection
{
public:
    explicit XConnection (const juce::String& displayName) : connection (displayName) {}

    bool isOpen() const { return display != nullptr; }
    ::Display* get() const { return display; }

    // The pixels of a screen area; empty when the area cannot be read.
    std::vector<unsigned long> grab (juce::Rectangle<int> area) const
    {
        std::vector<unsigned long> pixels;
        auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);

        if (image == nullptr)
            return pixels;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y));

        XDestroyImage (image);
        return pixels;
    }

    // Presses the left button at `from`, moves to `to` in small steps, releases it there
    // and moves the pointer to `restAt`.
    void drag (juce::Point<int> from, juce::Point<int> to, juce::Point<int> restAt) const
    {
        constexpr int steps = 20;
        XTestFakeMotionEvent (display, -1, from.x, from.y, CurrentTime);
        XTestFakeButtonEvent (display, 1, 1, CurrentTime);

        for (int i = 1; i <= steps; ++i)
        {
            const auto p = from + (to - from) * i / steps;
            XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        }

        XTestFakeButtonEvent (display, 1, 0, CurrentTime);
        XTestFakeMotionEvent (display, -1, restAt.x, restAt.y, CurrentTime);
        XSync (display, 0);
    }

    void click (juce::Point<int> at, juce::Point<int> restAt) const { drag (at, at, restAt); }

    // The smallest size a window asks the window manager for (its normal size hints), or
    // (0, 0) when it names none.
    juce::Point<int> readMinimumSizeHint (::Window window) const
    {
        XSizeHints hints {};
        long supplied = 0;

        if (XGetWMNormalHints (display, window, &hints, &supplied) == 0 || (hints.flags & PMinSize) == 0)
            return {};

        return { hints.min_width, hints.min_height };
    }

private:
    const quorvex_test::DisplayConnection connection;
    ::Display* const display = connection.display;
};

juce::StringArray xCommand (const juce::String& tool, const juce::String& display, const juce::StringArray& arguments)
{
    juce::StringArray command { tool };

    if (display.isNotEmpty())
        command.addArray ({ "-display", display });

    command.addArray (arguments);
    return command;
}

int readNumberAfter (const juce::String& text, const juce::String& label)
{
    return text.fromFirstOccurrenceOf (label, false, false).trim().getIntValue();
}

// The viewable top-level windows titled exactly `title` that belong to process `pid`, with
// their bounds on the screen (and their ids in `ids` when given).
std::vector<juce::Rectangle<int>> findViewableWindows (const juce::String& title, pid_t pid, const juce::String& display = {},
                                                       juce::StringArray* ids = nullptr)
{
    const auto tree = host_test::runProcess (xCommand ("xwininfo", display, { "-root", "-tree" }));
    std::vector<juce::Rectangle<int>> windows;

    for (const auto& line : juce::StringArray::fromLines (tree.output))
    {
        const auto trimmed = line.trim();

        if (! trimmed.startsWith ("0x") || ! trimmed.contains ("\"" + title + "\":"))
            continue;

        const auto windowId = trimmed.upToFirstOccurrenceOf (" ", false, false);
        const auto owner = host_test::runProcess (xCommand ("xprop", display, { "-id", windowId, "_NET_WM_PID" }));
        const auto info = host_test::runProcess (xCommand ("xwininfo", display, { "-id", windowId }));

        if (owner.output.fromFirstOccurrenceOf ("=", false, false).trim() == juce::String (pid)
            && info.output.contains ("Map State: IsViewable"))
        {
            if (ids != nullptr)
                ids->add (windowId);

            windows.push_back ({ readNumberAfter (info.output, "Absolute upper-left X:"),
                                 readNumberAfter (info.output, "Absolute upper-left Y:"),
                                 readNumberAfter (info.output, "Width:"),
                                 readNumberAfter (info.output, "Height:") });
        }
    }

    return windows;
}

// Waits until the app shows exactly one window and returns its bounds (empty if it never did).
juce::Rectangle<int> waitForTheWindow (ChildApp& child, const juce::String& display = {})
{
    std::vector<juce::Rectangle<int>> windows;
    quorvex_test::pumpUntil ([&]
    {
        windows = findViewableWindows (appTitle, child.pid, display);
        return windows.size() == 1 || ! child.isRunning();
    });
    return windows.size() == 1 ? windows.front() : juce::Rectangle<int>();
}

juce::File settingsFileIn (const host_test::ScopedTemporaryHome& home)
{
    return home.folder.getChildFile (".config").getChildFile (appTitle + ".settings");
}

std::unique_ptr<juce::PropertiesFile> readSettings (const juce::File& file)
{
    return std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
}

std::unique_ptr<cmn::PluginProcessor> makeProcessor()
{
    auto created = cmn::StndlPluginHolder::createStandaloneProcessor();
    auto* processor = dynamic_cast<cmn::PluginProcessor*> (created.get());

    if (processor != nullptr)
        created.release();

    return std::unique_ptr<cmn::PluginProcessor> (processor);
}

constexpr const char* pluginStateKey = "filterState";

// Settings from which the app starts with an editor size stored in its plug-in state.
bool storeEditorSizeInSettings (const juce::File& settingsFile, int width, int height)
{
    auto processor = makeProcessor();
    processor->setEditorSize (width, height);
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    auto settings = readSettings (settingsFile);
    settings->setValue (pluginStateKey, data.toBase64Encoding());
    return settings->save();
}

// A processor holding the plug-in state the settings keep, or none when they keep none.
std::unique_ptr<cmn::PluginProcessor> restoreSavedState (const juce::PropertiesFile& settings)
{
    juce::MemoryBlock data;

    if (! data.fromBase64Encoding (settings.getValue (pluginStateKey)) || data.getSize() == 0)
        return nullptr;

    auto processor = makeProcessor();
    processor->setStateInformation (data.getData(), (int) data.getSize());
    return processor;
}

float driveOf (cmn::PluginProcessor& processor)
{
    return processor.valueTreeState.getRawParameterValue ("drive")->load();
}

// Where the app's window shows the drive knob, relative to the window: the same window
// built here over a processor in its first state, as the app builds it with no settings.
struct DriveKnobLayout
{
    juce::Rectangle<int> dial, textBox;
};

DriveKnobLayout findDriveKnobInAFreshWindow()
{
    cmn::StndlPluginHolder holder (cmn::StndlPluginHolder::createStandaloneProcessor(), nullptr, {}, false);
    cmn::StndlPluginMainWnd window (holder);
    auto* editor = dynamic_cast<cmn::PluginEditor*> (window.getClientWnd()->getEditor());

    for (auto* control : editor->controlPanel->controls)
    {
        auto* knob = dynamic_cast<cmn::ParamRotaryKnob*> (control);

        if (knob == nullptr || knob->paramID != "drive")
            continue;

        auto& slider = *knob->slider;
        const auto layout = slider.getLookAndFeel().getSliderLayout (slider);
        return { window.getLocalArea (&slider, layout.sliderBounds), window.getLocalArea (&slider, layout.textBoxBounds) };
    }

    return {};
}

// Where the app's window shows the toolbar's input-muted warning (shown while the input is
// muted; a click on it opens the audio set-up) and, in that set-up, the mute switch: the same
// window and dialog built here over a holder that opens the audio device as the app does.
struct MuteSwitchLayout
{
    juce::Rectangle<int> warning, muteSwitch;
};

template <typename ComponentType>
ComponentType* findDescendant (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;

        if (auto* found = findDescendant<ComponentType> (*child))
            return found;
    }

    return nullptr;
}

MuteSwitchLayout findMuteSwitchInAFreshWindow()
{
    cmn::StndlPluginHolder holder (cmn::StndlPluginHolder::createStandaloneProcessor(), nullptr);
    MuteSwitchLayout layout;

    {
        cmn::StndlPluginMainWnd window (holder);
        auto* client = window.getClientWnd();
        auto* editor = dynamic_cast<cmn::PluginEditor*> (client->getEditor());
        auto& warning = *editor->toolbar->inputMutedButton;

        holder.showAudioSettingsDialog (client);
        quorvex_test::runPostedCalls(); // the content lays itself out again once the selector has its rows

        if (auto* settings = findDescendant<cmn::StndlPluginHolder::SettingsComponent> (*client);
            settings != nullptr && warning.isVisible() && settings->shouldMuteButton.isVisible())
            layout = { window.getLocalArea (&warning, warning.getLocalBounds()),
                       window.getLocalArea (&settings->shouldMuteButton, settings->shouldMuteButton.getLocalBounds()) };

        // The dialog goes (later, from the modal manager) before the holder it shows does.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        quorvex_test::pumpUntil ([client] { return findDescendant<cmn::StndlPluginHolder::SettingsComponent> (*client) == nullptr; });
    }

    return layout;
}

bool showsText (const std::vector<unsigned long>& pixels)
{
    return std::any_of (pixels.begin(), pixels.end(), [&] (auto p) { return p != pixels.front(); });
}

juce::File screenshotFile (const juce::String& name)
{
    const auto folder = juce::File (QUORVEX_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    return folder.getChildFile (name);
}
} // namespace

TEST (StandaloneApp, StartsShowsItsWindowAndQuitsCleanly)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run under xvfb-run";
    const auto app = host_test::getStandaloneApp();
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    const host_test::ScopedTemporaryHome home; // the app keeps its settings under HOME
    const auto log = home.folder.getChildFile ("standalone.log");
    ChildApp child (app, log);
    ASSERT_TRUE (child.started);

    EXPECT_FALSE (waitForTheWindow (child).isEmpty()) << "no window; the app " << child.describeEnd() << ":\n"
                                                      << log.loadFileAsString();

    // An interrupt is the app's ordinary quit request: it closes its window and exits with 0.
    kill (child.pid, SIGINT);
    ASSERT_TRUE (child.waitForExit()) << "the app did not quit";
    EXPECT_TRUE (child.exitedNormally()) << child.describeEnd() << "\n" << log.loadFileAsString();
}

namespace
{
// Turns the drive knob of the app's window up with the mouse and waits until the knob's text
// box shows the new value, or the app has ended (which the caller checks). An app still
// starting may miss a drag: the knob is dragged again until its value changes.
void turnTheDriveUp (ChildApp& child, const XConnection& x, const DriveKnobLayout& knob, juce::Rectangle<int> window)
{
    // How long a drag may take to show before the next one is made; a later drag turns the
    // drive further up, which is as good.
    constexpr int dragAgainAfterMs = 2000;

    const auto textBox = knob.textBox + window.getPosition();
    std::vector<unsigned long> before;
    ASSERT_TRUE (quorvex_test::pumpUntil ([&] { before = x.grab (textBox); return showsText (before) || ! child.isRunning(); }))
        << "the knob's value never showed";
    ASSERT_TRUE (child.isRunning()) << "the app " << child.describeEnd();

    const auto dial = knob.dial.getCentre() + window.getPosition();
    const auto changed = [&] { return x.grab (textBox) != before || ! child.isRunning(); };
    const auto drag = [&]
    {
        x.drag (dial, dial.translated (0, -100), window.getPosition().translated (-1, -1));
        const auto dragAgainAt = juce::Time::getMillisecondCounter() + (juce::uint32) dragAgainAfterMs;
        quorvex_test::pumpUntil ([&] { return changed() || juce::Time::getMillisecondCounter() > dragAgainAt; });
        return changed();
    };
    ASSERT_TRUE (quorvex_test::pumpUntil (drag)) << "no drag reached the knob";
    ASSERT_TRUE (child.isRunning()) << "the app " << child.describeEnd();
}

// The quit-time settings in `settingsFile` hold a drive turned up from the first state and
// the mute switch; returns the saved drive.
float checkStoredTheEdit (const juce::File& settingsFile)
{
    const auto firstDrive = driveOf (*makeProcessor());

    if (! settingsFile.existsAsFile())
    {
        ADD_FAILURE() << "no settings were written";
        return firstDrive;
    }

    const auto settings = readSettings (settingsFile);
    const auto saved = restoreSavedState (*settings);

    if (saved == nullptr)
    {
        ADD_FAILURE() << "the settings hold no plug-in state";
        return firstDrive;
    }

    EXPECT_GT (driveOf (*saved), firstDrive) << "the edit is not in the saved state";
    EXPECT_TRUE (settings->containsKey ("shouldMuteInput")) << "the mute switch was not saved";
    return driveOf (*saved);
}

// A signal's action in a running process as the kernel reports it (/proc/<pid>/status):
// "ignored", "handled" or "default".
std::string readSignalAction (pid_t pid, int signal)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
    const auto maskOf = [&] (const char* field)
    {
        return (juce::uint64) status.fromFirstOccurrenceOf (field, false, false).trim().upToFirstOccurrenceOf ("\n", false, false).getHexValue64();
    };
    const auto bit = (juce::uint64) 1 << (signal - 1);

    if ((maskOf ("SigIgn:") & bit) != 0)
        return "ignored";

    return (maskOf ("SigCgt:") & bit) != 0 ? "handled" : "default";
}

// How the app is started and ended: through a launcher that makes it ignore some signals,
// which are then sent and must leave it running, and the quit signal that ends it.
struct QuitCase
{
    const char* name;
    juce::StringArray launcher;
    std::vector<int> ignoredSignals;
    int quitSignal;
};

// Starts the app in an empty home, turns the drive knob up with the mouse, sends the signals
// it was started with ignored and ends it with the quit signal; then starts it again and
// ends it at once, which saves what it came up with.
void checkQuitSignalKeepsTheEdit (const QuitCase& c, const XConnection& x, const DriveKnobLayout& knob)
{
    const auto app = host_test::getStandaloneApp();
    const host_test::ScopedTemporaryHome home; // empty: the app starts with no settings
    const auto log = home.folder.getChildFile ("standalone.log");
    const auto settingsFile = settingsFileIn (home);
    float savedDrive = 0.0f;

    {
        ChildApp child (app, log, {}, c.launcher);
        ASSERT_TRUE (child.started);
        const auto window = waitForTheWindow (child);
        ASSERT_FALSE (window.isEmpty()) << "no window; the app " << child.describeEnd() << ":\n" << log.loadFileAsString();

        // The window shows once the app has set up its signal handling.
        for (const auto signal : c.ignoredSignals)
            EXPECT_EQ (readSignalAction (child.pid, signal), "ignored")
                << "signal " << signal << " ignored at start is no longer ignored";

        EXPECT_EQ (readSignalAction (child.pid, c.quitSignal), "handled")
            << "the quit signal " << c.quitSignal << " has no handler";

        for (const auto signal : c.ignoredSignals)
            kill (child.pid, signal);

        ASSERT_NO_FATAL_FAILURE (turnTheDriveUp (child, x, knob, window)) << "after the signals ignored at start";
        ASSERT_EQ (findViewableWindows (appTitle, child.pid).size(), 1u) << "a signal ignored at start closed the window";

        kill (child.pid, c.quitSignal);
        ASSERT_TRUE (child.waitForExit()) << "the app did not quit";
        EXPECT_TRUE (child.exitedNormally()) << child.describeEnd() << "\n" << log.loadFileAsString();
    }

    savedDrive = checkStoredTheEdit (settingsFile);

    {
        ChildApp child (app, log, {}, c.launcher);
        ASSERT_TRUE (child.started);
        ASSERT_FALSE (waitForTheWindow (child).isEmpty()) << "no window on the second start";
        kill (child.pid, c.quitSignal);
        ASSERT_TRUE (child.waitForExit()) << "the app did not quit";
        EXPECT_TRUE (child.exitedNormally()) << child.describeEnd() << "\n" << log.loadFileAsString();
    }

    const auto again = restoreSavedState (*readSettings (settingsFile));
    ASSERT_NE (again, nullptr);
    EXPECT_FLOAT_EQ (driveOf (*again), savedDrive) << "the second start did not come up with the saved state";
}

void checkQuitCases (const std::vector<QuitCase>& cases)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run under xvfb-run";
    ASSERT_TRUE (host_test::getStandaloneApp().existsAsFile()) << host_test::getStandaloneApp().getFullPathName();

    const XConnection x ({});
    ASSERT_TRUE (x.isOpen());
    const auto knob = findDriveKnobInAFreshWindow();
    ASSERT_FALSE (knob.dial.isEmpty());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        checkQuitSignalKeepsTheEdit (c, x, knob);
    }
}
} // namespace

// A desktop ends its programs with SIGTERM at log-out and shut-down, a closing terminal
// with SIGHUP: each ends the app as an interrupt does, so an edit made with the mouse is in
// its settings and the next start comes up with it.
TEST (StandaloneApp, EveryQuitSignalKeepsTheEditsForTheNextStart)
{
    checkQuitCases ({ { "SIGTERM", {}, {}, SIGTERM }, { "SIGHUP", {}, {}, SIGHUP }, { "SIGINT", {}, {}, SIGINT } });
}

// Started with nohup, or by any launcher that ignores a signal, the app leaves that signal
// ignored: it survives the terminal that closes, the interrupt or the termination it was
// asked to survive, and the signals it was not asked to survive still end it in order.
TEST (StandaloneApp, ASignalIgnoredAtStartStaysIgnored)
{
    checkQuitCases ({
        { "nohup, then SIGTERM", { "nohup" }, { SIGHUP }, SIGTERM },
        { "nohup, then SIGINT", { "nohup" }, { SIGHUP }, SIGINT },
        { "interrupt and hang-up ignored, then SIGTERM", { "env", "--ignore-signal=INT,HUP" }, { SIGINT, SIGHUP }, SIGTERM },
        { "termination ignored, then SIGHUP", { "env", "--ignore-signal=TERM" }, { SIGTERM }, SIGHUP },
    });
}

namespace
{
// What the app's window adds around the editor (title bar and border), and the editor's
// minimum: the same window built here, as the app builds it.
struct WindowFrame
{
    juce::Point<int> frame, editorMinimum;
};

WindowFrame measureTheAppsWindow()
{
    cmn::StndlPluginHolder holder (cmn::StndlPluginHolder::createStandaloneProcessor(), nullptr, {}, false);
    cmn::StndlPluginMainWnd window (holder);
    auto* editor = window.getClientWnd()->getEditor();
    return { { window.getWidth() - editor->getWidth(), window.getHeight() - editor->getHeight() },
             { editor->getConstrainer()->getMinimumWidth(), editor->getConstrainer()->getMinimumHeight() } };
}
} // namespace

// An editor size stored on a large monitor, opened on a smaller screen: the window opens
// inside the screen, the editor as large as the screen allows, and the stored size stays
// for the larger monitor. On a screen too small for the editor's minimum the window starts
// at the screen's top left, so its title bar stays on it.
TEST (StandaloneApp, OpensItsWindowInsideASmallerScreenAndKeepsTheStoredSize)
{
    const auto app = host_test::getStandaloneApp();
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    const auto [frame, minimum] = measureTheAppsWindow();

    const auto large = juce::Rectangle<int> (1600, 1000);
    const auto tiny = juce::Rectangle<int> (800, 400);
    ASSERT_GT (minimum.x, tiny.getWidth());
    ASSERT_GT (minimum.y, tiny.getHeight());

    const struct
    {
        juce::Rectangle<int> screen;
        int storedWidth, storedHeight;
        juce::Rectangle<int> expectedWindow;
    } cases[] = {
        { large, 3000, 2500, large },
        { large, 3000, 700, juce::Rectangle<int> (1600, 700 + frame.y).withCentre (large.getCentre()) },
        { large, 1000, 2500, juce::Rectangle<int> (1000 + frame.x, 1000).withCentre (large.getCentre()) },
        { large, 1000, 700, juce::Rectangle<int> (1000 + frame.x, 700 + frame.y).withCentre (large.getCentre()) },
        { tiny, 3000, 2500, { minimum.x + frame.x, minimum.y + frame.y } },
    };

    for (const auto& c : cases)
    {
        const auto name = "stored-" + juce::String (c.storedWidth) + "x" + juce::String (c.storedHeight) + "-on-"
                          + juce::String (c.screen.getWidth()) + "x" + juce::String (c.screen.getHeight());
        SCOPED_TRACE (name);
        const PrivateXServer server (c.screen.getWidth(), c.screen.getHeight());
        ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb did not start";

        const host_test::ScopedTemporaryHome home;
        const auto log = home.folder.getChildFile ("standalone.log");
        const auto settingsFile = settingsFileIn (home);

        ASSERT_TRUE (storeEditorSizeInSettings (settingsFile, c.storedWidth, c.storedHeight));

        {
            ChildApp child (app, log, server.name);
            ASSERT_TRUE (child.started);
            const auto window = waitForTheWindow (child, server.name);
            ASSERT_FALSE (window.isEmpty()) << "no window; the app " << child.describeEnd() << ":\n" << log.loadFileAsString();

            const auto shot = screenshotFile ("standalone-" + name + ".png");
            host_test::runProcess ({ "import", "-display", server.name, "-window", "root", shot.getFullPathName() });
            EXPECT_EQ (window, c.expectedWindow) << window.toString();

            kill (child.pid, SIGINT);
            ASSERT_TRUE (child.waitForExit()) << "the app did not quit";
        }

        const auto saved = restoreSavedState (*readSettings (settingsFile));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getEditorSize(), std::make_pair (c.storedWidth, c.storedHeight)) << "the stored size changed";
    }
}

// On a desktop with panels the app's window opens inside the work area the desktop
// publishes (the part of it on the screen), so its title bar never lies under a panel; on
// the whole screen where none is published. The window tells the window manager its
// minimum size, the editor's minimum with the window's frame around it, and tells it again
// after the user has resized the editor with its corner (the framework rewrites the hints).
TEST (StandaloneApp, OpensInsideTheDesktopsWorkAreaAndTellsTheWindowManagerItsMinimumSize)
{
    const auto app = host_test::getStandaloneApp();
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();

    const auto measured = measureTheAppsWindow();
    const auto frame = measured.frame;
    const auto minimumWindow = measured.editorMinimum + frame;
    const auto screen = juce::Rectangle<int> (1280, 1024);
    const auto topPanel = juce::Rectangle<int> (0, 40, 1280, 984);

    const struct
    {
        const char* name;
        std::vector<juce::Rectangle<int>> workAreas;
        int storedWidth, storedHeight;
        juce::Rectangle<int> expectedWindow;
    } cases[] = {
        { "no work area", {}, 3000, 2500, screen },
        { "top panel", { topPanel }, 3000, 2500, topPanel },
        { "top panel, stored size fits", { topPanel }, 1000, 700,
          juce::Rectangle<int> (1000 + frame.x, 700 + frame.y).withCentre (topPanel.getCentre()) },
        { "left panel, one work area across two monitors", { { 60, 0, 2500, 1024 } }, 3000, 2500, { 60, 0, 1220, 1024 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const PrivateXServer server (screen.getWidth(), screen.getHeight());
        ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb did not start";
        // The test's own connection keeps the server's root properties while it is open.
        const XConnection x (server.name);
        ASSERT_TRUE (x.isOpen());
        const quorvex_test::ScopedWorkArea workArea (x.get(), c.workAreas);

        const host_test::ScopedTemporaryHome home;
        const auto log = home.folder.getChildFile ("standalone.log");
        ASSERT_TRUE (storeEditorSizeInSettings (settingsFileIn (home), c.storedWidth, c.storedHeight));

        ChildApp child (app, log, server.name);
        ASSERT_TRUE (child.started);
        const auto window = waitForTheWindow (child, server.name);
        ASSERT_FALSE (window.isEmpty()) << "no window; the app " << child.describeEnd() << ":\n" << log.loadFileAsString();
        EXPECT_EQ (window, c.expectedWindow) << window.toString();

        juce::StringArray ids;
        ASSERT_EQ (findViewableWindows (appTitle, child.pid, server.name, &ids).size(), 1u);
        const auto appWindow = (::Window) ids[0].getHexValue64();
        const auto minimumSizeIsTold = [&] { return x.readMinimumSizeHint (appWindow) == minimumWindow; };

        // The framework rewrites the hints just before a new window's first paint: once the
        // title bar shows, a told minimum can only have been told after that.
        ASSERT_TRUE (quorvex_test::pumpUntil ([&] { return showsText (x.grab (window.withHeight (frame.y - frame.x / 2))); }))
            << "the title bar never showed";
        host_test::runProcess ({ "import", "-display", server.name, "-window", "root",
                                 screenshotFile ("standalone-work-area-" + juce::String (c.name).replaceCharacter (' ', '-')
                                                 .removeCharacters (",") + ".png").getFullPathName() });
        EXPECT_TRUE (quorvex_test::pumpUntil (minimumSizeIsTold))
            << "the window manager is not told the minimum: " << x.readMinimumSizeHint (appWindow).toString();

        // The editor's corner, dragged up and to the left by the user.
        const auto corner = window.getBottomRight() - juce::Point<int> (frame.x / 2 + 8, frame.x / 2 + 8);
        x.drag (corner, corner - juce::Point<int> (60, 40), { 0, 0 });
        ASSERT_TRUE (quorvex_test::pumpUntil ([&] { return findViewableWindows (appTitle, child.pid, server.name) != std::vector<juce::Rectangle<int>> { window }; }))
            << "the corner drag did not resize the window";
        EXPECT_TRUE (quorvex_test::pumpUntil (minimumSizeIsTold))
            << "after a resize the minimum is gone: " << x.readMinimumSizeHint (appWindow).toString();

        kill (child.pid, SIGINT);
        ASSERT_TRUE (child.waitForExit()) << "the app did not quit";
    }
}

namespace
{
// Hears, through the test's own connection, each write of one window's normal size hints.
class SizeHintsWrites
{
public:
    explicit SizeHintsWrites (::Display* displayToUse) : display (displayToUse) {}

    // Counts the writes of `window`'s hints from now on.
    void watch (::Window windowToWatch)
    {
        window = windowToWatch;
        XSelectInput (display, window, PropertyChangeMask);
        XSync (display, False);

        // What was heard before (of this window or another) is not counted.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }

        writes = 0;
    }

    // How often the hints have been written since the watch began.
    int count()
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == XA_WM_NORMAL_HINTS)
                ++writes;
        }

        return writes;
    }

private:
    ::Display* display;
    ::Window window = None;
    int writes = 0;
};

::Window nativeWindowOf (juce::Component& window)
{
    auto* peer = window.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : (::Window) None;
}
} // namespace

// The framework writes the window's size hints anew, with the position and size only,
// whenever it places its native window: when the window paints again after it has sat
// without a paint long enough for the framework to drop its drawing buffer (3 s), when it
// moves, and when it gets a new native window (the framework makes one to change the
// window's kind, such as its title bar or staying on top). After each the window manager is
// told the minimum again, for as long as the window lives.
TEST (StandaloneApp, TellsTheWindowManagerItsMinimumSizeForTheWindowsWholeLife)
{
    const auto [frame, editorMinimum] = measureTheAppsWindow();
    const auto minimumWindow = frame + editorMinimum;
    const XConnection x ({});
    ASSERT_TRUE (x.isOpen()) << "needs an X display";

    cmn::StndlPluginHolder holder (cmn::StndlPluginHolder::createStandaloneProcessor(), nullptr, {}, false);
    cmn::StndlPluginMainWnd window (holder);
    window.setVisible (true);

    SizeHintsWrites writes (x.get());

    // Sits idle for longer than the framework keeps the drawing buffer of a window that does
    // not paint (3 s), then paints: again while the paint finds the buffer still there
    // (something else painted meanwhile), until the framework writes the hints.
    const auto sitIdleThenPaint = [&]
    {
        quorvex_test::pumpUntil ([&]
        {
            const auto idleUntil = juce::Time::getMillisecondCounter() + 3500;
            quorvex_test::pumpUntil ([&] { return juce::Time::getMillisecondCounter() > idleUntil; });
            writes.watch (nativeWindowOf (window));
            window.repaint();
            return quorvex_test::pumpUntil ([&] { return writes.count() > 0; }, quorvex_test::scaledDeadlineMs (2000));
        });
    };
    const auto move = [&window] { window.setTopLeftPosition (window.getX() + 40, window.getY() + 30); };
    const auto makeNewNativeWindow = [&window] { window.removeFromDesktop(); window.addToDesktop(); };

    // What happens to the window, and what the framework does then: writes the hints of the
    // same native window, or makes a new one (written before its first paint, which is over
    // once it is on the desktop).
    enum class Then { nothing, hintsWritten, newNativeWindow };
    const struct
    {
        const char* name;
        std::function<void()> act;
        Then then;
    } cases[] = {
        { "opened", [] {}, Then::nothing },
        { "sat idle, then painted", sitIdleThenPaint, Then::hintsWritten },
        { "moved", move, Then::hintsWritten },
        { "given a new native window", makeNewNativeWindow, Then::newNativeWindow },
        { "sat idle in its new native window, then painted", sitIdleThenPaint, Then::hintsWritten },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = nativeWindowOf (window);
        ASSERT_NE (before, (::Window) None);
        writes.watch (before);

        c.act();
        const auto after = nativeWindowOf (window);
        ASSERT_NE (after, (::Window) None);
        ASSERT_EQ (after != before, c.then == Then::newNativeWindow);

        if (c.then == Then::hintsWritten)
            ASSERT_TRUE (quorvex_test::pumpUntil ([&] { return writes.count() > 0; })) << "the framework did not write the hints";

        EXPECT_TRUE (quorvex_test::pumpUntil ([&] { return x.readMinimumSizeHint (after) == minimumWindow; }))
            << "the window manager is not told the minimum: " << x.readMinimumSizeHint (after).toString();
    }
}

namespace
{
// With the input muted, opens the audio set-up from the toolbar's warning and turns the mute
// switch off with the mouse; waits until the warning has gone (the app has taken the click).
void unmuteTheInputInTheAudioSetup (ChildApp& child, const XConnection& x, const MuteSwitchLayout& layout,
                                    juce::Rectangle<int> window)
{
    const auto warning = layout.warning + window.getPosition();
    const auto muteSwitch = layout.muteSwitch + window.getPosition();
    const auto restAt = window.getPosition().translated (-1, -1);
    const auto editorUnderTheSwitch = x.grab (muteSwitch);

    x.click (warning.getCentre(), restAt);
    ASSERT_TRUE (quorvex_test::pumpUntil ([&] { return x.grab (muteSwitch) != editorUnderTheSwitch || ! child.isRunning(); }))
        << "the audio set-up did not open";

    const auto warningBehindTheDialog = x.grab (warning);
    x.click (muteSwitch.getCentre(), restAt);
    ASSERT_TRUE (quorvex_test::pumpUntil ([&] { return x.grab (warning) != warningBehindTheDialog || ! child.isRunning(); }))
        << "the mute switch did not turn off";
    ASSERT_TRUE (child.isRunning()) << "the app " << child.describeEnd();
}
} // namespace

// When the X server goes away before its clients (a desktop that ends it at log-out, a remote
// display that drops, a server that crashes), the app keeps what a quit keeps: the edit made
// with the mouse, the mute switch and the settings file, written before the process ends;
// also while the audio set-up is open, with the mute switch just turned off in it.
TEST (StandaloneApp, ABrokenDisplayConnectionKeepsTheEdits)
{
    const auto app = host_test::getStandaloneApp();
    ASSERT_TRUE (app.existsAsFile()) << app.getFullPathName();
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run under xvfb-run";
    // Laid out on the test's own display, of the same size as the app's.
    const auto knob = findDriveKnobInAFreshWindow();
    ASSERT_FALSE (knob.dial.isEmpty());
    const auto muteLayout = findMuteSwitchInAFreshWindow();
    ASSERT_FALSE (muteLayout.muteSwitch.isEmpty()) << "no mute switch in the audio set-up";

    const struct
    {
        int serverSignal;
        bool unmuteInTheAudioSetup;
        const char* name;
    } cases[] = { { SIGTERM, false, "server ended (SIGTERM)" },
                  { SIGKILL, false, "server killed (SIGKILL)" },
                  { SIGTERM, true, "server ended with the audio set-up open, the input unmuted" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PrivateXServer server (1280, 800);
        ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb did not start";

        const host_test::ScopedTemporaryHome home; // empty: the app starts with no settings
        const auto log = home.folder.getChildFile ("standalone.log");
        ChildApp child (app, log, server.name);
        ASSERT_TRUE (child.started);
        const auto window = waitForTheWindow (child, server.name);
        ASSERT_FALSE (window.isEmpty()) << "no window; the app " << child.describeEnd() << ":\n" << log.loadFileAsString();

        {
            // The test's own connection to the server closes before the server goes.
            const XConnection x (server.name);
            ASSERT_TRUE (x.isOpen());
            ASSERT_NO_FATAL_FAILURE (turnTheDriveUp (child, x, knob, window));

            if (c.unmuteInTheAudioSetup)
                ASSERT_NO_FATAL_FAILURE (unmuteTheInputInTheAudioSetup (child, x, muteLayout, window));
        }

        server.stop (c.serverSignal);
        ASSERT_TRUE (child.waitForExit()) << "the app kept running without its display";
        EXPECT_TRUE (child.exitedByItself()) << child.describeEnd() << "\n" << log.loadFileAsString();
        checkStoredTheEdit (settingsFileIn (home));

        const auto settings = readSettings (settingsFileIn (home));
        // A missing switch reads as the other setting.
        EXPECT_EQ (settings->getBoolValue ("shouldMuteInput", c.unmuteInTheAudioSetup), ! c.unmuteInTheAudioSetup)
            << "the mute switch stored is not the one the app showed";
    }
}
