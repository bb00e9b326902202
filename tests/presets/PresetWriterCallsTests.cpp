// The preset writer's calls answered as other file systems answer them. This executable defines
// renameat2(2), link(2), rename(2) and open(2) itself: the writer's calls reach the definitions
// below, which refuse what a test asks them to refuse (as a file system without the call does)
// or note what they did, and otherwise pass the call on to the C library. Only the tests here
// turn them on.
#undef _FORTIFY_SOURCE

#include "PresetTestSupport.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace presets_test;
using Manager = cmn::PluginPresetManager;

namespace
{
// Constant-initialised: the C library's own start-up may open files before any constructor runs.
bool answering = false;

struct CallAnswers
{
    int renameat2Error = 0; // the error the call is refused with; 0: passed on
    int linkError = 0;
    int renameError = 0;

    // Runs once, as the first link is refused, with the name it was to create.
    std::function<void (const std::string&)> whenLinkRefused;

    // Runs once, right after a file was created exclusively (O_EXCL) under a name ending in `ofName`.
    juce::String ofName;
    std::function<void (const std::string&)> whenCreatedExclusively;

    juce::StringArray refusals; // "renameat2", "link", "rename", in order
    juce::StringArray created;  // "path mode" of every file an open created
};

CallAnswers answers;

template <typename Function>
Function passedOn (const char* name)
{
    return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
}

bool refuse (int error, const char* call)
{
    if (! answering || error == 0)
        return false;

    answers.refusals.add (call);
    errno = error;
    return true;
}

juce::String octal (mode_t mode)
{
    char text[8];
    std::snprintf (text, sizeof (text), "%04o", (unsigned int) (mode & 07777));
    return text;
}

int openNoting (int (*open) (const char*, int, ...), const char* path, int flags, mode_t mode)
{
    struct stat before {};
    const bool isNew = answering && (flags & O_CREAT) != 0 && ::lstat (path, &before) != 0;
    const int descriptor = open (path, flags, mode);

    if (! isNew || descriptor < 0)
        return descriptor;

    const auto savedError = errno;
    struct stat created {};

    // The mode the file has the moment it exists, umask applied, before anyone changes it.
    if (::fstat (descriptor, &created) == 0)
        answers.created.add (juce::String (path) + " " + octal (created.st_mode));

    if ((flags & O_EXCL) != 0 && answers.whenCreatedExclusively && juce::String (path).endsWith (answers.ofName))
        std::exchange (answers.whenCreatedExclusively, nullptr) (path);

    errno = savedError;
    return descriptor;
}

mode_t modeArgument (int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t) va_arg (arguments, int) : 0;
}
} // namespace

extern "C" int renameat2 (int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    if (refuse (answers.renameat2Error, "renameat2"))
        return -1;

    static const auto next = passedOn<int (*) (int, const char*, int, const char*, unsigned int)> ("renameat2");
    return next (fromFolder, from, toFolder, to, flags);
}

extern "C" int link (const char* from, const char* to) noexcept
{
    if (refuse (answers.linkError, "link"))
    {
        const auto savedError = errno;

        if (answers.whenLinkRefused)
            std::exchange (answers.whenLinkRefused, nullptr) (to);

        errno = savedError;
        return -1;
    }

    static const auto next = passedOn<int (*) (const char*, const char*)> ("link");
    return next (from, to);
}

extern "C" int rename (const char* from, const char* to) noexcept
{
    if (refuse (answers.renameError, "rename"))
        return -1;

    static const auto next = passedOn<int (*) (const char*, const char*)> ("rename");
    return next (from, to);
}

extern "C" int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const auto mode = modeArgument (flags, arguments);
    va_end (arguments);
    static const auto next = passedOn<int (*) (const char*, int, ...)> ("open");
    return openNoting (next, path, flags, mode);
}

namespace
{
struct Answering
{
    explicit Answering (CallAnswers a)
    {
        answers = std::move (a);
        answering = true;
    }

    ~Answering() { answering = false; }
};

struct TellsResult : juce::ModalComponentManager::Callback
{
    explicit TellsResult (int& r) : result (r) {}
    void modalStateFinished (int r) override { result = r; }
    int& result;
};

const char* errorName (int error)
{
    switch (error)
    {
        case 0: return "allowed";
        case EINVAL: return "EINVAL";
        case ENOSYS: return "ENOSYS";
        case EPERM: return "EPERM";
        case EOPNOTSUPP: return "EOPNOTSUPP";
        case EIO: return "EIO";
        default: return "another error";
    }
}

// "drive d" for a preset file's drive value, "nothing" when the file is not there.
juce::String driveIn (const juce::File& file)
{
    const auto stored = juce::XmlDocument::parse (file);
    return stored == nullptr ? juce::String ("nothing") : "drive " + juce::String (stored->getDoubleAttribute ("drive"), 2);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// A user preset "Mine" (drive 0.25), loaded, and a preset file to drop (drive 0.5).
class PresetWriterCallsTest : public ManagerFixture
{
protected:
    juce::File user (const juce::String& name) const { return home.presetsFolder().getChildFile ("User/" + name + ".qvrx_preset"); }

    void startAgain()
    {
        manager.reset();
        home.presetsFolder().deleteRecursively();
        writePresetFile (mine, uidFor (1), "Mine", allParameters ({ { "drive", 0.25 } }));
        writePresetFile (dropped, uidFor (2), "Dropped", allParameters ({ { "drive", 0.5 } }));
        manager = makeManager();
        ASSERT_TRUE (manager->loadPresetState (2));
        alerts.errors.clear();
    }

    juce::String currentFileName()
    {
        Manager::PresetInfo current;
        return manager->findCurrentPresetInfo (current) ? current.file.getFileName() : juce::String ("none");
    }

    // The new preset's way in: what it shows, where it puts its preset, and which drive value.
    struct NewPreset
    {
        const char* what;
        std::function<void (PresetWriterCallsTest&)> write;
        juce::String fileName;
        double drive;
    };

    static std::vector<NewPreset> newPresets()
    {
        const auto saveAs = [] (const juce::String& name, float drive)
        {
            return [name, drive] (PresetWriterCallsTest& t)
            {
                parameter (t.processor, "drive")->setValueNotifyingHost (drive);
                int told = -1;
                t.manager->saveCurrentPresetAs (name, new TellsResult (told));
                EXPECT_EQ (told, t.alerts.errors.isEmpty() ? 1 : 0) << "the caller is told what the user is shown";
            };
        };

        return { { "save as", saveAs ("Fresh", 0.3f), "Fresh.qvrx_preset", 0.3 },
                 { "save as of a taken name", saveAs ("Mine", 0.35f), "Mine(1).qvrx_preset", 0.35 },
                 { "import", [] (PresetWriterCallsTest& t) { t.manager->filesDropped ({ t.dropped.getFullPathName() }); },
                   "Dropped.qvrx_preset", 0.5 } };
    }

    std::unique_ptr<Manager> manager;
    const juce::File mine { user ("Mine") };
    const juce::File dropped { home.home.getChildFile ("Downloads/Dropped.qvrx_preset") };
};
} // namespace

// A file system that refuses renameat2 (several FUSE and network mounts answer EINVAL, an old
// kernel ENOSYS, a system-call filter EPERM) and perhaps hard links too: a save as, a save as of
// a name that is taken and an import each place their preset with its values, make it current,
// replace nothing, leave nothing beside it and show no error.
TEST_F (PresetWriterCallsTest, ANewPresetIsPlacedWhereRenameat2OrLinkIsRefused)
{
    const auto presetsFolder = home.presetsFolder();

    for (const int renameat2Error : { EINVAL, ENOSYS, EPERM, EOPNOTSUPP })
    {
        for (const int linkError : { 0, EPERM, EOPNOTSUPP })
        {
            for (const auto& newPreset : newPresets())
            {
                SCOPED_TRACE (juce::String ("renameat2 ") + errorName (renameat2Error) + ", link " + errorName (linkError)
                              + ": " + newPreset.what);
                startAgain();
                const auto mineBefore = bytesOf (mine);
                auto expectedListing = everythingUnder (presetsFolder, false);
                expectedListing.add ("User/" + newPreset.fileName);
                expectedListing.sort (false);

                juce::StringArray refusals;
                {
                    CallAnswers a;
                    a.renameat2Error = renameat2Error;
                    a.linkError = linkError;
                    const Answering answering (std::move (a));
                    newPreset.write (*this);
                    refusals = answers.refusals;
                }

                const auto describe = [] (const juce::StringArray& errors, const juce::String& drive, const juce::String& current)
                { return "errors [" + errors.joinIntoString ("; ") + "], new file holds " + drive + ", current " + current; };

                EXPECT_EQ (describe (alerts.errors, driveIn (user (newPreset.fileName.upToLastOccurrenceOf (".", false, false))),
                                     currentFileName()),
                           describe ({}, "drive " + juce::String (newPreset.drive, 2), newPreset.fileName));
                EXPECT_EQ (everythingUnder (presetsFolder, false), expectedListing) << "nothing beside the new preset";
                EXPECT_TRUE (bytesOf (mine) == mineBefore) << "Mine.qvrx_preset was replaced";
                EXPECT_EQ (refusals, linkError == 0 ? juce::StringArray ("renameat2") : juce::StringArray ("renameat2", "link"))
                    << "the placing calls were refused as asked";
            }
        }
    }
}

// Where neither renameat2 nor link places a file, the writer claims the name with a file of its
// own first. Another writer's file that takes the name before the claim, or replaces the claim
// before the rename, stays as it is (the preset goes to the next free name); a claim that the
// rename could not fill is removed, and the failure shown.
TEST_F (PresetWriterCallsTest, AClaimedNameNeverReplacesOrRemovesAnotherFile)
{
    const auto presetsFolder = home.presetsFolder();
    const auto othersFile = [this] (const juce::File& at)
    {
        // Written beside and renamed into place, as another writer does.
        const auto beside = at.getSiblingFile (".other.tmp");
        writePresetFile (beside, uidFor (9), "Other", allParameters ({ { "drive", 0.9 } }));
        ASSERT_EQ (::rename (beside.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0);
    };

    enum class Outcome { placedBeside, failed };

    const struct
    {
        const char* what;
        std::function<void (CallAnswers&, const juce::File& target)> arrange;
        Outcome outcome;
    } situations[] = {
        { "another file takes the name before the claim",
          [&] (CallAnswers& a, const juce::File& target) { a.whenLinkRefused = [&, target] (const std::string&) { othersFile (target); }; },
          Outcome::placedBeside },
        { "another file replaces the claim",
          [&] (CallAnswers& a, const juce::File& target)
          {
              a.ofName = target.getFileName();
              a.whenCreatedExclusively = [&, target] (const std::string&) { othersFile (target); };
          },
          Outcome::placedBeside },
        { "the rename over the claim fails", [] (CallAnswers& a, const juce::File&) { a.renameError = EIO; }, Outcome::failed },
    };

    for (const auto& situation : situations)
    {
        for (const auto& newPreset : newPresets())
        {
            SCOPED_TRACE (juce::String (situation.what) + ": " + newPreset.what);
            startAgain();
            const auto target = user (newPreset.fileName.upToLastOccurrenceOf (".", false, false));
            const auto listingBefore = everythingUnder (presetsFolder, false);

            {
                CallAnswers a;
                a.renameat2Error = EINVAL;
                a.linkError = EPERM;
                situation.arrange (a, target);
                const Answering answering (std::move (a));
                newPreset.write (*this);
            }

            if (situation.outcome == Outcome::failed)
            {
                EXPECT_EQ (alerts.errors, juce::StringArray ("Write error!|Unable to write file '" + newPreset.fileName + "'"));
                EXPECT_EQ (everythingUnder (presetsFolder, false), listingBefore) << "no claim and no temporary file left";
                EXPECT_EQ (currentFileName(), "Mine.qvrx_preset");
                continue;
            }

            EXPECT_TRUE (alerts.errors.isEmpty()) << alerts.errors.joinIntoString ("; ");
            EXPECT_EQ (driveIn (target), juce::String ("drive 0.90")) << "the other writer's file stays";

            // The preset went to a name of its own, the only entry beside the other file.
            auto added = everythingUnder (presetsFolder, false);

            for (const auto& standing : listingBefore)
                added.removeString (standing);

            added.removeString ("User/" + newPreset.fileName);
            if (added.size() != 1)
            {
                ADD_FAILURE() << "added beside the other file: [" << added.joinIntoString (", ") << "]";
                continue;
            }

            EXPECT_EQ (currentFileName(), juce::File (added[0]).getFileName());
            EXPECT_EQ (driveIn (presetsFolder.getChildFile (added[0])), "drive " + juce::String (newPreset.drive, 2));
        }
    }
}

// The temporary file a save writes its bytes to is created with the preset's own permission bits:
// a private preset is never readable by others, not even while it is written.
TEST_F (PresetWriterCallsTest, TheTemporaryFileIsCreatedWithThePresetsMode)
{
    const struct UsualMask
    {
        mode_t previous = ::umask (022);
        ~UsualMask() { ::umask (previous); }
    } usualMask;

    for (const mode_t mode : { (mode_t) 0600, (mode_t) 0640 })
    {
        SCOPED_TRACE (octal (mode));
        startAgain();
        ASSERT_EQ (::chmod (mine.getFullPathName().toRawUTF8(), mode), 0);
        parameter (processor, "drive")->setValueNotifyingHost (0.75f);
        juce::StringArray created;
        {
            const Answering answering (CallAnswers {});
            EXPECT_TRUE (manager->saveCurrentPreset());
            created = answers.created;
        }

        // Each file the save created in the preset's folder, with its mode the moment it existed.
        juce::StringArray inUser;

        for (const auto& entry : created)
            if (juce::File (entry.upToLastOccurrenceOf (" ", false, false)).getParentDirectory() == mine.getParentDirectory())
                inUser.add (entry.fromLastOccurrenceOf (" ", false, false));

        EXPECT_EQ (inUser, juce::StringArray (octal (mode))) << created.joinIntoString (", ");
        EXPECT_EQ (driveIn (mine), "drive 0.75");
    }
}
