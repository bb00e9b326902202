#pragma once

#include <juce_events/juce_events.h>

// The family's asynchronous-update base: any number of triggers before delivery
// give one handleAsyncUpdate() on the message thread, which the derived class supplies.
class FlaggedAsyncUpdater : public juce::AsyncUpdater
{
public:
    FlaggedAsyncUpdater() = default;
    ~FlaggedAsyncUpdater() override = default;

    JUCE_DECLARE_NON_COPYABLE (FlaggedAsyncUpdater)
};
