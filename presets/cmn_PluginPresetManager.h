#pragma once

#include "cmn_PluginProcessor.h"
#include "FlaggedAsyncUpdater.h"
#include "cmn_XmlReader.h"

#include <atomic>
#include <functional>
#include <memory>

namespace cmn
{
class PluginPresetCombo;

// A preset uid made from a text (a preset file's path): the MD5 of the text and a fixed
// salt, as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
juce::String createGUID (const juce::String& text);

// The preset manager: an in-memory tree of the built-in default preset and the preset
// files under the preset folder, the preset selector's items, loading, saving, the
// current preset's modified mark and the questions the user is asked about presets.
//
// Threading: everything runs on the message thread except the two parameter callbacks,
// which may come on any thread and only raise `paramChanged` and trigger the update.
class PluginPresetManager : public juce::AudioProcessorParameter::Listener,
                            public FlaggedAsyncUpdater,
                            public juce::ChangeBroadcaster
{
public:
    // The record of one preset, filled from its tree element by the lookups.
    struct PresetInfo
    {
        juce::String guid;
        int itemId = 0;
        juce::String name;
        juce::File file;
        bool isUser = false;
        bool hasChanges = false;
    };

    // The system alerts of preset files: the question before an existing file is replaced
    // and the error message of a write or delete that failed. The build permits modal loops
    // (JUCE_MODAL_LOOPS_PERMITTED=1), yet the question answers through a callback, so that
    // no nested message loop runs inside a host. Tests install their own alerts.
    class FileAlerts
    {
    public:
        virtual ~FileAlerts() = default;
        virtual void askToReplaceFile (const juce::String& title, const juce::String& message,
                                       std::function<void (bool replace)> answer);
        virtual void showFileError (const juce::String& title, const juce::String& message);
    };

    // The three questions shown inside the editor (one file each).
    class AskUserAboutSaveChanges;
    class AskUserAboutPresetName;
    class AskUserAboutDelete;

    PluginPresetManager (PluginProcessor& processor, const juce::String& presetsPath, PluginPresetCombo* combo);
    ~PluginPresetManager() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    //==============================================================================
    void scanAllPresets();
    void gotoPreset (int itemId);
    bool loadPresetState (int itemId, juce::XmlElement* parent = nullptr);

    bool findPresetInfo (const juce::String& guid, PresetInfo& info, const juce::XmlElement* parent = nullptr) const;
    bool findPresetInfo (int itemId, PresetInfo& info, const juce::XmlElement* parent = nullptr) const;
    bool findPresetInfo (const juce::File& file, PresetInfo& info, const juce::XmlElement* parent = nullptr) const;
    // The listed preset with the uid whose file is `file`, else the first with the uid: several
    // listed files may share a uid (a preset copied in a file manager keeps it).
    bool findPresetInfo (const juce::String& guid, const juce::File& file, PresetInfo& info) const;
    // The current preset: the listed entry of the file that the processor records with its uid
    // (the entry last loaded or saved, also by an earlier editor or before a host's state was
    // saved), else the first with the processor's uid (a uid alone, a state block written
    // before files were recorded, a recorded file gone or holding another uid by now).
    bool findCurrentPresetInfo (PresetInfo& info) const;

    // Makes a uid current. Alone it keeps the file recorded for that uid and forgets the file
    // of another; with the entry's file it records that file (none for the default preset).
    void setProceesorPresetGuid (const juce::String& guid);
    void setProceesorPresetGuid (const juce::String& guid, const juce::File& file);
    bool updateCurrentPresetXml (const juce::XmlElement* parent = nullptr);

    bool canGotoNextPreset() const;
    bool canGotoPrevPreset() const;
    void gotoNextPreset();
    void gotoPrevPreset();
    // An item id of 0 or less means the current preset.
    bool isUserPreset (int itemId) const;

    void showPresetFolder() const;
    void parseFileToXmlElement (const juce::File& file, juce::XmlElement& element) const;
    void handleParamHasChanged();

    //==============================================================================
    // Saving and preset files.
    // Writes the present parameters over the current preset's file; true when written. A
    // write that fails shows the write-error message and leaves the preset with its changes.
    bool saveCurrentPreset();
    void saveCurrentPresetAskUserForName (juce::ModalComponentManager::Callback* callback);
    // The saving steps of "save as" for a name the user entered; `callback` (may be null)
    // is told 1 when the preset was written, 0 when it was not, and then deleted.
    void saveCurrentPresetAs (const juce::String& enteredName, juce::ModalComponentManager::Callback* callback);
    juce::XmlElement createCurrentPresetXml (const juce::String& guid, const juce::String& name);

    // Writes a preset element as a whole XML document. Without a question the write
    // happens now: the result is returned and also handed to `whenDone`. When `file`
    // exists and the write is not silent, the user is asked first: the call returns
    // false at once and `whenDone` receives the outcome after the answer.
    using WriteDone = std::function<void (bool written, const juce::XmlElement& writtenElement)>;
    bool writeXmlElementToFile (juce::XmlElement& element, const juce::File& file, bool silent, WriteDone whenDone = {});

    juce::String getUniquePresetName (const juce::String& name) const;
    bool hasPresetWithName (const juce::String& name, const juce::XmlElement* parent = nullptr) const;

    // Import of preset files dropped on the editor. Drops are refused while the editor
    // shows a question or dialog: an import rescans and renumbers the items under it.
    bool isInterestedInFileDrag (const juce::StringArray& files) const;
    void filesDropped (const juce::StringArray& files);

    // Preset dialogs.
    void deleteCurrentPresetAskUser();
    // The action of the delete question's Ok button.
    void deletePreset (const juce::String& guid, const juce::File& file = {});

    // The editor that contains the preset selector, or null.
    juce::AudioProcessorEditor* findEditorOfSelector() const;

    static void setFileAlerts (FileAlerts* alerts); // null restores the system's alerts
    static FileAlerts& getFileAlerts();

    //==============================================================================
    static const juce::String presetGuidAttr;
    static const juce::String presetNameAttr;
    static const juce::String presetFileAttr;
    static const juce::String presetItemIdAttr;
    static const juce::String presetUserAttr;
    static const juce::String userPresetLocation;
    static const juce::String defaultPresetName;
    static const juce::String defaultPresetGuid;
    static const juce::String presetFileExtension;
    static const juce::String presetTreeTag;
    static const juce::String unnamedPresetText;

    // A name taken in (typed for a new preset, or from a dropped file) keeps at most this many
    // characters; one read from a preset file may hold the bracketed number that made it
    // unique as well. Even at ten bytes a character (the writer's widest reference) a
    // preset file stays a few kilobytes, far inside what the reader accepts.
    static constexpr int maximumPresetNameLength = 1000;
    static constexpr int roomForUniqueNumber = 21; // "(", the 19 digits of the largest number, ")"
    static constexpr int maximumUidLength = cmn::maximumUidLength;

    PluginProcessor& processor;
    std::atomic<bool> paramChanged { false };
    juce::File presetsFolder;
    juce::Component::SafePointer<PluginPresetCombo> presetCombo;
    juce::XmlElement presetTree { presetTreeTag };
    int lastItemId = 0;

private:
    struct FolderWalk;

    // The processor records the current preset's file relative to the preset folder, so that a
    // project moved to another machine or user finds it in that user's folder.
    juce::String recordOf (const juce::File& file) const;
    // The preset folder's file a record names; none for a record that is empty, absolute or
    // that climbs out of the folder (a state block is outside input).
    juce::File fileOfRecord (const juce::String& record) const;
    void makeCurrent (const juce::String& guid, const juce::String& record);

    void createPresetsFolderIfNotExist() const;
    void appendDefaultPreset();
    void recursiveFileSearch (juce::XmlElement& parent, const juce::File& folder, bool isUserFolder, FolderWalk& walk);
    void recursivePresetNameAdd (juce::XmlElement& parent, PluginPresetCombo& combo, const juce::XmlElement* current,
                                 int& counter, int& selectedId);
    void fillPresetInfo (const juce::XmlElement& element, PresetInfo& info) const;
    juce::XmlElement* findCurrentElement (const juce::XmlElement& parent) const;
    bool isShowingDialog() const;
    // Shows a question inside the editor that holds the selector; false (and the
    // content deleted) when the selector is in no editor.
    bool showQuestion (const juce::String& title, juce::Component* content);
    void askUserAboutSaveChanges (int targetItemId, bool saveAsNew);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginPresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginPresetManager)
};
} // namespace cmn
