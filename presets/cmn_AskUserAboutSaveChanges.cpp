#include "cmn_AskUserAboutSaveChanges.h"
#include "cmn_PresetQuestion.h"

namespace cmn
{
namespace
{
constexpr int buttonUnits = 15;

// Goes to the preset the user first asked for, once the changes were saved as a new preset.
class AfterSaveCallback : public juce::ModalComponentManager::Callback
{
public:
    AfterSaveCallback (PluginPresetManager* m, const juce::String& guid, const juce::File& file)
        : manager (m), targetGuid (guid), targetFile (file)
    {
    }

    void modalStateFinished (int result) override
    {
        if (result <= 0 || manager == nullptr)
            return;

        PluginPresetManager::PresetInfo info;

        if (manager->findPresetInfo (targetGuid, targetFile, info) && manager->presetCombo != nullptr)
            manager->presetCombo->setSelectedId (info.itemId, juce::sendNotificationAsync);
    }

    juce::WeakReference<PluginPresetManager> manager;
    juce::String targetGuid;
    juce::File targetFile;
};
} // namespace

PluginPresetManager::AskUserAboutSaveChanges::AskUserAboutSaveChanges (PluginPresetManager* m, int target, bool asNew)
    : manager (m),
      presetCombo (m != nullptr ? m->presetCombo.getComponent() : nullptr),
      targetItemId (target),
      saveAsNew (asNew)
{
    addAndMakeVisible (yesButton);
    addAndMakeVisible (noButton);
    addAndMakeVisible (cancelButton);
    // The focus starts on Cancel, so that Return alone neither saves nor deletes. Cancel is
    // the last button: first in the focus order, Tab still goes round them left to right.
    cancelButton.setExplicitFocusOrder (1);

    yesButton.onClick = [this] { yesClicked(); };
    noButton.onClick = [this] { noClicked(); };
    cancelButton.onClick = [this] { PresetQuestion::closeQuestion (*this); };
}

PluginPresetManager::AskUserAboutSaveChanges::~AskUserAboutSaveChanges() = default;

juce::String PluginPresetManager::AskUserAboutSaveChanges::getQuestionText() const
{
    return saveAsNew ? "Do you want to save changes as a new preset?" : "Do you want to save changes?";
}

void PluginPresetManager::AskUserAboutSaveChanges::paint (juce::Graphics& g)
{
    PresetQuestion::paintQuestion (g, *this, getQuestionText(), 1, 0.0f);
}

void PluginPresetManager::AskUserAboutSaveChanges::resized()
{
    PresetQuestion::layoutButtonRow (*this, buttonUnits, { &yesButton, &noButton, &cancelButton });
}

void PluginPresetManager::AskUserAboutSaveChanges::yesClicked()
{
    juce::WeakReference<PluginPresetManager> weakManager (manager);
    const int target = targetItemId;
    const bool asNew = saveAsNew;

    PresetQuestion::closeQuestion (*this);

    juce::MessageManager::callAsync ([weakManager, target, asNew]
    {
        auto* m = weakManager.get();

        if (m == nullptr || m->presetCombo == nullptr)
            return;

        if (asNew)
        {
            if (target >= 1)
            {
                // The target's uid and file are taken now: the rescan after saving renumbers the items.
                PresetInfo info;
                const bool found = m->findPresetInfo (target, info);
                m->saveCurrentPresetAskUserForName (new AfterSaveCallback (m, found ? info.guid : juce::String(),
                                                                           found ? info.file : juce::File()));
            }
            else
            {
                m->saveCurrentPresetAskUserForName (nullptr);
            }

            return;
        }

        // A save that failed has shown its error: the user stays on the changed preset.
        if (m->saveCurrentPreset() && target > 0 && m->presetCombo != nullptr)
            m->presetCombo->setSelectedId (target, juce::sendNotificationAsync);
    });
}

void PluginPresetManager::AskUserAboutSaveChanges::noClicked()
{
    if (presetCombo != nullptr && targetItemId >= 1)
    {
        // Deselect first so that the target is loaded even when it is the current preset.
        if (presetCombo->getSelectedId() == targetItemId)
            presetCombo->setSelectedId (-1, juce::dontSendNotification);

        presetCombo->setSelectedId (targetItemId, juce::sendNotificationAsync);
    }

    PresetQuestion::closeQuestion (*this);
}

//==============================================================================
void PluginPresetManager::askUserAboutSaveChanges (int targetItemId, bool saveAsNew)
{
    auto* question = new AskUserAboutSaveChanges (this, targetItemId, saveAsNew);
    question->setSize (AskUserAboutSaveChanges::width, AskUserAboutSaveChanges::height);
    showQuestion ("Preset has changes", question);
}

bool PluginPresetManager::showQuestion (const juce::String& title, juce::Component* content)
{
    std::unique_ptr<juce::Component> owned (content);
    auto* editor = findEditorOfSelector();

    if (editor == nullptr)
        return false;

    PresetQuestion::show (*editor, title, owned.release());
    return true;
}
} // namespace cmn
