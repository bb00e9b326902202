#pragma once

#include "cmn_PluginLatestVersionChecker.h"
#include "cmn_PluginProcessor.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace cmn
{
class PluginPresetManager;
class PluginSidePanel;
class PluginRightPanel;
class PluginToolbar;
class SpectrumPanel;
class PluginControlPanel;
class PluginStatusBar;
class PluginPromoBar;

// The editor shell every product editor derives from: owns every panel, the preset
// manager and the update checker, lays them out and keeps the editor size and the
// control panel's position in the processor. Every owning member may be empty.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::ListBoxModel,
                     public PluginLatestVersionChecker::Listener,
                     public juce::FileDragAndDropTarget
{
public:
    struct MainMenuHandler
    {
        juce::String text;
        std::function<void()> action;
    };

    // The main menu's header band and its content (list and footer), defined in files of
    // their own.
    class MainMenuHeader;
    class MainMenuContent;

    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;

    void latestVersionCheckingFinished (PluginLatestVersionChecker* checker) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    virtual std::pair<int, int> getDefaultEditorSize();
    virtual PluginControlPanel* createPluginCtrlPanel() = 0;
    virtual const std::vector<MainMenuHandler>& getMainMenuItems() const;

    // Second construction phase: control panel, size limits, update checker; the size
    // taken from the processor is then limited to the display (see limitSizeToDisplay).
    void initialise();

    // The area windows may cover on the display the editor is on (the desktop's work area
    // where it publishes one): the display under its window once it is on screen, the main
    // display before.
    juce::Rectangle<int> getDisplayWorkArea() const;
    // Reduces the editor to at most maxWidth x maxHeight, never below its minimum size. The
    // result is not stored as the user's size: the stored size stays for a larger display.
    void limitSizeTo (int maxWidth, int maxHeight);
    void limitSizeToDisplay();
    void updateControlPanelPosition();
    juce::Point<float> getControlPanelPosition (const juce::Point<int>& screenPoint) const;
    // Where the control panel may go: the spectrum view's bounds, or the whole editor while
    // there is no spectrum view.
    juce::Rectangle<int> getControlPanelArea() const;
    void setRenderEngine (int engine);

    // Runs main-menu entry `row` on the message thread after the current event, unless the
    // editor is gone by then.
    void runMainMenuItemLater (int row);

    // Frequency labels under the spectrum view: position of a frequency on the 20 Hz to
    // 20 kHz scale (0..1), the label's left edge, and its text.
    static float getFrequencyPosition (float frequency);
    static int getFrequencyLabelX (float frequency, int spectrumX, int plotX, int plotWidth);
    static juce::String getFrequencyLabelText (float frequency);

    static constexpr int softwareRenderEngine = 0;
    static constexpr int coreGraphicsRenderEngine = 1;
    static constexpr int noRenderEngine = 10;

    int renderEngine = noRenderEngine;
    juce::String renderEngineName;
    PluginProcessor& pluginProcessor;
    std::unique_ptr<PluginPresetManager> presetManager;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<PluginSidePanel> sidePanel;
    std::unique_ptr<PluginRightPanel> rightPanel;
    std::unique_ptr<PluginToolbar> toolbar;
    juce::Font menuFont;
    std::vector<MainMenuHandler> mainMenuItems;
    bool initialised = false;
    std::unique_ptr<SpectrumPanel> spectrumPanel;
    std::unique_ptr<PluginControlPanel> controlPanel;
    std::unique_ptr<PluginStatusBar> statusBar;
    std::unique_ptr<PluginPromoBar> promoBar;
    std::unique_ptr<PluginLatestVersionChecker> versionChecker;

    // One re-layout a while after the side panel has hidden. Owned by the editor and
    // stopped with it, so nothing of it outlives the editor.
    class DeferredRelayout : public juce::Timer
    {
    public:
        explicit DeferredRelayout (PluginEditor& editorToLayOut);
        ~DeferredRelayout() override;
        void timerCallback() override;

    private:
        PluginEditor& editor;

        JUCE_DECLARE_NON_COPYABLE (DeferredRelayout)
    };

    // Declared last: it stops before any other member goes.
    DeferredRelayout relayoutAfterHide { *this };

private:
    void appendMainMenuItems();
    // The spectrum view, or the editor while there is none.
    const juce::Component& getControlPanelAreaComponent() const;

    // Stores the editor's size in the processor when the user or the host has just chosen it.
    void storeSizeIfChosen();

    // Set while a display, not the user, sizes the editor.
    bool limitingSize = false;
    // The size of the last layout: a relayout at the same size chose nothing.
    std::pair<int, int> laidOutSize { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
} // namespace cmn
