/*
 * Tests the plugin editor shell through an EditorHarness that owns a processor and opens and
 * closes its editor. The tests cover the opening size, the stored size and the size limits,
 * placement of the control panel from a stored fractional position, the stacking and deletion
 * order of child panels, painting of the background and frequency labels, the choice of render
 * engine, the main menu and preset drops. Sizes are written to the processor when a resize happens
 * after opening and are read back on the next open, so some tests close and reopen through one
 * harness. Deferred work such as menu actions and drops only runs once pumpMessages drives the
 * message loop.
 */
#include "EditorTestSupport.h"

#include "cmn_PluginPresetCombo.h"
#include "cmn_PluginPresetManager.h"
#include "cmn_PluginPromoBar.h"
#include "cmn_PluginRightPanel.h"
#include "cmn_PluginSidePanel.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_PluginToolbar.h"
#include "cmn_SpectrumPanel.h"

#include <cmath>

using quorvex_test::EditorHarness;
using quorvex_test::pumpMessages;

namespace
{
// Registered with the test framework during static initialisation, so it wraps the whole test run;
// the variable exists only to hold the registration.
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

// Front plate 853 x 206 plus the shell's margins of 120 x 200.
constexpr int minimumWidth = 973, minimumHeight = 406;
} // namespace

//==============================================================================
TEST (EditorShellSize, FirstEditorOpensAtMinimumWidthAndDefaultHeight)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    // First opening with nothing stored: the minimum width and a height of 480.
    EXPECT_EQ (editor.getWidth(), 973);
    EXPECT_EQ (editor.getHeight(), 480);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), minimumWidth);
    EXPECT_EQ (constrainer->getMinimumHeight(), minimumHeight);
    EXPECT_EQ (constrainer->getMaximumWidth(), 10000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 10000);
    EXPECT_TRUE (editor.isResizable());

    // Neither the construction size nor the opening size is the user's.
    EXPECT_EQ (h.processor->editorWidth(), -1);
    EXPECT_EQ (h.processor->editorHeight(), -1);
    EXPECT_TRUE (editor.initialised);
    EXPECT_NE (editor.versionChecker, nullptr);
}

TEST (EditorShellSize, StoredSizeOpensWithinTheLimits)
{
    struct Case
    {
        int storedWidth, storedHeight, expectedWidth, expectedHeight;
    };

    // The primary display's user area caps an oversized stored size.
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    const Case cases[] = {
        { 800, 300, 973, 406 },   // below the minimum: enlarged
        { 900, 700, 973, 700 },   // narrower than the minimum only
        { 1200, 700, 1200, 700 }, // as stored
        { -1, 500, 973, 500 },    // one dimension missing: taken as zero, then enlarged
        { 20000, 12000, display.getWidth(), display.getHeight() }, // beyond the limits and the display
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + " x " + juce::String (c.storedHeight));
        EditorHarness h;
        h.processor->setEditorSize (c.storedWidth, c.storedHeight);

        auto& editor = h.openEditor();
        EXPECT_EQ (editor.getWidth(), c.expectedWidth);
        EXPECT_EQ (editor.getHeight(), c.expectedHeight);
        // Opening only reads the stored size: the stored values stay as written, even where the
        // editor had to be enlarged or shrunk.
        EXPECT_EQ (h.processor->editorWidth(), c.storedWidth);
        EXPECT_EQ (h.processor->editorHeight(), c.storedHeight);
    }
}

TEST (EditorShellSize, ResizesAfterOpeningAreStoredAndReused)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    // A resize after opening is written to the processor at once.
    editor.setSize (1100, 650);
    EXPECT_EQ (h.processor->editorWidth(), 1100);
    EXPECT_EQ (h.processor->editorHeight(), 650);

    // A host shrinking through the constrainer stops at the minimum, which is stored.
    editor.setBoundsConstrained ({ 0, 0, 500, 200 });
    EXPECT_EQ (editor.getWidth(), minimumWidth);
    EXPECT_EQ (editor.getHeight(), minimumHeight);
    EXPECT_EQ (h.processor->editorWidth(), minimumWidth);
    EXPECT_EQ (h.processor->editorHeight(), minimumHeight);

    // Constrained growth stops at the 10000 maximum, not at the display size.
    editor.setBoundsConstrained ({ 0, 0, 20000, 12000 });
    EXPECT_EQ (editor.getWidth(), 10000);
    EXPECT_EQ (editor.getHeight(), 10000);

    // The stored 1100 x 700 is what the next editor opened by the harness uses.
    editor.setSize (1100, 700);
    h.closeEditor();

    auto& reopened = h.openEditor();
    EXPECT_EQ (reopened.getWidth(), 1100);
    EXPECT_EQ (reopened.getHeight(), 700);
}

TEST (EditorShellSize, TheProductEditorIsTheOneCreated)
{
    EditorHarness h;
    // createEditorIfNeeded must return the product's editor class and register it as the active
    // editor; editorBeingDeleted before the delete clears that registration.
    auto* editor = h.processor->createEditorIfNeeded();
    EXPECT_NE (dynamic_cast<QuorvexEditor*> (editor), nullptr);
    EXPECT_EQ (h.processor->getActiveEditor(), editor);
    h.processor->editorBeingDeleted (editor);
    delete editor;
}

//==============================================================================
TEST (EditorShellLayout, ControlPanelIsPlacedFromTheStoredPosition)
{
    // The panel's centre goes to the stored fraction of the area, kept inside it. The
    // editor is 973 wide throughout, so the area is 973 wide and a centred panel starts 60 in.
    EditorHarness h;
    auto& editor = h.openEditor();
    auto& panel = *editor.controlPanel;
    // Stores a fractional position, applies it, and returns the area the panel is placed in.
    const auto place = [&] (juce::Point<float> position)
    {
        h.processor->setControlPanelPosition (position);
        editor.updateControlPanelPosition();
        return editor.getControlPanelArea();
    };

    auto area = place ({ 0.5f, 0.0f });
    // Centred at fraction 0.5: (973 - 853) / 2 = 60 from the area's left.
    EXPECT_EQ (panel.getPosition(), area.getPosition().translated (60, 0));
    EXPECT_EQ (panel.getWidth(), 853);
    EXPECT_EQ (panel.getHeight(), 206);

    // (1, 1) puts the panel's bottom-right corner on the area's bottom-right corner.
    area = place ({ 1.0f, 1.0f });
    EXPECT_EQ (panel.getBounds().getBottomRight(), area.getBottomRight());

    area = place ({ 0.0f, 0.0f });
    EXPECT_EQ (panel.getPosition(), area.getPosition());

    // 0.45 of 973 is 437.85: centre at 438, left edge 438 - 426.
    area = place ({ 0.45f, 0.5f });
    EXPECT_EQ (panel.getX(), area.getX() + 12);
    // Vertically, the centre is at round(0.5 × height) and the panel is 206 high, so its top sits
    // 103 above the centre.
    EXPECT_EQ (panel.getY() + 103, area.getY() + juce::roundToInt ((float) area.getHeight() * 0.5f));

    // An area narrower and lower than the panel: flush with its right and bottom edges,
    // sticking out at the left and the top. Plain setSize, as a layout without limits.
    editor.setSize (500, 150);
    area = place ({ 0.5f, 0.0f });
    EXPECT_EQ (panel.getRight(), area.getRight());
    EXPECT_EQ (panel.getBottom(), area.getBottom());
    EXPECT_LT (panel.getX(), area.getX());
    EXPECT_LT (panel.getY(), area.getY());
}

TEST (EditorShellLayout, ControlPanelIsTheLastChild)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    ASSERT_NE (editor.controlPanel, nullptr);
    EXPECT_EQ (editor.controlPanel->getParentComponent(), &editor);
    EXPECT_TRUE (editor.controlPanel->isVisible());

    // Later children are the framework's always-on-top corner resizer only.
    const auto index = editor.getIndexOfChildComponent (editor.controlPanel.get());
    // Every child after the panel must be always on top.
    for (int i = index + 1; i < editor.getNumChildComponents(); ++i)
        EXPECT_TRUE (editor.getChildComponent (i)->isAlwaysOnTop());

    // A later layout places the panel again and stores the size.
    editor.setSize (1000, 500);
    EXPECT_EQ (h.processor->editorWidth(), 1000);
    // At width 1000 the centre fraction of 0.5 puts the centre at 500, so the panel's left edge is
    // 500 - 426 from the area's left.
    EXPECT_EQ (editor.controlPanel->getPosition(), editor.getControlPanelArea().getPosition().translated (-426 + 500, 0));
}

// Children from bottom to top in the order they are made; on closing, the tooltip window
// goes first, then the panels in the reverse order of the members that own them.
TEST (EditorShellLifecycle, ChildrenStackInConstructionOrderAndGoInReverseMemberOrder)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    ASSERT_TRUE (editor.toolbar && editor.statusBar && editor.promoBar && editor.rightPanel && editor.spectrumPanel
                 && editor.controlPanel && editor.sidePanel && editor.tooltipWindow);

    const std::vector<std::pair<const char*, juce::Component*>> stacked {
        { "toolbar", editor.toolbar.get() },   { "status bar", editor.statusBar.get() },
        { "promo bar", editor.promoBar.get() }, { "right panel", editor.rightPanel.get() },
        { "spectrum", editor.spectrumPanel.get() }, { "control panel", editor.controlPanel.get() },
    };

    for (size_t i = 1; i < stacked.size(); ++i)
        EXPECT_LT (editor.getIndexOfChildComponent (stacked[i - 1].second), editor.getIndexOfChildComponent (stacked[i].second))
            << stacked[i - 1].first << " below " << stacked[i].first;

    // The side panel's dismiss overlay is a separate child of the editor; both are always on top,
    // and the side panel stacks above the overlay and above the control panel.
    auto* overlay = editor.sidePanel->getDismissComponent();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), &editor);
    EXPECT_TRUE (editor.sidePanel->isAlwaysOnTop() && overlay->isAlwaysOnTop());
    EXPECT_GT (editor.getIndexOfChildComponent (editor.sidePanel.get()), editor.getIndexOfChildComponent (editor.controlPanel.get()));
    EXPECT_GT (editor.getIndexOfChildComponent (editor.sidePanel.get()), editor.getIndexOfChildComponent (overlay));

    // Records each watched component's ID as it is deleted; the IDs are set to readable names
    // below, so the log reads as a list of names.
    struct DeletionLog : juce::ComponentListener
    {
        void componentBeingDeleted (juce::Component& c) override { order.add (c.getComponentID()); }
        juce::StringArray order;
    } log;

    const std::vector<std::pair<const char*, juce::Component*>> watched {
        { "tooltip", editor.tooltipWindow.get() }, { "side panel", editor.sidePanel.get() },
        { "right panel", editor.rightPanel.get() }, { "toolbar", editor.toolbar.get() },
        { "spectrum", editor.spectrumPanel.get() }, { "control panel", editor.controlPanel.get() },
        { "status bar", editor.statusBar.get() },   { "promo bar", editor.promoBar.get() },
    };

    for (const auto& [name, component] : watched)
    {
        component->setComponentID (name);
        component->addComponentListener (&log);
    }

    h.closeEditor();
    EXPECT_EQ (log.order.joinIntoString (", "),
               "tooltip, promo bar, status bar, control panel, spectrum, toolbar, right panel, side panel");
}

TEST (EditorShellLayout, BarsAtTheMinimumSize)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    editor.setSize (973, 406);

    ASSERT_NE (editor.toolbar, nullptr);
    EXPECT_EQ (editor.toolbar->getBounds(), juce::Rectangle<int> (0, 0, 973, 30));
    EXPECT_LT (editor.getIndexOfChildComponent (editor.toolbar.get()),
               editor.getIndexOfChildComponent (editor.controlPanel.get()));
}

TEST (EditorShellLayout, ControlPanelPositionFromScreenPointIsRelativeAndClamped)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    editor.setTopLeftPosition (40, 30);
    const auto area = editor.getControlPanelArea();
    // The area's top-left in screen coordinates; each case is an offset from it.
    const auto origin = editor.getScreenPosition() + area.getPosition();
    const auto w = (float) area.getWidth();
    const auto hgt = (float) area.getHeight();

    struct Case
    {
        juce::Point<int> local;
        juce::Point<float> expected;
    };

    // Each coordinate is divided by the area's size and clamped to 0..1, so -50 and -1 become 0
    // and 5000 becomes 1.
    const Case cases[] = {
        { { 0, 0 }, { 0.0f, 0.0f } },
        { { area.getWidth(), area.getHeight() }, { 1.0f, 1.0f } },
        { { 486, 120 }, { 486.0f / w, 120.0f / hgt } },
        { { -50, 5000 }, { 0.0f, 1.0f } },
        { { 5000, -1 }, { 1.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        const auto result = editor.getControlPanelPosition (origin + c.local);
        EXPECT_FLOAT_EQ (result.x, c.expected.x);
        EXPECT_FLOAT_EQ (result.y, c.expected.y);
    }
}


//==============================================================================
TEST (EditorShellPaint, BackgroundAndTopBandUseThePalette)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    const auto& lookAndFeel = cmn::getAppLookAndFeel();

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (image);
        editor.paint (g);
    }

    // Rows 0 to 29 are the 30-pixel toolbar band; from row 30 down to the bottom-right corner
    // (972, 479) is background.
    EXPECT_EQ (image.getPixelAt (500, 0).getARGB(), lookAndFeel.toolbarColour.getARGB());
    EXPECT_EQ (image.getPixelAt (500, 29).getARGB(), lookAndFeel.toolbarColour.getARGB());
    EXPECT_EQ (image.getPixelAt (500, 30).getARGB(), lookAndFeel.backgroundColour.getARGB());
    EXPECT_EQ (image.getPixelAt (972, 479).getARGB(), lookAndFeel.backgroundColour.getARGB());
}

TEST (EditorShellPaint, FrequencyLabelTexts)
{
    struct Case
    {
        float frequency;
        const char* text;
    };

    // Below 1000 the text is whole hertz; from 1000 up it is kilohertz with one decimal, so 1250
    // gives 1.3, 1050 gives 1.1 and 10000 gives 10.0.
    const Case cases[] = {
        { 20.0f, "20 Hz" },     { 40.0f, "40 Hz" },     { 640.0f, "640 Hz" },
        { 1250.0f, "1.3 kHz" }, { 2500.0f, "2.5 kHz" }, { 5000.0f, "5.0 kHz" },
        { 10000.0f, "10.0 kHz" }, { 1050.0f, "1.1 kHz" }, { 999.0f, "999 Hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cmn::PluginEditor::getFrequencyLabelText (c.frequency), c.text);
}

TEST (EditorShellPaint, FrequencyLabelPositionsFollowTheLogScale)
{
    // pos(f) = ln(f / 20) / ln(1000); a label starts 25 pixels left of its line.
    EXPECT_FLOAT_EQ (cmn::PluginEditor::getFrequencyPosition (20.0f), 0.0f);
    EXPECT_FLOAT_EQ (cmn::PluginEditor::getFrequencyPosition (20000.0f), 1.0f);
    // Frequencies below 20 clamp to 0.
    EXPECT_FLOAT_EQ (cmn::PluginEditor::getFrequencyPosition (0.01f), 0.0f);
    // 640 Hz: ln(32) / ln(1000) = 3.4657 / 6.9078 ≈ 0.50172.
    EXPECT_NEAR (cmn::PluginEditor::getFrequencyPosition (640.0f), 0.5017166, 1e-6);

    // Spectrum view at x 0 with its plot area at x 3, 967 wide (a 973-pixel view).
    EXPECT_EQ (cmn::PluginEditor::getFrequencyLabelX (20.0f, 0, 3, 967), -22);     // drawn at 3
    EXPECT_EQ (cmn::PluginEditor::getFrequencyLabelX (40.0f, 0, 3, 967), 75);      // 0.1003433 x 967 - 22
    EXPECT_EQ (cmn::PluginEditor::getFrequencyLabelX (10000.0f, 0, 3, 967), 848);  // 0.8996567 x 967 - 22
    // The view's own x adds directly: 848 + 10.
    EXPECT_EQ (cmn::PluginEditor::getFrequencyLabelX (10000.0f, 10, 3, 967), 858);
}

//==============================================================================
TEST (EditorShellRenderEngine, FollowsTheParentAndTheEnginesThePeerOffers)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    // An editor with no parent has no engine and an empty name.
    EXPECT_EQ (editor.renderEngine, cmn::PluginEditor::noRenderEngine);
    EXPECT_TRUE (editor.renderEngineName.isEmpty());

    // No peer: nothing is switched.
    editor.setRenderEngine (cmn::PluginEditor::softwareRenderEngine);
    EXPECT_EQ (editor.renderEngine, cmn::PluginEditor::noRenderEngine);
    EXPECT_TRUE (editor.renderEngineName.isEmpty());

    // Inside a window, as in a host: the preferred engine, or the last one the peer offers.
    juce::Component window;
    window.setSize (editor.getWidth(), editor.getHeight());
    window.addToDesktop (0);
    window.addAndMakeVisible (editor);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto offered = peer->getAvailableRenderingEngines().size();
    ASSERT_GT (offered, 0);
    // The preferred index is coreGraphicsRenderEngine, lowered to the last index the peer offers.
    const auto expectedEngine = juce::jmin (cmn::PluginEditor::coreGraphicsRenderEngine, offered - 1);

    EXPECT_EQ (editor.renderEngine, expectedEngine);
    EXPECT_EQ (editor.renderEngineName, expectedEngine == 0 ? "SFT" : "CG");

    // Losing the parent resets the editor to no engine.
    window.removeChildComponent (&editor);
    EXPECT_EQ (editor.renderEngine, cmn::PluginEditor::noRenderEngine);
    EXPECT_TRUE (editor.renderEngineName.isEmpty());
}

//==============================================================================
TEST (EditorShellMenu, FourEntriesInMenuOrder)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    const auto& items = editor.getMainMenuItems();
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "Reset to defaults");
    EXPECT_EQ (items[1].text, "Open preset folder...");
    EXPECT_EQ (items[2].text, "Check for latest update...");
    EXPECT_EQ (items[3].text, "About...");
    EXPECT_EQ (editor.getNumRows(), 4);

    // Every entry carries an action.
    for (const auto& item : items)
        EXPECT_TRUE (item.action != nullptr);

    EXPECT_FLOAT_EQ (editor.menuFont.getHeight(), 17.6f);
    EXPECT_EQ (editor.getMouseCursorForRow (0), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (EditorShellMenu, ChosenEntryRunsAfterTheCurrentEventAndNotOnceTheEditorIsGone)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    int runs = 0;
    // Replaces the action of the fourth entry with a counter.
    editor.mainMenuItems[3].action = [&runs] { ++runs; };

    // Queued rather than run: nothing happens until the message loop runs.
    editor.runMainMenuItemLater (3);
    EXPECT_EQ (runs, 0);
    pumpMessages();
    EXPECT_EQ (runs, 1);

    editor.runMainMenuItemLater (4);  // no such entry
    editor.runMainMenuItemLater (-1);
    pumpMessages();
    EXPECT_EQ (runs, 1);

    // Queued and then the editor closed: the queued call does nothing.
    editor.runMainMenuItemLater (3);
    h.closeEditor();
    pumpMessages();
    EXPECT_EQ (runs, 1);
}

TEST (EditorShellPresets, ManagerFillsTheToolbarSelectorAndTakesPresetFileDrops)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    ASSERT_NE (editor.presetManager, nullptr);
    ASSERT_NE (editor.toolbar, nullptr);
    ASSERT_NE (editor.toolbar->presetCombo, nullptr);

    // The built-in default preset at least, selected.
    EXPECT_GE (editor.toolbar->presetCombo->getNumItems(), 1);
    EXPECT_EQ (editor.toolbar->presetCombo->getSelectedId(), 1);

    // A drag is accepted when at least one file has the preset extension, in either case.
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/tmp/a.txt", "/tmp/Bass.QVRX_PRESET" }));
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/tmp/a.txt" }));

    // The drop reaches the manager: a file that cannot be read is imported all the same,
    // as "dropped_preset", which the selector then goes to.
    editor.filesDropped ({ "/tmp/quorvex_missing_file.qvrx_preset" }, 10, 10);
    pumpMessages();
    EXPECT_NE (h.processor->presetGuid, cmn::builtInDefaultPresetGuid);
    EXPECT_EQ (editor.toolbar->presetCombo->getText(), "dropped_preset");
    const auto selected = editor.toolbar->presetCombo->getSelectedId();
    // The imported item is the last one the manager added.
    EXPECT_EQ (selected, editor.presetManager->lastItemId);

    // Without a preset manager every drag is refused and a drop does nothing.
    editor.presetManager.reset();
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/tmp/Bass.qvrx_preset" }));
    editor.filesDropped ({ "/tmp/quorvex_missing_file.qvrx_preset" }, 10, 10);
    pumpMessages();
    EXPECT_EQ (editor.toolbar->presetCombo->getSelectedId(), selected);
}

//==============================================================================
TEST (EditorShellScreenshot, WholeEditorAtItsFirstSize)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    ASSERT_EQ (editor.getBounds().getWidth(), 973);
    ASSERT_EQ (editor.getBounds().getHeight(), 480);

    juce::Component window;
    window.setSize (editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    window.addToDesktop (0);
    window.setVisible (true);
    // 200 ms of message loop lets the window and editor paint before the snapshot is taken.
    pumpMessages (200);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 973);
    EXPECT_EQ (image.getHeight(), 480);
    EXPECT_TRUE (quorvex_test::saveScreenshot (image, "editor_first_size.png"));

    // Detaches the editor, which the harness still owns, before the local window is destroyed.
    window.removeChildComponent (&editor);
}
