/*
 * Tests the update checker, its dialogs and the external launcher against a loopback HTTP server,
 * so that no request ever leaves the machine. Most evaluation tests build small JSON version
 * documents with documentWith and entry, serve each at its own route, and start one checker per
 * route at once through ConcurrentChecks. The message loop is then pumped until every
 * RecordingListener has been called, and each listener's snapshot is compared with its case. Two
 * global environments run before any test: one gives the process temporary user folders, and the
 * other strips proxy variables. Fixtures wrap a real editor or a new-version window, and an
 * ExternalLauncher::Recorder captures any address or document that would be opened.
 */
#include "ForkedChild.h"
#include "EditorTestSupport.h"
#include "HeldThreads.h"
#include "HostileInputSupport.h"
#include "LoopbackHttpServer.h"
#include "cmn_ExternalLauncher.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginLatestVersionChecker.h"
#include "cmn_PluginLatestVersionUserDialog.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginVersion.h"
#include "cmn_PluginWebSettings.h"
#include "cmn_VersionIsAppOfDateDialog.h"

#include <functional>
#include <thread>

using cmn::PluginLatestVersionChecker;
using cmn::PluginWebSettings;
using quorvex_test::LoopbackHttpServer;
using quorvex_test::pumpMessages;
using quorvex_test::pumpUntil;
using quorvex_test::repeated;
using quorvex_test::runOnSmallStack;
using Response = LoopbackHttpServer::Response;

namespace
{
// The variable exists only so that the registration runs during static initialisation; the test
// framework owns the environment object from then on.
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

// The HTTP library would send even loopback requests to a proxy named in the environment:
// this process talks to 127.0.0.1 directly or not at all.
class NoProxies : public ::testing::Environment
{
public:
    // Runs once, before the first test, so every checker and probe created later sees the cleaned
    // environment.
    void SetUp() override
    {
        // Both spellings are cleared because HTTP libraries commonly read either the lower-case or
        // the upper-case form.
        for (const auto* name : { "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
            unsetenv (name);

        // A no_proxy value of "*" exempts every host, so a proxy configured in some other way is
        // still bypassed for loopback requests.
        setenv ("no_proxy", "*", 1);
        setenv ("NO_PROXY", "*", 1);
    }
};

// Registered after userFolders in the same translation unit, so both environments are in place
// before any test runs.
[[maybe_unused]] auto* const noProxies = ::testing::AddGlobalTestEnvironment (new NoProxies);

// Compared verbatim with the message box's text, so any wording change in the dialog has to be
// copied here.
const juce::String upToDateMessage = "The current version of \"Quorvex\" is up to date.";
const juce::String noInternetMessage =
    "No internet sites seem to be accessible from your computer. Before trying again, please check that your "
    "network is working correctly, and make sure that any firewall/security software installed on your machine "
    "isn't blocking your web connection.";

// Waits for `done` on this thread without running the message loop; returns `done()`.
bool waitWithoutPumping (const std::function<bool()>& done, int timeoutMs = quorvex_test::generousDeadlineMs)
{
    // The deadline is an unsigned millisecond counter value, and the loop compares the current
    // counter against it.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Sleeps 1 ms between polls and never dispatches messages, so timers and posted calls for the
    // message thread stay queued while this waits.
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);

    // The condition is checked once more after the loop, so a condition that became true at the
    // deadline still counts as met.
    return done();
}

// The checker calls this listener; the tests read its fields afterwards instead of querying the
// checker, so they see the state at the moment of the hand-over.
struct RecordingListener : public PluginLatestVersionChecker::Listener
{
    // Every value is captured inside the callback. Later assertions therefore reflect what the
    // checker reported when it called, even if the checker changes or is destroyed afterwards.
    void latestVersionCheckingFinished (PluginLatestVersionChecker* checker) override
    {
        // Counted rather than flagged, so that the tests can require exactly one call and catch a
        // duplicate hand-over.
        ++calls;
        // Compared with the server's request time in the hand-over timer test.
        arrivedAt = juce::Time::getMillisecondCounter();
        // Records whether the callback ran on the message thread, which the hand-over test
        // requires.
        onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        lastChecker = checker;
        // Read from the checker during the callback, so finished must already be true when the
        // listener is told.
        finished = checker->isFinished();
        newVersion = checker->isNewVersionAvailable();
    }

    // All fields start at zero, false or null, which the tests read as "never called".
    int calls = 0;
    juce::uint32 arrivedAt = 0;
    bool onMessageThread = false;
    PluginLatestVersionChecker* lastChecker = nullptr;
    bool finished = false;
    bool newVersion = false;
};

// Web settings whose site is `siteUrl` and whose probe sites are `probes`.
PluginWebSettings webSettings (const juce::String& siteUrl, const juce::StringArray& probes = {})
{
    // Starts from the default settings and overrides only what these tests control.
    PluginWebSettings settings;
    settings.siteUrl = siteUrl;
    settings.probeUrls = probes;
    // No checker built here may start a browser or other application, whatever a test's dialogs
    // do.
    settings.launchesExternalApps = false;
    return settings;
}

// One checker per response, each at a site of its own on the server, all started at once.
struct ConcurrentChecks
{
    // The listener vector is sized once in the initialiser, before any address of an element is
    // handed to startChecking. A later push_back could reallocate and leave the checkers holding
    // dangling pointers.
    ConcurrentChecks (LoopbackHttpServer& server, const std::vector<Response>& responses)
        : listeners (responses.size())
    {
        for (size_t i = 0; i < responses.size(); ++i)
        {
            // For example, index 3 gets the site "/case3", whose document route is
            // "/case3/Quorvex.json".
            const auto site = "/case" + juce::String ((int) i);
            server.setRoute (site + "/Quorvex.json", responses[i]);
            // The checker's document address is its site URL plus "/Quorvex.json", as the
            // build-settings test shows, so each checker fetches only its own route.
            checkers.push_back (std::make_unique<PluginLatestVersionChecker> (webSettings (server.getUrl (site))));
            // Started inside the constructor, so all checks are in flight together before
            // allHeardBack pumps the loop.
            checkers.back()->startChecking (&listeners[i]);
        }
    }

    // Runs the message loop until every listener has heard back; false on the time limit.
    bool allHeardBack()
    {
        // The loop has to be pumped because results are handed over on the message thread.
        return pumpUntil ([this]
        {
            // Waits only for each listener to have at least one call; the exact count is asserted
            // by the caller.
            return std::all_of (listeners.begin(), listeners.end(), [] (const auto& l) { return l.calls > 0; });
        });
    }

    // Declared before checkers, so members are destroyed in reverse order: the checkers go first,
    // and no checker outlives the listener it was given.
    std::vector<RecordingListener> listeners;
    std::vector<std::unique_ptr<PluginLatestVersionChecker>> checkers;
};

// A version document with one entry for this system.
juce::String documentWith (const juce::String& entryJson)
{
    // On Linux, for example, this yields { "Linux": <entry> }, which is the key the checker looks
    // up for this system.
    return "{ \"" + PluginLatestVersionChecker::getPlatformKey() + "\": " + entryJson + " }";
}

juce::String quoted (const juce::String& text)
{
    // Serialising a string var yields a quoted, escaped JSON string, so notes that contain quotes
    // or backslashes still make a valid document.
    return juce::JSON::toString (juce::var (text));
}

// A platform entry; `size` is JSON as it stands (a number or a quoted text).
juce::String entry (const juce::String& version, const juce::String& url, const juce::String& notes = "Fixes",
                    const juce::String& size = "\"1234\"")
{
    // The size is spliced in unquoted: passing "4567" gives a JSON number, while "\"89 bytes\""
    // gives a JSON string.
    return "{ \"version\": " + quoted (version) + ", \"url\": " + quoted (url) + ", \"notes\": " + quoted (notes)
         + ", \"size\": " + size + " }";
}

std::vector<cmn::FullClientDialog*> findDialogs (juce::Component& parent)
{
    // Only direct, visible children are collected; dialogs nested deeper or already hidden do not
    // count.
    std::vector<cmn::FullClientDialog*> dialogs;

    for (auto* child : parent.getChildren())
        if (auto* dialog = dynamic_cast<cmn::FullClientDialog*> (child); dialog != nullptr && dialog->isVisible())
            dialogs.push_back (dialog);

    return dialogs;
}

cmn::VersionIsAppOfDateDialog* findMessageBox (juce::Component& parent)
{
    const auto dialogs = findDialogs (parent);
    // Returns null unless exactly one dialog is showing, so an assertion that finds a box also
    // fails when a second one has appeared.
    return dialogs.size() == 1 ? dynamic_cast<cmn::VersionIsAppOfDateDialog*> (dialogs.front()->getContent()) : nullptr;
}

juce::DialogWindow* findNewVersionWindow()
{
    // The new-version window is a modal desktop window, not a child of the editor, so it is found
    // through the modal component stack.
    return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

juce::Component* findChildNamed (juce::Component& parent, const juce::String& name)
{
    // Returns the first child with that name, searching direct children only.
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

void closeEverythingModal()
{
    // Cancelling dismisses every modal component, but the dialogs close in modal callbacks that
    // arrive as posted messages.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Runs those posted calls here, so the dialogs are gone before the test or fixture continues.
    ASSERT_TRUE (quorvex_test::runPostedCalls());   // the modal callbacks close the dialogs
}

// Captures the result a modal component is dismissed with.
struct ModalResult : public juce::ModalComponentManager::Callback
{
    // Holds a reference, so the target int must outlive the modal window. The modal manager owns
    // and deletes this callback.
    explicit ModalResult (int& target) : result (target) {}
    // Stores the value the window was dismissed with: 1 for OK and 0 for Cancel in the new-version
    // tests.
    void modalStateFinished (int returnValue) override { result = returnValue; }
    int& result;
};
} // namespace

//==============================================================================
TEST (UpdateCheckBuildSettings, TestBuildsSeeOnlyLoopbackAddressesAndLaunchNothing)
{
    // If this fails, a test that forgets its own addresses could reach out of the machine.
    const auto settings = PluginWebSettings::fromBuild();
    // Copies the four probe addresses and adds the site address, so five addresses are checked in
    // total.
    juce::StringArray addresses (settings.probeUrls);
    addresses.add (settings.siteUrl);
    // Exactly four probe sites come from the build settings, matching the four-entry probe lists
    // used by the probe tests.
    ASSERT_EQ (settings.probeUrls.size(), 4);

    for (const auto& address : addresses)
    {
        SCOPED_TRACE (address);
        // Each address must point at the loopback host, or a test that uses the build settings
        // could reach the network.
        EXPECT_EQ (juce::URL (address).getDomain(), "127.0.0.1");
    }

    EXPECT_FALSE (settings.launchesExternalApps);

    // A default-constructed checker takes the build settings, so its document address is derived
    // from the build's site URL.
    const PluginLatestVersionChecker checker;
    // The document lives at the site URL plus "/Quorvex.json".
    EXPECT_EQ (checker.getDocumentUrl(), settings.siteUrl + "/Quorvex.json");
    EXPECT_EQ (juce::URL (checker.getDocumentUrl()).getDomain(), "127.0.0.1");
}

TEST (UpdateCheckBuildSettings, EditorsCheckerUsesTheBuildSettings)
{
    // Opens a real editor to check the checker it creates for itself.
    quorvex_test::EditorHarness h;
    auto& editor = h.openEditor();

    ASSERT_NE (editor.versionChecker, nullptr);
    EXPECT_EQ (editor.versionChecker->getDocumentUrl(), PluginWebSettings::fromBuild().siteUrl + "/Quorvex.json");
    // Opening the editor alone does not start a check.
    EXPECT_FALSE (editor.versionChecker->isChecking());
}

//==============================================================================
TEST (PluginVersionTest, BuildIdentity)
{
    // CURRENT() describes this build; these values also appear in the dialog titles and messages
    // checked further down.
    const auto v = cmn::PluginVersion::CURRENT();
    EXPECT_EQ (v.companyName, "Vantrel");
    EXPECT_EQ (v.productName, "Quorvex");
    EXPECT_EQ (v.productDescription, "Quorvex");
    EXPECT_EQ (v.projectName, "Quorvex");
    // The version string and the parsed numbers must agree, since evaluation compares documents
    // against these numbers.
    EXPECT_EQ (v.versionString, "1.0.0");
    EXPECT_EQ (v.major, 1);
    EXPECT_EQ (v.minor, 0);
    EXPECT_EQ (v.patch, 0);
    EXPECT_TRUE (v.extraText.isEmpty());
    EXPECT_TRUE (v.copyright.contains ("Vantrel"));
}

TEST (PluginVersionTest, VersionTextIsSplitAtCommasAndDotsAndEmptyPiecesAreDropped)
{
    struct Case
    {
        const char* text;
        int major, minor, patch;
    };

    // Pieces are separated by commas or dots, and empty pieces are removed before the first three
    // are taken. For example, "1..3" leaves the pieces "1" and "3", which become major 1 and minor
    // 3. In "2.x5.9abc.4", "x5" reads as 0, "9abc" as 9, and the fourth piece is dropped. Signs
    // are kept, and empty text leaves all three numbers at 0.
    const Case cases[] = {
        { "1.0.0", 1, 0, 0 },
        { "1,2,3", 1, 2, 3 },
        { "1. 2 .3", 1, 2, 3 },
        { "1..3", 1, 3, 0 },      // the empty piece goes before counting
        { "7", 7, 0, 0 },
        { "", 0, 0, 0 },
        { "2.x5.9abc.4", 2, 0, 9 }, // atoi: leading digits only; a fourth piece is ignored
        { "-3.+4. 5", -3, 4, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A fresh version per case, so no numbers carry over from an earlier case.
        cmn::PluginVersion v;
        // Parses into the object in place, overwriting major, minor and patch.
        v.parseVersionNumbers (c.text);
        EXPECT_EQ (v.major, c.major);
        EXPECT_EQ (v.minor, c.minor);
        EXPECT_EQ (v.patch, c.patch);
    }
}

TEST (UpdateCheckEvaluation, ComponentsCompareAsNumbersMajorFirst)
{
    cmn::PluginVersion build;
    // The build under comparison is 1.0.9.
    build.parseVersionNumbers ("1.0.9");

    struct Case
    {
        int major, minor, patch;
        bool newer;
    };

    // Compared as numbers, major first: 1.0.10 is newer because 10 is greater than 9, even though
    // the text "10" sorts before "9". Likewise 0.99.99 is older because its major of 0 is below 1,
    // and 1.0.100 is newer.
    const Case cases[] = {
        { 1, 0, 10, true }, { 1, 0, 9, false }, { 1, 0, 8, false }, { 1, 1, 0, true },
        { 0, 99, 99, false }, { 2, 0, 0, true }, { 1, 0, 100, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.major) + "." + juce::String (c.minor) + "." + juce::String (c.patch));
        EXPECT_EQ (PluginLatestVersionChecker::isNewerVersion (c.major, c.minor, c.patch, build), c.newer);
    }
}

TEST (UpdateCheckEvaluation, PlatformKeyOfThisSystem)
{
   #if JUCE_LINUX
    // The key names this system's entry in a version document; documentWith uses the same call, so
    // the tests follow whatever the build returns.
    EXPECT_EQ (PluginLatestVersionChecker::getPlatformKey(), "Linux");
   #elif JUCE_MAC
    EXPECT_EQ (PluginLatestVersionChecker::getPlatformKey(), "OSX");
   #elif JUCE_WINDOWS
    EXPECT_EQ (PluginLatestVersionChecker::getPlatformKey(), "Windows");
   #endif
}

// Every case runs against its own document on one local server, all checks at once.
TEST (UpdateCheckEvaluation, DocumentsAgainstBuild100)
{
    struct Case
    {
        const char* name;
        Response response;
        bool newer;
    };

    // Port 1 on the loopback host; the address is never fetched, only compared with what the
    // checker reports.
    const juce::String download = "https://127.0.0.1:1/download/quorvex-1.0.1.zip";
    // Picks a key that is certainly not this system's, so that "no entry for this system" really
    // lacks one.
    const auto otherPlatform = juce::String (PluginLatestVersionChecker::getPlatformKey() == "Windows" ? "Linux" : "Windows");

    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());

    const std::vector<Case> cases = {
        { "newer patch", Response::json (documentWith (entry ("1.0.1", download))), true },
        { "same version", Response::json (documentWith (entry ("1.0.0", download))), false },
        { "older version", Response::json (documentWith (entry ("0.9.9", download))), false },
        { "numbers not text", Response::json (documentWith (entry ("1.0.10", download))), true },
        { "two parts", Response::json (documentWith (entry ("2.0", download))), false },
        { "four parts", Response::json (documentWith (entry ("1.0.0.1", download))), false },
        { "empty middle part counts", Response::json (documentWith (entry ("1..1", download))), true },
        { "no url", Response::json (documentWith ("{ \"version\": \"1.0.1\", \"notes\": \"x\" }")), false },
        { "empty url", Response::json (documentWith (entry ("1.0.1", ""))), false },
        { "empty version", Response::json (documentWith (entry ("", download))), false },
        { "no entry for this system", Response::json ("{ \"" + otherPlatform + "\": " + entry ("9.0.0", download) + " }"), false },
        { "entry is not an object", Response::json (documentWith ("\"1.0.1\"")), false },
        { "array body", Response::json ("[" + documentWith (entry ("1.0.1", download)) + "]"), false },
        { "garbage body", Response::text ("<html><body>Service unavailable</body></html>"), false },
        { "not found", Response::notFound(), false },
        { "redirected", Response::redirect ("/moved/Quorvex.json"), true },
    };

    // The redirect's target serves a newer document; it is set up before the checks start, and it
    // is expected to be fetched exactly once.
    server.setRoute ("/moved/Quorvex.json", Response::json (documentWith (entry ("1.0.1", download))));

    std::vector<Response> responses;

    for (const auto& c : cases)
        responses.push_back (c.response);

    // Every case runs at once, each checker on its own route.
    ConcurrentChecks run (server, responses);
    ASSERT_TRUE (run.allHeardBack());
    const auto& checkers = run.checkers;
    const auto& listeners = run.listeners;

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        // Each listener must be called exactly once, by its own checker, after the checker has
        // finished.
        EXPECT_EQ (listeners[i].calls, 1);
        EXPECT_EQ (listeners[i].lastChecker, checkers[i].get());
        EXPECT_TRUE (listeners[i].finished);
        EXPECT_EQ (listeners[i].newVersion, cases[i].newer);
        // A download URL is kept only when a newer version was found; otherwise it stays empty.
        EXPECT_EQ (checkers[i]->getDownloadUrl(), cases[i].newer ? download : juce::String());
        // Once the result is handed over, no checker is still checking.
        EXPECT_FALSE (checkers[i]->isChecking());
    }

    // Case 0 uses entry's defaults: the notes "Fixes" and the size "1234" given as text, which is
    // read as the number 1234.
    EXPECT_EQ (checkers[0]->getReleaseNotes(), "Fixes");
    EXPECT_EQ (checkers[0]->getDownloadSize(), 1234);
    // Case 2 (0.9.9) is not newer, but its numbers are still stored, so the minor is 9.
    EXPECT_EQ (checkers[2]->getLatestMinor(), 9);   // an older version is still read
    // Case 4 ("2.0") is refused outright, so the latest major keeps its starting value of 1.
    EXPECT_EQ (checkers[4]->getLatestMajor(), 1);   // "2.0" is not read at all
    // Case 14 is the not-found route, and its status code is kept.
    EXPECT_EQ (checkers[14]->getStatusCode(), 404);
    // The redirect is followed once, not retried.
    EXPECT_EQ (server.getRequestCount ("/moved/Quorvex.json"), 1);
}

TEST (UpdateCheckEvaluation, SizeMayBeANumberOrText)
{
    LoopbackHttpServer server;
    // The same newer document with empty notes, with the size given once as a JSON number and once
    // as the text "89 bytes".
    server.setRoute ("/a/Quorvex.json", Response::json (documentWith (entry ("1.2.0", "https://127.0.0.1:1/d", "", "4567"))));
    server.setRoute ("/b/Quorvex.json", Response::json (documentWith (entry ("1.2.0", "https://127.0.0.1:1/d", "", "\"89 bytes\""))));

    PluginLatestVersionChecker a (webSettings (server.getUrl ("/a"))), b (webSettings (server.getUrl ("/b")));
    RecordingListener la, lb;
    a.startChecking (&la);
    b.startChecking (&lb);
    ASSERT_TRUE (pumpUntil ([&] { return la.calls > 0 && lb.calls > 0; }));

    EXPECT_EQ (a.getDownloadSize(), 4567);
    // A text size is read by its leading digits, so "89 bytes" gives 89.
    EXPECT_EQ (b.getDownloadSize(), 89);
    EXPECT_TRUE (a.getReleaseNotes().isEmpty());
}

TEST (UpdateCheckEvaluation, SlowServerTimesOutAsUpToDate)
{
    LoopbackHttpServer server;
    // The server holds its answer for 8 s, while the checker waits only 1 s for it.
    server.setRoute ("/Quorvex.json", Response::slow (8000, documentWith (entry ("1.0.1", "https://127.0.0.1:1/d"))));

    auto settings = webSettings (server.getBaseUrl());
    settings.documentTimeoutMs = 1000;
    PluginLatestVersionChecker checker (settings);
    RecordingListener listener;

    const auto start = juce::Time::getMillisecondCounter();
    checker.startChecking (&listener);
    // The scaled deadline leaves room on a slow machine while staying below the server's delay.
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls > 0; }, quorvex_test::scaledDeadlineMs (7000)));

    // Well under the server's 8 s delay, which proves that the checker's own timeout ended the
    // wait.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 6000u);
    EXPECT_TRUE (listener.finished);
    EXPECT_FALSE (listener.newVersion);
    // No successful response arrived, so the status is anything but 200.
    EXPECT_NE (checker.getStatusCode(), 200);
}

TEST (UpdateCheckEvaluation, UnreachableSiteEndsAsUpToDate)
{
    // Nothing listens at this address, so the connection fails and the check still ends normally
    // as up to date.
    PluginLatestVersionChecker checker (webSettings (quorvex_test::closedLoopbackUrl()));
    RecordingListener listener;
    checker.startChecking (&listener);

    ASSERT_TRUE (pumpUntil ([&] { return listener.calls > 0; }));
    EXPECT_TRUE (listener.finished);
    EXPECT_FALSE (listener.newVersion);
}

//==============================================================================
// Hostile version documents: refused like a body that does not parse (the check ends as up
// to date), except where the row says the document is still read.
namespace
{
// A newer version document whose "size" member is `sizeJson` as it stands.
juce::String newerWithSize (const juce::String& sizeJson)
{
    // Every part of the entry except its size is valid and newer, so a refusal here is caused by
    // the size number alone.
    return documentWith (entry ("1.0.1", "https://127.0.0.1:1/d", "Fixes", sizeJson));
}

// A newer version document padded with spaces to exactly `numBytes` bytes.
juce::String newerPaddedTo (size_t numBytes)
{
    // The document is built first so that its UTF-8 byte count can be measured.
    const auto document = documentWith (entry ("1.0.1", "https://127.0.0.1:1/d"));
    // Pads with spaces, which are JSON whitespace, so the document still parses. For example, a
    // 150-byte document padded to 200 gets 50 spaces. numBytes must not be smaller than the
    // document itself.
    return document + repeated (" ", (int) (numBytes - (size_t) document.getNumBytesAsUTF8()));
}

} // namespace

TEST (UpdateCheckHostileDocuments, RefusedDocumentsEndAsUpToDateOnTheCheckersThread)
{
    struct Case
    {
        const char* name;
        juce::String body;
        bool newer;
    };

    const auto newerEntry = entry ("1.0.1", "https://127.0.0.1:1/d");
    // The largest body the checker reads; the size cases sit at the cap, one byte over it, and at
    // a megabyte.
    const auto cap = PluginLatestVersionChecker::maxDocumentBytes;

    // Depth is counted outside strings only, so brackets inside strings and escaped quotes do not
    // count. A deep member anywhere in the document refuses the whole document, even beside a
    // valid newer entry. "Nesting up to the bound" uses an object holding maxDocumentDepth − 1
    // arrays, which makes maxDocumentDepth levels in all. Integers outside the 64-bit range,
    // versions outside the int range and urls that are not strings are all refused, while
    // INT64_MAX and INT_MAX are still read.
    const std::vector<Case> cases = {
        // Nesting: 30,000 levels (60 KB, under the cap) overflow the thread's stack in the JSON reader.
        { "30,000 nested arrays", repeated ("[", 30000) + repeated ("]", 30000), false },
        { "deep member beside a newer entry",
          "{ \"" + PluginLatestVersionChecker::getPlatformKey() + "\": " + newerEntry + ", \"x\": "
              + repeated ("[", 10000) + repeated ("]", 10000) + " }",
          false },
        { "brackets inside strings do not count",
          documentWith (entry ("1.0.1", "https://127.0.0.1:1/d", repeated ("[{\\\"'", 5000))), true },
        { "nesting up to the bound is read",
          "{ \"" + PluginLatestVersionChecker::getPlatformKey() + "\": " + newerEntry + ", \"x\": "
              + repeated ("[", PluginLatestVersionChecker::maxDocumentDepth - 1)
              + repeated ("]", PluginLatestVersionChecker::maxDocumentDepth - 1) + " }",
          true },
        // Size.
        { "body of exactly the cap", newerPaddedTo (cap), true },
        { "body one byte over the cap", newerPaddedTo (cap + 1), false },
        { "body of a megabyte", newerPaddedTo (1024 * 1024), false },
        // Numbers the JSON reader has no defined result for.
        { "integer above the 64-bit range", newerWithSize ("9223372036854775808"), false },
        { "negative integer beyond the range", newerWithSize ("-9223372036854775809"), false },
        { "integer part beyond the range before a fraction", newerWithSize ("99999999999999999999.5"), false },
        { "exponent of ten digits", newerWithSize ("1e9999999999"), false },
        { "minus sign before a letter", newerWithSize ("-x99999999999999999999"), false },
        { "largest 64-bit integer is read", newerWithSize ("9223372036854775807"), true },
        { "long fraction and nine-digit exponent are read", newerWithSize ("0.12345678901234567890123e-999999999"), true },
        // Versions outside the int range are not versions.
        { "major 2147483648", documentWith (entry ("2147483648.0.0", "https://127.0.0.1:1/d")), false },
        { "major 99999999999", documentWith (entry ("99999999999.0.0", "https://127.0.0.1:1/d")), false },
        { "minor 4294967297", documentWith (entry ("1.4294967297.0", "https://127.0.0.1:1/d")), false },
        { "patch 2147483647 is a version", documentWith (entry ("1.0.2147483647", "https://127.0.0.1:1/d")), true },
        // A url that is not a JSON string is no url.
        { "url true", documentWith ("{ \"version\": \"1.0.1\", \"url\": true }"), false },
        { "url 0", documentWith ("{ \"version\": \"1.0.1\", \"url\": 0 }"), false },
        { "url []", documentWith ("{ \"version\": \"1.0.1\", \"url\": [] }"), false },
        { "url object", documentWith ("{ \"version\": \"1.0.1\", \"url\": { \"a\": \"b\" } }"), false },
    };

    LoopbackHttpServer server;
    ASSERT_TRUE (server.isRunning());

    std::vector<Response> responses;

    for (const auto& c : cases)
        responses.push_back (Response::json (c.body));

    // All cases run concurrently, each against its own route.
    ConcurrentChecks run (server, responses);
    ASSERT_TRUE (run.allHeardBack());
    const auto& checkers = run.checkers;
    const auto& listeners = run.listeners;

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        EXPECT_EQ (listeners[i].calls, 1);
        EXPECT_TRUE (listeners[i].finished);
        // The fetch itself succeeds in every case; a refused document still reports status 200.
        EXPECT_EQ (checkers[i]->getStatusCode(), 200);
        EXPECT_EQ (listeners[i].newVersion, cases[i].newer);
        // A download URL is set only when the case expects a newer version.
        EXPECT_EQ (checkers[i]->getDownloadUrl(), cases[i].newer ? "https://127.0.0.1:1/d" : juce::String());

        // A version out of range is not read at all: the build's numbers stay.
        if (! cases[i].newer)
            EXPECT_EQ (checkers[i]->getLatestMajor(), 1);
    }
}

TEST (UpdateCheckHostileDocuments, TheLimitsHoldOnASmallStack)
{
    // Needed for the valid document case below.
    const auto platform = PluginLatestVersionChecker::getPlatformKey();

    struct Case
    {
        const char* name;
        juce::String text;
        bool read;
    };

    // Unclosed runs of 32,000 arrays or 12,000 objects are refused, as is one level over the
    // bound, while exactly the bound is read. Brackets inside single-quoted or escape-containing
    // strings are not counted. A minus sign separated from its digits by white space is still
    // accepted, an unterminated string is refused, and so are stray closing brackets followed by
    // forty nested arrays.
    const std::vector<Case> cases = {
        { "32,000 nested arrays", repeated ("[", 32000), false },
        { "12,000 nested objects", repeated ("{\"a\":", 12000), false },
        { "one level over the bound", repeated ("[", PluginLatestVersionChecker::maxDocumentDepth + 1)
                                          + repeated ("]", PluginLatestVersionChecker::maxDocumentDepth + 1), false },
        { "at the bound", repeated ("[", PluginLatestVersionChecker::maxDocumentDepth)
                              + repeated ("]", PluginLatestVersionChecker::maxDocumentDepth), true },
        { "brackets in a single-quoted string", "[ '" + repeated ("[", 1000) + "' ]", true },
        { "an escaped quote does not end a string", "[ \"\\\"" + repeated ("[", 1000) + "\" ]", true },
        { "closing brackets do not make room for more", repeated ("]", 100) + repeated ("[", 40) + repeated ("]", 40), false },
        { "minus, white space, digits", "[ - \t12 ]", true },
        { "unterminated string", "[ \"abc", false },
        { "valid document", documentWith (entry ("1.0.1", "https://127.0.0.1:1/d")), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A void var means the document was refused.
        juce::var parsed;
        bool safe = false;
        // Both calls run on a thread with a small stack, so a reader that recursed once per level
        // on deep input would fail there instead of passing on a roomy stack.
        ASSERT_TRUE (runOnSmallStack ([&]
        {
            // isSafeToParse is the pre-check on the text. parseDocument takes raw bytes and a
            // length, and returns void for any refused input.
            safe = PluginLatestVersionChecker::isSafeToParse (c.text);
            parsed = PluginLatestVersionChecker::parseDocument (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());
        }));

        // The pre-check and the parse must agree with each other and with the expected outcome.
        EXPECT_EQ (safe, c.read);
        EXPECT_EQ (! parsed.isVoid(), c.read);
    }
}

TEST (UpdateCheckHostileDocuments, TextEncodings)
{
    // Notes that hold one multi-byte UTF-8 character, so the encoding cases below have something
    // to break.
    const auto notes = juce::String::fromUTF8 ("caf\xc3\xa9");
    const auto valid = documentWith (entry ("1.0.1", "https://127.0.0.1:1/d", notes));
    const auto* utf8 = valid.toRawUTF8();
    const auto size = valid.getNumBytesAsUTF8();

    // The intact UTF-8 document parses to an object.
    EXPECT_TRUE (PluginLatestVersionChecker::parseDocument (utf8, size).isObject());

    // A multi-byte sequence cut off at the end, and a stray continuation byte.
    juce::MemoryBlock truncated (utf8, size);
    // Adds one lead byte after the closing brace, leaving a multi-byte sequence with no
    // continuation bytes at the end.
    truncated.append ("\xe5", 1);
    EXPECT_TRUE (PluginLatestVersionChecker::parseDocument (truncated.getData(), truncated.getSize()).isVoid());

    // Drops the closing brace and re-adds it after a lone continuation byte, so the JSON structure
    // stays complete and only the encoding is broken.
    juce::MemoryBlock stray (utf8, size - 1);
    stray.append ("\x80}", 2);
    EXPECT_TRUE (PluginLatestVersionChecker::parseDocument (stray.getData(), stray.getSize()).isVoid());

    // UTF-16 with a byte-order mark is read as before.
    juce::MemoryBlock utf16;
    // A little-endian byte-order mark goes first.
    utf16.append ("\xff\xfe", 2);

    for (auto c : valid)
    {
        // Each character becomes one 16-bit unit written little-endian on any host. One unit per
        // character is enough because every character here lies below U+10000.
        const juce::uint16 unit = juce::ByteOrder::swapIfBigEndian ((juce::uint16) c);
        utf16.append (&unit, 2);
    }

    const auto parsed = PluginLatestVersionChecker::parseDocument (utf16.getData(), utf16.getSize());
    ASSERT_TRUE (parsed.isObject());
    // The non-ASCII notes survive the UTF-16 path unchanged.
    EXPECT_EQ (parsed[juce::Identifier (PluginLatestVersionChecker::getPlatformKey())]["notes"].toString(), notes);
}

namespace
{
// How deep arrays and objects nest in a parsed value (a scalar is 0).
int nestingOf (const juce::var& value)
{
    // Counts levels recursively. For example, [[1]] gives 2 and [1] gives 1, while an empty array
    // or object still gives 1 because the + 1 is applied even when there are no elements.
    int deepest = 0;

    // Arrays and objects recurse into their elements; any other value takes the final else branch
    // and counts as 0.
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            deepest = juce::jmax (deepest, nestingOf (element));
    else if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            deepest = juce::jmax (deepest, nestingOf (property.value));
    else
        return 0;

    return deepest + 1;
}

// One seeded edit of a document's bytes: a flip, a cut, a deletion, a repeat of a piece, or a
// hostile token put in somewhere.
juce::MemoryBlock mutateDocument (const juce::MemoryBlock& document, juce::Random& random)
{
    // A static list, built once and shared by every call. It holds nesting openers and closers,
    // quotes, escapes, signs, numbers past the 64-bit and exponent limits, an out-of-range
    // version, a lone non-ASCII byte, and runs of 40 nested openers.
    static const juce::StringArray tokens { "[", "{\"a\":", "]", "}", "\"", "'", "\\", "-", "- ",
                                            "9223372036854775808", "-9223372036854775809", "1e9999999999",
                                            "1e-9999999999", "2147483648.0.0", "true", "[]", "\xe5",
                                            repeated ("[", 40), repeated ("{\"a\":", 40) };
    const auto* bytes = static_cast<const char*> (document.getData());
    const auto size = (int) document.getSize();
    // A position in [0, size), or 0 for an empty document, so every edit below stays in range.
    const auto at = size > 0 ? random.nextInt (size) : 0;
    std::string text (bytes, (size_t) size);

    // Five kinds of edit are equally likely; case 4 falls to the default branch.
    switch (random.nextInt (5))
    {
        // Flips one random bit of the chosen byte; an empty document is left unchanged.
        case 0: if (size > 0) text[(size_t) at] = (char) (text[(size_t) at] ^ (1 << random.nextInt (8))); break;
        // Truncates the document at the chosen position.
        case 1: text.resize ((size_t) at); break;
        // Removes up to 15 bytes; std::string::erase stops at the end of the text.
        case 2: text.erase ((size_t) at, (size_t) random.nextInt (16)); break;
        // Inserts a copy of up to 31 bytes taken from a random start. jmax keeps nextInt's bound
        // at least 1, so an empty document copies from position 0.
        case 3: text.insert ((size_t) at, text.substr ((size_t) random.nextInt (juce::jmax (1, size)), (size_t) random.nextInt (32))); break;
        // Inserts one of the hostile tokens at the chosen position.
        default: text.insert ((size_t) at, tokens[random.nextInt (tokens.size())].toStdString()); break;
    }

    return juce::MemoryBlock (text.data(), text.size());
}
} // namespace

// Seeded mutations of a valid document, a few edits each, read on a thread with a small stack:
// every text is either refused or read into a value no deeper than the bound.
TEST (UpdateCheckHostileDocuments, MutatedDocumentsAreRefusedOrReadWithinTheLimits)
{
    // Notes that contain brackets, braces and number-like text, so mutations inside the string can
    // turn them into real structure.
    const auto valid = documentWith (entry ("1.0.1", "https://127.0.0.1:1/d", "Fixes [1] and {2}: -3e4"));
    const juce::MemoryBlock original (valid.toRawUTF8(), valid.getNumBytesAsUTF8());
    // A fixed seed yields the same 3000 documents on every run, so a failure reported with its
    // mutation index can be reproduced.
    juce::Random random (20261217);
    int read = 0, refused = 0;

    // The whole loop runs on one small-stack thread, so any parse that recursed too deep would end
    // the run and fail the assertion.
    ASSERT_TRUE (runOnSmallStack ([&]
    {
        for (int i = 0; i < 3000; ++i)
        {
            auto document = original;

            // One to four edits, each applied to the result of the previous one.
            for (int edits = 1 + random.nextInt (4); --edits >= 0;)
                document = mutateDocument (document, random);

            const auto parsed = PluginLatestVersionChecker::parseDocument (document.getData(), document.getSize());

            // A void result counts as refused, and no depth is checked for it.
            if (parsed.isVoid())
            {
                ++refused;
                continue;
            }

            ++read;
            const auto depth = nestingOf (parsed);
            // A document that is read must not nest deeper than the bound the pre-check enforces.
            EXPECT_LE (depth, PluginLatestVersionChecker::maxDocumentDepth) << "mutation " << i;

            // Stops at the first violation instead of reporting up to 3000 failures.
            if (depth > PluginLatestVersionChecker::maxDocumentDepth)
                break;
        }
    }));

    // Worth its time only if both outcomes come up often.
    EXPECT_GT (read, 300);
    // Both counts must exceed 300 of the 3000 documents, so the run really exercises both the
    // refusing path and the reading path.
    EXPECT_GT (refused, 300);
}

//==============================================================================
TEST (UpdateCheckRequests, SecondRequestWhileOneRunsIsDroppedAndListenersAreClearedAfterEachCheck)
{
    LoopbackHttpServer server;
    // Version 1.0.0 equals the build, so these checks end as not newer; only the calls are
    // counted.
    server.setRoute ("/Quorvex.json", Response::json (documentWith (entry ("1.0.0", "https://127.0.0.1:1/d"))));

    PluginLatestVersionChecker checker (webSettings (server.getBaseUrl()));
    RecordingListener first, second;

    // The first request starts a check, and the checker reports itself busy right away.
    checker.startChecking (&first);
    EXPECT_TRUE (checker.isChecking());
    // Both of these requests arrive while a check runs, and both are dropped, including the
    // attempt to register first a second time.
    checker.startChecking (&second);
    checker.startChecking (&first);

    ASSERT_TRUE (pumpUntil ([&] { return first.calls > 0; }));
    // 1500 ms covers the one-second hand-over delay, so a second callback would have arrived by
    // now.
    pumpMessages (1500);   // anything else that was going to arrive has arrived
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 0);
    // Only one document request was made for the three start calls.
    EXPECT_EQ (server.getRequestCount ("/Quorvex.json"), 1);

    // Registered again, once, by a new request.
    checker.startChecking (&second);
    ASSERT_TRUE (pumpUntil ([&] { return second.calls > 0; }));
    pumpMessages (1200);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    // A new check fetches the document again.
    EXPECT_EQ (server.getRequestCount ("/Quorvex.json"), 2);
}

// The result is handed over on the message thread by a one-shot timer of one second started
// when the document is in. JUCE's timer thread counts a new timer from its own last
// reckoning, which can precede the start by 100 ms (300 ms while a callback message is
// overdue, more on a stalled machine), so the bound is half the interval: far above a
// hand-over that does not wait for its timer, far below any early firing of that timer.
TEST (UpdateCheckRequests, ResultIsHandedOverOnTheMessageThreadByAOneSecondTimer)
{
    // Half the one-second hand-over delay: 500 ms.
    constexpr juce::uint32 handOverDelayMs = 1000, earliestHandOverMs = handOverDelayMs / 2;

    LoopbackHttpServer server;
    server.setRoute ("/Quorvex.json", Response::json (documentWith (entry ("1.0.1", "https://127.0.0.1:1/d"))));
    PluginLatestVersionChecker checker (webSettings (server.getBaseUrl()));
    RecordingListener listener;

    checker.startChecking (&listener);
    ASSERT_TRUE (pumpUntil ([&] { return listener.calls > 0; }));
    ASSERT_GT (server.getRequestCount ("/Quorvex.json"), 0);

    // Taken by the server before it answered, so a stalled machine only lengthens the span.
    const auto served = server.getLastRequestTime ("/Quorvex.json");
    // Unsigned arithmetic is fine here because arrivedAt is always later than served.
    EXPECT_GE (listener.arrivedAt - served, earliestHandOverMs);
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_TRUE (listener.newVersion);
}

//==============================================================================
TEST (UpdateCheckProbe, FirstSiteThatAnswersEndsTheProbe)
{
    // Only /second has a route, so /first and /fourth are answered with 404, which still counts as
    // an answer.
    LoopbackHttpServer server;
    server.setRoute ("/second", Response::json ("{}"));
    const auto closed = quorvex_test::closedLoopbackUrl();

    struct Case
    {
        const char* name;
        juce::StringArray probes;
        bool reachable;
    };

    // Closed addresses refuse the connection, so they never end a probe.
    const Case cases[] = {
        { "no site answers", { closed, closed, closed, closed }, false },
        { "only the fourth answers", { closed, closed, closed, server.getUrl ("/fourth") }, true },
        { "a 404 is an answer", { server.getUrl ("/first"), server.getUrl ("/second"), closed, closed }, true },
        { "redirects are followed", { server.getUrl ("/redirect"), closed, closed, closed }, true },
    };

    // Set after the table is built, but before any checker probes, so the redirect is in place for
    // its case.
    server.setRoute ("/redirect", Response::redirect ("/second"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh checker per case; isInternetReachable probes synchronously on this thread, in
        // list order.
        const PluginLatestVersionChecker checker (webSettings (server.getBaseUrl(), c.probes));
        EXPECT_EQ (checker.isInternetReachable(), c.reachable);
    }

    // Reaching /fourth once shows that the closed sites before it were passed over.
    EXPECT_EQ (server.getRequestCount ("/fourth"), 1);
    // The 404 from /first ended its probe, so /second was not requested in that case.
    EXPECT_EQ (server.getRequestCount ("/first"), 1);
    // /second is reached only through the redirect in the last case.
    EXPECT_EQ (server.getRequestCount ("/second"), 1);   // through the redirect only: the 404 ended its probe
    // Probing never fetches the version document.
    EXPECT_EQ (server.getRequestCount ("/Quorvex.json"), 0);   // the probe fetches no document
}

//==============================================================================
namespace
{
// A site that takes the document request and says nothing for a minute, while the checker
// would wait two for it: only cancelling the request ends it sooner.
constexpr int hangingSiteSilenceMs = 60000;
// Far below the 60 s silence: a close that passes this bound cannot have waited for the site.
constexpr juce::uint32 promptCloseMs = 10000;

PluginWebSettings hangingSite (LoopbackHttpServer& server, const juce::StringArray& probes = {})
{
    // The route accepts the request and then holds its answer for hangingSiteSilenceMs.
    server.setRoute ("/Quorvex.json", Response::slow (hangingSiteSilenceMs, documentWith (entry ("1.0.1", "https://127.0.0.1:1/d"))));
    auto settings = webSettings (server.getBaseUrl(), probes);
    // The timeout is twice the silence, so the checker's own timeout cannot end the wait before
    // the site answers.
    settings.documentTimeoutMs = 2 * hangingSiteSilenceMs;
    return settings;
}
} // namespace

// The checker's thread is waited for, never killed (that would abort the process), so the
// close is only as prompt as the cancelled request.
TEST (UpdateCheckConcurrency, DestroyingTheCheckerDuringARequestDoesNotWaitForTheNetwork)
{
    LoopbackHttpServer server;
    // Held in a unique_ptr so the test can destroy the checker mid-request.
    auto checker = std::make_unique<PluginLatestVersionChecker> (hangingSite (server));
    RecordingListener listener;
    checker->startChecking (&listener);
    // Waits until the site has the request, so the destruction happens while the request is
    // pending.
    ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount ("/Quorvex.json") > 0; }));

    const auto start = juce::Time::getMillisecondCounter();
    // The destructor cancels the pending request and waits for the thread, which is why this is
    // quick.
    checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, promptCloseMs);

    pumpMessages (1500);
    // A destroyed checker never calls its listener.
    EXPECT_EQ (listener.calls, 0);
}

namespace
{
// In a child process: the editor closes (the checker goes) while the checker's thread waits
// for a site that never answers and is itself held past any time limit of a stop.
juce::String closeWhileTheCheckersThreadIsHeld (int holdMs)
{
    // The child process owns its own server and checker.
    LoopbackHttpServer server;
    auto checker = std::make_unique<PluginLatestVersionChecker> (hangingSite (server));
    // A null listener is accepted; nothing here listens for the result.
    checker->startChecking (nullptr);

    // The child waits without pumping, and reports a failure as text instead of asserting.
    if (! waitWithoutPumping ([&] { return server.getRequestCount ("/Quorvex.json") > 0; }))
        return "the request never reached the site";

    // Holds the thread named "VersionCheker", exactly as the checker names it, so it cannot run
    // until it is let go.
    quorvex_test::ScopedHeldThreads thread (quorvex_test::ScopedHeldThreads::findThreadsNamed ("VersionCheker"));

    if (thread.getNumHeld() != 1)
        return "the checker's thread was not held";

    // Written on the releaser thread and read here after the join.
    std::atomic<juce::uint32> letGoAt { 0 };
    // Lets the checker's thread go after holdMs, while this thread is blocked inside the checker's
    // destructor.
    std::thread releaser ([&] {
        juce::Thread::sleep (holdMs);
        letGoAt = juce::Time::getMillisecondCounter();
        thread.letGo();
    });

    // Blocks until the checker's thread has ended.
    checker.reset();
    // Taken only once the destructor has returned.
    const auto closedAt = juce::Time::getMillisecondCounter();
    releaser.join();

    // If the close finished at or after the release, the destructor waited for the thread instead
    // of ending it.
    return closedAt >= letGoAt.load() ? "closed once the checker's thread had been let go"
                                      : "closed while the checker's thread was still held";
}
} // namespace

// However long the machine keeps the checker's thread from running, the close waits for it:
// a thread killed by force would abort the whole host process.
TEST (UpdateCheckConcurrency, ClosingWaitsForAHeldCheckerThreadAndNeverKillsIt)
{
    // Longer than the 20 s the check's stop was once limited to.
    constexpr int holdMs = 23000;
    // Runs in a forked child so that an abort from a killed thread ends the child, not the test
    // run; the child's return text becomes the report.
    quorvex_test::ForkedChild child ([] { return closeWhileTheCheckersThreadIsHeld (holdMs); });
    // Blocks until the child has exited, and returns how it ended along with its report.
    const auto outcome = child.wait();

    EXPECT_TRUE (outcome.exitedNormally) << "the process ended abnormally: a thread killed by force aborts it";
    EXPECT_EQ (outcome.report, juce::String ("closed once the checker's thread had been let go"));
}

TEST (UpdateCheckConcurrency, DestroyingTheCheckerBeforeTheHandOverShowsNothing)
{
    LoopbackHttpServer server;
    // A newer version, so a hand-over would call the listener.
    server.setRoute ("/Quorvex.json", Response::json (documentWith (entry ("1.0.1", "https://127.0.0.1:1/d"))));

    auto checker = std::make_unique<PluginLatestVersionChecker> (webSettings (server.getBaseUrl()));
    RecordingListener listener;
    checker->startChecking (&listener);

    // The document is in and the result timer starts right after; it cannot fire while the
    // loop is not pumped, so this waits without pumping.
    ASSERT_TRUE (waitWithoutPumping ([&] { return checker->isFinished(); }));
    // Destroyed with the hand-over still pending.
    checker.reset();

    // Pumping past the hand-over delay would deliver the result if anything still held it.
    pumpMessages (1500);
    EXPECT_EQ (listener.calls, 0);
}

//==============================================================================
// The whole path through a real editor: menu action, probe, check, message.
class UpdateCheckInEditor : public ::testing::Test
{
public:
    // Each test gets a running server, a probe route that answers {}, and an opened editor whose
    // checker uses the server.
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        server.setRoute ("/probe", Response::json ("{}"));
        editor = &h.openEditor();
        // The checker is replaced after the editor opens, so the editor's own build-settings
        // checker is swapped out.
        useSettings (webSettings (server.getBaseUrl(), { server.getUrl ("/probe") }));
    }

    void TearDown() override
    {
        // Dialogs are closed before the editor, so none of them outlives the component they were
        // shown on.
        closeEverythingModal();
        h.closeEditor();
        // Lets any messages from the close run before the next test.
        pumpMessages (100);
    }

    void useSettings (const PluginWebSettings& settings)
    {
        // Replacing the unique_ptr destroys the editor's previous checker.
        editor->versionChecker = std::make_unique<PluginLatestVersionChecker> (settings);
    }

    void serveVersion (const juce::String& version)
    {
        // The served notes are "Notes" and the download address is a loopback address that is
        // never fetched.
        server.setRoute ("/Quorvex.json", Response::json (documentWith (entry (version, "https://127.0.0.1:1/get", "Notes"))));
    }

    LoopbackHttpServer server;
    quorvex_test::EditorHarness h;
    QuorvexEditor* editor = nullptr;
    // Captures any launch during a test, so nothing is really opened.
    cmn::ExternalLauncher::Recorder launches;
};

TEST_F (UpdateCheckInEditor, MenuEntryRunsTheCheckAndUpToDateMessageFollows)
{
    serveVersion ("1.0.0");

    // The third entry of the editor's main menu is the update check.
    const auto& items = editor->getMainMenuItems();
    ASSERT_GE (items.size(), 3u);
    EXPECT_EQ (items[2].text, "Check for latest update...");
    // The action only posts a call, so nothing has been requested yet.
    items[2].action();

    // Nothing happens before the posted call runs.
    EXPECT_EQ (server.getRequestCount ("/probe"), 0);

    // The message box appears only after the probe, the fetch and the hand-over, so the loop is
    // pumped until then.
    ASSERT_TRUE (pumpUntil ([&] { return findMessageBox (*editor) != nullptr; }));
    auto* box = findMessageBox (*editor);
    EXPECT_EQ (box->getMessage(), upToDateMessage);
    EXPECT_EQ (findDialogs (*editor).front()->getName(), "Latest Version Checker");
    // The box is sized 500 by 200, the size the geometry test pins.
    EXPECT_EQ (box->getWidth(), 500);
    EXPECT_EQ (box->getHeight(), 200);
    EXPECT_EQ (server.getRequestCount ("/probe"), 1);
    // One probe and one document fetch per check.
    EXPECT_EQ (server.getRequestCount ("/Quorvex.json"), 1);
    // A version equal to the build shows the message, not the new-version window.
    EXPECT_EQ (findNewVersionWindow(), nullptr);
}

TEST_F (UpdateCheckInEditor, FailedCheckShowsTheUpToDateMessage)
{
    // A 404 ends as up to date; no separate error message is shown.
    server.setRoute ("/Quorvex.json", Response::notFound());
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);

    ASSERT_TRUE (pumpUntil ([&] { return findMessageBox (*editor) != nullptr; }));
    EXPECT_EQ (findMessageBox (*editor)->getMessage(), upToDateMessage);
}

TEST_F (UpdateCheckInEditor, NewerVersionOpensTheNewVersionWindow)
{
    serveVersion ("1.0.1");
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);

    // A newer version opens the modal window on the desktop, and no dialog appears inside the
    // editor.
    ASSERT_TRUE (pumpUntil ([] { return findNewVersionWindow() != nullptr; }));
    auto* window = findNewVersionWindow();
    EXPECT_EQ (window->getName(), "A new version of 'Quorvex' is available");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getParentComponent(), nullptr);   // a window of its own
    EXPECT_TRUE (findDialogs (*editor).empty());
}

TEST_F (UpdateCheckInEditor, NoProbeSiteAnsweringShowsTheNoInternetTextAndFetchesNothing)
{
    const auto closed = quorvex_test::closedLoopbackUrl();
    // Every probe fails, so the check must stop after probing.
    useSettings (webSettings (server.getBaseUrl(), { closed, closed, closed, closed }));
    serveVersion ("1.0.1");

    PluginLatestVersionChecker::checkForLatestUpdate (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return findMessageBox (*editor) != nullptr; }));

    EXPECT_EQ (findMessageBox (*editor)->getMessage(), noInternetMessage);
    // Extra pumping confirms that no document fetch or second dialog follows later.
    pumpMessages (1500);
    EXPECT_EQ (server.getRequestCount ("/Quorvex.json"), 0);
    EXPECT_EQ (findDialogs (*editor).size(), 1u);
    // The checker is not left busy after a failed probe.
    EXPECT_FALSE (editor->versionChecker->isChecking());
}

TEST_F (UpdateCheckInEditor, SecondRequestWhileOneRunsShowsNothingFurther)
{
    serveVersion ("1.0.0");

    // Two posted requests in a row.
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return findMessageBox (*editor) != nullptr; }));
    pumpMessages (1500);

    EXPECT_EQ (findDialogs (*editor).size(), 1u);
    // Each request probes, but the second finds a check running and goes no further, so there is
    // one fetch and one box.
    EXPECT_EQ (server.getRequestCount ("/probe"), 2);   // the dropped request still probed
    EXPECT_EQ (server.getRequestCount ("/Quorvex.json"), 1);

    // Once the first check has ended, a new request is served again.
    closeEverythingModal();
    ASSERT_TRUE (findDialogs (*editor).empty());
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return findMessageBox (*editor) != nullptr; }));
    pumpMessages (1200);
    EXPECT_EQ (findDialogs (*editor).size(), 1u);
}

TEST_F (UpdateCheckInEditor, EditorWithoutCheckerIgnoresTheRequest)
{
    // With no checker, the posted request has nothing to run.
    editor->versionChecker.reset();
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);
    // Runs the posted call, which must do nothing.
    ASSERT_TRUE (quorvex_test::runPostedCalls());

    EXPECT_EQ (server.getRequestCount ("/probe"), 0);
    EXPECT_TRUE (findDialogs (*editor).empty());
}

TEST_F (UpdateCheckInEditor, EditorClosedBeforeThePostedCallRunsDoesNothing)
{
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);
    // The editor closes before the posted call runs; the call must notice this and make no request
    // at all.
    h.closeEditor();
    ASSERT_TRUE (quorvex_test::runPostedCalls());

    EXPECT_EQ (server.getTotalRequestCount(), 0);
}

TEST_F (UpdateCheckInEditor, EditorClosingDuringACheckShowsNothingAndDoesNotHang)
{
    // The probe answers, but the document never does, so the close happens mid-request.
    useSettings (hangingSite (server, { server.getUrl ("/probe") }));
    PluginLatestVersionChecker::checkForLatestUpdate (*editor);
    ASSERT_TRUE (pumpUntil ([&] { return server.getRequestCount ("/Quorvex.json") > 0; }));

    const auto start = juce::Time::getMillisecondCounter();
    h.closeEditor();
    // Closing the editor cancels the request instead of waiting out the silent site.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, promptCloseMs);

    pumpMessages (1500);
    // Nothing modal is left behind.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (findNewVersionWindow(), nullptr);
}

TEST_F (UpdateCheckInEditor, UpToDateMessageScreenshot)
{
    // Sized so the screenshot shows the box against the editor.
    editor->setSize (1024, 600);
    // Shows the up-to-date message directly, without any network traffic.
    cmn::PluginLatestVersionChecker::currentVersionIsAppOfDate (editor);
    auto* box = findMessageBox (*editor);
    ASSERT_NE (box, nullptr);
    // Briefly pumps the loop before the snapshots are taken.
    pumpMessages (100);

    EXPECT_TRUE (quorvex_test::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds()), "update_up_to_date.png"));
    EXPECT_TRUE (quorvex_test::saveScreenshot (box->createComponentSnapshot (box->getLocalBounds()), "update_message_box.png"));
}

//==============================================================================
TEST (UpdateCheckMessageBox, GeometryAt500x200)
{
    // Built without a parent so only its layout is tested.
    cmn::VersionIsAppOfDateDialog box (nullptr, upToDateMessage);
    box.setSize (500, 200);

    // The exact areas for 500 by 200, pinned so that layout changes show up here.
    EXPECT_EQ (box.getIconArea(), juce::Rectangle<int> (33, 33, 94, 94));
    EXPECT_EQ (box.getTextArea(), juce::Rectangle<int> (150, 30, 340, 100));
    EXPECT_EQ (box.getOkButton().getBounds(), juce::Rectangle<int> (182, 166, 129, 24));
    EXPECT_EQ (box.getOkButton().getButtonText(), "Ok");
    EXPECT_TRUE (box.getOkButton().isVisible());
}

TEST (UpdateCheckMessageBox, SmallSizesDoNotGoNegative)
{
    cmn::VersionIsAppOfDateDialog box (nullptr, "x");
    box.setSize (15, 50);

    // At 15 by 50 the areas shrink to zero width and height instead of going negative.
    EXPECT_EQ (box.getIconArea(), juce::Rectangle<int> (10, 10, 0, 0));
    EXPECT_EQ (box.getTextArea(), juce::Rectangle<int> (10, 30, 0, 0));
    EXPECT_EQ (box.getOkButton().getBounds(), juce::Rectangle<int> (10, 16, 0, 24));
}

TEST (UpdateCheckMessageBox, PaintsDiscWithTheQuestionMarkCutOut)
{
    cmn::VersionIsAppOfDateDialog box (nullptr, upToDateMessage);
    box.setSize (500, 200);
    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    const auto background = cmn::getAppLookAndFeel().backgroundColour;
    // A translucent colour, so a disc pixel is expected to be this colour blended over the
    // background.
    const auto disc = juce::Colour (0x6600b0b9);

    // Inside the disc near its rim: the disc colour over the background (give or take rounding).
    const auto rim = image.getPixelAt (40, 80), expected = background.overlaidWith (disc);
    // Allows a difference of 2 per channel for rounding in the blend.
    EXPECT_NEAR (rim.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (rim.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (rim.getBlue(), expected.getBlue(), 2);
    // The top-left corner of the icon square lies outside the disc.
    EXPECT_EQ (image.getPixelAt (35, 35).getARGB(), background.getARGB());
    // The disc's centre row has background pixels where the question mark is cut out.
    bool foundCutOut = false;

    // Searches a region within the disc for any pixel of plain background, where the question mark
    // is cut out.
    for (int y = 60; y < 110 && ! foundCutOut; ++y)
        for (int x = 60; x < 100; ++x)
            if (image.getPixelAt (x, y).getARGB() == background.getARGB())
                foundCutOut = true;

    EXPECT_TRUE (foundCutOut);
}

TEST (UpdateCheckMessageBox, NullParentShowsNothing)
{
    // Without a parent nothing is shown, and nothing modal is left.
    cmn::VersionIsAppOfDateDialog::showDialog (nullptr, upToDateMessage);
    pumpMessages (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (UpdateCheckMessageBox, OkClosesTheFrameAfterTheClick)
{
    juce::Component parent;
    parent.setSize (1000, 600);
    // showDialog adds the dialog as a child of parent.
    cmn::VersionIsAppOfDateDialog::showDialog (&parent, upToDateMessage);

    auto* box = findMessageBox (parent);
    ASSERT_NE (box, nullptr);

    // Calling onClick directly shows that closing is deferred; the box stays until messages run.
    box->getOkButton().onClick();
    EXPECT_EQ (findMessageBox (parent), box);   // still there while the click is handled

    // First the dialog disappears from the visible children, then the parent loses all its
    // children.
    ASSERT_TRUE (pumpUntil ([&] { return findDialogs (parent).empty(); }, quorvex_test::scaledDeadlineMs (2000)));
    ASSERT_TRUE (pumpUntil ([&] { return parent.getNumChildComponents() == 0; }, quorvex_test::scaledDeadlineMs (2000)));
}

//==============================================================================
class NewVersionWindow : public ::testing::Test
{
public:
    // Each test opens a modal window, and closing it here keeps later tests free of it.
    void TearDown() override { closeEverythingModal(); }

    // A checker that has found `url` behind a newer version.
    std::unique_ptr<PluginLatestVersionChecker> checkerWithNewVersion (const juce::String& url, const juce::String& notes = "Better tone.")
    {
        // 2.3.4 is newer than the build, so the checker finds the version.
        server.setRoute ("/Quorvex.json", Response::json (documentWith (entry ("2.3.4", url, notes))));
        auto checker = std::make_unique<PluginLatestVersionChecker> (webSettings (server.getBaseUrl()));
        RecordingListener listener;
        checker->startChecking (&listener);
        // The local listener is used for this one check only.
        pumpUntil ([&] { return listener.calls > 0; });
        EXPECT_TRUE (checker->isNewVersionAvailable());
        return checker;
    }

    juce::DialogWindow* open (PluginLatestVersionChecker& checker)
    {
        // The window opens synchronously, so it can be found right after the call.
        checker.askUserAboutNewVersion();
        auto* window = findNewVersionWindow();
        EXPECT_NE (window, nullptr);

        if (window != nullptr)
            juce::ModalComponentManager::getInstance()->attachCallback (window, new ModalResult (result));

        return window;
    }

    static juce::Button* button (juce::DialogWindow& window, const juce::String& name)
    {
        // Buttons are direct children of the window's content, looked up by name.
        return dynamic_cast<juce::Button*> (findChildNamed (*window.getContentComponent(), name));
    }

    bool closes (juce::DialogWindow* window)
    {
        // A SafePointer turns null when the window is deleted, which is how closing is detected.
        juce::Component::SafePointer<juce::Component> safe (window);
        return pumpUntil ([&] { return safe == nullptr; }, quorvex_test::scaledDeadlineMs (3000));
    }

    LoopbackHttpServer server;
    cmn::ExternalLauncher::Recorder launches;
    int result = -1;
};

TEST_F (NewVersionWindow, ContentLayoutAndTexts)
{
    // Two-line notes, to check that the line break reaches the text editor.
    auto checker = checkerWithNewVersion ("https://127.0.0.1:1/get/quorvex", "Line one.\nLine two.");
    auto* window = open (*checker);
    ASSERT_NE (window, nullptr);

    EXPECT_EQ (window->getName(), "A new version of 'Quorvex' is available");
    EXPECT_EQ (window->getBackgroundColour(), cmn::getAppLookAndFeel().backgroundColour);
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_TRUE (window->isCurrentlyModal());

    auto* content = dynamic_cast<cmn::PluginLatestVersionUserDialog*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    // The content has a fixed size of 518 by 269.
    EXPECT_EQ (content->getWidth(), 518);
    EXPECT_EQ (content->getHeight(), 269);
    EXPECT_TRUE (content->hasIcon());

    struct Child
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };

    // Bounds pinned for each child, listed in the order the content creates them.
    const Child children[] = {
        { "Content Label", { 88, 40, 397, 51 } },
        { "OK Button", { 340, 232, 70, 28 } },
        { "Cancel Button", { 424, 232, 70, 28 } },
        { "Change Log Label", { 22, 92, 341, 24 } },
        { "Change Log", { 24, 112, 476, 102 } },
    };

    ASSERT_EQ (content->getNumChildComponents(), 5);

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (children[i].name);
        auto* child = content->getChildComponent (i);
        // Child indices follow creation order, so both the name and the bounds are checked by
        // position.
        EXPECT_EQ (child->getName(), children[i].name);   // in creation order
        EXPECT_EQ (child->getBounds(), children[i].bounds);
        EXPECT_TRUE (child->isVisible());
    }

    auto* message = dynamic_cast<juce::Label*> (findChildNamed (*content, "Content Label"));
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getText(), "A new version of 'Quorvex' is available - would you like to download it?");
    EXPECT_EQ (message->getFont().getHeight(), 15.0f);
    EXPECT_EQ (message->getJustificationType(), juce::Justification (juce::Justification::topLeft));
    EXPECT_FALSE (message->isEditable());

    EXPECT_EQ (dynamic_cast<juce::Label*> (findChildNamed (*content, "Change Log Label"))->getText(), "Release Notes:");
    EXPECT_EQ (button (*window, "OK Button")->getButtonText(), "OK");
    EXPECT_EQ (button (*window, "Cancel Button")->getButtonText(), "Cancel");

    auto* notes = dynamic_cast<juce::TextEditor*> (findChildNamed (*content, "Change Log"));
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getText(), "Line one.\nLine two.");
    EXPECT_TRUE (notes->isMultiLine());
    EXPECT_TRUE (notes->isReadOnly());
    EXPECT_FALSE (notes->isCaretVisible());
    EXPECT_FALSE (notes->isPopupMenuEnabled());

    // No version number anywhere in the window.
    EXPECT_FALSE (window->getName().containsAnyOf ("0123456789"));
    EXPECT_FALSE (message->getText().containsAnyOf ("0123456789"));
}

TEST_F (NewVersionWindow, IconIsDrawnInItsSquare)
{
    auto checker = checkerWithNewVersion ("https://127.0.0.1:1/get");
    auto* window = open (*checker);
    ASSERT_NE (window, nullptr);
    auto* content = window->getContentComponent();
    const auto image = content->createComponentSnapshot (content->getLocalBounds());
    const auto background = cmn::getAppLookAndFeel().backgroundColour.getARGB();

    // The icon is drawn from 20,17; 32 pixels in is inside it, and 70 down is below it.
    EXPECT_NE (image.getPixelAt (20 + 32, 17 + 32).getARGB(), background);   // the icon's middle
    EXPECT_EQ (image.getPixelAt (20 + 32, 17 + 70).getARGB(), background);   // below the icon
    // The screenshot is saved for inspection only; its result is not checked.
    quorvex_test::saveScreenshot (image, "update_new_version_window.png");
}

TEST_F (NewVersionWindow, OkEndsWithOneAndThenOpensTheDownloadAddress)
{
    auto checker = checkerWithNewVersion ("https://127.0.0.1:1/get/quorvex?os=linux");
    auto* window = open (*checker);
    ASSERT_NE (window, nullptr);

    // triggerClick goes through the button's normal click path; the window closes afterwards.
    button (*window, "OK Button")->triggerClick();
    ASSERT_TRUE (closes (window));

    // OK dismisses with 1, and the address goes to the launcher only afterwards.
    EXPECT_EQ (result, 1);
    EXPECT_EQ (launches.openedAddresses, juce::StringArray ("https://127.0.0.1:1/get/quorvex?os=linux"));
}

TEST_F (NewVersionWindow, CancelEscapeAndCloseOpenNothing)
{
    auto checker = checkerWithNewVersion ("https://127.0.0.1:1/get");

    {
        auto* window = open (*checker);
        ASSERT_NE (window, nullptr);
        // Cancel dismisses with 0.
        button (*window, "Cancel Button")->triggerClick();
        ASSERT_TRUE (closes (window));
        EXPECT_EQ (result, 0);
    }
    {
        auto* window = open (*checker);
        ASSERT_NE (window, nullptr);
        // Called through Component so the window's own key handler runs; true means the key was
        // consumed.
        EXPECT_TRUE (static_cast<juce::Component&> (*window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        ASSERT_TRUE (closes (window));
    }
    {
        auto* window = open (*checker);
        ASSERT_NE (window, nullptr);
        // The title bar's close button closes the window as well.
        window->closeButtonPressed();
        ASSERT_TRUE (closes (window));
    }

    // None of the three ways of closing opens anything.
    EXPECT_TRUE (launches.openedAddresses.isEmpty());
}

TEST_F (NewVersionWindow, AddressesOtherThanWebPagesAreNeverOpened)
{
    // The document comes from the network: its "url" is opened only when it is a plain
    // http or https address that the system shell cannot misread.
    const juce::StringArray hostile {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "smb://server/share/setup.exe",
        "https://127.0.0.1:1/$(touch /tmp/quorvex_pwned)",
        "https://127.0.0.1:1/`id`",
        "https://127.0.0.1:1/\"; touch /tmp/quorvex_pwned; \"",
    };

    for (const auto& address : hostile)
    {
        SCOPED_TRACE (address);
        // A new checker per address; each fetches a document whose url is the hostile address.
        auto checker = checkerWithNewVersion (address);
        auto* window = open (*checker);
        ASSERT_NE (window, nullptr);
        button (*window, "OK Button")->triggerClick();
        ASSERT_TRUE (closes (window));
        // OK still dismisses with 1; only the launch is refused.
        EXPECT_EQ (result, 1);
    }

    EXPECT_TRUE (launches.openedAddresses.isEmpty());
    // Every address is refused once and recorded.
    EXPECT_EQ (launches.refused.size(), hostile.size());
    // The marker file would exist if any shell had run a command embedded in an address.
    EXPECT_FALSE (juce::File ("/tmp/quorvex_pwned").exists());
}

TEST_F (NewVersionWindow, WindowOutlivesTheChecker)
{
    auto checker = checkerWithNewVersion ("https://127.0.0.1:1/get");
    auto* window = open (*checker);
    ASSERT_NE (window, nullptr);
    // The window keeps working after the checker is gone and still opens the address it was shown
    // with.
    checker.reset();

    button (*window, "OK Button")->triggerClick();
    ASSERT_TRUE (closes (window));
    EXPECT_EQ (launches.openedAddresses, juce::StringArray ("https://127.0.0.1:1/get"));
}

TEST_F (NewVersionWindow, EmptyReleaseNotesStillOpenTheWindow)
{
    // Empty notes are accepted, and the window still opens.
    auto checker = checkerWithNewVersion ("https://127.0.0.1:1/get", "");
    auto* window = open (*checker);
    ASSERT_NE (window, nullptr);
    auto* notes = dynamic_cast<juce::TextEditor*> (findChildNamed (*window->getContentComponent(), "Change Log"));
    ASSERT_NE (notes, nullptr);
    EXPECT_TRUE (notes->getText().isEmpty());
}

//==============================================================================
TEST (ExternalLauncherTest, OnlyPlainWebAddressesAreOpened)
{
    struct Case
    {
        const char* address;
        bool safe;
    };

    // Only http or https addresses, in any letter case, with a host, are opened. Missing hosts,
    // other schemes, shell substitution characters, backslashes, quotes, spaces, newlines and
    // non-ASCII characters are all refused; query strings, fragments, percent escapes and ports
    // are allowed.
    const Case cases[] = {
        { "https://127.0.0.1:1/products", true },
        { "http://127.0.0.1:1", true },
        { "HTTPS://127.0.0.1:1/a?b=c&d=%20e#top", true },
        { "https://127.0.0.1:8080/x", true },
        { "ftp://127.0.0.1:1/file", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "mailto:someone@127.0.0.1", false },
        { "https://", false },
        { "https:///path", false },
        { "127.0.0.1:1/products", false },
        { "https://127.0.0.1:1/$(reboot)", false },
        { "https://127.0.0.1:1/`id`", false },
        { "https://127.0.0.1:1/a\\b", false },
        { "https://127.0.0.1:1/\"x\"", false },
        { "https://127.0.0.1:1/a b", false },
        { "https://127.0.0.1:1/\nx", false },
        { "https://127.0.0.1:1/vantr\xc3\xa9l", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        // fromUTF8 so that the last case holds a real non-ASCII character.
        EXPECT_EQ (cmn::ExternalLauncher::isSafeWebAddress (juce::String::fromUTF8 (c.address)), c.safe);
    }
}

TEST (ExternalLauncherTest, NewestRecorderTakesTheCalls)
{
    // Recorders stack: the newest takes the calls, and the outer one takes them again once the
    // inner one is destroyed.
    cmn::ExternalLauncher::Recorder outer;
    {
        cmn::ExternalLauncher::Recorder inner;
        EXPECT_TRUE (cmn::ExternalLauncher::launchInDefaultBrowser (juce::URL ("https://127.0.0.1:1/a")));
        // The refused address is recorded by the inner recorder, and the call returns false.
        EXPECT_FALSE (cmn::ExternalLauncher::launchInDefaultBrowser (juce::URL ("file:///etc/passwd")));
        EXPECT_EQ (inner.openedAddresses, juce::StringArray ("https://127.0.0.1:1/a"));
        EXPECT_EQ (inner.refused, juce::StringArray ("file:///etc/passwd"));
    }

    // The recorder only records the path, so it does not need to exist.
    EXPECT_TRUE (cmn::ExternalLauncher::openDocument ("/home/someone/Documents/Vantrel/Plugin_Presets/Quorvex"));
    EXPECT_EQ (outer.openedDocuments, juce::StringArray ("/home/someone/Documents/Vantrel/Plugin_Presets/Quorvex"));
    EXPECT_TRUE (outer.openedAddresses.isEmpty());
}

TEST (ExternalLauncherTest, TestBuildsLaunchNothingWithoutARecorder)
{
    // The test build's settings forbid launching: nothing is started, whatever a test forgets.
    EXPECT_FALSE (cmn::ExternalLauncher::launchInDefaultBrowser (juce::URL (PluginWebSettings::fromBuild().siteUrl)));
    EXPECT_FALSE (cmn::ExternalLauncher::openDocument (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()));
}

#if JUCE_LINUX
TEST (ExternalLauncherTest, PathsTheShellWouldInterpretAreRefused)
{
    cmn::ExternalLauncher::Recorder launches;

    // Quotes, command substitution, backticks and backslashes are refused.
    for (const auto* path : { "/tmp/a\"; reboot; \"", "/tmp/$(reboot)", "/tmp/`reboot`", "/tmp/a\\b" })
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (cmn::ExternalLauncher::openDocument (path));
    }

    EXPECT_TRUE (launches.openedDocuments.isEmpty());
    // All four refusals are recorded.
    EXPECT_EQ (launches.refused.size(), 4);
    // Parentheses, an ampersand and spaces are accepted.
    EXPECT_TRUE (cmn::ExternalLauncher::openDocument ("/tmp/Presets (copy) & more"));
}

// The system's opener starts an executable file instead of opening it, through the shell
// and unquoted: a preset folder that turned into a program is never handed on.
TEST (ExternalLauncherTest, ExecutableFilesAreRefused)
{
    cmn::ExternalLauncher::Recorder launches;
    // The temporary file is deleted when this object goes out of scope.
    const juce::TemporaryFile temporary;
    const auto program = temporary.getFile();
    // A script header, so the file really is a program once it is made executable.
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\n"));
    ASSERT_TRUE (program.setExecutePermission (true));

    // The executable is refused and recorded as refused.
    EXPECT_FALSE (cmn::ExternalLauncher::openDocument (program.getFullPathName()));
    EXPECT_EQ (launches.refused, juce::StringArray (program.getFullPathName()));

    ASSERT_TRUE (program.setExecutePermission (false));
    // The same file is accepted once it is no longer executable, and so is its folder, which gives
    // two opened documents.
    EXPECT_TRUE (cmn::ExternalLauncher::openDocument (program.getFullPathName()));
    EXPECT_TRUE (cmn::ExternalLauncher::openDocument (program.getParentDirectory().getFullPathName()));
    EXPECT_EQ (launches.openedDocuments.size(), 2);
}
#endif
