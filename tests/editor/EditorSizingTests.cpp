// The editor's size against the displays it may open on: a size stored on a large monitor
// never makes an editor larger than the display it is on, and stays stored.

#include "EditorTestSupport.h"

#include <vector>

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
