// The toolbar's history and preset-stepping buttons, clicked through the real editor's window.
#include "EditorTestSupport.h"
#include "MenuTestSupport.h"

#include "cmn_PluginPresetCombo.h"
#include "cmn_PluginPresetManager.h"
#include "cmn_PluginToolbar.h"

#include <cmath>
#include <functional>
#include <memory>

using quorvex_test::EditorHarness;
using quorvex_test::pumpUntil;

namespace
{
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Vantrel/Plugin_Presets/Quorvex/User");
}

// A preset file with every parameter at its default except drive.
void writePreset (const juce::File& file, const juce::String& uid, const juce::String& name, double drive)
{
    QuorvexProcessor defaults;
    juce::XmlElement root ("Quorvex");
    root.setAttribute ("uid", uid);
    root.setAttribute ("preset_name", name);

    for (int i = 0; i < defaults.defaultState.getNumAttributes(); ++i)
        root.setAttribute (defaults.defaultState.getAttributeName (i), defaults.defaultState.getAttributeValue (i));

    root.setAttribute ("drive", drive);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (root.writeTo (file));
}
// Parameter values equal but for the rounding of the 0..1 round trip.
bool sameValue (float a, float b)
{
    return std::abs (a - b) < 1.0e-4f;
}
} // namespace

// Each button is clicked where a user would click it, and its effect is checked, so that
// swapped or missing wiring shows: undo restores the changed parameter, redo applies it
// again, next and previous step the preset selection.
TEST (ToolbarButtons, UndoRedoPreviousAndNextDoWhatTheySay)
{
    const auto folder = userPresetFolder();
    folder.deleteRecursively();
    writePreset (folder.getChildFile ("First.qvrx_preset"), "{00000000-0000-0000-0000-0000000000a1}", "First", 0.2);
    writePreset (folder.getChildFile ("Second.qvrx_preset"), "{00000000-0000-0000-0000-0000000000a2}", "Second", 0.3);

    EditorHarness h;
    auto& editor = h.openEditor();
    menu_test::TestWindow window (editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    auto& toolbar = *editor.toolbar;
    auto& combo = *toolbar.presetCombo;
    auto& undoManager = h.processor->undoManager;
    ASSERT_TRUE (pumpUntil ([&combo] { return combo.getSelectedId() > 0; }));

    const auto startId = combo.getSelectedId();
    // The selection moves at once; the preset it names is loaded on a later turn of the loop.
    const auto presetLoaded = [&] (int itemId)
    {
        cmn::PluginPresetManager::PresetInfo info;
        return combo.getSelectedId() == itemId && editor.presetManager->findPresetInfo (itemId, info)
               && info.guid == h.processor->getPresetGuid();
    };
    const auto trebleBefore = h.parameterValue ("treble");
    const auto trebleChanged = trebleBefore > 50.0f ? 10.0f : 90.0f;

    struct Step
    {
        const char* name;
        std::function<void()> prepare;
        juce::Button* button;
        std::function<bool()> done;   // what the click does, waited for
    };

    const Step steps[] = {
        { "next", [] {}, toolbar.nextPresetButton.get(),
          [&] { return presetLoaded (startId + 1); } },
        { "next again", [] {}, toolbar.nextPresetButton.get(),
          [&] { return presetLoaded (startId + 2); } },
        { "previous", [] {}, toolbar.prevPresetButton.get(),
          [&] { return presetLoaded (startId + 1); } },
        { "undo",
          [&]
          {
              undoManager.clearUndoHistory();
              undoManager.beginNewTransaction();
              auto& treble = h.parameter ("treble");
              treble.setValueNotifyingHost (treble.convertTo0to1 (trebleChanged));
              // The parameter tree records the change in the history on its own timer.
              ASSERT_TRUE (pumpUntil ([&undoManager] { return undoManager.canUndo(); }));
              ASSERT_FLOAT_EQ (h.parameterValue ("treble"), trebleChanged);
          },
          toolbar.undoButton.get(),
          [&] { return sameValue (h.parameterValue ("treble"), trebleBefore); } },
        { "redo", [] {}, toolbar.redoButton.get(),
          [&] { return sameValue (h.parameterValue ("treble"), trebleChanged); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.prepare();
        // The buttons follow the history and the selection on a later turn of the loop.
        ASSERT_TRUE (pumpUntil ([&step] { return step.button->isEnabled(); }));

        mouse_injection::click (window, *step.button, step.button->getLocalBounds().getCentre());
        EXPECT_TRUE (pumpUntil (step.done));
    }

    window.removeChildComponent (&editor);
    h.closeEditor();
    folder.deleteRecursively();
}
