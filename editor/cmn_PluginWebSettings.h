#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
// Every address the editor may reach or open: the maker's web site (update document,
// about link, banner pages) and the sites of the connectivity probe. The values come from
// the build (CMake cache variables); test builds replace them with closed loopback ports
// and forbid launching other programs, so no test can reach out by forgetting a setting.
struct PluginWebSettings
{
    juce::String siteUrl;          // base address with its scheme, no trailing "/"
    juce::StringArray probeUrls;   // tried in this order
    bool launchesExternalApps = true;
    int probeTimeoutMs = 2000;
    int documentTimeoutMs = 10000;

    // The build's settings. Defined alone in its own source file, which test executables
    // compile again with loopback addresses: their copy takes the place of the library's.
    static PluginWebSettings fromBuild();

    juce::String getPageUrl (const juce::String& page) const { return siteUrl + "/" + page; }
};
} // namespace cmn
