/*
 * Hosts the processor's editor as the window content and keeps the two sizes equal: the client
 * window takes the editor's size at construction, resizes the editor to its own bounds, and
 * follows every resize the editor makes. It also listens to the holder's mute-input value and
 * shows the toolbar's input-muted button only while a feedback loop is possible and the input is
 * muted. The holder must outlive this component, because both the constructor and the destructor
 * use it.
 */
#include "cmn_StndlPluginClientWnd.h"

#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginToolbar.h"

namespace cmn
{
StndlPluginClientWnd::StndlPluginClientWnd (StndlPluginHolder& holderToUse)
    : holder (holderToUse)
{
    setOpaque (true);

    // With no processor, or a processor that has no editor, no editor is added and the window
    // keeps its default size.
    if (holder.processor != nullptr)
        editor.reset (holder.processor->createEditorIfNeeded());

    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        // Listening to the editor lets componentMovedOrResized pass the editor's own resizes on to
        // this window.
        editor->addComponentListener (this);
        setSize (editor->getWidth(), editor->getHeight());
    }

    // The value now shares the holder's source, so a change made from the settings dialog also
    // reaches valueChanged here.
    muteInput.referTo (holder.muteInput);
    muteInput.addListener (this);
    updateInputMutedWarning();
}

StndlPluginClientWnd::~StndlPluginClientWnd()
{
    muteInput.removeListener (this);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);

        // The processor is told before the editor is deleted, so it drops its pointer to the
        // editor while that pointer is still valid.
        if (holder.processor != nullptr)
            holder.processor->editorBeingDeleted (editor.get());

        editor.reset();
    }
}

void StndlPluginClientWnd::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().backgroundColour);
}

void StndlPluginClientWnd::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void StndlPluginClientWnd::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The editor sizes itself (its corner resizer, its size limits); the window follows.
    if (wasResized && &component == editor.get())
        setSize (editor->getWidth(), editor->getHeight());
}

void StndlPluginClientWnd::valueChanged (juce::Value&)
{
    updateInputMutedWarning();
}

void StndlPluginClientWnd::updateInputMutedWarning()
{
    auto* pluginEditor = dynamic_cast<PluginEditor*> (editor.get());

    if (pluginEditor == nullptr || pluginEditor->toolbar == nullptr || pluginEditor->toolbar->inputMutedButton == nullptr)
        return;

    // Muting matters only when a feedback loop is possible, so a processor without both inputs and
    // outputs never shows the button.
    const auto showWarning = holder.hasFeedbackLoop && (bool) muteInput.getValue();
    pluginEditor->toolbar->inputMutedButton->setVisible (showWarning);
    // The toolbar lays itself out again because one of its buttons has appeared or gone.
    pluginEditor->toolbar->resized();
}
} // namespace cmn
