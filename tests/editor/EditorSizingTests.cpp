// The editor's size against the displays it may open on: a size stored on a large monitor
// never makes an editor larger than the display it is on, and stays stored.

#include "EditorTestSupport.h"
#include "MenuTestSupport.h"

#include "cmn_PluginPromoBar.h"
#include "cmn_PluginSidePanel.h"
#include "cmn_PluginToolbar.h"

#include <functional>
#include <vector>

#include "DesktopWorkAreaSupport.h"

namespace
{
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

using Display = juce::Displays::Display;

// Puts a display list of the test's own in place of the desktop's for the test's lifetime.
class ScopedDisplays
{
public:
    explicit ScopedDisplays (const std::vector<Display>& replacement)
        : displays (const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays())),
          saved (displays.displays)
    {
        displays.displays.clearQuick();

        for (const auto& display : replacement)
            displays.displays.add (display);
    }

    ~ScopedDisplays() { displays.displays = saved; }

private:
    juce::Displays& displays;
    juce::Array<Display> saved;
};

// A display like the real main one, at `total` with the panels leaving it `user`.
Display makeDisplay (juce::Rectangle<int> total, juce::Rectangle<int> user, bool isMain)
{
    auto display = *juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    display.isMain = isMain;
    display.totalArea = total;
    display.userArea = user;
    display.topLeftPhysical = total.getPosition();
    return display;
}

// The editor's own limits, from an editor opened at its defaults.
juce::Point<int> minimumEditorSize()
{
    quorvex_test::EditorHarness h;
    const auto* limits = h.openEditor().getConstrainer();
    return { limits->getMinimumWidth(), limits->getMinimumHeight() };
}
} // namespace

// Before it is on screen the editor is limited to the main display's user area (what the
// panels leave); a stored size that fits is used as stored, and no limit is stored.
TEST (EditorSizing, StoredSizeIsLimitedToTheMainDisplaysUserArea)
{
    const auto minimum = minimumEditorSize();
    const auto user = juce::Rectangle<int> (0, 40, minimum.x + 300, minimum.y + 200);
    const ScopedDisplays displays ({ makeDisplay (user.withY (0).withHeight (user.getBottom()), user, true),
                                     makeDisplay ({ user.getRight(), 0, 4000, 3000 }, { user.getRight(), 0, 4000, 3000 }, false) });

    const struct
    {
        int storedWidth, storedHeight, expectedWidth, expectedHeight;
    } cases[] = {
        { 3000, 2500, user.getWidth(), user.getHeight() },
        { 3000, minimum.y + 50, user.getWidth(), minimum.y + 50 },
        { minimum.x + 50, 2500, minimum.x + 50, user.getHeight() },
        { minimum.x + 10, minimum.y + 10, minimum.x + 10, minimum.y + 10 },
        { user.getWidth(), user.getHeight(), user.getWidth(), user.getHeight() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + " x " + juce::String (c.storedHeight));
        quorvex_test::EditorHarness h;
        h.processor->setEditorSize (c.storedWidth, c.storedHeight);

        const auto& editor = h.openEditor();
        EXPECT_EQ (editor.getWidth(), c.expectedWidth);
        EXPECT_EQ (editor.getHeight(), c.expectedHeight);
        EXPECT_EQ (h.processor->getEditorSize(), std::make_pair (c.storedWidth, c.storedHeight)) << "the stored size changed";
    }
}

// A display smaller than the editor's own minimum cannot hold it: the minimum wins, so the
// editor's controls stay usable.
TEST (EditorSizing, MinimumSizeWinsOverADisplayTooSmallForIt)
{
    const auto minimum = minimumEditorSize();
    const auto tiny = juce::Rectangle<int> (minimum.x - 100, minimum.y - 100);
    const ScopedDisplays displays ({ makeDisplay (tiny, tiny, true) });

    quorvex_test::EditorHarness h;
    h.processor->setEditorSize (3000, 2500);
    const auto& editor = h.openEditor();
    EXPECT_EQ (editor.getWidth(), minimum.x);
    EXPECT_EQ (editor.getHeight(), minimum.y);
}

// Once on screen, the display under the editor's window decides: a host window on a smaller
// second display gets an editor within that display, and the stored size stays. A size the
// user then chooses is stored again.
TEST (EditorSizing, OnScreenTheDisplayUnderTheWindowLimitsTheEditorAndUserSizesAreStored)
{
    const auto minimum = minimumEditorSize();
    const auto main = juce::Rectangle<int> (0, 0, 4000, 3000);
    const auto secondUser = juce::Rectangle<int> (main.getRight(), 0, minimum.x + 200, minimum.y + 100);
    const ScopedDisplays displays ({ makeDisplay (main, main, true),
                                     makeDisplay (secondUser.withHeight (secondUser.getHeight() + 40), secondUser, false) });

    quorvex_test::EditorHarness h;
    h.processor->setEditorSize (2000, 1500);
    auto& editor = h.openEditor();
    ASSERT_EQ (editor.getWidth(), 2000) << "the main display holds the stored size";

    // The host's window, opened on the second display.
    juce::Component hostWindow;
    hostWindow.setBounds (secondUser.getX() + 10, secondUser.getY() + 10, editor.getWidth(), editor.getHeight());
    hostWindow.addAndMakeVisible (editor);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    EXPECT_EQ (editor.getWidth(), secondUser.getWidth());
    EXPECT_EQ (editor.getHeight(), secondUser.getHeight());
    EXPECT_EQ (h.processor->getEditorSize(), std::make_pair (2000, 1500)) << "the stored size changed";

    editor.setSize (minimum.x + 20, minimum.y + 30);
    EXPECT_EQ (h.processor->getEditorSize(), std::make_pair (minimum.x + 20, minimum.y + 30)) << "the user's size was not stored";

    hostWindow.removeChildComponent (&editor);
}

namespace
{
// A stored size larger than the display: the editor opens limited to it, inside a host's
// window, with the stored size kept.
class LimitedEditorInAWindow
{
public:
    static constexpr int storedWidth = 3000, storedHeight = 2500;

    LimitedEditorInAWindow()
    {
        h.processor->setEditorSize (storedWidth, storedHeight);
        editor = &h.openEditor();
        window = std::make_unique<menu_test::TestWindow> (editor->getWidth(), editor->getHeight());
        window->addAndMakeVisible (*editor);

        // The editor's own reaction to the panel's show and hide runs first; the test then
        // learns that a hide has ended (the editor's relayout after it is due then).
        auto& panel = *editor->sidePanel;
        panel.onPanelShowHide = [this, editorsReaction = panel.onPanelShowHide] (bool shown)
        {
            editorsReaction (shown);
            hidesEnded += shown ? 0 : 1;
        };
    }

    ~LimitedEditorInAWindow()
    {
        window->removeChildComponent (editor);
        h.closeEditor();
    }

    std::pair<int, int> editorSize() const { return { editor->getWidth(), editor->getHeight() }; }

    void click (juce::Component& target, juce::Point<int> local) { mouse_injection::click (*window, target, local); }

    // Opens the main menu with the toolbar's button and waits until it is out and laid out.
    bool openMainMenu()
    {
        auto& button = *editor->toolbar->menuButton;
        click (button, button.getLocalBounds().getCentre());
        auto& panel = *editor->sidePanel;
        return menu_test::pumpUntil ([&] { return panel.isPanelShowing() && menu_test::slideHasEnded (panel) && panel.getX() == 0; });
    }

    // Waits until the menu's hide has ended and the editor's relayout after it has run.
    bool waitUntilTheMainMenuHasClosed()
    {
        return menu_test::pumpUntil ([&] { return hidesEnded > 0 && ! editor->relayoutAfterHide.isTimerRunning(); });
    }

    quorvex_test::EditorHarness h;
    QuorvexEditor* editor = nullptr;
    std::unique_ptr<menu_test::TestWindow> window;
    int hidesEnded = 0;
};
} // namespace

// The panels lay the editor out again at the size it has (the main menu's slide and its
// relayout after hiding, the promo bar's dismissal): none of them is a size the user chose,
// so a size limited to a small display never replaces the one stored on a larger monitor.
// A size the user drags with the corner, or the host sets, is stored.
TEST (EditorSizing, OnlySizesTheUserOrTheHostChoseAreStored)
{
    const auto display = juce::Rectangle<int> (1280, 800);
    const ScopedDisplays displays ({ makeDisplay (display, display, true) });
    using Editor = LimitedEditorInAWindow;

    const struct
    {
        const char* name;
        std::function<bool (Editor&)> act; // false when the action could not be completed
        bool chosenByTheUser;
    } cases[] = {
        { "main menu opened and closed with its close button", [] (Editor& e)
          {
              if (! e.openMainMenu())
                  return false;

              auto& close = *e.editor->sidePanel->getCloseButton();
              e.click (close, close.getLocalBounds().getCentre());
              return e.waitUntilTheMainMenuHasClosed();
          }, false },
        { "main menu opened and closed by a click on the dimmed editor", [] (Editor& e)
          {
              if (! e.openMainMenu())
                  return false;

              auto& overlay = *e.editor->sidePanel->getDismissComponent();
              e.click (overlay, overlay.getLocalBounds().getCentre().translated (200, 0));
              return e.waitUntilTheMainMenuHasClosed();
          }, false },
        { "main menu opened and left open", [] (Editor& e) { return e.openMainMenu(); }, false },
        { "promo bar dismissed", [] (Editor& e)
          {
              auto& dismiss = e.editor->promoBar->getDismissButton();
              e.click (dismiss, dismiss.getLocalBounds().getCentre());
              return menu_test::pumpUntil ([&] { return e.editor->promoBar == nullptr; });
          }, false },
        { "corner dragged by the user", [] (Editor& e)
          {
              auto& corner = *e.editor->resizableCorner;
              const auto grip = corner.getLocalBounds().getCentre();
              mouse_injection::drag (*e.window, corner, grip, grip.translated (-100, -60));
              return e.editorSize() == std::make_pair (1180, 740);
          }, true },
        { "size set by the host", [] (Editor& e)
          {
              e.editor->setSize (1100, 700);
              return true;
          }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Editor e;
        ASSERT_EQ (e.editorSize(), std::make_pair (display.getWidth(), display.getHeight())) << "not limited to the display";
        ASSERT_EQ (e.h.processor->getEditorSize(), std::make_pair (Editor::storedWidth, Editor::storedHeight));

        ASSERT_TRUE (c.act (e)) << "the action did not complete";

        if (c.chosenByTheUser)
            EXPECT_EQ (e.h.processor->getEditorSize(), e.editorSize()) << "the chosen size was not stored";
        else
            EXPECT_EQ (e.h.processor->getEditorSize(), std::make_pair (Editor::storedWidth, Editor::storedHeight))
                << "a relayout stored the size it saw";
    }
}

// A desktop with panels publishes the area they leave as _NET_WORKAREA: the editor is
// limited to the part of the current desktop's work area on its display; to the whole
// display where none is published or none lies on it. The stored size stays.
TEST (EditorSizing, TheDesktopsWorkAreaLimitsTheEditor)
{
    const auto screen = juce::Rectangle<int> (1280, 800);
    const ScopedDisplays displays ({ makeDisplay (screen, screen, true) });
    const quorvex_test::DisplayConnection x; // the framework's own connection keeps the server from resetting
    ASSERT_NE (x.display, nullptr) << "needs an X display";

    using Areas = std::vector<juce::Rectangle<int>>;
    const struct
    {
        const char* name;
        Areas workAreas;
        int currentDesktop;
        std::pair<int, int> expectedSize;
    } cases[] = {
        { "none published", {}, -1, { 1280, 800 } },
        { "top panel", { { 0, 40, 1280, 760 } }, -1, { 1280, 760 } },
        { "left panel", { { 60, 0, 1220, 800 } }, -1, { 1220, 800 } },
        { "top and bottom panels", { { 0, 30, 1280, 740 } }, -1, { 1280, 740 } },
        { "one work area across two monitors", { { 0, 40, 2560, 760 } }, -1, { 1280, 760 } },
        { "the second of two desktops is current", { { 0, 0, 1280, 800 }, { 0, 40, 1280, 700 } }, 1, { 1280, 700 } },
        { "current desktop beyond the published ones", { { 0, 40, 1280, 760 } }, 5, { 1280, 760 } },
        { "work area off this display", { { 2000, 0, 600, 600 } }, -1, { 1280, 800 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const quorvex_test::ScopedWorkArea workArea (x.display, c.workAreas, c.currentDesktop);

        quorvex_test::EditorHarness h;
        h.processor->setEditorSize (3000, 2500);
        const auto& editor = h.openEditor();
        EXPECT_EQ (std::make_pair (editor.getWidth(), editor.getHeight()), c.expectedSize);
        EXPECT_EQ (h.processor->getEditorSize(), std::make_pair (3000, 2500)) << "the stored size changed";
    }
}

// One work area spans every monitor; on screen, the part of it on the display under the
// host's window limits the editor: a top panel across both monitors takes its 40 pixels
// from the smaller second one too.
TEST (EditorSizing, OnScreenThePartOfTheWorkAreaOnTheWindowsDisplayLimitsTheEditor)
{
    const auto main = juce::Rectangle<int> (0, 0, 2560, 1440);
    const auto second = juce::Rectangle<int> (main.getRight(), 0, 1280, 800);
    const ScopedDisplays displays ({ makeDisplay (main, main, true), makeDisplay (second, second, false) });
    const quorvex_test::DisplayConnection x; // the framework's own connection keeps the server from resetting
    ASSERT_NE (x.display, nullptr) << "needs an X display";
    const quorvex_test::ScopedWorkArea workArea (x.display, { { 0, 40, main.getWidth() + second.getWidth(), 1400 } });

    quorvex_test::EditorHarness h;
    h.processor->setEditorSize (2000, 1300);
    auto& editor = h.openEditor();
    ASSERT_EQ (std::make_pair (editor.getWidth(), editor.getHeight()), std::make_pair (2000, 1300))
        << "the main display's work area holds the stored size";

    juce::Component hostWindow;
    hostWindow.setBounds (second.getX() + 10, 50, editor.getWidth(), editor.getHeight());
    hostWindow.addAndMakeVisible (editor);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    EXPECT_EQ (std::make_pair (editor.getWidth(), editor.getHeight()), std::make_pair (second.getWidth(), 760));
    EXPECT_EQ (h.processor->getEditorSize(), std::make_pair (2000, 1300)) << "the stored size changed";

    hostWindow.removeChildComponent (&editor);
}
