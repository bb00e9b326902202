#include "cmn_ParamControlBase.h"

namespace cmn
{
ParamControlBase::ParamControlBase (PluginProcessor& p, ControlImageStrip* s)
    : processor (p),
      strip (s)
{
    // Without a strip the control fills itself; with one it draws over the panel's picture.
    setOpaque (strip == nullptr);
}

ParamControlBase::~ParamControlBase() = default;

void ParamControlBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::khaki);
}

void ParamControlBase::resized() {}
} // namespace cmn
