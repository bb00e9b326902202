#include "cmn_PluginEditor.h"

#include "cmn_DesktopWorkArea.h"
#include "cmn_MainMenuContent.h"
#include "cmn_MainMenuHeader.h"
#include "cmn_MainMenuList.h"
#include "cmn_PluginAboutBox.h"
#include "cmn_PluginControlPanel.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginPresetCombo.h"
#include "cmn_PluginPresetManager.h"
#include "cmn_PluginPromoBar.h"
#include "cmn_PluginRightPanel.h"
#include "cmn_PluginSidePanel.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_PluginToolbar.h"
#include "cmn_SpectrumPanel.h"


//==============================================================================
namespace cmn
{
namespace
{
constexpr int tooltipDelayMs = 700;
constexpr float menuFontScale = 1.1f;
constexpr int barHeight = 30;               // toolbar, status bar and the painted top band
constexpr int frequencyLabelStripHeight = 20;
constexpr int controlPanelMarginWidth = 120;
constexpr int controlPanelMarginHeight = 200;
constexpr int maximumEditorSize = 10000;
constexpr int defaultEditorWidth = 640, defaultEditorHeight = 480;
constexpr float frequencyLabelFontHeight = 14.0f;
constexpr int frequencyLabelWidth = 50, frequencyLabelHeight = 15;
constexpr int frequencyLabelCentreOffset = 25;  // half a label: labels are centred on their line
constexpr int frequencyLabelMinX = 3;
constexpr int menuTextIndent = 12;
constexpr const char* presetsPath = "Vantrel/Plugin_Presets/Quorvex"; // in the user's Documents folder

// Where a panel of `panelExtent` pixels starts along an area so that its centre sits at
// `fraction` of the area, kept inside it; a panel larger than the area ends flush with the
// area's far edge because that clamp comes last. The fraction is clamped into 0..1 first
// (NaN counts as 0): every finite value lands where it did, and the arithmetic cannot leave
// the int range whatever the stored value.
int placeAlong (int areaStart, int areaExtent, int panelExtent, float fraction)
{
    const auto f = std::isnan (fraction) ? 0.0f : juce::jlimit (0.0f, 1.0f, fraction);
    const auto offset = (juce::int64) std::nearbyint ((double) ((float) areaExtent * f));

    auto start = (juce::int64) areaStart - panelExtent / 2 + offset;
    start = juce::jmax (start, (juce::int64) areaStart);
    start = juce::jmin (start, (juce::int64) areaStart + areaExtent - panelExtent);
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), start);
}
} // namespace

//==============================================================================
PluginEditor::PluginEditor (PluginProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      pluginProcessor (processor)
{
    auto& lookAndFeel = getAppLookAndFeel();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);
    tooltipWindow->setLookAndFeel (&getLookAndFeel());

    appendMainMenuItems();

    constexpr int mainMenuWidth = 250, mainMenuHeaderHeight = 60;
    constexpr int relayoutAfterHideMs = 250;

    // Side panel: "Panel", 250 wide on the left, no shadow, dim overlay on, slide animated.
    sidePanel = std::make_unique<PluginSidePanel> ("Panel", mainMenuWidth, true, nullptr, true);
    sidePanel->shadowWidth = 0;
    sidePanel->enableDismissComponent (true);

    // Main-menu header (250 x 60) as the side panel's title bar, close button kept.
    auto header = std::make_unique<MainMenuHeader> (*this);
    header->setSize (mainMenuWidth, mainMenuHeaderHeight);
    sidePanel->titleBarHeight = header->getHeight();
    sidePanel->setTitleBarComponent (header.release(), true, true);

    menuFont = lookAndFeel.normalFont.withHeight (lookAndFeel.normalFont.getHeight() * menuFontScale);

    // Main-menu content (list with this editor as model, footer) as the side panel's content.
    sidePanel->setContent (new MainMenuContent (*this), true);

    // Side panel added and made visible; its move and show/hide callbacks re-lay the editor out.
    addAndMakeVisible (*sidePanel);
    sidePanel->onPanelMove = [this] { resized(); };
    sidePanel->onPanelShowHide = [this] (bool shown)
    {
        if (shown)
        {
            resized();

            if (auto* handler = sidePanel->getAccessibilityHandler())
                handler->grabFocus();

            return;
        }

        relayoutAfterHide.startTimer (relayoutAfterHideMs);
    };

    toolbar = std::make_unique<PluginToolbar> (*this);
    addAndMakeVisible (*toolbar);

    statusBar = std::make_unique<PluginStatusBar> (*this);
    addAndMakeVisible (*statusBar);

    promoBar = std::make_unique<PluginPromoBar> (*this);
    addAndMakeVisible (*promoBar);

    // Right panel on this editor, 250 x 250, added hidden.
    rightPanel = std::make_unique<PluginRightPanel> (*this);
    addChildComponent (*rightPanel);

    spectrumPanel = std::make_unique<SpectrumPanel> (*this, processor);
    spectrumPanel->showFrequencyLabels = false; // the editor writes them in the strip below the view
    spectrumPanel->repaint();
    addAndMakeVisible (*spectrumPanel);

    // Scans the preset folder at once and fills the toolbar's selector.
    presetManager = std::make_unique<PluginPresetManager> (processor, presetsPath, toolbar->presetCombo.get());
}

PluginEditor::~PluginEditor()
{
    setRenderEngine (noRenderEngine);

    if (tooltipWindow != nullptr)
        tooltipWindow->setLookAndFeel (nullptr);

    tooltipWindow.reset();
    setLookAndFeel (nullptr);
    // The owning members go in reverse declaration order: checker, promo bar, status bar,
    // control panel, spectrum view, menu, toolbar, right panel, side panel, preset manager.
}

void PluginEditor::appendMainMenuItems()
{
    mainMenuItems.push_back ({ "Reset to defaults", [this]
                               {
                                   if (presetManager != nullptr)
                                       presetManager->gotoPreset (1);
                               } });
    mainMenuItems.push_back ({ "Open preset folder...", [this]
                               {
                                   if (presetManager != nullptr)
                                       presetManager->showPresetFolder();
                               } });
    mainMenuItems.push_back ({ "Check for latest update...", [this] { PluginLatestVersionChecker::checkForLatestUpdate (*this); } });
    mainMenuItems.push_back ({ "About...", [this] { PluginAboutBox::showDialog (*this); } });
}

//==============================================================================
PluginEditor::DeferredRelayout::DeferredRelayout (PluginEditor& editorToLayOut)
    : editor (editorToLayOut)
{
}

PluginEditor::DeferredRelayout::~DeferredRelayout()
{
    stopTimer();
}

void PluginEditor::DeferredRelayout::timerCallback()
{
    stopTimer();
    editor.resized();
}

//==============================================================================
void PluginEditor::initialise()
{
    controlPanel.reset (createPluginCtrlPanel());

    if (controlPanel != nullptr)
    {
        controlPanel->initialize();

        const auto minimumWidth = controlPanel->getWidth() + controlPanelMarginWidth;
        const auto minimumHeight = controlPanel->getHeight() + controlPanelMarginHeight;

        addAndMakeVisible (*controlPanel);

        if (getWidth() >= minimumWidth && getHeight() >= minimumHeight)
            resized();
        else
            setSize (juce::jmax (getWidth(), minimumWidth), juce::jmax (getHeight(), minimumHeight));

        setResizeLimits (minimumWidth, minimumHeight, maximumEditorSize, maximumEditorSize);
    }

    limitSizeToDisplay();

    versionChecker = std::make_unique<PluginLatestVersionChecker>();
    laidOutSize = { getWidth(), getHeight() };
    initialised = true;
}

juce::Rectangle<int> PluginEditor::getDisplayWorkArea() const
{
    return getDesktopWorkAreaFor (*this);
}

void PluginEditor::limitSizeTo (int maxWidth, int maxHeight)
{
    auto width = juce::jmin (getWidth(), maxWidth);
    auto height = juce::jmin (getHeight(), maxHeight);

    if (auto* limits = getConstrainer())
    {
        width = juce::jmax (width, limits->getMinimumWidth());
        height = juce::jmax (height, limits->getMinimumHeight());
    }

    if (width == getWidth() && height == getHeight())
        return;

    const juce::ScopedValueSetter<bool> notTheUsersSize (limitingSize, true);
    setSize (width, height);
}

void PluginEditor::limitSizeToDisplay()
{
    const auto area = getDisplayWorkArea();

    if (! area.isEmpty())
        limitSizeTo (area.getWidth(), area.getHeight());
}

std::pair<int, int> PluginEditor::getDefaultEditorSize()
{
    return { defaultEditorWidth, defaultEditorHeight };
}

const std::vector<PluginEditor::MainMenuHandler>& PluginEditor::getMainMenuItems() const
{
    return mainMenuItems;
}

//==============================================================================
void PluginEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    storeSizeIfChosen();

    auto rest = height;
    auto toolbarHeight = 0;

    if (toolbar != nullptr)
    {
        toolbarHeight = juce::jmin (rest, barHeight);
        toolbar->setBounds (0, 0, width, toolbarHeight);
        rest -= toolbarHeight;
    }

    if (promoBar != nullptr)
    {
        const auto promoHeight = juce::jmin (promoBar->getHeight(), rest);
        promoBar->setBounds (0, toolbarHeight + rest - promoHeight, width, promoHeight);
        rest -= promoHeight;
    }

    if (statusBar != nullptr)
    {
        const auto statusHeight = juce::jmin (rest, barHeight);
        statusBar->setBounds (0, toolbarHeight + rest - statusHeight, width, statusHeight);
        rest -= statusHeight;
    }

    auto contentWidth = width;

    if (rightPanel != nullptr)
    {
        const auto rightWidth = rightPanel->getWidth();
        rightPanel->setBounds (width - rightWidth, toolbarHeight, rightWidth, rest);

        if (rightPanel->isVisible())
            contentWidth = width < rightWidth ? 0 : width - rightWidth;
    }

    if (spectrumPanel != nullptr)
        spectrumPanel->setBounds (0, toolbarHeight, contentWidth,
                                  rest > frequencyLabelStripHeight ? rest - frequencyLabelStripHeight : 0);

    updateControlPanelPosition();
}

void PluginEditor::storeSizeIfChosen()
{
    // A new size reaches resized() only through setBounds: the user's corner, the host, or
    // the display limit. The panels' relayouts call resized() at the size the editor has
    // and store nothing. Only sizes set after the second construction phase count, and
    // none that a display imposes.
    const auto size = std::make_pair (getWidth(), getHeight());
    const auto isNewSize = size != laidOutSize;
    laidOutSize = size;

    if (initialised && isNewSize && ! limitingSize)
        pluginProcessor.setEditorSize (size.first, size.second);
}

//==============================================================================
void PluginEditor::paint (juce::Graphics& g)
{
    const auto& lookAndFeel = getAppLookAndFeel();

    g.fillAll (lookAndFeel.backgroundColour);
    g.setColour (lookAndFeel.toolbarColour);
    g.fillRect (0, 0, getWidth(), juce::jmin (getHeight(), barHeight));

    if (spectrumPanel == nullptr)
        return;

    g.setColour (juce::Colours::silver);
    g.setFont (lookAndFeel.normalFont.withHeight (frequencyLabelFontHeight));

    const auto spectrumBounds = spectrumPanel->getBounds();
    const auto plotArea = spectrumPanel->plotArea;
    const auto& marks = pluginProcessor.frequencyMarks;

    // The last mark closes the scale and carries no label.
    for (size_t i = 0; i + 1 < marks.size(); ++i)
    {
        const auto x = getFrequencyLabelX (marks[i], spectrumBounds.getX(), plotArea.getX(), plotArea.getWidth());
        g.drawFittedText (getFrequencyLabelText (marks[i]),
                          x <= frequencyLabelMinX ? frequencyLabelMinX : x, spectrumBounds.getBottom(),
                          frequencyLabelWidth, frequencyLabelHeight,
                          juce::Justification::centred, 1);
    }
}

float PluginEditor::getFrequencyPosition (float frequency)
{
    // 20 Hz at 0, 20 kHz at 1 on a logarithmic scale of three decades.
    if (frequency <= 0.01f)
        return 0.0f;

    return (float) (std::log ((double) frequency / 20.0) / std::log (1000.0));
}

int PluginEditor::getFrequencyLabelX (float frequency, int spectrumX, int plotX, int plotWidth)
{
    return juce::roundToInt (getFrequencyPosition (frequency) * (float) plotWidth + (float) spectrumX + (float) plotX
                             - (float) frequencyLabelCentreOffset);
}

juce::String PluginEditor::getFrequencyLabelText (float frequency)
{
    if (frequency < 1000.0f)
        return juce::String (frequency) + " Hz";

    // One decimal with halves rounded up: 1250 Hz reads 1.3 kHz.
    const auto tenthsOfKilohertz = std::floor (frequency / 100.0f + 0.5f);
    return juce::String (tenthsOfKilohertz / 10.0f, 1) + " kHz";
}

//==============================================================================
void PluginEditor::updateControlPanelPosition()
{
    if (controlPanel == nullptr)
        return;

    const auto area = getControlPanelArea();
    const auto position = pluginProcessor.controlPanelPosition();
    const auto panelWidth = controlPanel->getWidth();
    const auto panelHeight = controlPanel->getHeight();

    // Centre at the stored fraction of the area, kept inside it; a panel larger than the
    // area ends flush with its right (bottom) edge because that clamp comes last.
    controlPanel->setTopLeftPosition (placeAlong (area.getX(), area.getWidth(), panelWidth, position.x),
                                      placeAlong (area.getY(), area.getHeight(), panelHeight, position.y));
}

const juce::Component& PluginEditor::getControlPanelAreaComponent() const
{
    if (spectrumPanel != nullptr)
        return *spectrumPanel;

    return *this;
}

juce::Rectangle<int> PluginEditor::getControlPanelArea() const
{
    const auto& component = getControlPanelAreaComponent();
    return &component == this ? getLocalBounds() : component.getBounds();
}

juce::Point<float> PluginEditor::getControlPanelPosition (const juce::Point<int>& screenPoint) const
{
    if (controlPanel == nullptr)
        return {};

    const auto& reference = getControlPanelAreaComponent();
    const auto local = reference.getLocalPoint (nullptr, screenPoint);

    const auto fraction = [] (int value, int extent)
    {
        return extent > 0 ? juce::jlimit (0.0f, 1.0f, (float) value / (float) extent) : 0.0f;
    };

    return { fraction (local.x, reference.getWidth()), fraction (local.y, reference.getHeight()) };
}

//==============================================================================
void PluginEditor::setRenderEngine (int engine)
{
    renderEngineName = {};

    if (engine == noRenderEngine)
    {
        renderEngine = noRenderEngine;
        return;
    }

    auto* peer = getTopLevelComponent()->getPeer();

    if (peer == nullptr)
        peer = juce::ComponentPeer::getPeerFor (this);

    if (peer == nullptr)
        return;

    // A peer offers only its own engines (on Linux just the software renderer): a request
    // beyond them takes the last one offered.
    const auto numEngines = peer->getAvailableRenderingEngines().size();

    if (numEngines <= 0)
        return;

    const auto chosen = juce::jlimit (0, numEngines - 1, engine);
    peer->setCurrentRenderingEngine (chosen);

    if (chosen == softwareRenderEngine)
        renderEngineName = "SFT";
    else if (chosen == coreGraphicsRenderEngine)
        renderEngineName = "CG";

    renderEngine = chosen;
}

void PluginEditor::parentHierarchyChanged()
{
    setRenderEngine (getParentComponent() != nullptr ? coreGraphicsRenderEngine : noRenderEngine);

    // Once on screen, the display under the window decides: it may be smaller than the main one.
    if (initialised && getPeer() != nullptr)
        limitSizeToDisplay();
}

//==============================================================================
void PluginEditor::latestVersionCheckingFinished (PluginLatestVersionChecker* checker)
{
    if (checker != nullptr && checker->isFinished() && checker->isNewVersionAvailable())
        checker->askUserAboutNewVersion();
    else
        PluginLatestVersionChecker::currentVersionIsAppOfDate (this);
}

bool PluginEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return presetManager != nullptr && presetManager->isInterestedInFileDrag (files);
}

void PluginEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (presetManager != nullptr)
        presetManager->filesDropped (files);
}

//==============================================================================
int PluginEditor::getNumRows()
{
    return (int) getMainMenuItems().size();
}

void PluginEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto& lookAndFeel = getAppLookAndFeel();

    if (rowIsSelected)
    {
        g.setColour (lookAndFeel.menuHighlightColour);
        g.fillRect (0, 0, width, height);
    }

    if (row < 0 || row >= getNumRows())
        return;

    g.setFont (menuFont);
    g.setColour (lookAndFeel.textColour);
    g.drawText (getMainMenuItems()[(size_t) row].text,
                menuTextIndent, 0, juce::jmax (0, width - 2 * menuTextIndent), juce::jmax (0, height),
                juce::Justification::centredLeft, true);
}

void PluginEditor::selectedRowsChanged (int lastRowSelected)
{
    if (sidePanel == nullptr)
        return;

    // Hidden before the selection is cleared, so that the sliding image shows the chosen row.
    sidePanel->showOrHide (false);

    if (auto* content = dynamic_cast<MainMenuContent*> (sidePanel->getContent()))
        content->list->deselectAllRows();

    runMainMenuItemLater (lastRowSelected);
}

void PluginEditor::runMainMenuItemLater (int row)
{
    if (row < 0 || row >= (int) mainMenuItems.size())
        return;

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PluginEditor> (this), row]
                                     {
                                         if (safeThis != nullptr && row < (int) safeThis->mainMenuItems.size())
                                             if (auto& action = safeThis->mainMenuItems[(size_t) row].action)
                                                 action();
                                     });
}

juce::MouseCursor PluginEditor::getMouseCursorForRow (int)
{
    return juce::MouseCursor::PointingHandCursor;
}
} // namespace cmn
