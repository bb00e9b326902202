/*
 * Builds the editor's top toolbar: a centred preset combo, a menu button that slides the editor's
 * side panel in, undo and redo, preset save, save-as, delete and step buttons, and a hidden red
 * button that opens the standalone client's audio settings. The toolbar listens to the processor's
 * undo manager and to the combo, and on each change message from either it sets which buttons are
 * enabled. Preset actions that may ask a question are posted to the message loop and run only if
 * the toolbar and the preset manager are still there. All sizes in resized follow the bar's inner
 * height.
 */
#include "cmn_PluginToolbar.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginPresetManager.h"
#include "cmn_PluginUtils.h"

#include "cmn_PluginSidePanel.h"
#include "cmn_StndlPluginClientWnd.h"

#include <optional>

namespace cmn
{
namespace
{
namespace Icon
{
constexpr int inputMuted = 8, deletePreset = 10, savePreset = 11, nextPreset = 17, menu = 21, prevPreset = 22,
              redo = 24, savePresetAs = 26, undo = 27;
}

constexpr int horizontalInset = 6, verticalInset = 2;
constexpr int sideButtonWidth = 30;
constexpr int menuEdgeIndent = 7;
constexpr int selectorGap = 4;
constexpr float groupWidthInButtons = 6.5f;
// About half opacity for the disabled icon colour.
constexpr juce::uint8 disabledAlpha = 0x80;
constexpr float plateColourChange = 0.4f;
} // namespace

//==============================================================================
void PluginToolbar::InputMutedButtonLF::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                                                           bool highlighted, bool down)
{
    // Pressed darkens the plate and hover brightens it; the plate fills the whole button with
    // corner radii of an eighth of its width and height, e.g. 3 px on a 24 px button.
    const auto colour = down ? juce::Colours::red.darker (plateColourChange)
                             : highlighted ? juce::Colours::red.brighter (plateColourChange) : juce::Colours::red;
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();

    juce::Path plate;
    plate.addRoundedRectangle (0.0f, 0.0f, w, h, w / 8.0f, h / 8.0f);
    g.setColour (colour);
    g.fillPath (plate);
}

//==============================================================================
PluginToolbar::PluginToolbar (PluginEditor& e)
    : editor (e)
{
    setOpaque (true);

    menuButton = makeButton (Icon::menu, {}, [this]
    {
        // The editor may have no side panel; the button then does nothing.
        if (editor.sidePanel != nullptr)
            editor.sidePanel->showOrHide (true);
    });
    undoButton = makeButton (Icon::undo, "Undo", [this] { editor.pluginProcessor.undoManager.undo(); });
    redoButton = makeButton (Icon::redo, "Redo", [this] { editor.pluginProcessor.undoManager.redo(); });
    savePresetButton = makeButton (Icon::savePreset, "Save preset", [this]
    {
        postToPresetManager (*savePresetButton, [] (auto& m) { m.saveCurrentPreset(); });
    });
    savePresetAsButton = makeButton (Icon::savePresetAs, "Save preset as", [this]
    {
        postToPresetManager (*savePresetAsButton, [] (auto& m) { m.saveCurrentPresetAskUserForName (nullptr); });
    });
    prevPresetButton = makeButton (Icon::prevPreset, "Previous preset", [this]
    {
        if (editor.presetManager != nullptr)
        {
            // Stepping runs at once, inside the click; the opener lives only until the call
            // returns.
            FullClientDialog::OpenedBy opener (*prevPresetButton);
            editor.presetManager->gotoPrevPreset();
        }
    });
    nextPresetButton = makeButton (Icon::nextPreset, "Next preset", [this]
    {
        if (editor.presetManager != nullptr)
        {
            FullClientDialog::OpenedBy opener (*nextPresetButton);
            editor.presetManager->gotoNextPreset();
        }
    });
    deletePresetButton = makeButton (Icon::deletePreset, "Delete preset", [this]
    {
        postToPresetManager (*deletePresetButton, [] (auto& m) { m.deleteCurrentPresetAskUser(); });
    });

    const auto white = juce::Colours::white;
    // The same white is passed for every colour, so the icon looks the same in every state.
    inputMutedButton = PluginUtils::createDrawableButton (Icon::inputMuted, white, white, white, white, white);
    inputMutedButton->setOpaque (false);
    inputMutedButton->setTooltip ("Audio input is muted to avoid feedback loop...");
    juce::Component::SafePointer<PluginToolbar> safeThis (this);
    inputMutedButton->onClick = [safeThis]
    {
        // The settings dialog opens after the click has returned, and not at all if the toolbar
        // was deleted in between.
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->showAudioSettings();
        });
    };
    // Added hidden; resized places it only while it is visible.
    addChildComponent (*inputMutedButton);
    inputMutedLookAndFeel = std::make_unique<InputMutedButtonLF>();
    // The destructor detaches this look and feel before the object holding it is destroyed.
    inputMutedButton->setLookAndFeel (inputMutedLookAndFeel.get());

    presetCombo = std::make_unique<PluginPresetCombo> (editor);
    presetCombo->addChangeListener (this);
    addAndMakeVisible (*presetCombo);

    editor.pluginProcessor.undoManager.addChangeListener (this);

    // The first refresh of the enabled states comes on the next turn of the message loop.
    presetCombo->sendChangeMessage();
}

PluginToolbar::~PluginToolbar()
{
    // Each listener registration is undone here so neither broadcaster calls back into a destroyed
    // toolbar.
    editor.pluginProcessor.undoManager.removeChangeListener (this);
    inputMutedButton->setLookAndFeel (nullptr);
    presetCombo->removeChangeListener (this);
}

std::unique_ptr<juce::DrawableButton> PluginToolbar::makeButton (int iconId, const juce::String& tooltip,
                                                                 std::function<void()> action)
{
    const auto& lf = getAppLookAndFeel();
    // The colours come from the app look and feel; the disabled one is the dim text colour at half
    // alpha.
    auto button = PluginUtils::createDrawableButton (iconId, lf.dimTextColour, lf.textColour, lf.dimTextColour,
                                                     lf.dimTextColour.withAlpha (disabledAlpha), lf.accentColour);
    button->setOpaque (false);
    button->setTooltip (tooltip);
    button->onClick = std::move (action);
    addAndMakeVisible (*button);
    return button;
}

void PluginToolbar::postToPresetManager (juce::Button& pressed, std::function<void (PluginPresetManager&)> action)
{
    // Posted so that the click finishes before a question opens; nothing runs once the
    // toolbar (and with it the editor) is gone. A question it opens gives the focus back to
    // the button pressed.
    juce::Component::SafePointer<PluginToolbar> safeThis (this);
    juce::Component::SafePointer<juce::Button> safeButton (&pressed);

    juce::MessageManager::callAsync ([safeThis, safeButton, action]
    {
        // The preset manager is checked again when the call runs, since it may be absent even
        // though it was present at the click.
        if (safeThis == nullptr || safeThis->editor.presetManager == nullptr)
            return;

        // Optional because the button may have been deleted while the call waited; the action then
        // runs without an opener.
        std::optional<FullClientDialog::OpenedBy> opener;

        if (safeButton != nullptr)
            opener.emplace (*safeButton);

        action (*safeThis->editor.presetManager);
    });
}

void PluginToolbar::showAudioSettings()
{
    // Outside a standalone client window no such parent is found and nothing happens.
    if (auto* clientWindow = findParentComponentOfClass<StndlPluginClientWnd>())
        clientWindow->getPluginHolder().showAudioSettingsDialog (clientWindow);
}

//==============================================================================
void PluginToolbar::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().toolbarColour);
}

void PluginToolbar::resized()
{
    auto area = getLocalBounds().reduced (horizontalInset, verticalInset);
    const int h = area.getHeight();

    // Centred in the inset area before anything else takes space, e.g. width 600 and a combo 200
    // wide give area x 6 and width 588, so comboX is 200.
    const int comboX = area.getX() + (area.getWidth() - presetComboWidth) / 2;
    presetCombo->setBounds (comboX, verticalInset, presetComboWidth, h);

    menuButton->setEdgeIndent (menuEdgeIndent);
    menuButton->setBounds (area.removeFromLeft (sideButtonWidth));

    // Clamped so that in a narrow bar the parts beside the combo become empty rather than
    // inverted.
    auto left = area.withRight (juce::jmax (area.getX(), comboX));
    auto right = area.withLeft (juce::jmin (area.getRight(), comboX + presetComboWidth));

    left.removeFromRight (selectorGap);
    prevPresetButton->setBounds (left.removeFromRight (sideButtonWidth));

    // The group is 6.5 heights wide: with h 26 it is 169 px, holding save, a gap, save-as, a gap
    // and undo from the left and redo at the right end, leaving 13 px between undo and redo.
    const int groupWidth = juce::roundToInt (groupWidthInButtons * (float) h);
    juce::Rectangle<int> group (left.getX() + (left.getWidth() - groupWidth) / 2, left.getY(), groupWidth, h);
    savePresetButton->setBounds (group.removeFromLeft (h));
    group.removeFromLeft (h);
    savePresetAsButton->setBounds (group.removeFromLeft (h));
    group.removeFromLeft (h);
    undoButton->setBounds (group.removeFromLeft (h));
    redoButton->setBounds (group.removeFromRight (h));

    right.removeFromLeft (selectorGap);
    // Right of the combo: gap, next, an h-wide space, delete, another space, and what remains
    // centres the muted-input button.
    nextPresetButton->setBounds (right.removeFromLeft (sideButtonWidth));
    right.removeFromLeft (h);
    deletePresetButton->setBounds (right.removeFromLeft (h));
    right.removeFromLeft (h);

    if (inputMutedButton->isVisible())
        inputMutedButton->setBounds (right.getX() + (right.getWidth() - h) / 2, verticalInset, h, h);
}

void PluginToolbar::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& undoManager = editor.pluginProcessor.undoManager;

    // Messages from any other broadcaster are ignored.
    if (source != &undoManager && source != static_cast<juce::ChangeBroadcaster*> (presetCombo.get()))
        return;

    auto* presetManager = editor.presetManager.get();
    // Delete needs a user preset, and save also needs something to undo or redo.
    const bool isUser = presetManager != nullptr && presetManager->isUserPreset (0);
    const bool canUndo = undoManager.canUndo();
    const bool canRedo = undoManager.canRedo();

    undoButton->setEnabled (canUndo);
    redoButton->setEnabled (canRedo);
    deletePresetButton->setEnabled (isUser);
    savePresetButton->setEnabled (isUser && (canUndo || canRedo));
    // With no preset manager the step buttons are disabled.
    prevPresetButton->setEnabled (presetManager != nullptr && presetManager->canGotoPrevPreset());
    nextPresetButton->setEnabled (presetManager != nullptr && presetManager->canGotoNextPreset());
}
} // namespace cmn
