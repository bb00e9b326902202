// Where the keyboard focus is while a preset question is shown and after it closes. The
// editor sits in a window of its own; keys, and the window's focus loss and gain, arrive
// through the window's peer as the windowing system delivers them (run under Xvfb).
#include "PresetTestSupport.h"
#include "MessageLoopSupport.h"
#include "../editor/EditorTestSupport.h"
#include "../editor/MouseInjection.h"

#include "cmn_AskUserAboutDelete.h"
#include "cmn_AskUserAboutPresetName.h"
#include "cmn_AskUserAboutSaveChanges.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginLatestVersionChecker.h"
#include "cmn_PluginPresetCombo.h"
#include "cmn_PluginToolbar.h"
#include "cmn_VersionIsAppOfDateDialog.h"

#include <functional>
#include <typeinfo>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;
using quorvex_test::pumpUntil;
using quorvex_test::runPostedCalls;

namespace
{
const juce::KeyPress tabKey (juce::KeyPress::tabKey), escapeKey (juce::KeyPress::escapeKey),
    downKey (juce::KeyPress::downKey), returnKey (juce::KeyPress::returnKey);

juce::String describeFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr)
        return "nothing";

    return juce::String (typeid (*focused).name()) + " \"" + focused->getName() + "\" \""
         + (dynamic_cast<juce::Button*> (focused) != nullptr ? dynamic_cast<juce::Button*> (focused)->getButtonText() : juce::String())
         + "\"";
}

// The window a host or the stand-alone app puts the editor in.
struct HostWindow : public juce::Component
{
    explicit HostWindow (juce::Point<int> position = {})
    {
        setOpaque (true);
        setBounds (position.x, position.y, 1024, 600);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    ~HostWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// The real editor over a processor of its own, in a window of its own, with presets default,
// A (under "Factory"), B and C (under "User") and on B with an unsaved edit once opened.
struct EditorInWindow
{
    explicit EditorInWindow (juce::Point<int> windowPosition = {}) : window (windowPosition) {}

    // Opens the editor on B with its edit, its window having the keyboard focus on this test's
    // own display. Fatal failures end the test.
    void open()
    {
        editor.reset (dynamic_cast<cmn::PluginEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->presetManager, nullptr);
        editor->setSize (1024, 600);
        window.addAndMakeVisible (*editor);
        ASSERT_TRUE (runPostedCalls());
        ASSERT_TRUE (mouse_injection::activateWindow (window)) << "this display gave the window no keyboard focus";

        ASSERT_EQ (combo().getNumItems(), 4) << "default, A, B, C";
        manager().gotoPreset (combo().getItemId (2));
        ASSERT_TRUE (pumpUntil ([this] { return currentName() == "B" && combo().getSelectedId() == combo().getItemId (2); }));

        processor.undoManager.beginNewTransaction();
        parameter (processor, "drive")->setValueNotifyingHost (0.05f);
        ASSERT_TRUE (pumpUntil ([this] { return combo().modified; }));
    }

    void close()
    {
        if (editor == nullptr)
            return;

        window.removeChildComponent (editor.get());
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    Manager& manager() { return *editor->presetManager; }
    cmn::PluginPresetCombo& combo() { return *editor->toolbar->presetCombo; }
    cmn::PluginToolbar& toolbar() { return *editor->toolbar; }
    juce::ComponentPeer& peer() { return *window.getPeer(); }

    juce::String currentName()
    {
        Manager::PresetInfo info;
        return manager().findPresetInfo (processor.presetGuid, info) ? info.name : juce::String ("<none>");
    }

    // The top dialog frame shown over the editor while it is modal, if any.
    cmn::FullClientDialog* shownDialog()
    {
        auto* dialog = quorvex_test::findShownDialog (*editor);
        return dialog != nullptr && dialog->isCurrentlyModal (false) ? dialog : nullptr;
    }

    // The content of the question shown (the top dialog frame), if any.
    juce::Component* shownQuestion()
    {
        auto* dialog = shownDialog();
        return dialog != nullptr ? dialog->getContent() : nullptr;
    }

    QuorvexProcessor processor;
    HostWindow window;
    std::unique_ptr<cmn::PluginEditor> editor;
};

// Ends every modal state and waits until no dialog is left over the editors.
void endEveryDialog (std::initializer_list<EditorInWindow*> editors)
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&]
    {
        for (auto* e : editors)
            if (e->editor != nullptr && quorvex_test::hasDialogChild (*e->editor))
                return false;

        return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    });
}

void closeEditors (std::initializer_list<EditorInWindow*> editors)
{
    endEveryDialog (editors);

    for (auto* e : editors)
        e->close();

    runPostedCalls();
}

// The real editor on B with an unsaved edit, in a window that has the keyboard focus on this
// test's own display.
class PresetQuestionFocus : public ::testing::Test
{
public:
    void SetUp() override
    {
        writeThreePresets (folder());
        first.open();
    }

    void TearDown() override { closeEditors ({ &first }); }

    Manager& manager() { return first.manager(); }
    cmn::PluginPresetCombo& combo() { return first.combo(); }
    cmn::PluginToolbar& toolbar() { return first.toolbar(); }
    juce::File folder() const { return home.presetsFolder(); }
    juce::ComponentPeer& peer() { return first.peer(); }
    juce::String currentName() { return first.currentName(); }
    juce::Component* shownQuestion() { return first.shownQuestion(); }

    // A click on a toolbar button through the window's peer.
    void clickOn (juce::Component& control)
    {
        mouse_injection::click (window, control, control.getLocalBounds().getCentre());
    }

    // The selector's pop-up opened by a click, with the next preset highlighted; the pop-up's
    // window takes the keyboard focus from the editor's window.
    juce::Component* openPopupAndLeaveTheWindow()
    {
        clickOn (combo());
        EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; })) << "no pop-up";
        auto* popup = juce::Component::getCurrentlyModalComponent();
        peer().handleFocusLoss();
        return popup;
    }

    TemporaryHome home;
    RecordingAlerts alerts;
    EditorInWindow first;
    QuorvexProcessor& processor = first.processor;
    HostWindow& window = first.window;
    std::unique_ptr<cmn::PluginEditor>& editor = first.editor;
};

// One way a question opens: what it does, which control opened it, which control the focus
// starts on and which one Tab moves it to.
struct Way
{
    const char* name;
    std::function<juce::Component& (PresetQuestionFocus&)> opener;
    // Opens the question; the editor's window is inactive afterwards when `leavesWindow`.
    std::function<void (PresetQuestionFocus&)> open;
    bool leavesWindow;
    std::function<juce::Component& (juce::Component& question)> startControl;
    std::function<juce::Component& (juce::Component& question)> controlAfterTab;
    bool opensAgainWithDown;
};

juce::Component& cancelOfSaveChanges (juce::Component& q) { return dynamic_cast<Manager::AskUserAboutSaveChanges&> (q).cancelButton; }
juce::Component& yesOfSaveChanges (juce::Component& q) { return dynamic_cast<Manager::AskUserAboutSaveChanges&> (q).yesButton; }
juce::Component& nameField (juce::Component& q) { return dynamic_cast<Manager::AskUserAboutPresetName&> (q).nameEditor; }
juce::Component& okOfName (juce::Component& q) { return dynamic_cast<Manager::AskUserAboutPresetName&> (q).okButton; }
juce::Component& cancelOfDelete (juce::Component& q) { return dynamic_cast<Manager::AskUserAboutDelete&> (q).cancelButton; }
juce::Component& okOfDelete (juce::Component& q) { return dynamic_cast<Manager::AskUserAboutDelete&> (q).okButton; }

// A click on a toolbar button while the editor's window is not the active one (a host's
// window has the focus): the question opens at once, or from a posted call.
Way toolbarWay (const char* name, std::unique_ptr<juce::DrawableButton> cmn::PluginToolbar::*button,
                juce::Component& (*start) (juce::Component&), juce::Component& (*afterTab) (juce::Component&))
{
    return { name,
             [button] (PresetQuestionFocus& t) -> juce::Component& { return *(t.toolbar().*button); },
             [button] (PresetQuestionFocus& t)
             {
                 t.peer().handleFocusLoss();
                 t.clickOn (*(t.toolbar().*button));
             },
             true, start, afterTab, false };
}
} // namespace

//==============================================================================
// Whenever a question is shown in the active window, the focus is inside it: on the control it
// started with, or the one the user last moved to. The window hands the focus back to a
// control behind the question when it becomes active again; a key right then still goes to
// the question (Tab never closes it), and the focus ends up inside. When the question closes
// (Escape), the focus goes back to the control that opened it.
TEST_F (PresetQuestionFocus, AShownQuestionHoldsTheFocusAndGivesItBackToItsOpener)
{
    const Way ways[] = {
        { "pick in the selector's pop-up",
          [] (PresetQuestionFocus& t) -> juce::Component& { return t.combo(); },
          [] (PresetQuestionFocus& t)
          {
              if (auto* popup = t.openPopupAndLeaveTheWindow())
              {
                  mouse_injection::pressKey (*popup, downKey);
                  mouse_injection::pressKey (*popup, returnKey);
              }
          },
          true, cancelOfSaveChanges, yesOfSaveChanges, true },
        { "Down on the focused selector",
          [] (PresetQuestionFocus& t) -> juce::Component& { return t.combo(); },
          [] (PresetQuestionFocus& t)
          {
              t.combo().grabKeyboardFocus();
              mouse_injection::pressKey (t.window, downKey);
          },
          false, cancelOfSaveChanges, yesOfSaveChanges, true },
        toolbarWay ("toolbar's next arrow", &cmn::PluginToolbar::nextPresetButton, cancelOfSaveChanges, yesOfSaveChanges),
        toolbarWay ("toolbar's previous arrow", &cmn::PluginToolbar::prevPresetButton, cancelOfSaveChanges, yesOfSaveChanges),
        toolbarWay ("toolbar's save as", &cmn::PluginToolbar::savePresetAsButton, nameField, okOfName),
        toolbarWay ("toolbar's delete", &cmn::PluginToolbar::deletePresetButton, cancelOfDelete, okOfDelete),
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        ASSERT_TRUE (mouse_injection::activateWindow (window));
        // The user was on the selector before.
        combo().grabKeyboardFocus();
        ASSERT_TRUE (combo().hasKeyboardFocus (false));

        way.open (*this);
        ASSERT_TRUE (pumpUntil ([this] { return shownQuestion() != nullptr; })) << "no question";
        auto& question = *shownQuestion();

        // The window becomes active again (after a switch to another window when it was
        // active), and a Tab arrives before anything else has run.
        if (! way.leavesWindow)
            peer().handleFocusLoss();

        peer().handleFocusGain();
        EXPECT_TRUE (mouse_injection::pressKey (window, tabKey));
        ASSERT_TRUE (runPostedCalls());
        ASSERT_EQ (shownQuestion(), &question) << "Tab closed the question; focus on " << describeFocus();
        EXPECT_TRUE (way.controlAfterTab (question).hasKeyboardFocus (false))
            << "Tab from the start control; focus on " << describeFocus();

        // Back again after another switch: on the control the user moved to.
        peer().handleFocusLoss();
        peer().handleFocusGain();
        EXPECT_TRUE (pumpUntil ([&] { return way.controlAfterTab (question).hasKeyboardFocus (false); }))
            << "focus on " << describeFocus();

        // A control behind the question takes the focus: it comes back, the question stays.
        way.opener (*this).grabKeyboardFocus();
        EXPECT_TRUE (pumpUntil ([&] { return way.controlAfterTab (question).hasKeyboardFocus (false); }))
            << "focus on " << describeFocus();
        ASSERT_EQ (shownQuestion(), &question);

        // Shift+Tab back to the start control; Escape closes; the opener has the focus again.
        mouse_injection::pressKey (window, juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        EXPECT_TRUE (way.startControl (question).hasKeyboardFocus (false)) << "focus on " << describeFocus();
        mouse_injection::pressKey (window, escapeKey);
        ASSERT_TRUE (pumpUntil ([this] { return ! quorvex_test::hasDialogChild (*editor); })) << "Escape did not close it";
        ASSERT_TRUE (runPostedCalls());
        EXPECT_TRUE (way.opener (*this).hasKeyboardFocus (false)) << "focus on " << describeFocus();
        EXPECT_EQ (currentName(), "B");
        EXPECT_TRUE (combo().modified) << "Escape kept the edit";

        // The next arrow key goes where the user is: it asks again.
        if (way.opensAgainWithDown)
        {
            mouse_injection::pressKey (window, downKey);
            EXPECT_TRUE (pumpUntil ([this] { return shownQuestion() != nullptr; })) << "a second Down asked nothing";

            if (shownQuestion() != nullptr)
                mouse_injection::pressKey (window, escapeKey);

            ASSERT_TRUE (pumpUntil ([this] { return ! quorvex_test::hasDialogChild (*editor); }));
        }
    }
}

// Cancel and No hand the focus back to the selector as well; a question opened from it by
// Down asks again on the next Down.
TEST_F (PresetQuestionFocus, CancelAndNoGiveTheFocusBackToTheSelector)
{
    for (const bool answerNo : { false, true })
    {
        SCOPED_TRACE (answerNo ? "No" : "Cancel");
        ASSERT_TRUE (mouse_injection::activateWindow (window));
        combo().grabKeyboardFocus();
        mouse_injection::pressKey (window, downKey);
        ASSERT_TRUE (pumpUntil ([this] { return shownQuestion() != nullptr; }));
        auto& question = dynamic_cast<Manager::AskUserAboutSaveChanges&> (*shownQuestion());

        if (answerNo)
        {
            // From Cancel, the first in the focus order, Shift+Tab wraps round to No.
            mouse_injection::pressKey (window, juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
            ASSERT_TRUE (question.noButton.hasKeyboardFocus (false)) << describeFocus();
        }

        EXPECT_TRUE (mouse_injection::pressKey (window, returnKey));
        ASSERT_TRUE (pumpUntil ([this] { return ! quorvex_test::hasDialogChild (*editor); }));
        ASSERT_TRUE (runPostedCalls());
        EXPECT_TRUE (combo().hasKeyboardFocus (false)) << "focus on " << describeFocus();

        if (answerNo)
        {
            EXPECT_TRUE (pumpUntil ([this] { return currentName() == "C" && ! combo().modified; })) << currentName();
            processor.undoManager.beginNewTransaction();
            parameter (processor, "drive")->setValueNotifyingHost (0.07f);
            ASSERT_TRUE (pumpUntil ([this] { return combo().modified; }));
            mouse_injection::pressKey (window, juce::KeyPress (juce::KeyPress::upKey));
        }
        else
        {
            EXPECT_EQ (currentName(), "B");
            mouse_injection::pressKey (window, downKey);
        }

        EXPECT_TRUE (pumpUntil ([this] { return shownQuestion() != nullptr; })) << "the next arrow key asked nothing";
        mouse_injection::pressKey (window, escapeKey);
        ASSERT_TRUE (pumpUntil ([this] { return ! quorvex_test::hasDialogChild (*editor); }));
    }
}

// An update check's result shown over the save-as question: once it is closed, the focus is
// back in the name field, typing reaches it and Tab stays in the question.
TEST_F (PresetQuestionFocus, ADialogOverAQuestionGivesTheFocusBackToTheQuestion)
{
    clickOn (*toolbar().savePresetAsButton);
    ASSERT_TRUE (pumpUntil ([this] { return shownQuestion() != nullptr; }));
    auto& question = dynamic_cast<Manager::AskUserAboutPresetName&> (*shownQuestion());
    ASSERT_TRUE (pumpUntil ([&] { return question.nameEditor.hasKeyboardFocus (false); })) << describeFocus();
    const auto proposed = question.nameEditor.getText();

    cmn::VersionIsAppOfDateDialog::showDialog (editor.get(), "You are up to date.");
    ASSERT_TRUE (pumpUntil ([&] { return shownQuestion() != &question && shownQuestion() != nullptr; }));
    auto* result = shownQuestion();
    EXPECT_TRUE (pumpUntil ([&] { return result->getParentComponent()->hasKeyboardFocus (true); }))
        << "the result has no focus: " << describeFocus();

    mouse_injection::pressKey (window, escapeKey);
    ASSERT_TRUE (pumpUntil ([&] { return shownQuestion() == &question; })) << "the result did not close";
    ASSERT_TRUE (runPostedCalls());
    EXPECT_TRUE (question.nameEditor.hasKeyboardFocus (false)) << "focus on " << describeFocus();

    mouse_injection::pressKey (window, juce::KeyPress ('x', {}, 'x'));
    EXPECT_EQ (question.nameEditor.getText().length(), proposed.length() + 1) << question.nameEditor.getText();
    EXPECT_TRUE (question.nameEditor.getText().containsChar ('x')) << question.nameEditor.getText();
    mouse_injection::pressKey (window, tabKey);
    ASSERT_TRUE (runPostedCalls());
    EXPECT_EQ (shownQuestion(), &question) << "Tab closed the question";
    EXPECT_TRUE (question.okButton.hasKeyboardFocus (false)) << "focus on " << describeFocus();
}

//==============================================================================
// Two editors in one process, as a host shows two instances, each in a window of its own.
// A key typed into the first window acts in that window only: never in a dialog shown in the
// second window, which takes neither the key nor the keyboard focus.
namespace
{
class PresetQuestionInTwoWindows : public ::testing::Test
{
public:
    void SetUp() override
    {
        writeThreePresets (home.presetsFolder());
        second.open();
        ASSERT_FALSE (HasFatalFailure());
        first.open();
    }

    void TearDown() override { closeEditors ({ &first, &second }); }

    // Editor 2's update check finds this version up to date while window 1 has the focus.
    cmn::FullClientDialog* showUpdateResultInSecond()
    {
        cmn::PluginLatestVersionChecker::currentVersionIsAppOfDate (second.editor.get());
        EXPECT_TRUE (pumpUntil ([this] { return second.shownDialog() != nullptr; })) << "no update-check result";
        return second.shownDialog();
    }

    // Where the focus is, by window: "window 1: <component>" or "window 2: <component>".
    juce::String describeFocusByWindow()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const auto window = focused == nullptr ? juce::String()
                          : focused->getTopLevelComponent() == &first.window ? juce::String ("window 1: ")
                          : focused->getTopLevelComponent() == &second.window ? juce::String ("window 2: ")
                                                                              : juce::String ("another window: ");
        return window + describeFocus() + (first.peer().isFocused() ? ", window 1 active" : "")
             + (second.peer().isFocused() ? ", window 2 active" : "");
    }

    // Editor 2's result is still shown and modal over it, with no keyboard focus in its window.
    void expectSecondUntouched (cmn::FullClientDialog* result)
    {
        EXPECT_EQ (second.shownDialog(), result) << "editor 2's result was closed";
        EXPECT_FALSE (second.window.hasKeyboardFocus (true)) << "focus on " << describeFocusByWindow();
        EXPECT_FALSE (second.peer().isFocused()) << "window 2 took the keyboard focus";
        EXPECT_TRUE (first.peer().isFocused()) << "window 1 lost the keyboard focus";
    }

    TemporaryHome home;
    RecordingAlerts alerts;
    EditorInWindow second { { 200, 150 } }, first;
};

using QuestionControl = juce::Component& (*) (juce::Component& question);
juce::Component& noOfSaveChanges (juce::Component& q) { return dynamic_cast<Manager::AskUserAboutSaveChanges&> (q).noButton; }

// A key through the first window's peer and where the focus ends: on a control of the
// question, or on the selector that opened it once the key has closed it.
struct KeyInFirstWindow
{
    const char* name;
    juce::KeyPress key;
    QuestionControl focusAfter; // null: the key closes the question (as Cancel)
};

const KeyInFirstWindow keysInFirstWindow[] = {
    { "Tab", tabKey, yesOfSaveChanges },
    { "Shift+Tab", juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0), noOfSaveChanges },
    { "Return", returnKey, nullptr },
    { "Escape", escapeKey, nullptr },
    { "Up", juce::KeyPress (juce::KeyPress::upKey), cancelOfSaveChanges },
    { "Down", downKey, cancelOfSaveChanges },
    { "Left", juce::KeyPress (juce::KeyPress::leftKey), cancelOfSaveChanges },
    { "Right", juce::KeyPress (juce::KeyPress::rightKey), cancelOfSaveChanges },
    { "letter x", juce::KeyPress ('x', {}, 'x'), cancelOfSaveChanges },
};
} // namespace

// Editor 1 asks whether to save its changes (opened by Down on its selector); then editor 2's
// update-check result arrives. Each key acts in editor 1's question only.
TEST_F (PresetQuestionInTwoWindows, AKeyActsInItsOwnWindowsQuestionNotInTheOtherWindowsDialog)
{
    for (const auto& c : keysInFirstWindow)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (mouse_injection::activateWindow (first.window));
        first.combo().grabKeyboardFocus();
        mouse_injection::pressKey (first.window, downKey);
        ASSERT_TRUE (pumpUntil ([this] { return first.shownQuestion() != nullptr; })) << "editor 1 asked nothing";
        auto* questionFrame = first.shownDialog();
        auto& question = *questionFrame->getContent();
        ASSERT_TRUE (pumpUntil ([&] { return cancelOfSaveChanges (question).hasKeyboardFocus (false); })) << describeFocusByWindow();

        auto* result = showUpdateResultInSecond();
        ASSERT_NE (result, nullptr);
        ASSERT_TRUE (runPostedCalls());
        EXPECT_TRUE (cancelOfSaveChanges (question).hasKeyboardFocus (false) && first.peer().isFocused())
            << "the result's arrival moved the focus: " << describeFocusByWindow();
        // With editor 1 active, as the user left it.
        ASSERT_TRUE (mouse_injection::activateWindow (first.window));
        ASSERT_TRUE (pumpUntil ([&] { return cancelOfSaveChanges (question).hasKeyboardFocus (false); })) << describeFocusByWindow();

        mouse_injection::pressKey (first.window, c.key);
        ASSERT_TRUE (runPostedCalls());

        if (c.focusAfter != nullptr)
        {
            EXPECT_EQ (first.shownDialog(), questionFrame) << "editor 1's question was closed";
            EXPECT_TRUE (c.focusAfter (question).hasKeyboardFocus (false)) << "focus on " << describeFocusByWindow();
        }
        else
        {
            EXPECT_TRUE (pumpUntil ([this] { return ! quorvex_test::hasDialogChild (*first.editor); }))
                << "editor 1's question stayed open";
            ASSERT_TRUE (runPostedCalls());
            EXPECT_TRUE (first.combo().hasKeyboardFocus (false)) << "focus on " << describeFocusByWindow();
            EXPECT_EQ (first.currentName(), "B");
            EXPECT_TRUE (first.combo().modified) << "the question was cancelled, the edit kept";
        }

        expectSecondUntouched (result);
        endEveryDialog ({ &first, &second });
    }
}

// Only editor 2 shows a dialog: a key in window 1 acts in editor 1, where its focus is.
TEST_F (PresetQuestionInTwoWindows, AKeyInAWindowWithoutADialogActsInItsEditor)
{
    enum class Effect
    {
        none,       // the selector keeps the focus, nothing opens
        movesFocus, // to another control of editor 1
        asks,       // the selector asks whether to save the changes
        opensPopup  // the selector opens its pop-up
    };

    const std::pair<juce::KeyPress, Effect> cases[] = {
        { tabKey, Effect::movesFocus },
        { juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0), Effect::movesFocus },
        { returnKey, Effect::opensPopup },
        { escapeKey, Effect::none },
        { downKey, Effect::asks },
        { juce::KeyPress ('x', {}, 'x'), Effect::none },
    };

    for (const auto& [key, effect] : cases)
    {
        SCOPED_TRACE (key.getTextDescription());
        ASSERT_TRUE (mouse_injection::activateWindow (first.window));
        first.combo().grabKeyboardFocus();
        auto* result = showUpdateResultInSecond();
        ASSERT_NE (result, nullptr);
        ASSERT_TRUE (runPostedCalls());
        ASSERT_TRUE (mouse_injection::activateWindow (first.window));
        ASSERT_TRUE (pumpUntil ([this] { return first.combo().hasKeyboardFocus (false); })) << describeFocusByWindow();

        mouse_injection::pressKey (first.window, key);
        ASSERT_TRUE (runPostedCalls());

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_TRUE (focused != nullptr && first.editor->isParentOf (focused)) << "focus on " << describeFocusByWindow();

        if (effect == Effect::asks)
        {
            EXPECT_TRUE (pumpUntil ([this] { return first.shownQuestion() != nullptr; })) << "editor 1 asked nothing";
        }
        else
        {
            EXPECT_EQ (first.shownQuestion(), nullptr);
            EXPECT_EQ (first.combo().hasKeyboardFocus (false), effect != Effect::movesFocus) << "focus on " << describeFocusByWindow();
        }

        auto* popup = juce::Component::getCurrentlyModalComponent();
        EXPECT_EQ (popup != nullptr && popup != result && popup->getTopLevelComponent() == popup
                       && dynamic_cast<cmn::FullClientDialog*> (popup) == nullptr,
                   effect == Effect::opensPopup)
            << "the top modal component is not the selector's pop-up";

        expectSecondUntouched (result);
        endEveryDialog ({ &first, &second });
    }
}

// Window 1 becomes active again with no control to hand the focus back to (the one it had is
// gone) while editor 2's result is shown: the focus goes to a control of editor 1, and
// window 2 takes neither it nor the window's activation.
TEST_F (PresetQuestionInTwoWindows, AWindowActiveAgainWithNothingToRefocusKeepsTheFocus)
{
    ASSERT_TRUE (mouse_injection::activateWindow (first.window));
    auto* result = showUpdateResultInSecond();
    ASSERT_NE (result, nullptr);

    {
        juce::TextButton gone ("gone");
        gone.setBounds (0, 0, 10, 10);
        first.window.addAndMakeVisible (gone);
        gone.grabKeyboardFocus();
        ASSERT_TRUE (gone.hasKeyboardFocus (false)) << describeFocusByWindow();
        first.peer().handleFocusLoss();
    }

    first.peer().handleFocusGain();
    ASSERT_TRUE (runPostedCalls());

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (focused != nullptr && first.window.isParentOf (focused)) << "focus on " << describeFocusByWindow();
    expectSecondUntouched (result);
}
