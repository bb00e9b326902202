#include "cmn_PluginLatestVersionChecker.h"

#include "cmn_PluginEditor.h"
#include "cmn_PluginLatestVersionUserDialog.h"
#include "cmn_PluginVersion.h"
#include "cmn_VersionIsAppOfDateDialog.h"

#include <cstdlib>

namespace cmn
{
namespace
{
juce::String makeDocumentUrl (const PluginWebSettings& settings)
{
    return settings.siteUrl + "/" + PluginVersion::CURRENT().productName.replace (" ", "_") + ".json";
}

// The C library's atoi and atoll: leading white space, an optional sign, the leading digits.
int toInt (const juce::String& text)
{
    return std::atoi (text.toRawUTF8());
}

juce::int64 toInt64 (const juce::String& text)
{
    return std::atoll (text.toRawUTF8());
}

juce::String getTextMember (const juce::var& object, const char* name)
{
    return object.getProperty (name, {}).toString();
}
} // namespace

PluginLatestVersionChecker::PluginLatestVersionChecker (const PluginWebSettings& webSettings)
    : juce::Thread ("VersionCheker"),
      settings (webSettings),
      documentUrl (makeDocumentUrl (webSettings))
{
    const auto current = PluginVersion::CURRENT();
    latestMajor = current.major;
    latestMinor = current.minor;
    latestPatch = current.patch;
}

PluginLatestVersionChecker::~PluginLatestVersionChecker()
{
    signalThreadShouldExit();
    cancelRequest();
    stopThread (stopTimeoutMs);
    stopTimer();
}

void PluginLatestVersionChecker::cancelRequest()
{
    const juce::ScopedLock lock (requestLock);

    if (activeRequest != nullptr)
        activeRequest->cancel();
}

//==============================================================================
void PluginLatestVersionChecker::checkForLatestUpdate (PluginEditor& editor)
{
    juce::MessageManager::callAsync ([safeEditor = juce::Component::SafePointer<PluginEditor> (&editor)]
    {
        if (safeEditor == nullptr || safeEditor->versionChecker == nullptr)
            return;

        if (! safeEditor->versionChecker->isInternetReachable())
        {
            VersionIsAppOfDateDialog::showDialog (safeEditor.getComponent(), noInternetText);
            return;
        }

        // The probe blocked the message thread; the editor cannot have gone meanwhile, but
        // its checker is looked up again all the same.
        if (safeEditor != nullptr && safeEditor->versionChecker != nullptr)
            safeEditor->versionChecker->startChecking (safeEditor.getComponent());
    });
}

bool PluginLatestVersionChecker::isInternetReachable() const
{
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (settings.probeTimeoutMs)
                             .withNumRedirectsToFollow (probeRedirects);

    for (const auto& address : settings.probeUrls)
        if (juce::URL (address).createInputStream (options) != nullptr)
            return true;

    return false;
}

void PluginLatestVersionChecker::startChecking (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (checkUnderWay)
        return;

    if (listener != nullptr)
        listeners.add (listener);

    checkUnderWay = true;

    // 3 on the old 0..10 scale, where 5 is normal: below normal.
    if (! startThread (juce::Thread::Priority::low))
        checkUnderWay = false;
}

//==============================================================================
void PluginLatestVersionChecker::run()
{
    finished = false;
    newVersionAvailable = false;

    juce::WebInputStream request (juce::URL (documentUrl), false);
    request.withConnectionTimeout (settings.documentTimeoutMs)
           .withNumRedirectsToFollow (documentRedirects);

    {
        const juce::ScopedLock lock (requestLock);

        if (threadShouldExit())
            return;

        activeRequest = &request;
    }

    const auto connected = request.connect (nullptr) && ! request.isError();
    statusCode = request.getStatusCode();

    if (! threadShouldExit())
    {
        if (connected && statusCode == 200)
            document = juce::JSON::parse (request.readEntireStreamAsString());

        finished = true;
    }

    {
        const juce::ScopedLock lock (requestLock);
        activeRequest = nullptr;
    }

    if (finished && ! threadShouldExit())
        startTimer (resultHandOverDelayMs);
}

void PluginLatestVersionChecker::timerCallback()
{
    stopTimer();

    if (finished && document.isObject() && statusCode == 200)
        evaluateDocument();

    checkUnderWay = false;
    listeners.call ([this] (Listener& l) { l.latestVersionCheckingFinished (this); });
    listeners.clear();
}

juce::String PluginLatestVersionChecker::getPlatformKey()
{
    const auto type = juce::SystemStats::getOperatingSystemType();

    if ((type & juce::SystemStats::MacOSX) != 0)
        return "OSX";

    if ((type & juce::SystemStats::Windows) != 0)
        return "Windows";

    if ((type & juce::SystemStats::Linux) != 0)
        return "Linux";

    return juce::SystemStats::getOperatingSystemName();
}

void PluginLatestVersionChecker::evaluateDocument()
{
    const auto entry = document.getProperty (juce::Identifier (getPlatformKey()), {});

    if (entry.isVoid())
        return;

    const auto version = getTextMember (entry, "version");
    const auto notes = getTextMember (entry, "notes");
    const auto url = getTextMember (entry, "url");
    const auto size = toInt64 (getTextMember (entry, "size"));

    if (version.isEmpty() || url.isEmpty())
        return;

    // Empty pieces count here: "1..3" has three pieces.
    juce::StringArray pieces;
    pieces.addTokens (version, ".", {});

    if (pieces.size() != 3)
        return;

    latestMajor = toInt (pieces[0]);
    latestMinor = toInt (pieces[1]);
    latestPatch = toInt (pieces[2]);

    if (! isNewerVersion (latestMajor, latestMinor, latestPatch, PluginVersion::CURRENT()))
        return;

    newVersionAvailable = true;
    releaseNotes = notes;
    downloadUrl = url;
    downloadSize = size;
}

bool PluginLatestVersionChecker::isNewerVersion (int major, int minor, int patch, const PluginVersion& build)
{
    if (major != build.major)
        return major > build.major;

    if (minor != build.minor)
        return minor > build.minor;

    return patch > build.patch;
}

//==============================================================================
void PluginLatestVersionChecker::askUserAboutNewVersion()
{
    PluginLatestVersionUserDialog::launch (*this);
}

void PluginLatestVersionChecker::currentVersionIsAppOfDate (juce::Component* parent)
{
    VersionIsAppOfDateDialog::showDialog (parent,
                                          juce::String (upToDateText).replace ("_APP_", PluginVersion::CURRENT().productName));
}
} // namespace cmn
