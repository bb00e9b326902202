#pragma once

#include <gtest/gtest.h>

#include "MessageLoopSupport.h"
#include "MouseInjection.h"
#include "QuorvexEditor.h"
#include "QuorvexProcessor.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginControlPanel.h"
#include "cmn_ParamRotaryKnob.h"

#include <memory>

namespace quorvex_test
{
// Editors scan the user's preset folder: every editor test runs with HOME and the XDG
// folders pointed at a fresh temporary folder.
class TemporaryUserFolders : public ::testing::Environment
{
public:
    void SetUp() override
    {
        root = juce::File::createTempFile ("quorvex_editor_home");
        root.createDirectory();
        root.getChildFile ("Documents").createDirectory();
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DOCUMENTS_DIR", root.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override { root.deleteRecursively(); }

private:
    juce::File root;
};

// Runs the message loop for a while on this (the message) thread.
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A real processor and the editor it creates, torn down the way a host does it.
class EditorHarness
{
public:
    EditorHarness() : processor (std::make_unique<QuorvexProcessor>()) {}

    ~EditorHarness()
    {
        closeEditor();
        processor.reset();
    }

    QuorvexEditor& openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<QuorvexEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;

        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    cmn::PluginControlPanel& controlPanel() { return *editor->controlPanel; }

    cmn::ParamRotaryKnob* findKnob (const juce::String& paramID)
    {
        for (auto* control : editor->controlPanel->controls)
            if (auto* knob = dynamic_cast<cmn::ParamRotaryKnob*> (control); knob != nullptr && knob->paramID == paramID)
                return knob;

        return nullptr;
    }

    juce::RangedAudioParameter& parameter (const juce::String& paramID)
    {
        return *processor->valueTreeState.getParameter (paramID);
    }

    float parameterValue (const juce::String& paramID)
    {
        auto& p = parameter (paramID);
        return p.convertFrom0to1 (p.getValue());
    }

    std::unique_ptr<QuorvexProcessor> processor;
    std::unique_ptr<QuorvexEditor> editor;
};

// A mouse event on `component` at a local position, pressed at `downPosition`.
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::Point<float> downPosition,
                                        juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                        int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, numberOfClicks, position != downPosition);
}

// A pointer event delivered through the desktop window of `top`, as the windowing system
// would deliver it (hit-testing, enter and exit take their real paths).
inline void sendPointer (juce::Component& top, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    mouse_injection::send (top, position, mods, mouse_injection::nextEventTime());
}

// A dialog frame on `parent`, shown or closed and not yet deleted.
inline bool hasDialogChild (const juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (dynamic_cast<cmn::FullClientDialog*> (child) != nullptr)
            return true;

    return false;
}

// The dialog frame shown on `parent`, the top one when dialogs are stacked; null if none.
inline cmn::FullClientDialog* findShownDialog (const juce::Component& parent)
{
    for (int i = parent.getNumChildComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<cmn::FullClientDialog*> (parent.getChildComponent (i)); dialog != nullptr && dialog->isVisible())
            return dialog;

    return nullptr;
}

inline juce::File screenshotFolder()
{
    auto folder = juce::File (QUORVEX_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    return folder;
}

inline bool saveScreenshot (const juce::Image& image, const juce::String& fileName)
{
    auto file = screenshotFolder().getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace quorvex_test
