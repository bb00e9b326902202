#pragma once

#include "cmn_PluginEditor.h"

// The product's editor: the family's editor shell with the product's control panel.
class QuorvexEditor : public cmn::PluginEditor
{
public:
    explicit QuorvexEditor (cmn::PluginProcessor& processor);
    ~QuorvexEditor() override;

    void paint (juce::Graphics& g) override;
    cmn::PluginControlPanel* createPluginCtrlPanel() override;

    // Size during construction only; createEditor() replaces it at once.
    static constexpr int constructionWidth = 1024;
    static constexpr int constructionHeight = 600;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexEditor)
};
