#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
// The on-demand check for a newer release (the checker itself lands with the update check).
class PluginLatestVersionChecker
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void latestVersionCheckingFinished (PluginLatestVersionChecker* checker) = 0;
    };

    virtual ~PluginLatestVersionChecker() = default;
};
} // namespace cmn
