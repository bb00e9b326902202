#include "EditorTestSupport.h"
#include "MenuTestSupport.h"

#include "cmn_MainMenuContent.h"
#include "cmn_MainMenuFooter.h"
#include "cmn_MainMenuHeader.h"
#include "cmn_MainMenuList.h"
#include "cmn_ExternalLauncher.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginAboutBox.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginPresetManager.h"
#include "cmn_PluginPromoBar.h"
#include "cmn_SpectrumPanel.h"
#include "cmn_PluginRightPanel.h"
#include "cmn_PluginSidePanel.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_PluginToolbar.h"

#include <dlfcn.h>
#include <typeinfo>
#include <functional>
#include <memory>

using namespace menu_test;
using quorvex_test::EditorHarness;

namespace
{
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

constexpr int menuWidth = 250, headerHeight = 60, rowHeight = 44;

// The product's editor at its first size (973 x 480) inside a window of its own, so that
// clicks and keys arrive through a peer as they do in a host.
class MainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& opened = harness.openEditor();
        editor = &opened;
        window = std::make_unique<TestWindow> (editor->getWidth(), editor->getHeight());
        window->addAndMakeVisible (*editor);
        ASSERT_NE (editor->sidePanel, nullptr);
        panel = editor->sidePanel.get();
    }

    void TearDown() override
    {
        if (window != nullptr && editor != nullptr)
            window->removeChildComponent (editor);

        harness.closeEditor();
        window.reset();
        pump (20);
    }

    void showMenuAndWait()
    {
        panel->showOrHide (true);
        ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel) && panel->getX() == 0; }));
        pump (30);
    }

    cmn::PluginEditor::MainMenuContent& content()
    {
        return *dynamic_cast<cmn::PluginEditor::MainMenuContent*> (panel->getContent());
    }

    // The centre of a menu row, in the window's coordinates.
    juce::Point<int> rowCentre (int row)
    {
        auto& list = *content().list;
        const auto inList = list.getRowPosition (row, true).getCentre();
        return window->getLocalPoint (&list, inList);
    }

    juce::Rectangle<int> overlayBounds() const { return panel->getDismissComponent()->getBounds(); }

    EditorHarness harness;
    QuorvexEditor* editor = nullptr;
    std::unique_ptr<TestWindow> window;
    cmn::PluginSidePanel* panel = nullptr;
};

// The image the desktop's animator slides while the real panel is hidden: a child that the
// editor did not have before the slide began.
juce::Component* findNewChild (juce::Component& parent, const juce::Array<juce::Component*>& before);

// The dialog frame shown over the editor, if any.
cmn::FullClientDialog* findDialog (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* dialog = dynamic_cast<cmn::FullClientDialog*> (child); dialog != nullptr && dialog->isVisible())
            return dialog;

    return nullptr;
}

juce::Component* findNewChild (juce::Component& parent, const juce::Array<juce::Component*>& before)
{
    for (auto* child : parent.getChildren())
        if (! before.contains (child) && child->isVisible())
            return child;

    return nullptr;
}

// The pixel at `point` of `image` is the one of `before` under black at half alpha.
void expectDimmedToHalf (const juce::Image& before, const juce::Image& image, juce::Point<int> point)
{
    const auto original = before.getPixelAt (point.x, point.y);
    const auto dimmed = image.getPixelAt (point.x, point.y);
    const auto expected = original.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    SCOPED_TRACE (point.toString() + ": " + original.toDisplayString (false) + " -> " + dimmed.toDisplayString (false));
    EXPECT_NEAR (dimmed.getRed(), expected.getRed(), 2);
    EXPECT_NEAR (dimmed.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (dimmed.getBlue(), expected.getBlue(), 2);
}
} // namespace

//==============================================================================
TEST_F (MainMenuTest, IsBuiltHiddenOutsideTheLeftEdgeWithHeaderListAndFooter)
{
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-menuWidth, 0, menuWidth, 480));
    EXPECT_FALSE (panel->isPanelShowing());
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int>());
    EXPECT_EQ (panel->getShadowArea().getWidth(), 0);

    auto* header = dynamic_cast<cmn::PluginEditor::MainMenuHeader*> (panel->getTitleBarComponent());
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (0, 0, menuWidth, headerHeight));
    EXPECT_EQ (panel->getCloseButton()->getBounds(), juce::Rectangle<int> (218, 6, 26, 26));

    auto& menu = content();
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, headerHeight, menuWidth, 480 - headerHeight));
    EXPECT_EQ (menu.footer->getBounds(), juce::Rectangle<int> (0, 480 - headerHeight - 60, menuWidth, 60));
    EXPECT_EQ (menu.list->getBounds(), juce::Rectangle<int> (0, 0, menuWidth, 480 - headerHeight - 60));
    EXPECT_EQ (menu.list->getRowHeight(), rowHeight);
    EXPECT_EQ (menu.list->getModel(), editor);
    EXPECT_FALSE (menu.list->getWantsKeyboardFocus());

    ASSERT_EQ (editor->getNumRows(), 4);
    const char* const texts[] = { "Reset to defaults", "Open preset folder...", "Check for latest update...", "About..." };

    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (editor->getMainMenuItems()[(size_t) row].text, texts[row]);

    EXPECT_EQ (editor->getMouseCursorForRow (2), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (MainMenuTest, TheRightPanelExistsHiddenAndItsCloseButtonHidesIt)
{
    auto* rightPanel = editor->rightPanel.get();
    ASSERT_NE (rightPanel, nullptr);
    EXPECT_FALSE (rightPanel->isVisible());
    EXPECT_EQ (rightPanel->getWidth(), 250);
    EXPECT_EQ (rightPanel->getCloseButton()->getBounds(), juce::Rectangle<int> (250 - 28, 2, 26, 26));

    // Were it shown, the layout would give it room beside the spectrum view.
    EXPECT_EQ (editor->spectrumPanel->getWidth(), 973);
    rightPanel->setVisible (true);
    editor->resized();
    // 480 high: toolbar 30, promo bar 60 and status bar 30 leave 360 for the panel.
    EXPECT_EQ (rightPanel->getBounds(), juce::Rectangle<int> (973 - 250, 30, 250, 360));
    EXPECT_EQ (editor->spectrumPanel->getBounds(), juce::Rectangle<int> (0, 30, 973 - 250, 340));
    click (*window, window->getLocalPoint (rightPanel->getCloseButton(), juce::Point<int> (13, 13)));
    EXPECT_FALSE (rightPanel->isVisible());
}

TEST_F (MainMenuTest, FooterNamesMakerProductVersionAndRenderingEngine)
{
    auto& footer = *content().footer;
    EXPECT_EQ (footer.getNameLine(), "Vantrel Quorvex");
    EXPECT_EQ (footer.getVersionLine(), "Version 1.0.0, " + editor->renderEngineName);

    // Outside any window no rendering engine is selected: the line ends in a comma and a blank.
    window->removeChildComponent (editor);
    EXPECT_EQ (editor->renderEngineName, "");
    EXPECT_EQ (footer.getVersionLine(), "Version 1.0.0, ");
}

TEST_F (MainMenuTest, MenuButtonShowsTheMenuAndTheOverlayDimsTheEditor)
{
    ASSERT_NE (editor->toolbar, nullptr);
    auto* menuButton = editor->toolbar->menuButton.get();
    ASSERT_NE (menuButton, nullptr);

    click (*window, window->getLocalPoint (menuButton, menuButton->getLocalBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([this] { return panel->isPanelShowing(); }));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 973, 480));

    ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel) && panel->getX() == 0; }));
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, menuWidth, 480));
    EXPECT_TRUE (panel->isVisible());
}

//==============================================================================
TEST_F (MainMenuTest, ChoosingAnEntrySlidesOutFirstAndRunsTheActionFromAPostedCall)
{
    showMenuAndWait();

    struct Seen
    {
        int calls = 0;
        bool panelShowing = true, sliding = false;
    } seen;

    editor->mainMenuItems[3].action = [this, &seen]
    {
        ++seen.calls;
        seen.panelShowing = panel->isPanelShowing();
        seen.sliding = ! slideHasEnded (*panel);
    };

    const auto childrenBefore = editor->getChildren();
    click (*window, rowCentre (3));

    // The click has been handled: the panel is on its way out, the action not yet run.
    EXPECT_FALSE (panel->isPanelShowing());
    EXPECT_EQ (seen.calls, 0);
    EXPECT_EQ (content().list->getNumSelectedRows(), 0) << "the selection is cleared at once";

    // The sliding image was taken before the selection was cleared: it shows row 3
    // highlighted and row 0 in the menu colour.
    const auto& lf = cmn::getAppLookAndFeel();
    auto* image = findNewChild (*editor, childrenBefore);
    ASSERT_NE (image, nullptr);
    const auto snapshot = image->createComponentSnapshot (image->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (snapshot.getPixelAt (240, headerHeight + 3 * rowHeight + 4), lf.menuHighlightColour);
    EXPECT_EQ (snapshot.getPixelAt (240, headerHeight + 0 * rowHeight + 4), lf.menuColour);

    ASSERT_TRUE (pumpUntil ([&seen] { return seen.calls > 0; }));
    EXPECT_EQ (seen.calls, 1);
    EXPECT_FALSE (seen.panelShowing);
    EXPECT_TRUE (seen.sliding) << "the action runs while the menu slides out";

    pump (400);
    EXPECT_EQ (seen.calls, 1) << "clearing the selection runs nothing";
}

TEST_F (MainMenuTest, AboutOpensTheAboutBoxOnlyAfterTheMenuHasStartedToSlideOut)
{
    showMenuAndWait();

    click (*window, rowCentre (3));

    EXPECT_FALSE (panel->isPanelShowing());
    EXPECT_EQ (findDialog (*editor), nullptr) << "the box opens from the posted call, not from the click";

    ASSERT_TRUE (pumpUntil ([this] { return findDialog (*editor) != nullptr; }));
    auto* dialog = findDialog (*editor);
    EXPECT_NE (dynamic_cast<cmn::PluginAboutBox*> (dialog->getContent()), nullptr);
    EXPECT_FALSE (panel->isPanelShowing());

    dialog->postCommandMessage (cmn::FullClientDialog::closeCommandId);
    EXPECT_TRUE (pumpUntil ([this] { return findDialog (*editor) == nullptr; }));
}

TEST_F (MainMenuTest, OpenPresetFolderHandsThePresetFolderToTheFileManager)
{
    cmn::ExternalLauncher::Recorder recorder;
    showMenuAndWait();

    click (*window, rowCentre (1));
    ASSERT_TRUE (pumpUntil ([&recorder] { return ! recorder.openedDocuments.isEmpty(); }));

    EXPECT_EQ (recorder.openedDocuments.size(), 1);
    EXPECT_TRUE (recorder.openedDocuments[0].endsWith ("Vantrel/Plugin_Presets/Quorvex")) << recorder.openedDocuments[0];
    EXPECT_TRUE (juce::File (recorder.openedDocuments[0]).isDirectory());
}

TEST_F (MainMenuTest, ResetToDefaultsAsksAboutUnsavedChangesFirst)
{
    // An edited preset: going to the default preset asks whether to save the changes.
    auto& parameter = *harness.processor->getParameters()[0];
    parameter.setValueNotifyingHost (parameter.getValue() > 0.5f ? 0.1f : 0.9f);
    ASSERT_TRUE (pumpUntil ([this] { return editor->toolbar->presetCombo->modified; }));

    showMenuAndWait();
    click (*window, rowCentre (0));

    ASSERT_TRUE (pumpUntil ([this] { return findDialog (*editor) != nullptr; }));
    EXPECT_EQ (dynamic_cast<cmn::PluginAboutBox*> (findDialog (*editor)->getContent()), nullptr);

    findDialog (*editor)->postCommandMessage (cmn::FullClientDialog::closeCommandId);
    EXPECT_TRUE (pumpUntil ([this] { return findDialog (*editor) == nullptr; }));
}

TEST_F (MainMenuTest, APostedActionDoesNothingOnceTheEditorIsGone)
{
    showMenuAndWait();

    auto calls = std::make_shared<int> (0);
    editor->mainMenuItems[3].action = [calls] { ++*calls; };

    click (*window, rowCentre (3));
    window->removeChildComponent (editor);
    harness.closeEditor();
    editor = nullptr;

    ASSERT_TRUE (quorvex_test::runPostedCalls());
    EXPECT_EQ (*calls, 0);
}

TEST_F (MainMenuTest, SelectedRowIsPaintedInTheHighlightColourWithItsText)
{
    const auto& lf = cmn::getAppLookAndFeel();
    juce::Image selected (juce::Image::ARGB, menuWidth, rowHeight, true);
    juce::Image unselected (juce::Image::ARGB, menuWidth, rowHeight, true);

    {
        juce::Graphics g (selected);
        editor->paintListBoxItem (0, g, menuWidth, rowHeight, true);
    }
    {
        juce::Graphics g (unselected);
        editor->paintListBoxItem (0, g, menuWidth, rowHeight, false);
    }

    EXPECT_EQ (selected.getPixelAt (4, 4), lf.menuHighlightColour);
    EXPECT_EQ (unselected.getPixelAt (4, 4).getAlpha(), 0) << "unselected rows show the list's background";

    // The text starts 12 pixels in: nothing is drawn left of it.
    auto textPixels = 0, pixelsLeftOfIndent = 0;

    for (int y = 0; y < rowHeight; ++y)
        for (int x = 0; x < menuWidth; ++x)
            if (unselected.getPixelAt (x, y).getAlpha() > 0)
                ++(x < 12 ? pixelsLeftOfIndent : textPixels);

    EXPECT_GT (textPixels, 50);
    EXPECT_EQ (pixelsLeftOfIndent, 0);
}

TEST_F (MainMenuTest, HeaderShowsTheLogoInItsBoxOnTheHeaderColour)
{
    auto* header = dynamic_cast<cmn::PluginEditor::MainMenuHeader*> (panel->getTitleBarComponent());
    ASSERT_NE (header, nullptr);
    ASSERT_TRUE (header->logo.isValid());

    const auto image = header->createComponentSnapshot (header->getLocalBounds(), true, 1.0f);
    const auto headerColour = cmn::getAppLookAndFeel().menuHeaderColour;

    EXPECT_EQ (image.getPixelAt (5, 5), headerColour);
    EXPECT_EQ (image.getPixelAt (100, 30), headerColour);

    // The logo box is (15, 15, 30, 30): something other than the header colour is drawn there.
    auto logoPixels = 0;

    for (int y = 15; y < 45; ++y)
        for (int x = 15; x < 45; ++x)
            if (image.getPixelAt (x, y) != headerColour)
                ++logoPixels;

    EXPECT_GT (logoPixels, 30);
}

//==============================================================================
TEST_F (MainMenuTest, EscapeWithAModifierDoesNothingAndPlainEscapeHides)
{
    showMenuAndWait();

    if (! panel->hasKeyboardFocus (true))
        GTEST_SKIP() << "this display did not give the test window the keyboard focus";

    const juce::ModifierKeys modifiers[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                             juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier };

    for (auto modifier : modifiers)
    {
        pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0));
        ASSERT_TRUE (quorvex_test::runPostedCalls());   // a plain Escape hides through a posted call
        EXPECT_TRUE (panel->isPanelShowing()) << "modifier flags " << modifier.getRawFlags();
    }

    pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([this] { return ! panel->isPanelShowing(); }));
}

//==============================================================================
// The keyboard while the menu is out: keys arrive through the window's peer, as the
// windowing system delivers them.
namespace
{
const juce::KeyPress tabKey (juce::KeyPress::tabKey);
const juce::KeyPress shiftTabKey (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

juce::String describeFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr)
        return "nothing";

    return juce::String (typeid (*focused).name()) + " \"" + focused->getName() + "\" at "
         + focused->getScreenBounds().toString();
}
} // namespace

// Two user presets beside the default one, listed by the editor's selector: an arrow key
// that reached the selector would change its selection. Removed again with the object.
struct TwoUserPresets
{
    explicit TwoUserPresets (cmn::PluginEditor& editor)
    {
        for (const auto* name : { "First", "Second" })
        {
            juce::XmlElement preset ("Quorvex");
            preset.setAttribute ("uid", "{" + juce::Uuid().toDashedString() + "}");
            preset.setAttribute ("preset_name", name);
            const auto file = folder.getChildFile (juce::String ("User/") + name + ".qvrx_preset");
            file.getParentDirectory().createDirectory();
            EXPECT_TRUE (preset.writeTo (file));
        }

        editor.presetManager->scanAllPresets();
    }

    ~TwoUserPresets() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("Vantrel/Plugin_Presets/Quorvex");
};

// Every Tab or Shift+Tab leaves the focus in the panel, so the arrow keys never reach the
// preset selector behind the dim layer and Escape still hides the menu.
TEST_F (MainMenuTest, TabAndShiftTabKeepTheFocusInsideTheShownMenu)
{
    ASSERT_NE (editor->presetManager, nullptr);
    TwoUserPresets presets (*editor);
    auto& selector = *editor->toolbar->presetCombo;
    ASSERT_EQ (selector.getNumItems(), 3) << "default, First, Second";
    const auto selectedBefore = selector.getSelectedId();

    // The fixture can show the fault: Down on the focused selector changes its selection.
    ASSERT_TRUE (mouse_injection::activateWindow (*window)) << "the display gave the window no keyboard focus";
    selector.grabKeyboardFocus();
    ASSERT_TRUE (selector.hasKeyboardFocus (false));
    pressKey (*window, juce::KeyPress (juce::KeyPress::downKey));
    ASSERT_TRUE (pumpUntil ([&] { return selector.getSelectedId() != selectedBefore; })) << "Down did not move the selector";
    pressKey (*window, juce::KeyPress (juce::KeyPress::upKey));
    ASSERT_TRUE (pumpUntil ([&] { return selector.getSelectedId() == selectedBefore; }));

    for (const auto& [name, key] : { std::pair { "Tab", tabKey }, std::pair { "Shift+Tab", shiftTabKey } })
    {
        SCOPED_TRACE (name);
        showMenuAndWait();
        ASSERT_TRUE (panel->hasKeyboardFocus (true)) << describeFocus();

        for (int presses = 1; presses <= 4; ++presses)
        {
            pressKey (*window, key);
            EXPECT_TRUE (panel->hasKeyboardFocus (true)) << presses << " presses: focus on " << describeFocus();

            pressKey (*window, juce::KeyPress (juce::KeyPress::upKey));
            pressKey (*window, juce::KeyPress (juce::KeyPress::downKey));
            ASSERT_TRUE (quorvex_test::runPostedCalls());
            EXPECT_EQ (selector.getSelectedId(), selectedBefore) << presses << " presses";
        }

        pressKey (*window, escapeKey);
        EXPECT_TRUE (pumpUntil ([this] { return ! panel->isPanelShowing() && slideHasEnded (*panel) && ! panel->isVisible(); }));
    }
}

// Return after any number of Tabs or Shift+Tabs presses nothing behind the dim layer: no
// dialog of a dimmed toolbar button opens over the menu.
TEST_F (MainMenuTest, ReturnAfterTabbingPressesNothingBehindTheMenu)
{
    for (const auto& [name, key] : { std::pair { "Tab", tabKey }, std::pair { "Shift+Tab", shiftTabKey } })
    {
        for (int presses = 1; presses <= 4; ++presses)
        {
            SCOPED_TRACE (juce::String (presses) + " x " + name);
            showMenuAndWait();

            for (int i = 0; i < presses; ++i)
                pressKey (*window, key);

            const auto focusBeforeReturn = describeFocus();
            pressKey (*window, juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (quorvex_test::runPostedCalls());
            EXPECT_EQ (findDialog (*editor), nullptr) << "Return pressed " << focusBeforeReturn;

            if (auto* dialog = findDialog (*editor))
                dialog->postCommandMessage (cmn::FullClientDialog::closeCommandId);

            panel->showOrHide (false);
            ASSERT_TRUE (pumpUntil ([this] { return findDialog (*editor) == nullptr && slideHasEnded (*panel) && ! panel->isVisible(); }));
        }
    }
}

// A hidden menu takes no keyboard focus: going round the editor with Tab or Shift+Tab never
// lands on it, which would leave the keys with a panel outside the editor. Before the first
// slide the hidden panel is visible, just outside the editor's left edge.
TEST_F (MainMenuTest, TabRoundTheEditorNeverEntersTheHiddenMenu)
{
    auto& menuButton = *editor->toolbar->menuButton;

    for (const bool afterASlide : { false, true })
    {
        if (afterASlide)
        {
            showMenuAndWait();
            panel->showOrHide (false);
            ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel) && ! panel->isSlideUnderWay(); }));
        }

        for (const auto& [name, key] : { std::pair { "Tab", tabKey }, std::pair { "Shift+Tab", shiftTabKey } })
        {
            SCOPED_TRACE (juce::String (name) + (afterASlide ? " after a slide" : " before any slide"));
            menuButton.grabKeyboardFocus();
            ASSERT_TRUE (menuButton.hasKeyboardFocus (false)) << describeFocus();
            juce::Array<juce::Component*> visited;

            for (int presses = 1; presses <= 40; ++presses)
            {
                pressKey (*window, key);
                visited.addIfNotAlreadyThere (juce::Component::getCurrentlyFocusedComponent());
                ASSERT_FALSE (panel->hasKeyboardFocus (true)) << presses << " presses: focus on " << describeFocus();
            }

            EXPECT_GT (visited.size(), 5) << "Tab went round the editor's controls";
        }
    }
}

// Hosts take the editor out of its window and put it back when they move or re-dock it. A
// menu whose slide ended meanwhile is shown when the editor is back on screen, and it holds
// the keyboard focus then: Escape hides it.
TEST_F (MainMenuTest, AMenuThatEndedItsSlideOffScreenHasTheFocusOnceBackOnScreen)
{
    TestWindow otherWindow (editor->getWidth(), editor->getHeight());

    struct Way
    {
        const char* name;
        std::function<void()> takeOff, putBack;
    };

    const Way ways[] = {
        { "out of its window and back", [&] { window->removeChildComponent (editor); }, [&] { window->addAndMakeVisible (*editor); } },
        { "into another window", [&] { window->removeChildComponent (editor); }, [&] { otherWindow.addAndMakeVisible (*editor); } },
        { "its window hidden and shown", [&] { window->setVisible (false); }, [&] { window->setVisible (true); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        panel->showOrHide (true);
        way.takeOff();
        ASSERT_FALSE (editor->isShowing());
        ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel) && ! panel->isSlideUnderWay(); }));

        way.putBack();
        ASSERT_TRUE (editor->isShowing());
        EXPECT_TRUE (panel->isPanelShowing());
        EXPECT_TRUE (panel->hasKeyboardFocus (true)) << "focus on " << describeFocus();

        pressKey (*editor->getTopLevelComponent(), escapeKey);
        EXPECT_TRUE (pumpUntil ([this] { return ! panel->isPanelShowing() && slideHasEnded (*panel) && ! panel->isVisible(); }));

        if (editor->getParentComponent() != window.get())
        {
            otherWindow.removeChildComponent (editor);
            window->addAndMakeVisible (*editor);
        }
    }
}

TEST_F (MainMenuTest, AClickBesideTheMenuHidesItAndTheOverlayShrinksOnceHidden)
{
    showMenuAndWait();

    click (*window, { 600, 200 });
    EXPECT_FALSE (panel->isPanelShowing());
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 973, 480)) << "still covering during the slide-out";

    ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel) && ! panel->isVisible(); }));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 0, 0));
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-menuWidth, 0, menuWidth, 480));
}

// The overlay covers the editor while the menu is out, so a drag-to-close can only start
// outside the editor: here in a second window to the editor's right.
TEST_F (MainMenuTest, DragToCloseReleasedAfter124PixelsSlidesBackAndAfter125SlidesOut)
{
    struct Case
    {
        int releaseX;  // in the editor's coordinates; the menu's right edge starts at 250
        bool staysShown;
    };

    const Case cases[] = { { 126, true }, { 125, false } };

    TestWindow elsewhere (200, 200);
    elsewhere.setTopLeftPosition (window->getRight() + 20, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.releaseX);
        showMenuAndWait();

        const auto toElsewhere = [&] (int editorX)
        { return elsewhere.getLocalPoint (editor, juce::Point<int> (editorX, 200)); };

        drag (elsewhere, { 50, 50 }, { toElsewhere (200), toElsewhere (c.releaseX) });

        EXPECT_EQ (panel->isPanelShowing(), c.staysShown);
        ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel); }));
        pump (30);
        EXPECT_EQ (panel->getX(), c.staysShown ? 0 : -menuWidth);
    }
}

TEST_F (MainMenuTest, HiddenMenuFollowsTheEditorsHeightWithoutAnimating)
{
    editor->setSize (1100, 560);

    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-menuWidth, 0, menuWidth, 560));
    EXPECT_TRUE (slideHasEnded (*panel));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int>());
    EXPECT_EQ (content().getHeight(), 560 - headerHeight);
}

TEST_F (MainMenuTest, ScreenshotWithTheMenuOpen)
{
    const auto before = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    showMenuAndWait();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (quorvex_test::saveScreenshot (image, "main_menu_open.png"));

    // The overlay, black at alpha 0x80, dims the editor right of the menu to about half its
    // brightness; the menu itself is not dimmed.
    const auto& lf = cmn::getAppLookAndFeel();
    EXPECT_EQ (image.getPixelAt (5, headerHeight + rowHeight * 4 + 20), lf.menuColour);

    for (const auto point : { juce::Point<int> (960, 10), juce::Point<int> (600, 300), juce::Point<int> (300, 470) })
        expectDimmedToHalf (before, image, point);
}

// Widening the editor while the menu is out leaves the menu's bounds as they are: the
// overlay must still grow over the new strip on the right, dimming it and taking its
// clicks (here the promo bar's dismiss button, which would otherwise remove the bar).
TEST_F (MainMenuTest, OverlayCoversTheEditorWidenedWhileTheMenuIsOut)
{
    constexpr int wideWidth = 1200, height = 480;

    window->setSize (wideWidth, height);
    editor->setSize (wideWidth, height);
    pump (30);
    const auto before = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editor->setSize (973, height);
    window->setSize (973, height);

    showMenuAndWait();
    window->setSize (wideWidth, height);
    editor->setSize (wideWidth, height);
    pump (30);

    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, menuWidth, height));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, wideWidth, height));

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (quorvex_test::saveScreenshot (image, "main_menu_open_editor_widened.png"));

    ASSERT_NE (editor->promoBar, nullptr);
    auto& promoBar = *editor->promoBar;
    const auto dismissCentre = editor->getLocalPoint (&promoBar, promoBar.getDismissButton().getBounds().getCentre());
    ASSERT_GT (dismissCentre.x, 973) << "the dismiss button lies in the new strip";

    // Every point lies in the strip the widening added.
    for (const auto point : { juce::Point<int> (1100, 10), juce::Point<int> (1150, 300), dismissCentre })
        expectDimmedToHalf (before, image, point);

    click (*window, window->getLocalPoint (editor, dismissCentre));
    EXPECT_FALSE (panel->isPanelShowing()) << "the overlay took the click and hides the menu";
    ASSERT_TRUE (quorvex_test::runPostedCalls());   // a dismiss click would remove the bar through a posted call
    EXPECT_NE (editor->promoBar, nullptr) << "the promo bar's dismiss button got no click";
}

//==============================================================================
namespace
{
// An editor in a window of its own at `x`, counting its main menu's show/hide callbacks
// (the shell's own callback still runs).
struct CountingEditor
{
    explicit CountingEditor (int x)
    {
        editor = &harness.openEditor();
        window = std::make_unique<TestWindow> (editor->getWidth(), editor->getHeight());
        window->setTopLeftPosition (x, 0);
        window->addAndMakeVisible (*editor);
        panel = editor->sidePanel.get();

        auto shellCallback = panel->onPanelShowHide;
        panel->onPanelShowHide = [this, shellCallback] (bool shown)
        {
            ++showHideCalls;
            shellCallback (shown);

            if (afterShowHide)
                afterShowHide (shown);
        };
    }

    ~CountingEditor()
    {
        if (editor != nullptr)
            window->removeChildComponent (editor);

        harness.closeEditor();
        window.reset();
        pump (20);
    }

    // Slides the menu and waits for the end of the slide (its callback).
    bool slide (bool show)
    {
        const auto callsBefore = showHideCalls;
        panel->showOrHide (show);
        return pumpUntil ([this, callsBefore] { return showHideCalls > callsBefore && slideHasEnded (*panel); });
    }

    // Moves the toolbar away from where the editor's layout puts it: the editor's next
    // re-layout puts it back.
    void disturbLayout() { editor->toolbar->setBounds (3, 3, 10, 10); }
    bool layoutUntouched() const { return editor->toolbar->getBounds() == juce::Rectangle<int> (3, 3, 10, 10); }

    EditorHarness harness;
    QuorvexEditor* editor = nullptr;
    std::unique_ptr<TestWindow> window;
    cmn::PluginSidePanel* panel = nullptr;
    int showHideCalls = 0;
    std::function<void (bool)> afterShowHide;   // runs right after the shell's own callback
};

constexpr int relayoutDelayMs = 250;
constexpr int pastRelayoutDelayMs = 400;
} // namespace

// The desktop's animator is shared by every window of the process: a slide of A's menu,
// or any other animation, must not reach B's menu, whether B's menu is out or not.
TEST (MainMenuOfTwoEditors, ASlideInOneEditorLeavesTheOtherEditorAlone)
{
    for (const bool otherMenuOut : { true, false })
    {
        SCOPED_TRACE (otherMenuOut ? "B's menu out" : "B's menu in");
        CountingEditor a (0), b (1000);

        if (otherMenuOut)
        {
            ASSERT_TRUE (b.slide (true));
        }

        pump (pastRelayoutDelayMs);
        const auto bCalls = b.showHideCalls;
        b.disturbLayout();

        for (const bool show : { true, false })
        {
            SCOPED_TRACE (show ? "A slides in" : "A slides out");
            ASSERT_TRUE (a.slide (show));
            const auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (show)
            {
                EXPECT_EQ (focused, a.panel) << "A's shown menu has the keyboard focus";
            }

            pump (pastRelayoutDelayMs);
            EXPECT_EQ (b.showHideCalls, bCalls);
            EXPECT_TRUE (b.layoutUntouched()) << b.editor->toolbar->getBounds().toString();
            EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused);
            EXPECT_EQ (b.panel->isPanelShowing(), otherMenuOut);
        }

        // Any other component slid by the same animator, here in B's own editor.
        auto& animator = juce::Desktop::getInstance().getAnimator();
        auto* statusBar = b.editor->statusBar.get();
        animator.animateComponent (statusBar, statusBar->getBounds(), 1.0f, 100, false, 1.0, 1.0);
        ASSERT_TRUE (pumpUntil ([&] { return ! animator.isAnimating (statusBar); }));
        pump (pastRelayoutDelayMs);
        EXPECT_EQ (b.showHideCalls, bCalls);
        EXPECT_TRUE (b.layoutUntouched());

        // B's own slides still reach B.
        ASSERT_TRUE (b.slide (! otherMenuOut));
        EXPECT_EQ (b.showHideCalls, bCalls + 1);
    }
}

// The editor lays itself out again 250 ms after its menu has hidden. The layout is disturbed
// in the same callback that starts the wait, so no stall can let the re-layout come first.
// JUCE's timer thread may fire a new timer early by up to its own last wait (100 ms between
// its reckonings), so "not at once" is checked as half the delay. A re-layout made at the
// hide itself comes before the disturbance and the wait fails; one posted without delay
// comes within a turn of the loop.
TEST (MainMenuDeferredRelayout, RunsOnceAQuarterSecondAfterAHide)
{
    CountingEditor e (0);
    ASSERT_TRUE (e.slide (true));

    juce::uint32 hiddenAt = 0;
    e.afterShowHide = [&e, &hiddenAt] (bool shown)
    {
        if (shown)
            return;

        hiddenAt = juce::Time::getMillisecondCounter();
        e.disturbLayout();
    };

    ASSERT_TRUE (e.slide (false));
    ASSERT_NE (hiddenAt, 0u);
    ASSERT_TRUE (pumpUntil ([&e] { return ! e.layoutUntouched(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - hiddenAt, (juce::uint32) relayoutDelayMs / 2);
    EXPECT_FALSE (e.editor->relayoutAfterHide.isTimerRunning()) << "one re-layout per hide";
}

constexpr const char* noLeakCheckerMessage = "no leak checker in this process";

// The process that runs this ends right after the editor has closed, with the re-layout still
// pending: a delayed call left with JUCE's timers, rather than owned by the editor, is then
// never freed, and the leak checker the parent test runs it under reports it.
TEST (MainMenuDeferredRelayoutChild, DISABLED_EditorClosedRightAfterAHide)
{
    if (dlsym (RTLD_DEFAULT, "__lsan_do_leak_check") == nullptr)
        GTEST_SKIP() << noLeakCheckerMessage;

    CountingEditor e (0);
    ASSERT_TRUE (e.slide (true));
    ASSERT_TRUE (e.slide (false));
    ASSERT_TRUE (e.editor->relayoutAfterHide.isTimerRunning());
    e.window->removeChildComponent (e.editor);
    e.harness.closeEditor();
    e.editor = nullptr;
}

// Nothing of the pending re-layout outlives the editor: run in a process of its own that
// ends at once, under LeakSanitizer (the one in the sanitizer build, else gcc's stand-alone
// runtime preloaded). Where no leak checker can be loaded there is nothing to check with:
// the test says so and skips.
TEST (MainMenuDeferredRelayout, NothingOfAPendingRelayoutOutlivesTheEditor)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray command { "/usr/bin/env" };
   #if ! defined (__SANITIZE_ADDRESS__)
    command.add ("LD_PRELOAD=liblsan.so.0");
   #endif
    command.addArray ({ "LSAN_OPTIONS=exitcode=23", self,
                        "--gtest_filter=MainMenuDeferredRelayoutChild.DISABLED_EditorClosedRightAfterAHide",
                        "--gtest_also_run_disabled_tests" });

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command));
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (quorvex_test::generousDeadlineMs));

    if (output.contains (noLeakCheckerMessage) && output.contains ("[  SKIPPED ] 1 test"))
    {
        // The dynamic loader names a library it could not preload.
        const auto loaderMessage = output.fromFirstOccurrenceOf ("ld.so", true, false).upToFirstOccurrenceOf ("\n", false, false);
        GTEST_SKIP() << "no leak checker could be loaded into the child process"
                     << (loaderMessage.isNotEmpty() ? " (" + loaderMessage + ")" : juce::String());
    }

    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    EXPECT_FALSE (output.contains ("LeakSanitizer")) << output;
}
