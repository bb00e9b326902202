#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
// The build's identity: maker, product, version text and its three numbers. Fixed at build
// time; the update check compares against the numbers, the about box and the main-menu
// footer show the product name and the version text.
class PluginVersion
{
public:
    virtual ~PluginVersion() = default;

    // The build's identity, with the numbers parsed from versionString.
    static PluginVersion CURRENT();

    // Splits `text` at every "," and ".", trims the pieces and drops the empty ones; the
    // first three pieces give major, minor and patch by atoi, missing ones stay 0.
    void parseVersionNumbers (const juce::String& text);

    juce::String companyName;
    juce::String productName;
    juce::String productDescription;
    juce::String copyright;
    juce::String projectName;
    juce::String versionString;
    int major = 0;
    int minor = 0;
    int patch = 0;
    juce::String extraText;
};
} // namespace cmn
