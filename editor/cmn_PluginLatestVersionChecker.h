#pragma once

#include "cmn_PluginVersion.h"
#include "cmn_PluginWebSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace cmn
{
class PluginEditor;

// The on-demand check for a newer release. The connectivity probe runs on the message
// thread, the version document is fetched on the thread "VersionCheker", and a one-shot
// timer hands the result back to the message thread, where it is evaluated and the
// listeners are told. Nothing runs at start-up and nothing is stored between checks.
class PluginLatestVersionChecker : private juce::Thread,
                                   private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void latestVersionCheckingFinished (PluginLatestVersionChecker* checker) = 0;
    };

    static constexpr const char* noInternetText =
        "No internet sites seem to be accessible from your computer. Before trying again, please check that "
        "your network is working correctly, and make sure that any firewall/security software installed on "
        "your machine isn't blocking your web connection.";
    static constexpr const char* upToDateText = "The current version of \"_APP_\" is up to date.";

    explicit PluginLatestVersionChecker (const PluginWebSettings& settings = PluginWebSettings::fromBuild());
    ~PluginLatestVersionChecker() override;

    // The main-menu action "Check for latest update...": posts the probe and the check to
    // the message thread; they do nothing once the editor or its checker is gone.
    static void checkForLatestUpdate (PluginEditor& editor);

    // The connectivity probe: whether any of the probe sites answers. Blocks the calling
    // (message) thread for up to the probe time-out per site.
    bool isInternetReachable() const;

    // Starts one check for `listener` unless one is under way. Message thread.
    void startChecking (Listener* listener);

    // From startChecking until the result has been handed over. Message thread.
    bool isChecking() const noexcept { return checkUnderWay; }

    bool isFinished() const noexcept { return finished; }
    bool isNewVersionAvailable() const noexcept { return newVersionAvailable; }
    const juce::String& getDownloadUrl() const noexcept { return downloadUrl; }
    const juce::String& getReleaseNotes() const noexcept { return releaseNotes; }
    juce::int64 getDownloadSize() const noexcept { return downloadSize; }
    int getLatestMajor() const noexcept { return latestMajor; }
    int getLatestMinor() const noexcept { return latestMinor; }
    int getLatestPatch() const noexcept { return latestPatch; }
    int getStatusCode() const noexcept { return statusCode; }
    const juce::String& getDocumentUrl() const noexcept { return documentUrl; }
    const PluginWebSettings& getSettings() const noexcept { return settings; }

    // The two outcomes: the new-version window, and the up-to-date message over `parent`.
    void askUserAboutNewVersion();
    static void currentVersionIsAppOfDate (juce::Component* parent);

    // The version document's member for this system: "OSX", "Windows", "Linux" or the
    // system's name.
    static juce::String getPlatformKey();

    // Whether major.minor.patch is newer than the build's version: the first of the three
    // numbers that differs decides.
    static bool isNewerVersion (int major, int minor, int patch, const PluginVersion& build);

    // A version document is a few hundred bytes: 64 KiB leaves room for long release notes and
    // keeps what is read and parsed small. It nests two levels (the object and its entries).
    static constexpr size_t maxDocumentBytes = 64 * 1024;
    static constexpr int maxDocumentDepth = 32;

    // The body of a version document as JSON, or void when it does not parse, is longer than
    // maxDocumentBytes, is not valid UTF-8 (or UTF-16 with a byte-order mark) or is not safe
    // to parse (see isSafeToParse). Any thread.
    static juce::var parseDocument (const void* data, size_t numBytes);

    // Whether JUCE's JSON reader can read the text within its limits: nesting no deeper than
    // maxDocumentDepth, integer parts inside the signed 64-bit range, exponents of at most
    // nine digits. Brackets and digits inside strings count for nothing.
    static bool isSafeToParse (const juce::String& text);

private:
    static constexpr int resultHandOverDelayMs = 1000;
    static constexpr int probeRedirects = 5;
    static constexpr int documentRedirects = 10;

    void run() override;
    void timerCallback() override;
    void evaluateDocument();
    void cancelRequest();

    const PluginWebSettings settings;
    juce::String documentUrl;

    // Written by the checker thread before it starts the timer, read after the timer has fired.
    int statusCode = -1;
    juce::var document;
    std::atomic<bool> finished { false };
    std::atomic<bool> newVersionAvailable { false };

    juce::String downloadUrl;
    juce::String releaseNotes;
    juce::int64 downloadSize = 0;
    int latestMajor = 0;
    int latestMinor = 0;
    int latestPatch = 0;
    juce::ListenerList<Listener> listeners;

    bool checkUnderWay = false;

    // The document request in flight, cancelled by the destructor so that closing the
    // editor does not wait for the network time-out.
    juce::CriticalSection requestLock;
    juce::WebInputStream* activeRequest = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLatestVersionChecker)
};
} // namespace cmn
