#include "cmn_PluginPresetManager.h"
#include "cmn_PluginPresetCombo.h"
#include "cmn_ExternalLauncher.h"
#include "cmn_FullClientDialog.h"
#include "cmn_XmlReader.h"
#include "cmn_WholeFileWriter.h"

#include <juce_cryptography/juce_cryptography.h>

#include <filesystem>
#include <limits>
#include <set>

namespace cmn
{
const juce::String PluginPresetManager::presetGuidAttr { "uid" };
const juce::String PluginPresetManager::presetNameAttr { "preset_name" };
const juce::String PluginPresetManager::presetFileAttr { "preset_file" };
const juce::String PluginPresetManager::presetItemIdAttr { "itemId" };
const juce::String PluginPresetManager::presetUserAttr { "is_user" };
const juce::String PluginPresetManager::userPresetLocation { "User" };
const juce::String PluginPresetManager::defaultPresetName { "default" };
const juce::String PluginPresetManager::defaultPresetGuid { builtInDefaultPresetGuid };
const juce::String PluginPresetManager::presetFileExtension { ".qvrx_preset" };
const juce::String PluginPresetManager::presetTreeTag { "Vantrel_Quorvex" };
const juce::String PluginPresetManager::unnamedPresetText { "(Unnamed preset)" };

namespace
{
constexpr int defaultPresetItemId = 1;
const juce::String presetElementTagPrefix { "preset" };

bool isPresetElement (const juce::XmlElement& element)
{
    return element.hasAttribute (PluginPresetManager::presetGuidAttr);
}

bool hasPresetFileExtension (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (PluginPresetManager::presetFileExtension);
}

// The real location of a folder or file (links resolved), so that the walk can tell an entry
// it has met already, whatever link led it there.
juce::String realPathOf (const juce::File& entry)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (entry.getFullPathName().toStdString(), error);
    return error ? entry.getFullPathName() : juce::String (real.string());
}

bool isLink (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_symlink (file.getFullPathName().toStdString(), error);
}

// The real locations of the folder and of every folder inside it reached without a link.
void collectFoldersOfTheTree (const juce::File& folder, std::set<juce::String>& folders)
{
    folders.insert (realPathOf (folder));

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        if (! isLink (entry.getFile()))
            collectFoldersOfTheTree (entry.getFile(), folders);
}

// The first element, in document order, that has the attribute and that `matches`; elements
// without the attribute are searched inside.
template <typename Matches>
juce::XmlElement* findFirstElementWith (const juce::XmlElement& parent, const juce::String& attribute, const Matches& matches)
{
    for (auto* child : parent.getChildIterator())
    {
        if (child->hasAttribute (attribute))
        {
            if (matches (*child))
                return child;
        }
        else if (auto* found = findFirstElementWith (*child, attribute, matches))
        {
            return found;
        }
    }

    return nullptr;
}

juce::XmlElement* findElementByItemId (const juce::XmlElement& parent, int itemId)
{
    return findFirstElementWith (parent, PluginPresetManager::presetItemIdAttr, [itemId] (const juce::XmlElement& e)
                                 { return e.getIntAttribute (PluginPresetManager::presetItemIdAttr) == itemId; });
}

juce::XmlElement* findElementByGuid (const juce::XmlElement& parent, const juce::String& guid)
{
    return findFirstElementWith (parent, PluginPresetManager::presetGuidAttr, [&guid] (const juce::XmlElement& e)
                                 { return e.getStringAttribute (PluginPresetManager::presetGuidAttr) == guid; });
}

juce::File fileOf (const juce::XmlElement& element)
{
    const auto& fileAttr = PluginPresetManager::presetFileAttr;
    return element.hasAttribute (fileAttr) ? juce::File (element.getStringAttribute (fileAttr)) : juce::File();
}

// Paths compared as the file system compares names (exactly on Linux): "BASS.qvrx_preset" there
// is another file than "Bass.qvrx_preset".
juce::XmlElement* findElementByFile (const juce::XmlElement& parent, const juce::File& file)
{
    return findFirstElementWith (parent, PluginPresetManager::presetFileAttr, [&file] (const juce::XmlElement& e)
                                 { return fileOf (e) == file; });
}

// The listed preset with the uid whose file is `file`; when that file is not listed with the
// uid (or no file is given), the first preset with the uid. Files copied in a file manager
// keep their uid, so several listed files may share one.
juce::XmlElement* findEntry (const juce::XmlElement& parent, const juce::String& guid, const juce::File& file)
{
    if (guid.isEmpty())
        return nullptr;

    const auto matchesFile = [&] (const juce::XmlElement& e)
    {
        return fileOf (e) == file && e.getStringAttribute (PluginPresetManager::presetGuidAttr) == guid;
    };

    if (file != juce::File())
        if (auto* entry = findFirstElementWith (parent, PluginPresetManager::presetFileAttr, matchesFile))
            return entry;

    return findElementByGuid (parent, guid);
}

// A file name holds at most 255 bytes. A preset file's name keeps some of them free, so that
// a copy made in a file manager (" copy", " (2)" added) still has a name.
constexpr int maximumFileNameBytes = 255;
constexpr int roomKeptFreeBytes = 25;

int maximumPresetFileStemBytes()
{
    return maximumFileNameBytes - roomKeptFreeBytes
           - (int) PluginPresetManager::presetFileExtension.getNumBytesAsUTF8();
}

// The longest start of the text that fits in the given number of UTF-8 bytes, cut between
// characters, never inside one.
juce::String leadingUtf8Bytes (const juce::String& text, int maximumBytes)
{
    auto length = (int) text.getNumBytesAsUTF8();

    if (length <= maximumBytes)
        return text;

    const auto* bytes = text.toRawUTF8();
    length = juce::jmax (0, maximumBytes);

    while (length > 0 && (static_cast<unsigned char> (bytes[length]) & 0xc0) == 0x80)
        --length;

    return juce::String::fromUTF8 (bytes, length);
}

// The file name (without extension) made from a preset name: the characters the file
// library calls illegal removed, and short enough for the file system. A name that leaves
// nothing legal still gets a file.
juce::String legalPresetFileName (const juce::String& presetName, int maximumBytes)
{
    static const juce::String fallbackFileName { "preset" };
    const auto legal = leadingUtf8Bytes (juce::File::createLegalFileName (presetName).trim(), maximumBytes).trimEnd();
    return legal.isEmpty() ? fallbackFileName : legal;
}

// The entry of a folder with the given name (one that holds no separator and is not "." or
// ".."), taken as it stands: getChildFile would read a name beginning with "~" as the home
// folder or another user's, and "/…" as a path of its own.
juce::File entryOfFolder (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

// A name split into the text to number and the number to count on from.
struct NumberedName
{
    juce::String base;
    juce::int64 number;
};

// A name that ends in a bracketed decimal number ("Bass(12)"; "Bass()" counts as 0) split
// into the text before the "(" and the number; any other name, or one whose number is too
// large to count on from, is the whole name with `numberWithout`.
NumberedName splitBracketedNumber (const juce::String& name, juce::int64 numberWithout)
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    const NumberedName whole { name, numberWithout };

    if (! name.trim().endsWithChar (')'))
        return whole;

    const auto open = name.lastIndexOfChar ('(');
    const auto close = name.lastIndexOfChar (')');

    if (open <= 0 || open >= close)
        return whole;

    const auto digits = name.substring (open + 1, close);
    juce::int64 value = 0;

    for (auto p = digits.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < '0' || c > '9')
            return whole;

        const auto digit = (juce::int64) (c - '0');

        if (value > (largest - digit) / 10)
            return whole;

        value = value * 10 + digit;
    }

    if (value == largest)
        return whole;

    return { name.substring (0, open), value };
}

// Whether anything stands at the file's name, a link that leads nowhere included.
bool nameIsTaken (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::exists (std::filesystem::symlink_status (file.getFullPathName().toStdString(), error));
}

// The first preset file of the folder that does not exist yet for a preset name: the legal
// file name, else, numbered as the file library numbers names, the same with a bracketed
// number ("Bass(2)", or counting on from a bracketed number the name ends in). Every name
// tried fits the file system with the writer's temporary suffix.
juce::File nonexistentPresetFile (const juce::File& folder, const juce::String& presetName)
{
    const auto& extension = PluginPresetManager::presetFileExtension;
    const auto maximumBytes = maximumPresetFileStemBytes();
    const auto stem = legalPresetFileName (presetName, maximumBytes);
    auto file = entryOfFolder (folder, stem + extension);

    if (! nameIsTaken (file))
        return file;

    auto [base, number] = splitBracketedNumber (stem, 1);

    while (number < std::numeric_limits<juce::int64>::max())
    {
        const auto suffix = "(" + juce::String (++number) + ")";
        file = entryOfFolder (folder, leadingUtf8Bytes (base, maximumBytes - (int) suffix.getNumBytesAsUTF8()) + suffix
                                          + extension);

        if (! nameIsTaken (file))
            return file;
    }

    return entryOfFolder (folder, juce::Uuid().toString() + extension);
}

// The bytes of a preset element as a whole document in the framework's default text form.
juce::MemoryBlock presetDocumentBytes (const juce::XmlElement& element)
{
    juce::MemoryOutputStream document;
    element.writeTo (document, juce::XmlElement::TextFormat());
    return document.getMemoryBlock();
}

juce::String unableToWriteMessage (const juce::File& file)
{
    return "Unable to write file '" + file.getFileName() + "'";
}

void showWriteError (const juce::String& message)
{
    PluginPresetManager::getFileAlerts().showFileError ("Write error!", message);
}

// Writes a preset element as a whole document over the file (a save, or a replace the user
// agreed to). A failed write never leaves a half-written file in the target's place: the old
// file stays as it was.
bool writePresetDocument (const juce::XmlElement& element, const juce::File& file, bool silent)
{
    const bool written = file.getParentDirectory().createDirectory().wasOk()
                         && writeWholeFile (presetDocumentBytes (element), file);

    if (! written && ! silent)
        showWriteError (unableToWriteMessage (file));

    return written;
}

// Writes a preset element as a new file, which never replaces anything that stands at its name.
NewFileResult placePresetDocument (const juce::XmlElement& element, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return NewFileResult::failed;

    return writeNewFile (presetDocumentBytes (element), file);
}

// How often a save as or an import moves on to the next free name when another writer (another
// instance, in this process or another) placed a file under the name it chose first.
constexpr int maximumPlacementAttempts = 64;

struct NewPreset
{
    bool written = false;
    juce::File file; // the file written, else the last one tried
};

// Writes a new preset file without ever replacing one. `prepare` fills the element and returns
// a file that is free at that moment, by the unique-name rules; when another writer takes that
// name first, the presets are scanned again, so that the name it took counts as taken, and
// `prepare` chooses again.
NewPreset placeNewPreset (PluginPresetManager& manager, juce::XmlElement& element,
                          const std::function<juce::File (juce::XmlElement&)>& prepare)
{
    NewPreset placed;

    for (int attempt = 0; attempt < maximumPlacementAttempts; ++attempt)
    {
        placed.file = prepare (element);
        const auto result = placePresetDocument (element, placed.file);

        if (result != NewFileResult::nameTaken)
        {
            placed.written = result == NewFileResult::written;
            break;
        }

        manager.scanAllPresets();
    }

    return placed;
}

// The uid and name of a preset file's root as the manager takes them: a uid longer than any
// the product makes counts as missing, and a name keeps no more than the longest name the
// product writes (a name taken in, with the number that made it unique). So whatever is
// taken from a file fits any file or state block written from it.
void takePresetIdentity (juce::XmlElement& root)
{
    const auto& uidAttr = PluginPresetManager::presetGuidAttr;
    const auto& nameAttr = PluginPresetManager::presetNameAttr;

    if (! isUidKept (root.getStringAttribute (uidAttr)))
        root.removeAttribute (uidAttr);

    if (root.hasAttribute (nameAttr))
        root.setAttribute (nameAttr, takeOutsideText (root.getStringAttribute (nameAttr),
                                                      PluginPresetManager::maximumPresetNameLength
                                                          + PluginPresetManager::roomForUniqueNumber));
}

// A preset file's root element; null for anything that is not a plain file holding a
// readable XML document. A pipe or a device named like a preset would never end.
std::unique_ptr<juce::XmlElement> readPresetDocument (const juce::File& file)
{
    std::error_code error;

    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return {};

    auto root = XmlReader::parseFile (file);

    if (root != nullptr)
        takePresetIdentity (*root);

    return root;
}

// Whether the reader accepts the element as the preset writer writes it, byte for byte:
// non-ASCII text grows into references there, and an import adds attributes to what it read.
bool readsBackAsWritten (const juce::XmlElement& element)
{
    const auto document = presetDocumentBytes (element);
    return XmlReader::parse (document.getData(), document.getSize()) != nullptr;
}

PluginPresetManager::FileAlerts* installedFileAlerts = nullptr;
} // namespace

//==============================================================================
void PluginPresetManager::FileAlerts::askToReplaceFile (const juce::String& title, const juce::String& message,
                                                        std::function<void (bool)> answer)
{
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, message, nullptr,
                                             juce::ModalCallbackFunction::create ([answer] (int result)
                                                                                  { answer (result != 0); }));
}

void PluginPresetManager::FileAlerts::showFileError (const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void PluginPresetManager::setFileAlerts (FileAlerts* alerts)
{
    installedFileAlerts = alerts;
}

PluginPresetManager::FileAlerts& PluginPresetManager::getFileAlerts()
{
    static FileAlerts systemAlerts;
    return installedFileAlerts != nullptr ? *installedFileAlerts : systemAlerts;
}

//==============================================================================
juce::String createGUID (const juce::String& text)
{
    // Nine characters: an underscore and eight lower-case letters.
    static const juce::String salt { "_qvrxsalt" };

    const auto hex = juce::MD5 ((text + salt).toUTF8()).toHexString().toUpperCase();
    return "{" + hex.substring (0, 8) + "-" + hex.substring (8, 12) + "-" + hex.substring (12, 16) + "-"
           + hex.substring (16, 20) + "-" + hex.substring (20, 32) + "}";
}

//==============================================================================
PluginPresetManager::PluginPresetManager (PluginProcessor& p, const juce::String& presetsPath, PluginPresetCombo* combo)
    : processor (p),
      presetsFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (presetsPath)),
      presetCombo (combo)
{
    if (presetCombo != nullptr)
    {
        presetCombo->onChange = [this]
        {
            if (presetCombo != nullptr)
            {
                loadPresetState (presetCombo->getSelectedId());
                presetCombo->sendChangeMessage();
            }
        };
    }

    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);

    scanAllPresets();
}

PluginPresetManager::~PluginPresetManager()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);

    if (presetCombo != nullptr)
        presetCombo->onChange = nullptr;

    cancelPendingUpdate();
}

//==============================================================================
void PluginPresetManager::parameterValueChanged (int, float)
{
    paramChanged = true;
    triggerAsyncUpdate();
}

void PluginPresetManager::parameterGestureChanged (int, bool)
{
    paramChanged = true;
    triggerAsyncUpdate();
}

void PluginPresetManager::handleAsyncUpdate()
{
    if (paramChanged.exchange (false))
        handleParamHasChanged();
}

void PluginPresetManager::handleParamHasChanged()
{
    PresetInfo info;

    if (findCurrentPresetInfo (info) && presetCombo != nullptr && info.itemId >= 1)
    {
        presetCombo->modified = info.hasChanges;
        presetCombo->repaint();
    }
}

//==============================================================================
void PluginPresetManager::createPresetsFolderIfNotExist() const
{
    if (! presetsFolder.isDirectory())
        presetsFolder.createDirectory();
}

void PluginPresetManager::appendDefaultPreset()
{
    auto* element = new juce::XmlElement (processor.defaultState);
    element->setTagName (presetElementTagPrefix + juce::String (defaultPresetItemId));
    element->setAttribute (presetGuidAttr, defaultPresetGuid);
    element->setAttribute (presetNameAttr, defaultPresetName);
    element->setAttribute (presetItemIdAttr, defaultPresetItemId);
    element->setAttribute (presetUserAttr, 0);
    presetTree.addChildElement (element);
}

// What the folder walk of one scan knows: the folders of the preset tree itself (reached
// without links), every folder walked and every preset file listed so far (real paths).
struct PluginPresetManager::FolderWalk
{
    std::set<juce::String> treeFolders;
    std::set<juce::String> walked;
    std::set<juce::String> listedFiles;

    // Whether the walk lists the file at this real path in its own place anyway.
    bool treeHoldsPresetFile (const juce::String& realPath) const
    {
        const juce::File real (realPath);
        return hasPresetFileExtension (real) && treeFolders.count (real.getParentDirectory().getFullPathName()) != 0;
    }
};

void PluginPresetManager::scanAllPresets()
{
    lastItemId = 0;
    presetTree.deleteAllChildElements();

    createPresetsFolderIfNotExist();

    appendDefaultPreset();
    lastItemId = defaultPresetItemId;

    FolderWalk walk;
    collectFoldersOfTheTree (presetsFolder, walk.treeFolders);
    recursiveFileSearch (presetTree, presetsFolder, false, walk);

    if (presetCombo != nullptr)
    {
        presetCombo->clear (juce::dontSendNotification);

        int counter = 0, selectedId = 0;
        recursivePresetNameAdd (presetTree, *presetCombo, findCurrentElement (presetTree), counter, selectedId);

        if (selectedId != 0)
            presetCombo->setSelectedId (selectedId, juce::dontSendNotification);

        paramChanged = true;
        triggerAsyncUpdate();
    }
}

void PluginPresetManager::recursiveFileSearch (juce::XmlElement& parent, const juce::File& folder, bool isUserFolder,
                                               FolderWalk& walk)
{
    const auto folderRealPath = realPathOf (folder);
    walk.walked.insert (folderRealPath);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        if (file.isDirectory())
        {
            // Each real folder is listed once per scan. A folder of the preset tree is listed
            // where it is, under its own name and flag, never through a link that leads to it;
            // a folder outside the tree is listed where the walk first reaches it. So links
            // that lead back into a folder neither loop nor list presets twice.
            const auto realPath = realPathOf (file);

            if (walk.walked.count (realPath) != 0 || (isLink (file) && walk.treeFolders.count (realPath) != 0))
                continue;

            auto* folderElement = new juce::XmlElement (file.getFileName());
            recursiveFileSearch (*folderElement, file, file.getFileName() == userPresetLocation, walk);
            parent.addChildElement (folderElement);
        }
        else if (hasPresetFileExtension (file))
        {
            // Each real preset file is listed once: in its own place when the tree holds it,
            // never through a link to it; a file outside the tree where a link first leads to
            // it. So a preset's uid finds its real file, with its own folder's user flag.
            const bool linked = isLink (file);
            const auto realPath = linked ? realPathOf (file)
                                         : folderRealPath + juce::File::getSeparatorString() + file.getFileName();

            if (walk.listedFiles.count (realPath) != 0 || (linked && walk.treeHoldsPresetFile (realPath)))
                continue;

            auto element = std::make_unique<juce::XmlElement> (presetElementTagPrefix);
            parseFileToXmlElement (file, *element);

            if (! isPresetElement (*element))
                continue;

            walk.listedFiles.insert (realPath);
            ++lastItemId;
            element->setTagName (presetElementTagPrefix + juce::String (lastItemId));
            element->setAttribute (presetItemIdAttr, lastItemId);
            element->setAttribute (presetFileAttr, file.getFullPathName());
            element->setAttribute (presetUserAttr, isUserFolder ? 1 : 0);
            parent.addChildElement (element.release());
        }
    }
}

void PluginPresetManager::parseFileToXmlElement (const juce::File& file, juce::XmlElement& element) const
{
    if (auto root = readPresetDocument (file))
        element = *root;
}

void PluginPresetManager::recursivePresetNameAdd (juce::XmlElement& parent, PluginPresetCombo& combo,
                                                  const juce::XmlElement* current, int& counter, int& selectedId)
{
    for (auto* child : parent.getChildIterator())
    {
        if (isPresetElement (*child))
        {
            ++counter;
            auto text = child->getStringAttribute (presetNameAttr);

            if (text.isEmpty())
                text = unnamedPresetText;

            if (child == current)
                selectedId = counter;

            combo.addItem (text, counter);
        }
        else if (child->getNumChildElements() > 0)
        {
            if (counter != 0)
                combo.addSeparator();

            combo.addSectionHeading (child->getTagName());
            recursivePresetNameAdd (*child, combo, current, counter, selectedId);
        }
    }
}

//==============================================================================
void PluginPresetManager::fillPresetInfo (const juce::XmlElement& element, PresetInfo& info) const
{
    info.guid = element.getStringAttribute (presetGuidAttr);
    info.itemId = element.getIntAttribute (presetItemIdAttr);
    info.name = element.getStringAttribute (presetNameAttr);
    info.file = fileOf (element);
    info.isUser = element.getBoolAttribute (presetUserAttr);
    info.hasChanges = &element == findCurrentElement (presetTree) && ! processor.isStateEqual (element);
}

bool PluginPresetManager::findPresetInfo (const juce::String& guid, PresetInfo& info, const juce::XmlElement* parent) const
{
    if (guid.isEmpty())
        return false;

    if (auto* element = findElementByGuid (parent != nullptr ? *parent : presetTree, guid))
    {
        fillPresetInfo (*element, info);
        return true;
    }

    return false;
}

bool PluginPresetManager::findPresetInfo (int itemId, PresetInfo& info, const juce::XmlElement* parent) const
{
    if (itemId < 1 || itemId > lastItemId)
        return false;

    if (auto* element = findElementByItemId (parent != nullptr ? *parent : presetTree, itemId))
    {
        fillPresetInfo (*element, info);
        return true;
    }

    return false;
}

bool PluginPresetManager::findPresetInfo (const juce::File& file, PresetInfo& info, const juce::XmlElement* parent) const
{
    if (! file.existsAsFile())
        return false;

    if (auto* element = findElementByFile (parent != nullptr ? *parent : presetTree, file))
    {
        fillPresetInfo (*element, info);
        return true;
    }

    return false;
}

bool PluginPresetManager::findPresetInfo (const juce::String& guid, const juce::File& file, PresetInfo& info) const
{
    if (auto* element = findEntry (presetTree, guid, file))
    {
        fillPresetInfo (*element, info);
        return true;
    }

    return false;
}

bool PluginPresetManager::findCurrentPresetInfo (PresetInfo& info) const
{
    if (auto* element = findCurrentElement (presetTree))
    {
        fillPresetInfo (*element, info);
        return true;
    }

    return false;
}

juce::XmlElement* PluginPresetManager::findCurrentElement (const juce::XmlElement& parent) const
{
    // Uid and file are read as one pair: a host may restore its state on another thread.
    const auto current = processor.getCurrentPreset();
    return findEntry (parent, current.guid, fileOfRecord (current.file));
}

juce::String PluginPresetManager::recordOf (const juce::File& file) const
{
    if (! file.isAChildOf (presetsFolder))
        return {};

    juce::StringArray parts;

    for (auto f = file; f != presetsFolder; f = f.getParentDirectory())
        parts.insert (0, f.getFileName());

    return parts.joinIntoString ("/");
}

juce::File PluginPresetManager::fileOfRecord (const juce::String& record) const
{
    if (record.isEmpty())
        return {};

    auto file = presetsFolder;

    for (const auto& part : juce::StringArray::fromTokens (record, "/", {}))
    {
        // A part that would climb or name a path of its own; any other ("~Old" too) is a name.
        if (part.isEmpty() || part == "." || part == ".." || part.containsChar (juce::File::getSeparatorChar()))
            return {};

        file = entryOfFolder (file, part);
    }

    return file;
}

//==============================================================================
bool PluginPresetManager::loadPresetState (int itemId, juce::XmlElement* parent)
{
    auto* element = findElementByItemId (parent != nullptr ? *parent : presetTree, itemId);

    if (element == nullptr)
        return false;

    const bool isDefault = itemId == defaultPresetItemId;
    const juce::XmlElement source (isDefault ? processor.defaultState : *element);
    processor.loadStateFromXml (source);

    setProceesorPresetGuid (isDefault ? defaultPresetGuid : element->getStringAttribute (presetGuidAttr), fileOf (*element));
    return true;
}

void PluginPresetManager::setProceesorPresetGuid (const juce::String& guid)
{
    const auto current = processor.getCurrentPreset();
    makeCurrent (guid, current.guid == guid ? current.file : juce::String());
}

void PluginPresetManager::setProceesorPresetGuid (const juce::String& guid, const juce::File& file)
{
    makeCurrent (guid, recordOf (file));
}

void PluginPresetManager::makeCurrent (const juce::String& guid, const juce::String& record)
{
    // With the uid current already, the current entry (the file just recorded) takes the present
    // parameters, so that it no longer counts as changed.
    const bool uidWasCurrent = processor.getPresetGuid() == guid;
    processor.setCurrentPreset (guid, record);

    if (uidWasCurrent)
        updateCurrentPresetXml();

    // copyState flushes the parameter values into the tree under the tree's lock.
    processor.valueTreeState.copyState();
    processor.undoManager.clearUndoHistory();
    sendChangeMessage();
}

bool PluginPresetManager::updateCurrentPresetXml (const juce::XmlElement* parent)
{
    if (auto* element = findCurrentElement (parent != nullptr ? *parent : presetTree))
    {
        processor.saveStateToXml (*element);
        return true;
    }

    return false;
}

//==============================================================================
void PluginPresetManager::gotoPreset (int itemId)
{
    if (itemId < 1 || itemId > lastItemId)
        return;

    if (presetCombo == nullptr)
    {
        loadPresetState (itemId);
        return;
    }

    PresetInfo current;

    if (findCurrentPresetInfo (current) && current.hasChanges)
    {
        askUserAboutSaveChanges (itemId, ! current.isUser);
        return;
    }

    // The selector's change handler loads the preset once the selection has changed.
    presetCombo->setSelectedId (itemId, juce::sendNotificationAsync);
}

//==============================================================================
bool PluginPresetManager::canGotoNextPreset() const
{
    PresetInfo info;
    return findCurrentPresetInfo (info) && info.itemId < lastItemId;
}

bool PluginPresetManager::canGotoPrevPreset() const
{
    PresetInfo info;
    return findCurrentPresetInfo (info) && info.itemId > 1;
}

void PluginPresetManager::gotoNextPreset()
{
    PresetInfo info;

    if (findCurrentPresetInfo (info) && info.itemId < lastItemId)
        gotoPreset (info.itemId + 1);
}

void PluginPresetManager::gotoPrevPreset()
{
    PresetInfo info;

    if (findCurrentPresetInfo (info) && info.itemId > 1)
        gotoPreset (info.itemId - 1);
}

bool PluginPresetManager::isUserPreset (int itemId) const
{
    PresetInfo info;
    const bool found = itemId <= 0 ? findCurrentPresetInfo (info) : findPresetInfo (itemId, info);
    return found && info.isUser;
}

void PluginPresetManager::showPresetFolder() const
{
    createPresetsFolderIfNotExist();

    if (presetsFolder.isDirectory())
        ExternalLauncher::openDocument (presetsFolder.getFullPathName());
}

//==============================================================================
juce::XmlElement PluginPresetManager::createCurrentPresetXml (const juce::String& guid, const juce::String& name)
{
    juce::XmlElement element (processor.defaultState.getTagName());
    element.setAttribute (presetGuidAttr, guid);
    element.setAttribute (presetNameAttr, name);
    processor.saveStateToXml (element);
    return element;
}

bool PluginPresetManager::saveCurrentPreset()
{
    PresetInfo info;

    // The built-in default preset has no file to save over.
    if (! findCurrentPresetInfo (info) || info.file == juce::File())
        return false;

    // A file deleted outside the system, folder and all, is written again at its path. When the
    // write fails the preset keeps its changes and its mark, and the user is told.
    if (! writePresetDocument (createCurrentPresetXml (info.guid, info.name), info.file, false))
        return false;

    setProceesorPresetGuid (info.guid, info.file);
    paramChanged = true;
    triggerAsyncUpdate();
    return true;
}

void PluginPresetManager::saveCurrentPresetAs (const juce::String& enteredName,
                                               juce::ModalComponentManager::Callback* callback)
{
    std::unique_ptr<juce::ModalComponentManager::Callback> afterSave (callback);

    const auto takenIn = takeOutsideText (enteredName, maximumPresetNameLength);
    const auto userFolder = presetsFolder.getChildFile (userPresetLocation);
    userFolder.createDirectory();

    juce::XmlElement element (processor.defaultState.getTagName());
    const auto placed = placeNewPreset (*this, element, [this, &takenIn, &userFolder] (juce::XmlElement& e)
                                        {
                                            const auto name = getUniquePresetName (takenIn);
                                            const auto file = nonexistentPresetFile (userFolder, name);
                                            e = createCurrentPresetXml (createGUID (file.getFullPathName()), name);
                                            return file;
                                        });

    if (placed.written)
    {
        setProceesorPresetGuid (element.getStringAttribute (presetGuidAttr), placed.file);
        scanAllPresets();
    }
    else
    {
        showWriteError (unableToWriteMessage (placed.file));
    }

    // 0 tells the caller that the changes were not kept.
    if (afterSave != nullptr)
        afterSave->modalStateFinished (placed.written ? 1 : 0);
}

bool PluginPresetManager::writeXmlElementToFile (juce::XmlElement& element, const juce::File& file, bool silent,
                                                 WriteDone whenDone)
{
    // A file that does not exist is written as a new one, which never replaces a file placed
    // there meanwhile; a file placed there first is treated as the existing file it now is.
    if (! file.exists())
    {
        const auto result = placePresetDocument (element, file);

        if (result != NewFileResult::nameTaken)
        {
            const bool written = result == NewFileResult::written;

            if (! written && ! silent)
                showWriteError (unableToWriteMessage (file));

            if (whenDone)
                whenDone (written, element);

            return written;
        }
    }

    if (silent)
    {
        if (whenDone)
            whenDone (false, element);

        return false;
    }

    auto pending = std::make_shared<juce::XmlElement> (element);

    getFileAlerts().askToReplaceFile (
        "'" + file.getFileName() + "'" + "already exists. Do you want to replace it?",
        "A file or folder with the same name already exists. Replacing it will overwrite its current contents.",
        [pending, file, silent, whenDone] (bool replace)
        {
            bool written = false;

            if (replace)
            {
                // The replaced preset keeps its identity.
                juce::XmlElement existing ("existing");

                if (auto root = readPresetDocument (file))
                    existing = *root;

                pending->setAttribute (presetGuidAttr, existing.getStringAttribute (presetGuidAttr));
                written = writePresetDocument (*pending, file, silent);
            }

            if (whenDone)
                whenDone (written, *pending);
        });

    return false;
}

bool PluginPresetManager::hasPresetWithName (const juce::String& name, const juce::XmlElement* parent) const
{
    for (auto* child : (parent != nullptr ? *parent : presetTree).getChildIterator())
    {
        if (child->hasAttribute (presetNameAttr))
        {
            if (child->getStringAttribute (presetNameAttr).equalsIgnoreCase (name))
                return true;
        }
        else if (hasPresetWithName (name, child))
        {
            return true;
        }
    }

    return false;
}

juce::String PluginPresetManager::getUniquePresetName (const juce::String& name) const
{
    static const juce::String nameForEmpty { "My Preset" };
    const auto candidate = name.isEmpty() ? nameForEmpty : name;

    if (! hasPresetWithName (candidate))
        return candidate;

    // A name that ends in a bracketed number continues that number: Bass(1) -> Bass(2).
    auto [base, number] = splitBracketedNumber (candidate, 0);

    for (;;)
    {
        // A number that cannot be counted on from any further: the whole name is numbered.
        if (number == std::numeric_limits<juce::int64>::max())
        {
            base = candidate;
            number = 0;
        }

        const auto proposal = base + "(" + juce::String (++number) + ")";

        if (! hasPresetWithName (proposal))
            return proposal;
    }
}

//==============================================================================
bool PluginPresetManager::isInterestedInFileDrag (const juce::StringArray& files) const
{
    if (isShowingDialog())
        return false;

    for (const auto& path : files)
        if (juce::File (path).getFileExtension().equalsIgnoreCase (presetFileExtension))
            return true;

    return false;
}

namespace
{
const juce::String droppedPresetName { "dropped_preset" };

// Names a dropped file's element (its own name, taken in and made unique, or "dropped_preset"),
// gives it a uid that no preset listed and no file of this drop has, and returns the file of
// the "User" folder it is to be written to.
juce::File prepareImport (const PluginPresetManager& manager, juce::XmlElement& element, const juce::StringArray& uidsOfThisDrop)
{
    const auto& nameAttr = PluginPresetManager::presetNameAttr;
    const auto& uidAttr = PluginPresetManager::presetGuidAttr;

    const auto name = manager.getUniquePresetName (
        element.hasAttribute (nameAttr)
            ? takeOutsideText (element.getStringAttribute (nameAttr), PluginPresetManager::maximumPresetNameLength)
            : droppedPresetName);
    element.setAttribute (nameAttr, name);

    const auto userFolder = manager.presetsFolder.getChildFile (PluginPresetManager::userPresetLocation);
    userFolder.createDirectory();
    const auto target = nonexistentPresetFile (userFolder, name);

    // A uid that is missing or names a preset already listed, or another file of this
    // drop, is replaced by one made from the target path, salted further with a counter
    // while that one is taken too.
    PluginPresetManager::PresetInfo existing;
    auto uid = element.getStringAttribute (uidAttr);

    for (int attempt = 0; uid.isEmpty() || manager.findPresetInfo (uid, existing) || uidsOfThisDrop.contains (uid); ++attempt)
        uid = createGUID (target.getFullPathName() + (attempt == 0 ? juce::String() : "#" + juce::String (attempt)));

    element.setAttribute (uidAttr, uid);
    return target;
}
} // namespace

void PluginPresetManager::filesDropped (const juce::StringArray& files)
{
    // A drop that had been accepted before a dialog opened arrives later: refused as well.
    if (isShowingDialog())
        return;

    juce::File lastImported;
    juce::StringArray uidsOfThisDrop, notWritten;

    for (const auto& path : files)
    {
        const juce::File dropped (path);

        if (! dropped.getFileExtension().equalsIgnoreCase (presetFileExtension))
            continue;

        const auto tag = presetElementTagPrefix + juce::String (lastItemId);
        juce::XmlElement source (tag);
        parseFileToXmlElement (dropped, source);

        juce::XmlElement element (tag);
        const auto placed = placeNewPreset (*this, element, [&] (juce::XmlElement& e)
                                            {
                                                e = source;
                                                const auto target = prepareImport (*this, e, uidsOfThisDrop);

                                                // What the reader would refuse once written is imported as a file
                                                // that does not read, so that no import leaves a file that no scan
                                                // lists.
                                                if (readsBackAsWritten (e))
                                                    return target;

                                                e = juce::XmlElement (tag);
                                                return prepareImport (*this, e, uidsOfThisDrop);
                                            });

        if (placed.written)
        {
            lastImported = placed.file;
            uidsOfThisDrop.add (element.getStringAttribute (presetGuidAttr));
        }
        else
        {
            notWritten.add (unableToWriteMessage (placed.file));
        }
    }

    // A failed import is told as a failed save is: once for the drop, a line for each file.
    if (! notWritten.isEmpty())
        showWriteError (notWritten.joinIntoString ("\n"));

    if (! lastImported.existsAsFile())
        return;

    scanAllPresets();

    PresetInfo imported;

    if (findPresetInfo (lastImported, imported))
        gotoPreset (imported.itemId);
}

bool PluginPresetManager::isShowingDialog() const
{
    if (auto* editor = findEditorOfSelector())
        for (auto* child : editor->getChildren())
            if (dynamic_cast<FullClientDialog*> (child) != nullptr && child->isVisible())
                return true;

    return false;
}

//==============================================================================
juce::AudioProcessorEditor* PluginPresetManager::findEditorOfSelector() const
{
    if (presetCombo == nullptr)
        return nullptr;

    return presetCombo->findParentComponentOfClass<juce::AudioProcessorEditor>();
}
} // namespace cmn
