#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
namespace
{
juce::CriticalSection instanceLock;
std::atomic<PluginLookAndFeel*> instance { nullptr };
bool creatingInstance = false;
} // namespace

PluginLookAndFeel::PluginLookAndFeel()
{
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFF17212B));
    setColour (juce::ComboBox::backgroundColourId, backgroundColour);
    setColour (juce::ComboBox::textColourId, textColour);
}

PluginLookAndFeel::~PluginLookAndFeel()
{
    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

PluginLookAndFeel& getAppLookAndFeel()
{
    if (auto* existing = instance.load())
        return *existing;

    const juce::ScopedLock sl (instanceLock);

    if (auto* existing = instance.load())
        return *existing;

    jassert (! creatingInstance); // re-entry from the constructor
    creatingInstance = true;
    auto* created = new PluginLookAndFeel();
    creatingInstance = false;
    instance.store (created);
    return *created;
}
} // namespace cmn
