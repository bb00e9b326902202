// The preset selector, the toolbar and the preset questions in the real editor (run under Xvfb).
#include "PresetTestSupport.h"
#include "MessageLoopSupport.h"
#include "../editor/MouseInjection.h"

#include "cmn_AskUserAboutDelete.h"
#include "cmn_AskUserAboutPresetName.h"
#include "cmn_AskUserAboutSaveChanges.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginPresetCombo.h"
#include "cmn_PluginToolbar.h"
#include "cmn_StndlPluginHolder.h"

#include <algorithm>
#include <typeinfo>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

namespace
{
class PresetEditorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        closeEditor();
        pumpMessages();
    }

    // Writes the presets first, then opens the editor (its preset manager scans at once),
    // over the fixture's processor or over another one that outlives the editor.
    void openEditor() { openEditor (processor); }

    void openEditor (cmn::PluginProcessor& over)
    {
        editedProcessor = &over;
        editor.reset (dynamic_cast<cmn::PluginEditor*> (over.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setSize (1024, 600);
        ASSERT_NE (editor->toolbar, nullptr);
        ASSERT_NE (editor->presetManager, nullptr);
        pumpMessages();
    }

    void closeEditor()
    {
        if (editor != nullptr)
            editedProcessor->editorBeingDeleted (editor.get());

        editor.reset();
    }

    Manager& manager() { return *editor->presetManager; }
    cmn::PluginToolbar& toolbar() { return *editor->toolbar; }
    cmn::PluginPresetCombo& combo() { return *toolbar().presetCombo; }

    // The selector's menu as text: "id:name", "--" for separators, "[heading]".
    juce::StringArray selectorItems()
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (*combo().getRootMenu(), true); it.next();)
        {
            const auto& item = it.getItem();
            items.add (item.isSeparator ? juce::String ("--")
                       : item.isSectionHeader ? "[" + item.text + "]"
                                              : juce::String (item.itemID) + ":" + item.text);
        }

        return items;
    }

    template <typename Question>
    Question* findQuestion()
    {
        for (auto* child : editor->getChildren())
            for (auto* inner : child->getChildren())
                if (auto* q = dynamic_cast<Question*> (inner); q != nullptr && child->isVisible())
                    return q;

        return nullptr;
    }

    // A click arrives through the message loop; what it posts in turn may still be queued.
    void click (juce::Button& button)
    {
        button.triggerClick();
        ASSERT_TRUE (quorvex_test::runPostedCalls());
    }

    // The open question of this type, waited for: answers and toolbar buttons open the next
    // question through posted calls.
    template <typename Question>
    Question* waitForQuestion()
    {
        quorvex_test::pumpUntil ([this] { return findQuestion<Question>() != nullptr; });
        return findQuestion<Question>();
    }

    // Waits for the end state a click or answer leads to; false on the deadline.
    bool settles (const std::function<bool()>& reached) { return quorvex_test::pumpUntil (reached); }

    // The parameter tree takes the value (with undo) on its timer; the selector marks the
    // preset as changed.
    void setParameter (const juce::String& id, float value)
    {
        auto& edited = *editedProcessor;
        edited.undoManager.beginNewTransaction();
        parameter (edited, id)->setValueNotifyingHost (value);
        ASSERT_TRUE (quorvex_test::pumpUntil ([this, &edited]
        {
            return edited.undoManager.getNumActionsInCurrentTransaction() > 0 && (editor == nullptr || combo().modified);
        }));
    }

    Manager::PresetInfo current()
    {
        Manager::PresetInfo info;
        EXPECT_TRUE (manager().findPresetInfo (processor.presetGuid, info));
        return info;
    }

    juce::File folder() const { return home.presetsFolder(); }

    void saveScreenshot (juce::Component& c, const juce::String& name)
    {
        const juce::File shots (QUORVEX_BINARY_DIR "/screenshots");
        shots.createDirectory();
        juce::FileOutputStream out (shots.getChildFile (name + ".png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
    }

    TemporaryHome home;
    RecordingAlerts alerts;
    QuorvexProcessor processor;
    cmn::PluginProcessor* editedProcessor = &processor; // the processor under the open editor
    std::unique_ptr<cmn::PluginEditor> editor;
};

int itemIdOf (Manager& manager, const juce::String& uid)
{
    Manager::PresetInfo info;
    return manager.findPresetInfo (uid, info) ? info.itemId : 0;
}
} // namespace

//==============================================================================
TEST_F (PresetEditorTest, SelectorListsPresetsUnderFolderHeadingsWithTheCurrentSelected)
{
    writePresetFile (folder().getChildFile ("User/Bass/Deep.qvrx_preset"), uidFor (1), "Deep");
    writePresetFile (folder().getChildFile ("Factory/Nameless.qvrx_preset"), uidFor (2), "");
    folder().getChildFile ("Empty/AlsoEmpty").createDirectory();
    openEditor();

    const auto items = selectorItems();
    const auto factory = items.indexOf ("[Factory]");
    const auto user = items.indexOf ("[User]");
    ASSERT_EQ (items[0], "1:default");
    ASSERT_GE (factory, 1);
    ASSERT_GE (user, 1);
    EXPECT_EQ (items[factory - 1], "--");
    EXPECT_TRUE (items[factory + 1].endsWith (":(Unnamed preset)"));
    EXPECT_EQ (items[user - 1], "--");
    EXPECT_EQ (items[user + 1], "--");
    EXPECT_EQ (items[user + 2], "[Bass]");
    EXPECT_TRUE (items[user + 3].endsWith (":Deep"));
    EXPECT_NE (items.indexOf ("[Empty]"), -1) << "a folder holding only empty folders keeps its heading";
    EXPECT_EQ (items.indexOf ("[AlsoEmpty]"), -1) << items.joinIntoString (" ");
    EXPECT_EQ (combo().getSelectedId(), 1);
    EXPECT_EQ (combo().getText(), "default");
}

TEST_F (PresetEditorTest, ModifiedMarkFollowsTheParametersAfterALoopTurn)
{
    writePresetFile (folder().getChildFile ("User/Sparse.qvrx_preset"), uidFor (1), "Sparse", { { "drive", 0.8 } });
    openEditor();
    EXPECT_FALSE (combo().modified);

    parameter (processor, "treble")->setValueNotifyingHost (0.7f);
    EXPECT_FALSE (combo().modified) << "the mark is refreshed asynchronously";
    pumpMessages();
    EXPECT_TRUE (combo().modified);

    parameter (processor, "treble")->setValueNotifyingHost (0.5f);
    pumpMessages();
    EXPECT_FALSE (combo().modified);

    // A preset lacking attributes shows the mark right after it is loaded; again: cleared.
    manager().gotoPreset (2);
    pumpMessages();
    EXPECT_EQ (processor.presetGuid, uidFor (1));
    EXPECT_TRUE (combo().modified);
    combo().setSelectedId (-1, juce::dontSendNotification);
    combo().setSelectedId (2, juce::sendNotificationAsync);
    pumpMessages();
    EXPECT_FALSE (combo().modified);
}

TEST_F (PresetEditorTest, SelectorPaintsTheMarkInItsLeftTwentyPixels)
{
    openEditor();
    const auto& lf = cmn::getAppLookAndFeel();

    auto leftStripHasAccent = [&]
    {
        const auto image = combo().createComponentSnapshot (combo().getLocalBounds(), true, 1.0f);
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < 18; ++x)
                if (image.getPixelAt (x, y).getRed() > 0x50 && image.getPixelAt (x, y).getBlue() > 0xD0)
                    return true;
        return false;
    };

    EXPECT_FALSE (leftStripHasAccent());
    combo().modified = true;
    combo().repaint();
    EXPECT_TRUE (leftStripHasAccent());
    EXPECT_EQ (lf.accentColour.getBlue(), 0xF2);
    saveScreenshot (toolbar(), "toolbar_modified");
}

TEST_F (PresetEditorTest, PopupResultGoesToThePresetManager)
{
    writeThreePresets (folder());
    openEditor();
    ASSERT_TRUE (manager().loadPresetState (itemIdOf (manager(), uidFor (2))));
    pumpMessages();
    setParameter ("drive", 0.9f);

    // Dismissed: nothing happens.
    cmn::PluginPresetCombo::comboBoxPopupMenuFinishedCallback (0, &combo());
    pumpMessages();
    EXPECT_EQ (findQuestion<Manager::AskUserAboutSaveChanges>(), nullptr);

    // Choosing the preset that is already selected still asks about the changes.
    cmn::PluginPresetCombo::comboBoxPopupMenuFinishedCallback (combo().getSelectedId(), &combo());
    pumpMessages();
    EXPECT_NE (findQuestion<Manager::AskUserAboutSaveChanges>(), nullptr);
    cmn::PluginPresetCombo::comboBoxPopupMenuFinishedCallback (3, nullptr); // a selector that is gone
}

//==============================================================================
TEST_F (PresetEditorTest, ToolbarLayoutAtTheEditorWidth)
{
    openEditor();
    ASSERT_EQ (toolbar().getBounds(), juce::Rectangle<int> (0, 0, 1024, 30));

    EXPECT_EQ (combo().getBounds(), juce::Rectangle<int> (382, 2, 260, 26));
    EXPECT_EQ (toolbar().menuButton->getBounds(), juce::Rectangle<int> (6, 2, 30, 26));
    EXPECT_EQ (toolbar().prevPresetButton->getBounds(), juce::Rectangle<int> (348, 2, 30, 26));
    EXPECT_EQ (toolbar().savePresetButton->getBounds(), juce::Rectangle<int> (107, 2, 26, 26));
    EXPECT_EQ (toolbar().savePresetAsButton->getBounds(), juce::Rectangle<int> (159, 2, 26, 26));
    EXPECT_EQ (toolbar().undoButton->getBounds(), juce::Rectangle<int> (211, 2, 26, 26));
    EXPECT_EQ (toolbar().redoButton->getBounds(), juce::Rectangle<int> (250, 2, 26, 26));
    EXPECT_EQ (toolbar().nextPresetButton->getBounds(), juce::Rectangle<int> (646, 2, 30, 26));
    EXPECT_EQ (toolbar().deletePresetButton->getBounds(), juce::Rectangle<int> (702, 2, 26, 26));
    EXPECT_FALSE (toolbar().inputMutedButton->isVisible());
    EXPECT_EQ (toolbar().undoButton->getTooltip(), "Undo");
    EXPECT_EQ (toolbar().savePresetAsButton->getTooltip(), "Save preset as");
    EXPECT_EQ (toolbar().inputMutedButton->getTooltip(), "Audio input is muted to avoid feedback loop...");

    // Narrower than the selector and the buttons: children overlap, none gets a negative size.
    toolbar().setSize (200, 30);
    EXPECT_EQ (combo().getBounds(), juce::Rectangle<int> (-30, 2, 260, 26));
    for (auto* child : toolbar().getChildren())
        EXPECT_GE (child->getWidth(), 0);

    saveScreenshot (*editor, "editor_with_toolbar");
}

TEST_F (PresetEditorTest, ToolbarEnabledStatesFollowPresetAndUndoHistory)
{
    writeThreePresets (folder());
    openEditor();
    auto& t = toolbar();

    auto states = [&]
    {
        juce::String s;
        for (auto* b : { t.menuButton.get(), t.savePresetButton.get(), t.savePresetAsButton.get(), t.undoButton.get(),
                         t.redoButton.get(), t.prevPresetButton.get(), t.nextPresetButton.get(),
                         t.deletePresetButton.get() })
            s << (b->isEnabled() ? "1" : "0");
        return s;
    };

    // menu, save, save as, undo, redo, previous, next, delete
    EXPECT_EQ (states(), "10100010") << "default preset, no history";

    manager().gotoPreset (manager().lastItemId);
    pumpMessages();
    EXPECT_TRUE (current().isUser);
    EXPECT_EQ (states(), "10100101") << "last user preset";

    setParameter ("drive", 0.95f);
    EXPECT_EQ (states(), "11110101") << "after a change on a user preset";

    processor.undoManager.undo();
    pumpMessages();
    EXPECT_EQ (states(), "11101101") << "undone: save stays while redo is possible";
}

//==============================================================================
TEST_F (PresetEditorTest, SaveChangesOfAUserPresetYesNoCancel)
{
    writeThreePresets (folder());
    const auto fileB = folder().getChildFile ("User/B.qvrx_preset");

    for (const juce::String answer : { "No", "Cancel", "Yes" })
    {
        SCOPED_TRACE (answer);
        const auto before = fileB.loadFileAsString();
        processor.loadStateFromXml (processor.defaultState); // each round starts unchanged on the default
        processor.presetGuid = cmn::builtInDefaultPresetGuid;
        openEditor();
        const int idB = itemIdOf (manager(), uidFor (2)), idC = itemIdOf (manager(), uidFor (3));
        manager().gotoPreset (idB);
        pumpMessages();
        ASSERT_EQ (processor.presetGuid, uidFor (2));
        setParameter ("drive", 0.7f);

        manager().gotoPreset (idC);
        pumpMessages();
        auto* question = findQuestion<Manager::AskUserAboutSaveChanges>();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getQuestionText(), "Do you want to save changes?");
        EXPECT_EQ (question->getParentComponent()->getName(), "Preset has changes");
        EXPECT_EQ (question->getBounds().getWidth(), 600);
        EXPECT_EQ (question->yesButton.getBounds(), juce::Rectangle<int> (86, 146, 114, 24));
        EXPECT_EQ (question->noButton.getBounds(), juce::Rectangle<int> (238, 146, 114, 24));
        EXPECT_EQ (question->cancelButton.getBounds(), juce::Rectangle<int> (390, 146, 114, 24));
        if (answer == "Yes")
            saveScreenshot (*editor, "save_changes_question");

        click (answer == "Yes" ? question->yesButton : answer == "No" ? question->noButton : question->cancelButton);
        ASSERT_TRUE (settles ([&] { return answer == "Cancel" || processor.getPresetGuid() == uidFor (3); }));
        EXPECT_EQ (findQuestion<Manager::AskUserAboutSaveChanges>(), nullptr);

        const auto saved = juce::XmlDocument::parse (fileB)->getDoubleAttribute ("drive");
        if (answer == "Cancel")
        {
            EXPECT_EQ (processor.presetGuid, uidFor (2));
            EXPECT_EQ (combo().getSelectedId(), idB);
            EXPECT_TRUE (combo().modified);
            EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.7f);
            EXPECT_EQ (fileB.loadFileAsString(), before);
        }
        else
        {
            EXPECT_EQ (processor.presetGuid, uidFor (3));
            EXPECT_EQ (combo().getSelectedId(), idC);
            EXPECT_FALSE (combo().modified);
            EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.3f);
            EXPECT_NEAR (saved, answer == "Yes" ? 0.7 : 0.2, 1.0e-6);
        }

        closeEditor();
    }
}

TEST_F (PresetEditorTest, SaveChangesOfTheDefaultPresetAsksForANameThenGoesOn)
{
    writeThreePresets (folder());
    openEditor();
    const int idA = itemIdOf (manager(), uidFor (1));
    setParameter ("drive", 0.66f);

    manager().gotoPreset (idA);
    pumpMessages();
    auto* question = findQuestion<Manager::AskUserAboutSaveChanges>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getQuestionText(), "Do you want to save changes as a new preset?");
    click (question->yesButton);

    auto* naming = waitForQuestion<Manager::AskUserAboutPresetName>();
    ASSERT_NE (naming, nullptr);
    EXPECT_EQ (naming->getParentComponent()->getName(), "Save Preset As");
    EXPECT_EQ (naming->nameEditor.getText(), "default(1)");
    EXPECT_EQ (naming->label.getText(), "Enter name of the preset:");
    EXPECT_EQ (naming->label.getBounds(), juce::Rectangle<int> (10, 30, 380, 27));
    EXPECT_EQ (naming->nameEditor.getBounds(), juce::Rectangle<int> (10, 70, 380, 27));
    EXPECT_EQ (naming->okButton.getBounds(), juce::Rectangle<int> (86, 146, 114, 24));
    EXPECT_EQ (naming->cancelButton.getBounds(), juce::Rectangle<int> (238, 146, 114, 24));

    // The field loses only its border; its text keeps the usual indents.
    const juce::TextEditor plainField;
    const auto& lf = cmn::getAppLookAndFeel();
    EXPECT_EQ (naming->nameEditor.getBorder(), juce::BorderSize<int> (0));
    EXPECT_EQ (naming->nameEditor.getLeftIndent(), plainField.getLeftIndent());
    EXPECT_EQ (naming->nameEditor.getTopIndent(), plainField.getTopIndent());
    EXPECT_EQ (naming->nameEditor.findColour (juce::TextEditor::backgroundColourId), lf.panelColour);
    EXPECT_EQ (naming->nameEditor.findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (naming->label.getJustificationType(), juce::Justification (juce::Justification::bottomLeft));
    saveScreenshot (*editor, "save_as_question");

    naming->nameEditor.setText ("Fat", false);
    click (naming->okButton);
    ASSERT_TRUE (settles ([this] { return processor.getPresetGuid() == uidFor (1); }));

    EXPECT_EQ (processor.presetGuid, uidFor (1)) << "went on to the preset chosen at first";
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.1f);
    const auto fat = folder().getChildFile ("User/Fat.qvrx_preset");
    ASSERT_TRUE (fat.existsAsFile());
    EXPECT_NEAR (juce::XmlDocument::parse (fat)->getDoubleAttribute ("drive"), 0.66, 1.0e-6);
    EXPECT_EQ (combo().getSelectedId(), itemIdOf (manager(), uidFor (1)));
}

TEST_F (PresetEditorTest, CancelInTheNameQuestionStaysOnTheChangedDefault)
{
    writeThreePresets (folder());
    openEditor();
    setParameter ("drive", 0.66f);
    manager().gotoPreset (2);
    pumpMessages();
    click (findQuestion<Manager::AskUserAboutSaveChanges>()->yesButton);

    auto* naming = waitForQuestion<Manager::AskUserAboutPresetName>();
    ASSERT_NE (naming, nullptr);
    click (naming->cancelButton);

    EXPECT_EQ (findQuestion<Manager::AskUserAboutPresetName>(), nullptr);
    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.66f);
    EXPECT_TRUE (combo().modified);
    EXPECT_FALSE (folder().getChildFile ("User/default(1).qvrx_preset").exists());
}

TEST_F (PresetEditorTest, ResetToDefaultsWhileTheDefaultItselfHasChanges)
{
    openEditor();

    // No: the defaults are loaded again.
    setParameter ("bass", 0.9f);
    manager().gotoPreset (1);
    pumpMessages();
    click (findQuestion<Manager::AskUserAboutSaveChanges>()->noButton);
    ASSERT_TRUE (settles ([this] { return ! combo().modified; }));
    EXPECT_FLOAT_EQ (parameter (processor, "bass")->getValue(), 0.5f);
    EXPECT_FALSE (combo().modified);

    // Yes: saved under a name, then back on the default preset.
    setParameter ("bass", 0.8f);
    manager().gotoPreset (1);
    pumpMessages();
    click (findQuestion<Manager::AskUserAboutSaveChanges>()->yesButton);
    auto* naming = waitForQuestion<Manager::AskUserAboutPresetName>();
    ASSERT_NE (naming, nullptr);
    click (naming->okButton);
    const auto saved = folder().getChildFile ("User/default(1).qvrx_preset");
    ASSERT_TRUE (settles ([&] { return saved.existsAsFile() && ! combo().modified; }));

    EXPECT_EQ (processor.presetGuid, cmn::builtInDefaultPresetGuid);
    EXPECT_FLOAT_EQ (parameter (processor, "bass")->getValue(), 0.5f);
    EXPECT_NEAR (juce::XmlDocument::parse (saved)->getDoubleAttribute ("bass"), 0.8, 1.0e-6);
}

TEST_F (PresetEditorTest, DeleteLoadsTheNeighbourAndListsThePresetsWithoutIt)
{
    writeThreePresets (folder());
    openEditor();

    for (const bool highest : { false, true })
    {
        SCOPED_TRACE (highest ? "highest item id" : "a middle item id");
        const int count = manager().lastItemId;
        const int target = highest ? count : count - 1;
        Manager::PresetInfo info;
        ASSERT_TRUE (manager().findPresetInfo (target, info));
        ASSERT_TRUE (info.isUser);
        Manager::PresetInfo neighbour;
        ASSERT_TRUE (manager().findPresetInfo (highest ? target - 1 : target + 1, neighbour));

        manager().gotoPreset (target);
        pumpMessages();
        click (*toolbar().deletePresetButton);
        auto* question = waitForQuestion<Manager::AskUserAboutDelete>();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getQuestionText(), "Do you want to delete preset '" + info.name + "'?");
        EXPECT_EQ (question->okButton.getBounds(), juce::Rectangle<int> (96, 146, 129, 24));
        EXPECT_EQ (question->cancelButton.getBounds(), juce::Rectangle<int> (268, 146, 129, 24));
        click (question->okButton);
        ASSERT_TRUE (settles ([&] { return processor.getPresetGuid() == neighbour.guid; }));

        EXPECT_FALSE (info.file.exists());
        EXPECT_EQ (manager().lastItemId, count - 1);
        EXPECT_EQ (processor.presetGuid, neighbour.guid);
        EXPECT_EQ (combo().getText(), neighbour.name);
        EXPECT_FALSE (combo().modified);
        EXPECT_EQ (selectorItems().joinIntoString ("|").indexOf (":" + info.name + "|"), -1);
    }
}

TEST_F (PresetEditorTest, DeleteTextShowsNamesHoldingThePlaceholderUnchanged)
{
    writePresetFile (folder().getChildFile ("User/P.qvrx_preset"), uidFor (1), "PRS and PRS");
    openEditor();
    manager().gotoPreset (2);
    pumpMessages();
    manager().deleteCurrentPresetAskUser();
    auto* question = findQuestion<Manager::AskUserAboutDelete>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getQuestionText(), "Do you want to delete preset 'PRS and PRS'?");
    EXPECT_EQ (question->getParentComponent()->getName(), "Delete Preset");
    click (question->cancelButton);
    EXPECT_TRUE (folder().getChildFile ("User/P.qvrx_preset").existsAsFile());
}

TEST_F (PresetEditorTest, ToolbarSaveAsProposesTheCurrentNameMadeUnique)
{
    writeThreePresets (folder());
    openEditor();
    manager().gotoPreset (itemIdOf (manager(), uidFor (2)));
    pumpMessages();
    click (*toolbar().savePresetAsButton);

    auto* naming = waitForQuestion<Manager::AskUserAboutPresetName>();
    ASSERT_NE (naming, nullptr);
    EXPECT_EQ (naming->nameEditor.getText(), "B(1)");
    click (naming->okButton);
    ASSERT_TRUE (settles ([this] { return combo().getText() == "B(1)"; }));
    EXPECT_EQ (current().name, "B(1)");
    EXPECT_EQ (combo().getText(), "B(1)");
}

TEST_F (PresetEditorTest, SaveClickedJustBeforeTheEditorClosesSavesNothing)
{
    writeThreePresets (folder());
    const auto fileB = folder().getChildFile ("User/B.qvrx_preset");
    const auto before = fileB.loadFileAsString();
    openEditor();
    manager().gotoPreset (itemIdOf (manager(), uidFor (2)));
    pumpMessages();
    setParameter ("drive", 0.77f);

    toolbar().savePresetButton->onClick(); // the click posts the save
    closeEditor();
    ASSERT_TRUE (quorvex_test::runPostedCalls());
    EXPECT_EQ (fileB.loadFileAsString(), before);
}

TEST_F (PresetEditorTest, CurrentPresetSurvivesAStateRestoreAndANewEditor)
{
    writeThreePresets (folder());
    openEditor();
    manager().gotoPreset (itemIdOf (manager(), uidFor (3)));
    pumpMessages();
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    closeEditor();

    processor.presetGuid = cmn::builtInDefaultPresetGuid;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    openEditor();
    EXPECT_EQ (combo().getText(), "C");
    EXPECT_FALSE (combo().modified);
    EXPECT_TRUE (toolbar().deletePresetButton->isEnabled());
}

//==============================================================================
// A save that cannot write says so and leaves the user where they were: the same preset with
// its changed values and its "*" mark, and no move to the preset they asked for. Rows: the
// save-changes question's Yes, the toolbar's Save, and Save as from the question.
TEST_F (PresetEditorTest, FailedSaveShowsTheErrorAndStaysOnTheChangedPreset)
{
    const auto fileB = folder().getChildFile ("User/B.qvrx_preset");

    for (const juce::String how : { "question Yes", "toolbar Save", "Save as" })
    {
        SCOPED_TRACE (how);
        folder().deleteRecursively();
        writeThreePresets (folder());
        alerts.errors.clear();
        processor.loadStateFromXml (processor.defaultState);
        processor.presetGuid = cmn::builtInDefaultPresetGuid;
        openEditor();
        const bool saveAs = how == "Save as";

        if (! saveAs)
        {
            manager().gotoPreset (itemIdOf (manager(), uidFor (2)));
            pumpMessages();
            ASSERT_EQ (processor.presetGuid, uidFor (2));
        }

        const auto startUid = processor.presetGuid;
        const auto startId = combo().getSelectedId();
        setParameter ("drive", 0.7f);
        ASSERT_TRUE (combo().modified);

        // Something stands where the file must go: a folder at B's path, a plain file for "User".
        if (saveAs)
        {
            ASSERT_TRUE (fileB.getParentDirectory().moveFileTo (folder().getChildFile ("Away")));
            ASSERT_TRUE (fileB.getParentDirectory().replaceWithText ("in the way"));
        }
        else
        {
            ASSERT_TRUE (fileB.deleteFile());
            ASSERT_TRUE (fileB.getChildFile ("in_the_way").create());
        }

        if (how == "toolbar Save")
        {
            ASSERT_TRUE (toolbar().savePresetButton->isEnabled());
            click (*toolbar().savePresetButton);
        }
        else
        {
            manager().gotoPreset (itemIdOf (manager(), saveAs ? uidFor (1) : uidFor (3)));
            pumpMessages();
            auto* question = findQuestion<Manager::AskUserAboutSaveChanges>();
            ASSERT_NE (question, nullptr);
            click (question->yesButton);

            if (saveAs)
            {
                auto* naming = waitForQuestion<Manager::AskUserAboutPresetName>();
                ASSERT_NE (naming, nullptr);
                click (naming->okButton);
            }
        }

        ASSERT_TRUE (settles ([this] { return ! alerts.errors.isEmpty(); }));
        ASSERT_TRUE (quorvex_test::runPostedCalls());   // nothing queued behind the error moves on
        EXPECT_EQ (alerts.errors, juce::StringArray ("Write error!|Unable to write file '"
                                                     + juce::String (saveAs ? "default(1)" : "B") + ".qvrx_preset'"));
        EXPECT_EQ (processor.presetGuid, startUid);
        EXPECT_EQ (combo().getSelectedId(), startId);
        EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.7f);
        EXPECT_TRUE (combo().modified);
        EXPECT_EQ (findQuestion<Manager::AskUserAboutSaveChanges>(), nullptr);
        EXPECT_EQ (findQuestion<Manager::AskUserAboutPresetName>(), nullptr);
        closeEditor();
    }
}

// A delete the system refuses (the "User" folder will not change) says so and leaves the user
// where they were: the same preset with its changed values and its "*", its file in place.
TEST_F (PresetEditorTest, FailedDeleteShowsTheErrorAndStaysOnTheChangedPreset)
{
    writeThreePresets (folder());
    const auto fileB = folder().getChildFile ("User/B.qvrx_preset");
    const auto bBefore = fileB.loadFileAsString();
    openEditor();
    manager().gotoPreset (itemIdOf (manager(), uidFor (2)));
    pumpMessages();
    ASSERT_EQ (processor.presetGuid, uidFor (2));
    setParameter ("drive", 0.7f);
    ASSERT_TRUE (combo().modified);

    const auto parameterValues = [this]
    {
        juce::StringArray values;

        for (auto* p : processor.getParameters())
            values.add (p->getName (100) + "=" + juce::String (p->getValue()));

        return values;
    };
    const auto startId = combo().getSelectedId();
    const auto itemsBefore = selectorItems();
    const auto valuesBefore = parameterValues();

    const UnchangeableFolder user (fileB.getParentDirectory());

    if (! user.holds())
        GTEST_SKIP() << "this user cannot make a folder of this file system unchangeable";

    click (*toolbar().deletePresetButton);
    auto* question = waitForQuestion<Manager::AskUserAboutDelete>();
    ASSERT_NE (question, nullptr);
    click (question->okButton);

    // The old fault moved on to the neighbour at once, silently.
    ASSERT_TRUE (settles ([this] { return ! alerts.errors.isEmpty() || processor.presetGuid != uidFor (2); }));
    ASSERT_TRUE (quorvex_test::runPostedCalls()); // nothing queued behind the error moves on
    EXPECT_EQ (alerts.errors, juce::StringArray ("Delete error!|Unable to delete file 'B.qvrx_preset'"));
    EXPECT_EQ (processor.presetGuid, uidFor (2));
    EXPECT_EQ (combo().getSelectedId(), startId);
    EXPECT_EQ (combo().getText(), "B");
    EXPECT_TRUE (combo().modified);
    EXPECT_EQ (selectorItems(), itemsBefore);
    EXPECT_EQ (parameterValues(), valuesBefore);
    EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.7f);
    EXPECT_EQ (fileB.loadFileAsString(), bBefore);
}

// Files dropped while a question is open are refused: an import would rescan and renumber the
// items under the question, whose answer would then load the wrong preset.
TEST_F (PresetEditorTest, DropWhileAQuestionIsOpenIsRefused)
{
    writeThreePresets (folder());
    const auto dropped = home.home.getChildFile ("Downloads/Aardvark.qvrx_preset");
    writePresetFile (dropped, uidFor (9), "Aardvark", allParameters ({ { "drive", 0.05 } }));
    const juce::StringArray files (dropped.getFullPathName());

    for (const juce::String answer : { "No", "Yes" })
    {
        SCOPED_TRACE (answer);
        processor.loadStateFromXml (processor.defaultState);
        processor.presetGuid = cmn::builtInDefaultPresetGuid;
        openEditor();
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        const int items = manager().lastItemId;
        manager().gotoPreset (itemIdOf (manager(), uidFor (2)));
        pumpMessages();
        setParameter ("drive", 0.7f);
        manager().gotoPreset (itemIdOf (manager(), uidFor (3)));
        pumpMessages();
        auto* question = findQuestion<Manager::AskUserAboutSaveChanges>();
        ASSERT_NE (question, nullptr);

        EXPECT_FALSE (editor->isInterestedInFileDrag (files));
        juce::ComponentPeer::DragInfo drag;
        drag.files = files;
        drag.position = { 40, 400 };
        editor->getPeer()->handleDragDrop (drag);
        ASSERT_TRUE (quorvex_test::runPostedCalls());

        click (answer == "Yes" ? question->yesButton : question->noButton);
        ASSERT_TRUE (settles ([this] { return processor.getPresetGuid() == uidFor (3); }));

        EXPECT_EQ (manager().lastItemId, items);
        EXPECT_EQ (folder().getChildFile ("User").getNumberOfChildFiles (juce::File::findFiles), 2) << "nothing imported";
        EXPECT_EQ (processor.presetGuid, uidFor (3));
        EXPECT_EQ (combo().getText(), "C");
        EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), 0.3f);
        EXPECT_NEAR (juce::XmlDocument::parse (folder().getChildFile ("User/B.qvrx_preset"))->getDoubleAttribute ("drive"),
                     answer == "Yes" ? 0.7 : 0.2, 1.0e-6);
        EXPECT_TRUE (editor->isInterestedInFileDrag (files)) << "welcome again once the question is closed";
        editor->removeFromDesktop();
        closeEditor();
    }
}

// Two dropped files with one uid: the imports get uids of their own, so saving changes of the
// one listed second (whose uid lookups used to find the first) writes its own file only.
TEST_F (PresetEditorTest, SavingOneOfTwoDroppedFilesWithTheSameUidLeavesTheOtherAlone)
{
    const auto downloads = home.home.getChildFile ("Downloads");
    writePresetFile (downloads.getChildFile ("a.qvrx_preset"), uidFor (7), "Alpha", allParameters ({ { "drive", 0.1 } }));
    writePresetFile (downloads.getChildFile ("b.qvrx_preset"), uidFor (7), "Beta", allParameters ({ { "drive", 0.2 } }));
    openEditor();

    manager().filesDropped ({ downloads.getChildFile ("a.qvrx_preset").getFullPathName(),
                              downloads.getChildFile ("b.qvrx_preset").getFullPathName() });
    pumpMessages();

    Manager::PresetInfo alpha, beta;
    ASSERT_TRUE (manager().findPresetInfo (folder().getChildFile ("User/Alpha.qvrx_preset"), alpha));
    ASSERT_TRUE (manager().findPresetInfo (folder().getChildFile ("User/Beta.qvrx_preset"), beta));
    EXPECT_NE (alpha.guid, beta.guid);

    const auto& changed = alpha.itemId > beta.itemId ? alpha : beta;
    const auto& other = alpha.itemId > beta.itemId ? beta : alpha;
    const auto otherBefore = other.file.loadFileAsString();

    manager().gotoPreset (changed.itemId);
    pumpMessages();
    EXPECT_EQ (combo().getText(), changed.name);
    setParameter ("drive", 0.9f);
    manager().gotoPreset (1);
    pumpMessages();
    auto* question = findQuestion<Manager::AskUserAboutSaveChanges>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getQuestionText(), "Do you want to save changes?");
    click (question->yesButton);
    ASSERT_TRUE (settles ([this] { return processor.getPresetGuid() == cmn::builtInDefaultPresetGuid; }));
    EXPECT_EQ (other.file.loadFileAsString(), otherBefore) << other.name << "'s file took the other preset's values";
    auto saved = juce::XmlDocument::parse (changed.file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("preset_name"), changed.name);
    EXPECT_NEAR (saved->getDoubleAttribute ("drive"), 0.9, 1.0e-6);
}

namespace
{
// How the user comes back to the preset loaded a moment ago before pressing Save or Delete.
enum class WayBack
{
    sameEditor,            // the editor stayed open
    editorReopened,        // the plug-in window was closed and opened again (hosts do this all the time)
    stateIntoNewProcessor, // the project was saved and reopened: the state block restored into a new processor
    standaloneRestart      // the stand-alone app quit (storing its state) and started again
};

const char* describe (WayBack way)
{
    switch (way)
    {
        case WayBack::sameEditor: return "the same editor";
        case WayBack::editorReopened: return "editor closed and opened again";
        case WayBack::stateIntoNewProcessor: return "state restored into a new processor";
        case WayBack::standaloneRestart: return "stand-alone app restarted";
    }

    return "?";
}

// The table of preset files that share one uid (a preset copied in a file manager keeps its
// uid): processors that outlive the editor besides the fixture's own, and the stand-alone
// app's settings between its runs.
class SameUidFilesTest : public PresetEditorTest
{
protected:
    juce::File grind() const { return folder().getChildFile ("User/Grind.qvrx_preset"); }
    juce::File grindCopy() const { return folder().getChildFile ("User/Grind copy.qvrx_preset"); }

    // Everything of the previous row goes; the fixture's processor is back on the default preset.
    void startRow()
    {
        closeEditor();
        app.reset();
        restoredProcessor.reset();
        appSettings.clear();
        ASSERT_TRUE (folder().deleteRecursively());
        processor.setPresetGuid (cmn::builtInDefaultPresetGuid);
        parameter (processor, "drive")->setValueNotifyingHost (0.5f);
    }

    // The processor in which the user loads the preset: the stand-alone app's for a restart of
    // the app, the fixture's otherwise.
    cmn::PluginProcessor& processorToLoadIn (WayBack way)
    {
        if (way != WayBack::standaloneRestart)
            return processor;

        startApp();
        return appProcessor();
    }

    // Goes the way back; the processor under the editor that is open afterwards.
    cmn::PluginProcessor& comeBack (WayBack way, cmn::PluginProcessor& loadedIn)
    {
        switch (way)
        {
            case WayBack::sameEditor:
                return loadedIn;

            case WayBack::editorReopened:
                closeEditor();
                openEditor (loadedIn);
                return loadedIn;

            case WayBack::stateIntoNewProcessor:
            {
                juce::MemoryBlock block;
                loadedIn.getStateInformation (block);
                closeEditor();
                restoredProcessor = std::make_unique<QuorvexProcessor>();
                restoredProcessor->setStateInformation (block.getData(), (int) block.getSize());
                openEditor (*restoredProcessor);
                return *restoredProcessor;
            }

            case WayBack::standaloneRestart:
                closeEditor();
                app.reset(); // quitting stores the processor's state in the settings
                startApp();
                openEditor (appProcessor());
                return appProcessor();
        }

        return loadedIn;
    }

    void startApp()
    {
        app = std::make_unique<cmn::StndlPluginHolder> (cmn::StndlPluginHolder::createStandaloneProcessor(), &appSettings,
                                                        juce::Array<cmn::StndlPluginHolder::PluginInOuts>(), false);
    }

    cmn::PluginProcessor& appProcessor() { return dynamic_cast<cmn::PluginProcessor&> (*app->processor); }

    juce::PropertySet appSettings;
    std::unique_ptr<cmn::StndlPluginHolder> app;
    std::unique_ptr<QuorvexProcessor> restoredProcessor;
};
} // namespace

// A preset copied in a file manager keeps its uid, and its name unless the user renames it.
// Each listed file is still a preset of its own: loading it, its "*", Save and Delete reach
// that file, whichever of the files the file system lists first, and the others stay as they
// were; also once the editor was closed and opened again, the project reopened or the
// stand-alone app restarted: which file is current lives as long as the processor and in its
// state block. A name or folder beginning with "~" is an ordinary name (no home folder); rows
// with such names hold two copies, so that one of them is never the first file of the uid.
TEST_F (SameUidFilesTest, EachOfTwoFilesWithOneUidIsLoadedSavedAndDeletedAsItself)
{
    const auto ways = { WayBack::sameEditor, WayBack::editorReopened, WayBack::stateIntoNewProcessor,
                        WayBack::standaloneRestart };

    struct Copy
    {
        const char* path; // under the preset folder
        const char* name;
    };

    const std::vector<std::vector<Copy>> rows {
        { { "User/Grind copy.qvrx_preset", "Grind copy" } },
        { { "User/Grind copy.qvrx_preset", "Grind" } },
        { { "User/~Grind.qvrx_preset", "~Grind" }, { "User/~ Grind (old).qvrx_preset", "~ Grind (old)" } },
        { { "~Old/User/Grind.qvrx_preset", "Grind" }, { "~Old/User/~Grind.qvrx_preset", "~Grind" } },
    };

    for (const auto way : ways)
    {
        for (const auto& copies : rows)
        {
            // The original and its copies, each with a drive of its own.
            std::map<juce::File, juce::String> asWritten;
            const auto writeRow = [&]
            {
                asWritten.clear();
                writePresetFile (grind(), uidFor (7), "Grind", allParameters ({ { "drive", 0.9 } }));
                double drive = 0.2;

                for (const auto& copy : copies)
                {
                    // Built from the path's own text: getChildFile would take "~…" for the home folder.
                    const juce::File file (folder().getFullPathName() + "/" + copy.path);
                    writePresetFile (file, uidFor (7), copy.name, allParameters ({ { "drive", drive } }));
                    drive += 0.15;
                }

                for (const auto& file : folder().findChildFiles (juce::File::findFiles, true, "*.qvrx_preset"))
                    asWritten[file] = file.loadFileAsString();
            };

            for (int chosen = 2; chosen <= 2 + (int) copies.size(); ++chosen)
            {
                SCOPED_TRACE (juce::String (describe (way)) + ", copy " + copies.front().path + " named "
                              + copies.front().name + ", item " + juce::String (chosen));
                startRow();
                writeRow();
                ASSERT_EQ (asWritten.size(), copies.size() + 1);
                auto& loadedIn = processorToLoadIn (way);
                openEditor (loadedIn);

                Manager::PresetInfo entry;
                ASSERT_TRUE (manager().findPresetInfo (chosen, entry));
                ASSERT_EQ (asWritten.count (entry.file), 1u) << entry.file.getFullPathName();
                ASSERT_EQ (entry.guid, uidFor (7));
                const auto unchangedOthers = [&] (const char* step)
                {
                    for (const auto& [file, before] : asWritten)
                        if (file != entry.file)
                            EXPECT_EQ (file.loadFileAsString(), before) << step << " " << file.getFullPathName();
                };
                unchangedOthers ("the scan rewrote");
                const auto entryDrive = (float) juce::XmlDocument::parse (entry.file)->getDoubleAttribute ("drive");

                ASSERT_NE (parameter (loadedIn, "drive")->getValue(), entryDrive);
                manager().gotoPreset (chosen);
                ASSERT_TRUE (settles ([&] { return parameter (loadedIn, "drive")->getValue() == entryDrive; }));

                auto& edited = comeBack (way, loadedIn);
                ASSERT_TRUE (settles ([&] { return ! manager().paramChanged; }));
                EXPECT_EQ (parameter (edited, "drive")->getValue(), entryDrive);
                EXPECT_EQ (combo().getSelectedId(), chosen);
                EXPECT_EQ (combo().getText(), entry.name);
                EXPECT_FALSE (combo().modified) << "marked as changed right after loading";

                setParameter ("drive", 0.66f);
                click (*toolbar().savePresetButton);
                ASSERT_TRUE (settles ([&] { return ! combo().modified; }));
                EXPECT_NEAR (juce::XmlDocument::parse (entry.file)->getDoubleAttribute ("drive"), 0.66, 1.0e-6)
                    << "Save did not reach " << entry.file.getFullPathName();
                unchangedOthers ("Save wrote");

                click (*toolbar().deletePresetButton);
                auto* question = waitForQuestion<Manager::AskUserAboutDelete>();
                ASSERT_NE (question, nullptr);
                EXPECT_EQ (question->getQuestionText(), "Do you want to delete preset '" + entry.name + "'?");
                click (question->okButton);
                ASSERT_TRUE (settles ([&]
                {
                    return std::any_of (asWritten.begin(), asWritten.end(), [] (const auto& f) { return ! f.first.exists(); });
                }));
                EXPECT_FALSE (entry.file.exists());
                unchangedOthers ("Delete removed or changed");
            }
        }
    }
}

// A uid alone, or a state block that names no listed file of its uid, stands for the first
// listed file that has the uid (the rule for every state written before the file was
// recorded): the selector shows that entry, and Save and Delete concern that file. A recorded
// path is outside input: one that leaves the preset folder never makes the manager touch a file.
TEST_F (SameUidFilesTest, AUidWithoutAListedFileOfItsOwnStandsForTheFirstOfItsFiles)
{
    const auto other = folder().getChildFile ("User/Other.qvrx_preset");
    const auto outside = home.home.getChildFile ("Downloads/Grind.qvrx_preset");

    struct Case
    {
        const char* what;
        bool uidAlone;           // set as a uid alone, no state block
        juce::String recorded;   // the state block's "preset_file"; "-" for none at all
    };

    // The preset folder is Documents/Vantrel/Plugin_Presets/Quorvex under the home folder.
    const Case cases[] = {
        { "a uid alone", true, {} },
        { "a state block without the file (as every block written before)", false, "-" },
        { "a state block naming a file that is gone", false, "User/Gone.qvrx_preset" },
        { "a state block naming a file that now holds another uid", false, "User/Other.qvrx_preset" },
        { "a state block whose path climbs out of the preset folder", false, "../../../../Downloads/Grind.qvrx_preset" },
        { "a state block whose path climbs out and back in", false, "../Quorvex/User/SECOND" },
        { "a state block with an absolute path outside the preset folder", false, outside.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startRow();
        writePresetFile (grind(), uidFor (7), "Grind", allParameters ({ { "drive", 0.9 } }));
        writePresetFile (grindCopy(), uidFor (7), "Grind", allParameters ({ { "drive", 0.2 } }));
        writePresetFile (other, uidFor (8), "Other", allParameters ({ { "drive", 0.3 } }));
        writePresetFile (outside, uidFor (7), "Grind", allParameters ({ { "drive", 0.4 } }));

        Manager::PresetInfo first, second;
        {
            // The processor loads the file listed second first: what it restores must replace that.
            Manager scan (processor, presetsPath, nullptr);
            ASSERT_TRUE (scan.findPresetInfo (uidFor (7), first));
            ASSERT_TRUE (scan.findPresetInfo (first.file == grind() ? grindCopy() : grind(), second));
            ASSERT_TRUE (scan.loadPresetState (second.itemId));
        }

        if (c.uidAlone)
        {
            processor.setPresetGuid (uidFor (7));
        }
        else
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            ASSERT_NE (state, nullptr);
            auto* otherState = state->getChildByName ("otherState");
            ASSERT_NE (otherState, nullptr);
            ASSERT_EQ (otherState->getStringAttribute ("preset_uid"), uidFor (7));

            if (c.recorded == "-")
                otherState->removeAttribute ("preset_file");
            else
                otherState->setAttribute ("preset_file", c.recorded.replace ("SECOND", second.file.getFileName()));

            juce::AudioProcessor::copyXmlToBinary (*state, block);
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        const std::map<juce::File, juce::String> untouched { { second.file, second.file.loadFileAsString() },
                                                             { other, other.loadFileAsString() },
                                                             { outside, outside.loadFileAsString() } };
        openEditor();
        ASSERT_TRUE (settles ([&] { return ! manager().paramChanged; }));

        EXPECT_EQ (combo().getSelectedId(), first.itemId);
        Manager::PresetInfo current;
        ASSERT_TRUE (manager().findCurrentPresetInfo (current));
        EXPECT_EQ (current.file, first.file);

        setParameter ("drive", 0.66f);
        click (*toolbar().savePresetButton);
        ASSERT_TRUE (settles ([&] { return ! combo().modified; }));
        EXPECT_NEAR (juce::XmlDocument::parse (first.file)->getDoubleAttribute ("drive"), 0.66, 1.0e-6);

        for (const auto& [file, before] : untouched)
            EXPECT_EQ (file.loadFileAsString(), before) << "Save wrote " << file.getFullPathName();

        click (*toolbar().deletePresetButton);
        auto* question = waitForQuestion<Manager::AskUserAboutDelete>();
        ASSERT_NE (question, nullptr);
        click (question->okButton);
        ASSERT_TRUE (settles ([&] { return ! first.file.exists(); }));

        for (const auto& [file, before] : untouched)
            EXPECT_EQ (file.loadFileAsString(), before) << "Delete reached " << file.getFullPathName();
    }
}

// A link to "User" listed before "User" itself: the user's presets stay user presets under
// "User", which the toolbar can save over and delete.
TEST_F (PresetEditorTest, UserPresetsStaySavableWhenALinkToUserIsListedFirst)
{
    const auto mine = folder().getChildFile ("User/Mine.qvrx_preset");
    writePresetFile (mine, uidFor (1), "Mine", allParameters ({ { "drive", 0.4 } }));
    const auto link = makeEntryListedRelativeTo (folder(), "User", true, "Link",
                                                 [&] (const juce::File& f)
                                                 { return mine.getParentDirectory().createSymbolicLink (f, true); });
    ASSERT_NE (link, juce::File()) << "the file system never listed a link before User";
    openEditor();

    EXPECT_NE (selectorItems().indexOf ("[User]"), -1) << selectorItems().joinIntoString (" ");
    EXPECT_EQ (selectorItems().indexOf ("[" + link.getFileName() + "]"), -1);
    manager().gotoPreset (itemIdOf (manager(), uidFor (1)));
    pumpMessages();
    EXPECT_EQ (current().file, mine);
    EXPECT_TRUE (toolbar().deletePresetButton->isEnabled());

    setParameter ("drive", 0.9f);
    ASSERT_TRUE (toolbar().savePresetButton->isEnabled());
    click (*toolbar().savePresetButton);
    ASSERT_TRUE (settles ([this] { return ! combo().modified; }));
    EXPECT_NEAR (juce::XmlDocument::parse (mine)->getDoubleAttribute ("drive"), 0.9, 1.0e-6);
}

//==============================================================================
// The questions and the keyboard. The editor sits in a window of its own and keys arrive
// through that window's peer, as the windowing system delivers them: first to the control
// with the focus, then to its parents.
namespace
{
const juce::KeyPress tabKey (juce::KeyPress::tabKey);
const juce::KeyPress shiftTabKey (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);

juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

juce::String describe (const juce::Component* c)
{
    if (c == nullptr)
        return "nothing";

    if (auto* button = dynamic_cast<const juce::Button*> (c))
        return "button \"" + button->getButtonText() + "\"";

    return juce::String (typeid (*c).name()) + " \"" + c->getName() + "\"";
}

// The three preset questions.
enum class Kind { saveChanges, saveAs, remove };
constexpr Kind allQuestions[] = { Kind::saveChanges, Kind::saveAs, Kind::remove };

const char* nameOf (Kind kind)
{
    return kind == Kind::saveChanges ? "save changes" : kind == Kind::saveAs ? "save as" : "delete";
}

class PresetQuestionKeysTest : public PresetEditorTest
{
protected:
    // One open question: its controls in the order Tab visits them, and the one that has the
    // focus when it opens.
    struct Question
    {
        juce::Component* component = nullptr;
        std::vector<juce::Component*> tabOrder;
        juce::Component* initialFocus = nullptr;
    };

    void TearDown() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();

        PresetEditorTest::TearDown();
    }

    // A fresh editor in a window of its own on user preset B, unchanged.
    void openEditorOnPresetB()
    {
        if (editor != nullptr)
            editor->removeFromDesktop();

        closeEditor();
        processor.loadStateFromXml (processor.defaultState);
        processor.presetGuid = cmn::builtInDefaultPresetGuid;
        openEditor();
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        manager().gotoPreset (itemIdOf (manager(), uidFor (2)));
        pumpMessages();
        ASSERT_EQ (processor.presetGuid, uidFor (2));
    }

    // Save changes: B changed, then C asked for. Save as and delete: asked on B.
    Question open (Kind kind)
    {
        if (kind == Kind::saveChanges)
        {
            setParameter ("drive", 0.7f);
            manager().gotoPreset (itemIdOf (manager(), uidFor (3)));

            if (auto* q = waitForQuestion<Manager::AskUserAboutSaveChanges>())
                return { q, { &q->yesButton, &q->noButton, &q->cancelButton }, &q->cancelButton };
        }
        else if (kind == Kind::saveAs)
        {
            manager().saveCurrentPresetAskUserForName (nullptr);

            if (auto* q = waitForQuestion<Manager::AskUserAboutPresetName>())
                return { q, { &q->nameEditor, &q->okButton, &q->cancelButton }, &q->nameEditor };
        }
        else
        {
            manager().deleteCurrentPresetAskUser();

            if (auto* q = waitForQuestion<Manager::AskUserAboutDelete>())
                return { q, { &q->okButton, &q->cancelButton }, &q->cancelButton };
        }

        return {};
    }

    bool isOpen (Kind kind)
    {
        return kind == Kind::saveChanges ? findQuestion<Manager::AskUserAboutSaveChanges>() != nullptr
             : kind == Kind::saveAs      ? findQuestion<Manager::AskUserAboutPresetName>() != nullptr
                                         : findQuestion<Manager::AskUserAboutDelete>() != nullptr;
    }

    bool press (const juce::KeyPress& key) { return mouse_injection::pressKey (*editor, key); }

    // Every preset file with its contents.
    juce::String presetFiles()
    {
        juce::StringArray files;

        for (const auto& file : folder().findChildFiles (juce::File::findFiles, true))
            files.add (file.getRelativePathFrom (folder()) + "=" + file.loadFileAsString());

        files.sort (false);
        return files.joinIntoString ("\n");
    }

    // Where a cancelled question leaves the user: on B, with the change the question was
    // asked about, and not one preset file written or deleted.
    void expectNothingChanged (Kind kind, const juce::String& filesBefore)
    {
        EXPECT_EQ (processor.presetGuid, uidFor (2));
        EXPECT_EQ (presetFiles(), filesBefore);
        EXPECT_FLOAT_EQ (parameter (processor, "drive")->getValue(), kind == Kind::saveChanges ? 0.7f : 0.2f);
        EXPECT_EQ (combo().modified, kind == Kind::saveChanges);
    }

    // The key closes the question as Cancel does.
    void expectKeyActsLikeCancel (Kind kind, const juce::KeyPress& key, const juce::String& filesBefore)
    {
        press (key);
        ASSERT_TRUE (settles ([&] { return ! isOpen (kind); }));
        ASSERT_TRUE (quorvex_test::runPostedCalls());
        expectNothingChanged (kind, filesBefore);
    }
};
} // namespace

// Tab and Shift+Tab go round the question's own controls, wrapping at the ends, and the
// question stays open: no focus reaches a control behind it, which would close it.
TEST_F (PresetQuestionKeysTest, TabAndShiftTabGoRoundTheQuestionsOwnControls)
{
    writeThreePresets (folder());

    for (const auto kind : allQuestions)
    {
        for (const auto& key : { tabKey, shiftTabKey })
        {
            SCOPED_TRACE (juce::String (nameOf (kind)) + ", " + key.getTextDescription());
            openEditorOnPresetB();
            const auto filesBefore = presetFiles();
            const auto question = open (kind);
            ASSERT_NE (question.component, nullptr);

            const auto& order = question.tabOrder;
            const auto count = (int) order.size();
            const auto start = std::find (order.begin(), order.end(), focused());
            ASSERT_NE (start, order.end()) << "focus on " << describe (focused());
            const auto step = key.getModifiers().isShiftDown() ? count - 1 : 1;
            auto index = (int) (start - order.begin());

            for (int presses = 1; presses <= 2 * count; ++presses)
            {
                press (key);
                index = (index + step) % count;
                EXPECT_EQ (focused(), order[(size_t) index])
                    << presses << " presses: focus on " << describe (focused()) << ", expected " << describe (order[(size_t) index]);
            }

            ASSERT_TRUE (quorvex_test::runPostedCalls());
            EXPECT_TRUE (isOpen (kind));
            expectNothingChanged (kind, filesBefore);
        }
    }
}

// Escape acts like Cancel in every question, whichever of its controls has the focus: the
// name field too, which would otherwise keep Escape for itself.
TEST_F (PresetQuestionKeysTest, EscapeActsLikeCancel)
{
    writeThreePresets (folder());

    for (const auto kind : allQuestions)
    {
        for (size_t control = 0; control < (kind == Kind::remove ? 2u : 3u); ++control)
        {
            SCOPED_TRACE (nameOf (kind));
            openEditorOnPresetB();
            const auto filesBefore = presetFiles();
            const auto question = open (kind);
            ASSERT_NE (question.component, nullptr);
            auto* target = question.tabOrder[control];
            SCOPED_TRACE ("focus on " + describe (target));

            for (size_t presses = 0; focused() != target && presses < question.tabOrder.size(); ++presses)
                press (tabKey);

            ASSERT_EQ (focused(), target) << describe (focused());
            ASSERT_TRUE (isOpen (kind));

            expectKeyActsLikeCancel (kind, escapeKey, filesBefore);
        }
    }
}

// The delete and save-changes questions open with the focus on Cancel: Return alone neither
// deletes the preset's file nor overwrites it.
TEST_F (PresetQuestionKeysTest, ReturnAloneNeitherDeletesNorOverwritesAPreset)
{
    writeThreePresets (folder());

    for (const auto kind : { Kind::remove, Kind::saveChanges })
    {
        SCOPED_TRACE (nameOf (kind));
        openEditorOnPresetB();
        const auto filesBefore = presetFiles();
        const auto question = open (kind);
        ASSERT_NE (question.component, nullptr);
        EXPECT_EQ (focused(), question.initialFocus) << describe (focused());

        expectKeyActsLikeCancel (kind, returnKey, filesBefore);
    }
}

// The button with the focus, the one Return presses, is outlined in the accent colour; the
// others keep their plain outline. Screenshot: delete_question_focus.png.
TEST_F (PresetQuestionKeysTest, TheFocusedButtonIsOutlinedInTheAccentColour)
{
    writeThreePresets (folder());
    openEditorOnPresetB();
    const auto question = open (Kind::remove);
    ASSERT_NE (question.component, nullptr);
    auto* remove = dynamic_cast<Manager::AskUserAboutDelete*> (question.component);
    const auto accent = cmn::getAppLookAndFeel().accentColour;

    // The middle of a button's left edge, where its outline runs.
    const auto edgeColour = [this] (juce::Button& button)
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto point = editor->getLocalPoint (&button, juce::Point<int> (1, button.getHeight() / 2));
        return image.getPixelAt (point.x, point.y);
    };

    const auto isAccent = [accent] (juce::Colour c)
    {
        return std::abs (c.getRed() - accent.getRed()) <= 8 && std::abs (c.getGreen() - accent.getGreen()) <= 8
            && std::abs (c.getBlue() - accent.getBlue()) <= 8;
    };

    for (auto* focusedButton : { &remove->cancelButton, &remove->okButton })
    {
        auto* other = focusedButton == &remove->okButton ? &remove->cancelButton : &remove->okButton;
        SCOPED_TRACE ("focus on " + focusedButton->getButtonText());

        if (focused() != focusedButton)
            press (tabKey);

        ASSERT_EQ (focused(), focusedButton) << describe (focused());
        EXPECT_TRUE (isAccent (edgeColour (*focusedButton))) << edgeColour (*focusedButton).toDisplayString (true);
        EXPECT_FALSE (isAccent (edgeColour (*other))) << edgeColour (*other).toDisplayString (true);

        if (focusedButton == &remove->cancelButton)
            saveScreenshot (*editor, "delete_question_focus");
    }
}
