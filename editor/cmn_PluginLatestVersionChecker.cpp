#include "cmn_PluginLatestVersionChecker.h"

#include "cmn_PluginEditor.h"
#include "cmn_PluginLatestVersionUserDialog.h"
#include "cmn_PluginVersion.h"
#include "cmn_VersionIsAppOfDateDialog.h"
#include "cmn_XmlReader.h"

#include <limits>
#include <optional>

namespace cmn
{
namespace
{
juce::String makeDocumentUrl (const PluginWebSettings& settings)
{
    return settings.siteUrl + "/" + PluginVersion::CURRENT().productName.replace (" ", "_") + ".json";
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// White space as the C library's isspace sees it in the "C" locale.
bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The leading integer of a text as the C library's atoi and atoll read it (leading white
// space, an optional sign, the leading digits; 0 when there are none), or nothing when it
// does not fit in IntType, where those two have no defined result.
template <typename IntType>
std::optional<IntType> readLeadingInteger (const juce::String& text)
{
    auto* p = text.toRawUTF8();

    while (isSpace (*p))
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    const auto limit = (juce::uint64) std::numeric_limits<IntType>::max() + (negative ? 1u : 0u);
    juce::uint64 magnitude = 0;

    for (; isDigit (*p); ++p)
    {
        const auto digit = (juce::uint64) (*p - '0');

        if (magnitude > (limit - digit) / 10)
            return std::nullopt;

        magnitude = magnitude * 10 + digit;
    }

    if (! negative)
        return (IntType) magnitude;

    return magnitude == limit ? std::numeric_limits<IntType>::min() : (IntType) - (IntType) magnitude;
}

juce::String getTextMember (const juce::var& object, const char* name)
{
    return object.getProperty (name, {}).toString();
}

// A member that is a JSON string, as text; any other value (a number, true, an array) gives empty text.
juce::String getStringMember (const juce::var& object, const char* name)
{
    const auto value = object.getProperty (name, {});
    return value.isString() ? value.toString() : juce::String();
}

//==============================================================================
// Reads the body, at most maxBytes + 1 bytes of it; false when it is longer than maxBytes.
bool readBody (juce::InputStream& in, juce::MemoryBlock& body, size_t maxBytes)
{
    juce::MemoryOutputStream out (body, false);
    char chunk[4096];

    while (out.getDataSize() <= maxBytes)
    {
        const auto wanted = juce::jmin (sizeof (chunk), maxBytes + 1 - out.getDataSize());
        const auto numRead = in.read (chunk, (int) wanted);

        if (numRead <= 0)
            break;

        out.write (chunk, (size_t) numRead);
    }

    out.flush();
    return out.getDataSize() <= maxBytes;
}

// The end of a quoted string starting at `p` (at its quote), or null when the text ends first.
// A backslash takes the next character with it, as the JSON reader does.
const char* skipString (const char* p)
{
    const auto quote = *p++;

    for (; *p != 0; ++p)
    {
        if (*p == quote)
            return p + 1;

        if (*p == '\\' && *++p == 0)
            return nullptr;
    }

    return nullptr;
}

// The end of a number starting at its first digit, or null when JUCE's JSON reader cannot read
// it safely: it accumulates the integer part in a signed 64-bit integer and an exponent in an int.
const char* skipNumber (const char* p, int maxExponentDigits)
{
    constexpr auto maxInteger = (juce::uint64) std::numeric_limits<juce::int64>::max();
    juce::uint64 integer = 0;

    for (; isDigit (*p); ++p)
    {
        const auto digit = (juce::uint64) (*p - '0');

        if (integer > (maxInteger - digit) / 10)
            return nullptr;

        integer = integer * 10 + digit;
    }

    if (*p == '.')
        for (++p; isDigit (*p); ++p) {}

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        while (*p == '0')
            ++p;

        for (int digits = 0; isDigit (*p); ++p)
            if (++digits > maxExponentDigits)
                return nullptr;
    }

    return p;
}
} // namespace

//==============================================================================
// JUCE's JSON reader recurses once per nesting level, and has no defined result for an integer
// part beyond the 64-bit range or an exponent beyond the int range. This scan walks the text
// as the reader does (strings skipped whole, so nothing inside them counts) and refuses a text
// that would take the reader past those limits.
bool PluginLatestVersionChecker::isSafeToParse (const juce::String& text)
{
    constexpr int maxExponentDigits = 9;
    auto* p = text.toRawUTF8();
    int depth = 0;

    while (*p != 0)
    {
        const auto c = *p;

        if (c == '"' || c == '\'')
        {
            p = skipString (p);

            if (p == nullptr)
                return false;

            continue;
        }

        if (c == '[' || c == '{')
        {
            if (++depth > maxDocumentDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            depth = juce::jmax (0, depth - 1);
        }
        else if (c == '-' || isDigit (c))
        {
            // The reader takes whatever follows a minus sign and its white space as the first digit.
            if (c == '-')
                for (++p; isSpace (*p); ++p) {}

            if (! isDigit (*p) || (p = skipNumber (p, maxExponentDigits)) == nullptr)
                return false;

            continue;
        }

        ++p;
    }

    return true;
}

juce::var PluginLatestVersionChecker::parseDocument (const void* data, size_t numBytes)
{
    if (numBytes > maxDocumentBytes)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto isUtf16 = numBytes >= 2
                         && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                             || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));

    if (! isUtf16 && ! isValidUtf8 (bytes, numBytes))
        return {};

    const auto text = juce::String::createStringFromData (data, (int) numBytes);
    return isSafeToParse (text) ? juce::JSON::parse (text) : juce::var();
}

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
    // The request is cancelled first, so the thread ends within one step of the HTTP library
    // (about a second), and is then waited for without a limit: past a limit the framework
    // would kill the thread, and a killed thread aborts the whole process.
    signalThreadShouldExit();
    cancelRequest();
    waitForThreadToExit (-1);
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
        // A body over the cap or that is not safe to parse replaces the document like text that
        // does not parse: the check ends as up to date.
        if (connected && statusCode == 200)
        {
            juce::MemoryBlock body;
            document = readBody (request, body, maxDocumentBytes) ? parseDocument (body.getData(), body.getSize())
                                                                   : juce::var();
        }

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
    const auto url = getStringMember (entry, "url");
    const auto size = readLeadingInteger<juce::int64> (getTextMember (entry, "size")).value_or (0);

    if (version.isEmpty() || url.isEmpty())
        return;

    // Empty pieces count here: "1..3" has three pieces.
    juce::StringArray pieces;
    pieces.addTokens (version, ".", {});

    if (pieces.size() != 3)
        return;

    // A number outside the int range is not a version number.
    const auto major = readLeadingInteger<int> (pieces[0]);
    const auto minor = readLeadingInteger<int> (pieces[1]);
    const auto patch = readLeadingInteger<int> (pieces[2]);

    if (! major || ! minor || ! patch)
        return;

    latestMajor = *major;
    latestMinor = *minor;
    latestPatch = *patch;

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
