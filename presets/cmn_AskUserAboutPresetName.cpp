/*
 * A "Save Preset As" dialog: a label, a one-line name field and Ok/Cancel buttons laid out under
 * the shared question helpers. Return in the field or Ok copies the entered text and the
 * after-save callback, closes the dialog and defers the save to the message loop. Escape or Cancel
 * closes it without saving. saveCurrentPresetAskUserForName proposes a unique name and opens the
 * dialog over the selector's editor.
 */
#include "cmn_AskUserAboutPresetName.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PresetQuestion.h"

namespace cmn
{
namespace
{
constexpr int buttonUnits = 10;
constexpr float lineHeightFactor = 1.7f;
} // namespace

PluginPresetManager::AskUserAboutPresetName::AskUserAboutPresetName (PluginPresetManager* m, const juce::String& proposed,
                                                                     juce::ModalComponentManager::Callback* cb)
    : callback (cb),
      manager (m),
      name (proposed)
{
    const auto& lf = getAppLookAndFeel();

    label.setText ("Enter name of the preset:", juce::dontSendNotification);
    label.setFont (lf.normalFont);
    label.setColour (juce::Label::textColourId, lf.textColour);
    label.setJustificationType (juce::Justification::bottomLeft);

    nameEditor.setMultiLine (false);
    nameEditor.setPasswordCharacter (0);
    nameEditor.setBorder ({ 0, 0, 0, 0 });
    nameEditor.setFont (lf.normalFont);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, lf.panelColour);
    nameEditor.setColour (juce::TextEditor::textColourId, lf.textColour);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor.setJustification (juce::Justification::centredLeft);
    nameEditor.setInputRestrictions (maximumPresetNameLength); // the save as keeps no more
    nameEditor.setText (name, false);
    // Return acts as Ok, so the name can be confirmed without leaving the field.
    nameEditor.onReturnKey = [this] { okClicked(); };
    // The field keeps Escape from the dialog frame: there it acts like Cancel itself.
    nameEditor.onEscapeKey = [this] { PresetQuestion::closeQuestion (*this); };

    addAndMakeVisible (label);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    okButton.onClick = [this] { okClicked(); };
    cancelButton.onClick = [this] { PresetQuestion::closeQuestion (*this); };
}

PluginPresetManager::AskUserAboutPresetName::~AskUserAboutPresetName() = default;

void PluginPresetManager::AskUserAboutPresetName::paint (juce::Graphics& g)
{
    g.fillAll (getAppLookAndFeel().backgroundColour);
}

void PluginPresetManager::AskUserAboutPresetName::resized()
{
    // The buttons are placed first, because the area left above them is measured from their row.
    PresetQuestion::layoutButtonRow (*this, buttonUnits, { &okButton, &cancelButton });

    const auto area = PresetQuestion::areaAboveButtonRow (*this);
    const int lineHeight = juce::roundToInt (getAppLookAndFeel().normalFont.getHeight() * lineHeightFactor);
    // The free height is split into four gaps around two lines. Example: a 14-point font gives a
    // line of roundToInt (23.8) = 24, so an area 100 high gives gaps of (100 - 48) / 4 = 13.
    const int gap = (area.getHeight() - 2 * lineHeight) / 4;

    const int labelY = area.getY() + gap;
    label.setBounds (area.getX(), labelY, area.getWidth(),
                     juce::jmin (lineHeight, juce::jmax (0, area.getHeight() - 2 * gap)));

    const int editorY = label.getBottom() + lineHeight / 2;
    // Continuing the example, the editor starts 24 + 12 below the label's top and is 24 high; it
    // is shortened only when the area ends earlier.
    nameEditor.setBounds (area.getX(), editorY, area.getWidth(),
                          juce::jmax (0, juce::jmin (lineHeight, area.getBottom() - editorY)));
}

void PluginPresetManager::AskUserAboutPresetName::okClicked()
{
    juce::WeakReference<PluginPresetManager> weakManager (manager);
    // The text, the manager and the callback are taken out before closing, so the deferred save
    // reads no member of this component.
    const auto text = nameEditor.getText();
    // Owned by the deferred action from here on; deleted with it when it never runs.
    auto afterSave = std::make_shared<std::unique_ptr<juce::ModalComponentManager::Callback>> (std::move (callback));

    PresetQuestion::closeQuestion (*this);

    juce::MessageManager::callAsync ([weakManager, text, afterSave]
    {
        // release hands the callback to saveCurrentPresetAs, which owns it from then on.
        if (auto* m = weakManager.get())
            m->saveCurrentPresetAs (text, afterSave->release());
    });
}

//==============================================================================
void PluginPresetManager::saveCurrentPresetAskUserForName (juce::ModalComponentManager::Callback* callback)
{
    // Taken over at once, so that the early return below deletes the callback rather than leaking
    // it.
    std::unique_ptr<juce::ModalComponentManager::Callback> owned (callback);

    if (findEditorOfSelector() == nullptr)
        return;

    static const juce::String nameWithoutCurrentPreset { "My preset" };
    PresetInfo current;
    // A named current preset is itself listed, so its name comes back numbered: "Bass" gives
    // "Bass(1)", or "Bass(2)" when that is taken too.
    const auto proposal = getUniquePresetName (findCurrentPresetInfo (current) ? current.name : nameWithoutCurrentPreset);

    // The dialog now owns the callback and deletes it with itself if the question is never
    // answered.
    auto* question = new AskUserAboutPresetName (this, proposal, owned.release());
    question->setSize (AskUserAboutPresetName::width, AskUserAboutPresetName::height);
    showQuestion ("Save Preset As", question);
}
} // namespace cmn
