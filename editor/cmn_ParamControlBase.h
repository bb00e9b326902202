#pragma once

#include "cmn_ControlImageStrip.h"
#include "cmn_PluginProcessor.h"

#include <memory>

namespace cmn
{
// Base of the parameter controls on a control panel: the processor and an optional
// film strip, owned by the control.
class ParamControlBase : public juce::Component
{
public:
    ParamControlBase (PluginProcessor& processor, ControlImageStrip* strip);
    ~ParamControlBase() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    PluginProcessor& processor;
    std::unique_ptr<ControlImageStrip> strip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamControlBase)
};
} // namespace cmn
