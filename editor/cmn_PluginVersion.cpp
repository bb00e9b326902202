/*
 * Builds this build's fixed identity and derives its three version numbers from the version text;
 * CURRENT sets that text before parsing it, so the two agree.
 */
#include "cmn_PluginVersion.h"

#include <cstdlib>

namespace cmn
{
namespace
{
// The C library's atoi: leading white space, an optional sign, the leading digits; 0 when none.
int toInt (const juce::String& text)
{
    return std::atoi (text.toRawUTF8());
}
} // namespace

PluginVersion PluginVersion::CURRENT()
{
    PluginVersion version;
    version.companyName = "Vantrel";
    version.productName = "Quorvex";
    version.productDescription = "Quorvex";
    version.copyright = juce::String (juce::CharPointer_UTF8 ("Copyright \xc2\xa9 2026 Vantrel. All rights reserved."));
    version.projectName = "Quorvex";
    version.versionString = "1.0.0";
    version.parseVersionNumbers (version.versionString);
    return version;
}

void PluginVersion::parseVersionNumbers (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ",.", {});
    pieces.trim();
    pieces.removeEmptyStrings();

    // Later pieces are read only when present, so missing ones keep their values: "1..3" drops the
    // empty piece and gives major 1, minor 3, patch unchanged.
    if (pieces.size() >= 3)
        patch = toInt (pieces[2]);

    if (pieces.size() >= 2)
        minor = toInt (pieces[1]);

    if (pieces.size() >= 1)
        major = toInt (pieces[0]);
}
} // namespace cmn
