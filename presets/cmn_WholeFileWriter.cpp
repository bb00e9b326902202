#include "cmn_WholeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace cmn
{
namespace
{
const juce::String temporaryNamePrefix { ".qvrx_" };
const juce::String temporaryNameSuffix { ".tmp" };
constexpr int randomHexDigits = 32;

// 128 bits make a name taken by chance all but impossible; the exclusive creation still
// tries another one then, a bounded number of times.
constexpr int maximumNameAttempts = 16;

// The permissions the framework gives the files it creates (before the user's umask).
constexpr mode_t newFileMode = 0644;

juce::String randomTemporaryName()
{
    // Each thread its own generator: std::random_device draws from the system's entropy, so
    // two processes started at the same moment never walk the same names.
    thread_local std::random_device entropy;
    juce::String name (temporaryNamePrefix);

    for (int digits = 0; digits < randomHexDigits; digits += 8)
        name << juce::String::toHexString ((int) entropy()).paddedLeft ('0', 8);

    return name + temporaryNameSuffix;
}

struct CreatedFile
{
    juce::File file;
    int descriptor = -1;
};

// A new file in the folder, made by this call alone (O_EXCL): a name that exists, whoever
// made it, is never opened, and another random name is tried.
CreatedFile createExclusiveTemporaryFile (const juce::File& folder)
{
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt)
    {
        const auto file = folder.getChildFile (randomTemporaryName());
        const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                       newFileMode);

        if (descriptor >= 0)
            return { file, descriptor };

        if (errno != EEXIST)
            break;
    }

    return {};
}

// write(2) may store part of the data (a full disk, a quota, a file-size limit) and report
// that part: what remains is written again until all is stored or an error is reported.
bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

// Writes, flushes to the disk and closes; false when any of them failed (the descriptor is
// closed in any case).
bool storeAndClose (int descriptor, const juce::MemoryBlock& bytes)
{
    const bool stored = writeAll (descriptor, static_cast<const char*> (bytes.getData()), bytes.getSize())
                        && ::fsync (descriptor) == 0;
    const bool closed = ::close (descriptor) == 0;
    return stored && closed;
}

// The file system may still have stored less than it reported: only reading back tells.
bool readsBackAs (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock stored;
    return file.loadFileAsData (stored) && stored == bytes;
}

bool renameOver (const juce::File& temporary, const juce::File& target)
{
    return std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

bool writeWholeFile (const juce::MemoryBlock& bytes, const juce::File& target)
{
    // In the target's own folder, so that the rename never crosses file systems and replaces
    // the target in one step.
    const auto temporary = createExclusiveTemporaryFile (target.getParentDirectory());

    if (temporary.descriptor < 0)
        return false;

    const bool written = storeAndClose (temporary.descriptor, bytes) && readsBackAs (temporary.file, bytes)
                         && renameOver (temporary.file, target);

    if (! written)
        ::unlink (temporary.file.getFullPathName().toRawUTF8());

    return written;
}
} // namespace cmn
