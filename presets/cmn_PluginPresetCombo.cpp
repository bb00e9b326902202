#include "cmn_PluginPresetCombo.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginPresetManager.h"

namespace cmn
{
namespace
{
constexpr float cornerRadius = 3.0f;
constexpr juce::uint8 arrowAlphaEnabled = 0xE6;
constexpr juce::uint8 arrowAlphaDisabled = 0x33;
constexpr float arrowThickness = 2.0f;

bool menuHasChoices (juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
        if (! iterator.getItem().isSeparator)
            return true;

    return false;
}
} // namespace

PluginPresetCombo::PluginPresetCombo (PluginEditor& e)
    : juce::ComboBox (juce::String()),
      editor (e)
{
    setOpaque (true);
}

PluginPresetCombo::~PluginPresetCombo() = default;

juce::Label* PluginPresetCombo::findTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

void PluginPresetCombo::paint (juce::Graphics& g)
{
    const auto& lf = getAppLookAndFeel();
    const auto w = getWidth(), h = getHeight();
    const float radius = findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : cornerRadius;

    g.setColour (lf.backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, radius);

    g.setColour (lf.outlineColour);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), radius, 1.0f);

    if (modified)
    {
        g.setColour (lf.accentColour);
        g.setFont (lf.boldFont);
        g.drawText ("*", 0, 0, textIndent, h, juce::Justification::centred, true);
    }

    auto* label = findTextLabel();

    if (label == nullptr || ! label->isBeingEdited())
    {
        auto text = getText();

        if (text.isEmpty())
            text = getTextWhenNothingSelected();

        if (text.isNotEmpty())
        {
            g.setColour (lf.textColour);
            g.setFont (lf.normalFont);
            // The box is as wide as the selector: a long name runs under the arrow.
            g.drawFittedText (text, textIndent, 0, w, h, juce::Justification::centredLeft, 1);
        }
    }

    const auto c = h / 2;
    juce::Path arrow;
    arrow.startNewSubPath ((float) (w - 27), (float) (c - 2));
    arrow.lineTo ((float) (w - 20), (float) (c + 3));
    arrow.lineTo ((float) (w - 13), (float) (c - 2));

    g.setColour (lf.textColour.withAlpha (isEnabled() ? arrowAlphaEnabled : arrowAlphaDisabled));
    g.strokePath (arrow, juce::PathStrokeType (arrowThickness));
}

void PluginPresetCombo::resized()
{
    // The name is painted by paint(); the combo's own label is never seen.
    if (auto* label = findTextLabel())
        label->setBounds (0, 0, 0, 0);
}

void PluginPresetCombo::showPopup()
{
    auto menu = *getRootMenu();

    if (menuHasChoices (menu))
    {
        const auto selectedId = getSelectedId();

        for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
        {
            auto& item = iterator.getItem();

            if (item.itemID != 0)
                item.isTicked = item.itemID == selectedId;
        }
    }
    else
    {
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& lf = getLookAndFeel();
    menu.setLookAndFeel (&lf);

    juce::Label fallbackLabel;
    auto* label = findTextLabel();

    menu.showMenuAsync (lf.getOptionsForComboBoxPopupMenu (*this, label != nullptr ? *label : fallbackLabel),
                        juce::ModalCallbackFunction::forComponent (comboBoxPopupMenuFinishedCallback, this));
}

// The framework's combo box selects the neighbouring item itself on the arrow keys, which
// runs the change handler and loads that preset without asking about unsaved changes. The
// arrows pick the same item (the next enabled one, over separators and headings) and hand
// it to the preset manager, as a choice from the popup does. Return opens the popup.
bool PluginPresetCombo::keyPressed (const juce::KeyPress& key)
{
    const auto step = (key == juce::KeyPress::upKey || key == juce::KeyPress::leftKey)      ? -1
                    : (key == juce::KeyPress::downKey || key == juce::KeyPress::rightKey) ? 1
                                                                                          : 0;

    if (step == 0 || editor.presetManager == nullptr)
        return juce::ComboBox::keyPressed (key);

    if (const auto itemId = findNeighbourItemId (step); itemId != 0)
    {
        // A question about unsaved edits gives the focus back here, for the next arrow key.
        FullClientDialog::OpenedBy opener (*this);
        editor.presetManager->gotoPreset (itemId);
    }

    return true;
}

int PluginPresetCombo::findNeighbourItemId (int step) const
{
    for (int index = getSelectedItemIndex() + step; juce::isPositiveAndBelow (index, getNumItems()); index += step)
        if (const auto itemId = getItemId (index); isItemEnabled (itemId))
            return itemId;

    return 0;
}

void PluginPresetCombo::comboBoxPopupMenuFinishedCallback (int result, PluginPresetCombo* combo)
{
    if (combo == nullptr)
        return;

    // Clears the menu-active flag, dismisses the popups and repaints when the flag is set.
    combo->hidePopup();

    if (result == 0)
        return;

    if (combo->editor.presetManager != nullptr)
    {
        // The pop-up is a window of its own: the focus is nowhere in the editor now, and a
        // question opened here must know whom to give it back to.
        FullClientDialog::OpenedBy opener (*combo);
        combo->editor.presetManager->gotoPreset (result);
    }
    else
        combo->setSelectedId (result, juce::sendNotificationAsync);
}
} // namespace cmn
