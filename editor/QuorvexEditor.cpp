/*
 * Sets up a resizable editor at a temporary construction size and supplies the product's control
 * panel when the base editor asks for one.
 */
#include "QuorvexEditor.h"

#include "QuorvexCtrlPanel.h"

QuorvexEditor::QuorvexEditor (cmn::PluginProcessor& processor)
    : cmn::PluginEditor (processor)
{
    setResizable (true, true);
    setSize (constructionWidth, constructionHeight);
}

QuorvexEditor::~QuorvexEditor() = default;

void QuorvexEditor::paint (juce::Graphics& g)
{
    cmn::PluginEditor::paint (g);
}

cmn::PluginControlPanel* QuorvexEditor::createPluginCtrlPanel()
{
    return new QuorvexCtrlPanel (*this);
}
