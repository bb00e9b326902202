// The preset selector driven with the keyboard, keys delivered through the editor window's
// peer as the windowing system delivers them (run under Xvfb).
#include "PresetTestSupport.h"
#include "MessageLoopSupport.h"
#include "../editor/MouseInjection.h"

#include "cmn_AskUserAboutSaveChanges.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginPresetCombo.h"
#include "cmn_PluginToolbar.h"

#include <typeinfo>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;
using quorvex_test::pumpUntil;

namespace
{
// The real editor in a window of its own, with four presets: default, A under "Factory",
// B and C under "User" (the folders in the order the file system lists them).
class PresetSelectorKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeThreePresets (folder());
        openEditor();
    }

    void TearDown() override { closeEditor(); }

    // A new editor in a window of its own.
    void openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<cmn::PluginEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->presetManager, nullptr);
        editor->setSize (1024, 600);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (quorvex_test::runPostedCalls());
    }

    void closeEditor()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });

        if (editor != nullptr)
        {
            editor->removeFromDesktop();
            processor.editorBeingDeleted (editor.get());
        }

        editor.reset();
        quorvex_test::runPostedCalls();
    }

    Manager& manager() { return *editor->presetManager; }
    cmn::PluginPresetCombo& combo() { return *editor->toolbar->presetCombo; }
    juce::File folder() const { return home.presetsFolder(); }
    float drive() { return parameter (processor, "drive")->getValue(); }

    // The selector's item ids from top to bottom; headings and separators have none.
    juce::Array<int> itemIds()
    {
        juce::Array<int> ids;

        for (int i = 0; i < combo().getNumItems(); ++i)
            ids.add (combo().getItemId (i));

        return ids;
    }

    juce::String currentName()
    {
        Manager::PresetInfo info;
        return manager().findPresetInfo (processor.presetGuid, info) ? info.name : juce::String ("<none>");
    }

    juce::String uidOf (int itemId)
    {
        Manager::PresetInfo info;
        return manager().findPresetInfo (itemId, info) ? info.guid : juce::String();
    }

    // Goes to a preset as the pop-up would (no unsaved edits: no question), and waits for the
    // selector to show it.
    void goTo (int itemId)
    {
        ASSERT_FALSE (combo().modified);
        manager().gotoPreset (itemId);
        ASSERT_TRUE (pumpUntil ([&] { return processor.getPresetGuid() == uidOf (itemId) && combo().getSelectedId() == itemId; }));
    }

    // An edit as a knob makes it: one undoable transaction, the "*" mark shown.
    void editDrive (float value)
    {
        processor.undoManager.beginNewTransaction();
        parameter (processor, "drive")->setValueNotifyingHost (value);
        ASSERT_TRUE (pumpUntil ([&] { return processor.undoManager.canUndo() && combo().modified; }));
    }

    // The user clicks the selector and dismisses its pop-up with Escape: the selector keeps
    // the keyboard focus. The editor's window is made the active one on this test's own
    // display first; a failure says why the focus could not be had.
    ::testing::AssertionResult focusSelectorLikeAUser()
    {
        if (! mouse_injection::activateWindow (*editor))
            return ::testing::AssertionFailure() << "this display gave the editor window no keyboard focus";

        auto& c = combo();
        mouse_injection::click (*editor, c, c.getLocalBounds().getCentre());

        if (! pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
            return ::testing::AssertionFailure() << "a click on the selector opened no pop-up";

        if (auto* popup = juce::Component::getCurrentlyModalComponent())
            mouse_injection::pressKey (*popup, juce::KeyPress (juce::KeyPress::escapeKey));

        if (! pumpUntil ([&] { return ! c.isPopupActive() && juce::Component::getCurrentlyModalComponent() == nullptr; }))
            return ::testing::AssertionFailure() << "Escape did not close the pop-up";

        // The pop-up's window may have had the focus: the editor's window takes it back.
        if (! pumpUntil ([&] { return mouse_injection::activateWindow (*editor) && c.hasKeyboardFocus (false); }))
            return ::testing::AssertionFailure() << "the selector lost the keyboard focus to "
                                                 << describeFocus();

        return ::testing::AssertionSuccess();
    }

    static juce::String describeFocus()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? juce::String (typeid (*focused).name()) + " \"" + focused->getName() + "\""
                                  : juce::String ("nothing");
    }

    Manager::AskUserAboutSaveChanges* openQuestion()
    {
        for (auto* child : editor->getChildren())
            for (auto* inner : child->getChildren())
                if (auto* q = dynamic_cast<Manager::AskUserAboutSaveChanges*> (inner); q != nullptr && child->isVisible())
                    return q;

        return nullptr;
    }

    TemporaryHome home;
    RecordingAlerts alerts;
    QuorvexProcessor processor;
    std::unique_ptr<cmn::PluginEditor> editor;
};

const juce::KeyPress upKey (juce::KeyPress::upKey), downKey (juce::KeyPress::downKey),
    leftKey (juce::KeyPress::leftKey), rightKey (juce::KeyPress::rightKey);
} // namespace

//==============================================================================
// With unsaved edits an arrow key asks about them for the neighbouring preset, as the
// pop-up does. Cancel leaves the preset, its edits, their undo and the selection; No goes on
// to the neighbour without saving.
TEST_F (PresetSelectorKeys, ArrowKeysWithUnsavedEditsAskFirst)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        int step;          // towards the bottom of the list: +1
        bool answerNo;
    };

    const Case cases[] = {
        { "Up, Cancel", upKey, -1, false },
        { "Left, Cancel", leftKey, -1, false },
        { "Down, Cancel", downKey, 1, false },
        { "Right, Cancel", rightKey, 1, false },
        { "Up, No", upKey, -1, true },
        { "Down, No", downKey, 1, true },
    };

    const auto ids = itemIds();
    ASSERT_EQ (ids.size(), 4) << "default, A, B, C";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.loadStateFromXml (processor.defaultState); // each round starts unchanged on the default
        processor.presetGuid = cmn::builtInDefaultPresetGuid;
        openEditor();
        const int start = ids[2], target = ids[2 + c.step];
        goTo (start);
        editDrive (0.05f);

        ASSERT_TRUE (focusSelectorLikeAUser());

        EXPECT_TRUE (mouse_injection::pressKey (*editor, c.key));
        ASSERT_TRUE (pumpUntil ([this] { return openQuestion() != nullptr; }))
            << "no question; current preset " << currentName() << ", drive " << drive();
        auto* question = openQuestion();
        EXPECT_EQ (question->targetItemId, target);
        EXPECT_EQ (processor.presetGuid, uidOf (start)) << "nothing loaded while the question is open";
        EXPECT_FLOAT_EQ (drive(), 0.05f);
        EXPECT_EQ (combo().getSelectedId(), start);

        auto& button = c.answerNo ? question->noButton : question->cancelButton;
        mouse_injection::click (*editor, button, button.getLocalBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([&] { return openQuestion() == nullptr && (! c.answerNo || processor.getPresetGuid() == uidOf (target)); }));
        ASSERT_TRUE (quorvex_test::runPostedCalls());

        if (c.answerNo)
        {
            EXPECT_EQ (combo().getSelectedId(), target);
            EXPECT_FALSE (combo().modified);
        }
        else
        {
            EXPECT_EQ (processor.presetGuid, uidOf (start));
            EXPECT_FLOAT_EQ (drive(), 0.05f);
            EXPECT_EQ (combo().getSelectedId(), start);
            EXPECT_TRUE (combo().modified);
            EXPECT_TRUE (processor.undoManager.canUndo()) << "the edit can still be undone";
        }
    }
}

// Without edits an arrow key goes to the neighbouring preset at once, over the separators and
// folder headings between them, and does nothing at either end of the list. Return still
// opens the pop-up.
TEST_F (PresetSelectorKeys, ArrowKeysWithoutEditsStepThroughThePresetsAndStopAtTheEnds)
{
    const auto ids = itemIds();
    ASSERT_EQ (ids.size(), 4) << "default, A, B, C";
    ASSERT_EQ (ids[0], 1);

    ASSERT_TRUE (focusSelectorLikeAUser());

    // From the default preset over the first folder's heading, to the end, past it, and back.
    const std::pair<juce::KeyPress, int> steps[] = {
        { upKey, 0 }, { downKey, 1 }, { rightKey, 2 }, { downKey, 3 }, { downKey, 3 },
        { rightKey, 3 }, { upKey, 2 }, { leftKey, 1 }, { upKey, 0 }, { leftKey, 0 },
    };

    for (const auto& [key, index] : steps)
    {
        SCOPED_TRACE (key.getTextDescription() + " to item " + juce::String (index));
        EXPECT_TRUE (mouse_injection::pressKey (*editor, key));
        ASSERT_TRUE (quorvex_test::runPostedCalls());
        ASSERT_TRUE (pumpUntil ([&] { return processor.getPresetGuid() == uidOf (ids[index]); })) << currentName();
        EXPECT_EQ (combo().getSelectedId(), ids[index]);
        EXPECT_EQ (openQuestion(), nullptr);
        EXPECT_FALSE (combo().modified);
    }

    EXPECT_TRUE (mouse_injection::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; })) << "no pop-up";
    EXPECT_TRUE (combo().isPopupActive());
}
