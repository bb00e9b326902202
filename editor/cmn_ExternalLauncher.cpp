#include "cmn_ExternalLauncher.h"

#include "cmn_PluginWebSettings.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <unistd.h>
#endif

namespace cmn
{
namespace
{
// RFC 3986 unreserved and reserved characters and "%", without "$" and "'": inside the
// double quotes that JUCE puts around the address, "$", "`", "\" and '"' would be
// interpreted by the shell, and the others are not URL characters at all.
bool isAllowedAddressCharacter (juce::juce_wchar c)
{
    return (c < 128 && juce::CharacterFunctions::isLetterOrDigit (c))
        || juce::String ("-._~:/?#[]@!&()*+,;=%").containsChar (c);
}

// Whether the system's opener may be given `path`: on Linux JUCE runs it through
// "/bin/sh -c" inside double quotes, where '"', "$", "`" and "\\" would be interpreted.
// An executable file is not opened there but started, its path unquoted: never hand one on.
bool isSafeDocumentPath (const juce::String& path)
{
   #if JUCE_LINUX || JUCE_BSD
    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '"' || *p == '$' || *p == '`' || *p == '\\' || *p < 32)
            return false;

    if (! path.startsWithIgnoreCase ("file:")
        && juce::File::createFileWithoutCheckingPath (path).existsAsFile()
        && ::access (path.toRawUTF8(), X_OK) == 0)
        return false;
   #endif

    return path.isNotEmpty();
}
} // namespace

ExternalLauncher::Recorder* ExternalLauncher::recorder = nullptr;

bool ExternalLauncher::isSafeWebAddress (const juce::String& address)
{
    const auto lower = address.toLowerCase();
    const auto schemeLength = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;

    if (schemeLength == 0)
        return false;

    const auto host = address.substring (schemeLength).upToFirstOccurrenceOf ("/", false, false);

    if (host.isEmpty() || host.startsWithChar (':') || host.startsWithChar ('@'))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isAllowedAddressCharacter (*p))
            return false;

    return true;
}

bool ExternalLauncher::launchInDefaultBrowser (const juce::URL& url)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The exact text that JUCE passes on to the browser.
    const auto address = url.toString (true);

    if (! isSafeWebAddress (address))
    {
        if (recorder != nullptr)
            recorder->refused.add (address);

        return false;
    }

    if (recorder != nullptr)
    {
        recorder->openedAddresses.add (address);
        return true;
    }

    if (! PluginWebSettings::fromBuild().launchesExternalApps)
        return false;

    return url.launchInDefaultBrowser();
}

bool ExternalLauncher::openDocument (const juce::String& path)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isSafeDocumentPath (path))
    {
        if (recorder != nullptr)
            recorder->refused.add (path);

        return false;
    }

    if (recorder != nullptr)
    {
        recorder->openedDocuments.add (path);
        return true;
    }

    if (! PluginWebSettings::fromBuild().launchesExternalApps)
        return false;

    return juce::Process::openDocument (path, {});
}

ExternalLauncher::Recorder::Recorder()
    : previous (recorder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    recorder = this;
}

ExternalLauncher::Recorder::~Recorder()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (recorder == this);
    recorder = previous;
}
} // namespace cmn
