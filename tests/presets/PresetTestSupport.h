#pragma once

#include "QuorvexProcessor.h"
#include "cmn_PluginPresetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace juce
{
// Readable failure messages for the framework's files and string lists.
inline void PrintTo (const File& file, std::ostream* out) { *out << file.getFullPathName(); }
inline void PrintTo (const StringArray& strings, std::ostream* out) { *out << "{" << strings.joinIntoString (" | ") << "}"; }
} // namespace juce

namespace presets_test
{
inline const juce::String presetsPath { "Vantrel/Plugin_Presets/Quorvex" };

#if ! JUCE_MODAL_LOOPS_PERMITTED
} // namespace presets_test

namespace juce
{
// The message loop's own single-step dispatcher (juce_events' platform code).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace presets_test
{
#endif

// Runs the message loop for a while on this (the message) thread.
inline void pumpMessages (int milliseconds = 30)
{
   #if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
   #else
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
   #endif
}

// Points HOME, XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR at a fresh temporary folder for the
// lifetime of the object, so that no test reads or writes a real user's presets.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        // Test processes run in parallel: a random name keeps their homes apart.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("quorvex_presets_home_" + juce::Uuid().toDashedString());
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DOCUMENTS_DIR", documents().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome() { home.deleteRecursively (false); }

    juce::File documents() const { return home.getChildFile ("Documents"); }
    juce::File presetsFolder() const { return documents().getChildFile (presetsPath); }

    juce::File home;
};

// Records what the preset writer would have shown and answers its question.
struct RecordingAlerts : cmn::PluginPresetManager::FileAlerts
{
    RecordingAlerts() { cmn::PluginPresetManager::setFileAlerts (this); }
    ~RecordingAlerts() override { cmn::PluginPresetManager::setFileAlerts (nullptr); }

    void askToReplaceFile (const juce::String& title, const juce::String& message,
                           std::function<void (bool)> answer) override
    {
        questions.add (title + "|" + message);
        if (answerLater)
            pendingAnswer = std::move (answer);
        else
            answer (replace);
    }

    void showFileError (const juce::String& title, const juce::String& message) override
    {
        errors.add (title + "|" + message);
    }

    bool replace = false;
    bool answerLater = false;
    std::function<void (bool)> pendingAnswer;
    juce::StringArray questions, errors;
};

// Writes a preset file by hand: root tag "Quorvex", uid, name and the given parameter values.
inline void writePresetFile (const juce::File& file, const juce::String& uid, const juce::String& name,
                             const std::map<juce::String, double>& values = {})
{
    juce::XmlElement root ("Quorvex");

    if (uid.isNotEmpty())
        root.setAttribute ("uid", uid);

    root.setAttribute ("preset_name", name);

    for (const auto& [id, value] : values)
        root.setAttribute (id, value);

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (root.writeTo (file));
}

// Every parameter at its default (the processor's defaults snapshot), with some changed.
inline std::map<juce::String, double> allParameters (const std::map<juce::String, double>& changed = {})
{
    QuorvexProcessor defaults;
    std::map<juce::String, double> values;

    for (int i = 0; i < defaults.defaultState.getNumAttributes(); ++i)
        values[defaults.defaultState.getAttributeName (i)] = defaults.defaultState.getAttributeValue (i).getDoubleValue();

    for (const auto& [id, value] : changed)
        values[id] = value;

    return values;
}

inline juce::String uidFor (int n)
{
    return "{00000000-0000-0000-0000-" + juce::String (n).paddedLeft ('0', 12) + "}";
}

// Presets A (under "Factory"), B and C (under "User") in `presetsFolder`, with drive 0.1, 0.2
// and 0.3 and the uids 1, 2 and 3: with the default preset, four entries to step through.
inline void writeThreePresets (const juce::File& presetsFolder)
{
    writePresetFile (presetsFolder.getChildFile ("Factory/A.qvrx_preset"), uidFor (1), "A", allParameters ({ { "drive", 0.1 } }));
    writePresetFile (presetsFolder.getChildFile ("User/B.qvrx_preset"), uidFor (2), "B", allParameters ({ { "drive", 0.2 } }));
    writePresetFile (presetsFolder.getChildFile ("User/C.qvrx_preset"), uidFor (3), "C", allParameters ({ { "drive", 0.3 } }));
}

// The preset tree in document order: "name#itemId" for presets, "[folder" ... "]" for folders.
inline juce::String describeTree (const juce::XmlElement& parent)
{
    juce::StringArray parts;

    for (auto* child : parent.getChildIterator())
    {
        if (child->hasAttribute ("uid"))
            parts.add (child->getStringAttribute ("preset_name") + "#" + child->getStringAttribute ("itemId"));
        else
            parts.add ("[" + child->getTagName() + (child->getNumChildElements() > 0 ? " " + describeTree (*child) : "")
                       + "]");
    }

    return parts.joinIntoString (" ");
}

inline juce::AudioProcessorParameter* parameter (cmn::PluginProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == id)
            return p;

    ADD_FAILURE() << "no parameter " << id;
    return nullptr;
}

// Every file and folder under `top`, hidden ones included, as a path relative to it, sorted;
// each followed by its size in bytes when `withSizes`: what a write may leave behind.
inline juce::StringArray everythingUnder (const juce::File& top, bool withSizes)
{
    juce::StringArray entries;

    for (const auto& entry : juce::RangedDirectoryIterator (top, true, "*", juce::File::findFilesAndDirectories))
        entries.add (entry.getFile().getRelativePathFrom (top) + (withSizes ? " " + juce::String (entry.getFileSize()) : juce::String()));

    entries.sort (false);
    return entries;
}

// Order in which the file system lists the entries of a folder (the scan's order).
inline juce::StringArray listingOrder (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    return names;
}

// Makes an entry of `parent` (`make` creates it) under the names prefix + 0, prefix + 1 and so
// on until the file system lists it before (or after) `otherName`; a null file when it never does.
inline juce::File makeEntryListedRelativeTo (const juce::File& parent, const juce::String& otherName, bool listedFirst,
                                             const juce::String& prefix,
                                             const std::function<bool (const juce::File&)>& make)
{
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const auto entry = parent.getChildFile (prefix + juce::String (attempt));

        if (! make (entry))
            return {};

        const auto order = listingOrder (parent);

        if ((order.indexOf (entry.getFileName()) < order.indexOf (otherName)) == listedFirst)
            return entry;

        std::error_code error;
        std::filesystem::remove (entry.getFullPathName().toStdString(), error);
    }

    return {};
}

// A file or folder made immutable while the object lives (chattr +i): no write, rename or removal
// reaches it, nor, for a folder, any entry added to or removed from it, even for root. `set` is
// false where the user (only root may) or the file system cannot set the flag.
struct ScopedImmutable
{
    explicit ScopedImmutable (const juce::File& e) : entry (e) { set = setFlag (true); }
    ~ScopedImmutable() { if (set) setFlag (false); }

    bool setFlag (bool on) const
    {
        const int fd = ::open (entry.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;

        if (fd >= 0)
            ::close (fd);

        return done;
    }

    juce::File entry;
    bool set = false;
};

// A folder the system will not change while the object lives: no entry can be added to it or
// removed from it. Made immutable (which stops root as well) where that can be done, else, for a
// user other than root, left without write permission. `holds()` tells whether the system really
// refuses a new entry there.
class UnchangeableFolder
{
public:
    explicit UnchangeableFolder (const juce::File& f) : folder (f), immutable (f)
    {
        if (! immutable.set && ::geteuid() != 0)
            withoutWritePermission = ::chmod (path(), 0555) == 0;
    }

    ~UnchangeableFolder()
    {
        if (withoutWritePermission)
            ::chmod (path(), 0755);
    }

    bool holds() const
    {
        const auto probe = juce::File::addTrailingSeparator (folder.getFullPathName()) + "probe_" + juce::Uuid().toDashedString();
        const int fd = ::open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (fd < 0)
            return true;

        ::close (fd);
        ::unlink (probe.toRawUTF8());
        return false;
    }

private:
    const char* path() const { return folder.getFullPathName().toRawUTF8(); }

    juce::File folder;
    ScopedImmutable immutable;
    bool withoutWritePermission = false;
};

// A processor with a preset manager of its own making in a fresh home folder, the manager's
// alerts recorded: the fixture of tests that take presets in from outside.
class ManagerFixture : public ::testing::Test
{
protected:
    std::unique_ptr<cmn::PluginPresetManager> makeManager()
    {
        return std::make_unique<cmn::PluginPresetManager> (processor, presetsPath, nullptr);
    }

    // The name of the preset the processor's uid names, or "<none>" when no listed preset has it.
    juce::String currentName (cmn::PluginPresetManager& manager)
    {
        cmn::PluginPresetManager::PresetInfo info;
        return manager.findPresetInfo (processor.presetGuid, info) ? info.name : juce::String ("<none>");
    }

    TemporaryHome home;
    RecordingAlerts alerts;
    QuorvexProcessor processor;
};
} // namespace presets_test
