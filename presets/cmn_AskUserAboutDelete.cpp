#include "cmn_AskUserAboutDelete.h"
#include "cmn_PresetQuestion.h"

namespace cmn
{
namespace
{
constexpr int buttonUnits = 11;
constexpr int maximumTextLines = 2;
constexpr float noSqueezing = 1.0f;
} // namespace

PluginPresetManager::AskUserAboutDelete::AskUserAboutDelete (PluginPresetManager* m, const juce::String& uid,
                                                             const juce::File& presetFile)
    : manager (m),
      guid (uid),
      file (presetFile)
{
    PresetInfo info;

    if (m != nullptr && m->findPresetInfo (guid, file, info))
        presetName = info.name;

    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);
    // The focus starts on Cancel, so that Return alone neither saves nor deletes. Cancel is
    // the last button: first in the focus order, Tab still goes round them left to right.
    cancelButton.setExplicitFocusOrder (1);

    okButton.onClick = [this] { okClicked(); };
    cancelButton.onClick = [this] { PresetQuestion::closeQuestion (*this); };
}

PluginPresetManager::AskUserAboutDelete::~AskUserAboutDelete() = default;

juce::String PluginPresetManager::AskUserAboutDelete::getQuestionText() const
{
    // The placeholder of the text is replaced once; a name holding "PRS" stays as it is.
    return juce::String ("Do you want to delete preset 'PRS'?").replace ("PRS", presetName);
}

void PluginPresetManager::AskUserAboutDelete::paint (juce::Graphics& g)
{
    PresetQuestion::paintQuestion (g, *this, getQuestionText(), maximumTextLines, noSqueezing);
}

void PluginPresetManager::AskUserAboutDelete::resized()
{
    PresetQuestion::layoutButtonRow (*this, buttonUnits, { &okButton, &cancelButton });
}

void PluginPresetManager::AskUserAboutDelete::okClicked()
{
    juce::WeakReference<PluginPresetManager> weakManager (manager);
    const auto uid = guid;
    const auto presetFile = file;

    PresetQuestion::closeQuestion (*this);

    juce::MessageManager::callAsync ([weakManager, uid, presetFile]
    {
        if (auto* m = weakManager.get())
            m->deletePreset (uid, presetFile);
    });
}

//==============================================================================
void PluginPresetManager::deleteCurrentPresetAskUser()
{
    PresetInfo current;

    if (findEditorOfSelector() == nullptr || ! findCurrentPresetInfo (current))
        return;

    auto* question = new AskUserAboutDelete (this, current.guid, current.file);
    question->setSize (AskUserAboutDelete::width, AskUserAboutDelete::height);
    showQuestion ("Delete Preset", question);
}

void PluginPresetManager::deletePreset (const juce::String& uid, const juce::File& file)
{
    PresetInfo info;

    if (! findPresetInfo (uid, file, info) || ! info.isUser)
        return;

    // The file goes first: a delete the system refuses (a read-only folder or file system) is
    // told, and the preset stays current with its edits and its "*". The neighbour is loaded
    // from the tree, which still lists it under its item id until the rescan.
    if (! info.file.deleteFile())
    {
        getFileAlerts().showFileError ("Delete error!", "Unable to delete file '" + info.file.getFileName() + "'");
        return;
    }

    loadPresetState (info.itemId < lastItemId ? info.itemId + 1 : info.itemId - 1);
    scanAllPresets();
}
} // namespace cmn
