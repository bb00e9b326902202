#include "cmn_WholeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn
{
namespace
{
const std::string temporaryNamePrefix { ".qvrx_" };
const std::string temporaryNameSuffix { ".tmp" };
constexpr int randomHexDigits = 32;

// 128 bits make a name taken by chance all but impossible; the exclusive creation still
// tries another one then, a bounded number of times.
constexpr int maximumNameAttempts = 16;

// The permissions the framework gives the files it creates (before the user's umask).
constexpr mode_t newFileMode = 0644;
constexpr mode_t permissionBits = 0777;
constexpr mode_t anyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// As many links as the kernel follows in one path before it reports a loop.
constexpr int maximumLinkHops = 40;

// Paths stay as the kernel reads them: the framework's File would fold "a/link/.." into "a",
// which is not where the kernel goes when "link" is a symbolic link.
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

std::string folderOf (const std::string& path)
{
    const auto folder = std::filesystem::path (path).parent_path();
    return folder.empty() ? std::string (".") : folder.string();
}

std::string randomTemporaryName()
{
    // Each thread its own generator: std::random_device draws from the system's entropy, so
    // two processes started at the same moment never walk the same names.
    thread_local std::random_device entropy;
    std::string name (temporaryNamePrefix);

    for (int digits = 0; digits < randomHexDigits; digits += 8)
    {
        char group[9];
        std::snprintf (group, sizeof (group), "%08x", (unsigned int) entropy());
        name += group;
    }

    return name + temporaryNameSuffix;
}

// Which file a name stands for: its device and inode number.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

FileIdentity identityOf (int descriptor)
{
    struct stat info {};
    return ::fstat (descriptor, &info) == 0 ? FileIdentity { info.st_dev, info.st_ino, true } : FileIdentity {};
}

// Whether `path` (not followed, when it is a link) is still the plain file `identity` names,
// holding no more than `maximumSize` bytes: a file that another process renamed over it, or
// wrote into, is no longer this writer's own.
bool isStill (const std::string& path, const FileIdentity& identity, off_t maximumSize)
{
    struct stat info {};
    return identity.known && ::lstat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && info.st_dev == identity.device
           && info.st_ino == identity.inode && info.st_size <= maximumSize;
}

// Removes the file at `path` only while it is still this writer's own. The check and the
// removal are two steps: another process that replaces the file between them is not guarded
// against; anything that stood there before the check is never removed.
void removeIfStill (const std::string& path, const FileIdentity& identity, off_t maximumSize)
{
    if (isStill (path, identity, maximumSize))
        ::unlink (path.c_str());
}

struct CreatedFile
{
    std::string path;
    int descriptor = -1;
    FileIdentity identity;
};

// A new file in the folder, made by this call alone (O_EXCL): a name that exists, whoever
// made it, is never opened, and another random name is tried. `mode` from the start, so that
// the bytes of a private file are never readable by others on the way.
CreatedFile createExclusiveTemporaryFile (const std::string& folder, mode_t mode)
{
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt)
    {
        const auto path = folder + "/" + randomTemporaryName();
        const int descriptor = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

        if (descriptor >= 0)
            return { path, descriptor, identityOf (descriptor) };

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
// closed in any case). A successful fsync(2) is the file system's word that the bytes are on
// the disk; reading them back would only read the page cache that the write just filled.
bool storeAndClose (int descriptor, const juce::MemoryBlock& bytes)
{
    const bool stored = writeAll (descriptor, static_cast<const char*> (bytes.getData()), bytes.getSize())
                        && ::fsync (descriptor) == 0;
    const bool closed = ::close (descriptor) == 0;
    return stored && closed;
}

// A rename is a change of the folder: only the folder's own flush puts it on the disk.
bool flushFolder (const std::string& folder)
{
    const int descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // A folder that may be written but not read cannot be opened to flush it: the rename
    // stands, as the file system keeps it.
    if (descriptor < 0)
        return errno == EACCES;

    // EINVAL: a file system that has nothing to flush for a folder.
    const bool flushed = ::fsync (descriptor) == 0 || errno == EINVAL;
    ::close (descriptor);
    return flushed;
}

// The path a chain of symbolic links at `path` leads to, as the kernel follows it (a relative
// link from the folder the link is in); `path` itself when it is no link. None for a loop or a
// link that cannot be read.
std::optional<std::string> followLinks (std::string path)
{
    for (int hop = 0; hop < maximumLinkHops; ++hop)
    {
        struct stat info {};

        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return path;

        std::error_code error;
        const auto leadsTo = std::filesystem::read_symlink (path, error);

        if (error)
            return std::nullopt;

        path = leadsTo.is_absolute() ? leadsTo.string() : (std::filesystem::path (folderOf (path)) / leadsTo).string();
    }

    return std::nullopt;
}

// Whether a save may replace the file: a plain file that has a write permission bit (the bits
// hold for root too, whom access(2) never refuses) and that this process may write.
bool mayBeReplaced (const std::string& path, const struct stat& info)
{
    return S_ISREG (info.st_mode) && (info.st_mode & anyWriteBit) != 0
           && ::faccessat (AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new file takes the replaced one's place in every way but its bytes: its owner and group
// where this process may give them (root may; a user may give a group of its own), and its
// permission bits exactly, also those the umask took away at creation.
bool takeOverAttributes (int descriptor, const struct stat& replaced)
{
    struct stat created {};

    if (::fstat (descriptor, &created) == 0 && (created.st_uid != replaced.st_uid || created.st_gid != replaced.st_gid))
        if (::fchown (descriptor, replaced.st_uid, replaced.st_gid) != 0)
            (void) ::fchown (descriptor, (uid_t) -1, replaced.st_gid);

    return ::fchmod (descriptor, replaced.st_mode & permissionBits) == 0;
}

bool renameOver (const std::string& temporary, const std::string& target)
{
    return std::rename (temporary.c_str(), target.c_str()) == 0;
}

// Errors with which a kernel or file system says that it has no renameat2(2) or not its
// RENAME_NOREPLACE (older kernels, network and FUSE file systems; glibc reports a missing
// system call as EINVAL; a container's system-call filter may answer EPERM).
bool renameWithoutReplacingIsUnavailable (int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
}

// Where neither renameat2(2) nor link(2) places a file, the name is claimed first by the
// exclusive creation of an empty file (O_EXCL, which every file system honours), and the
// complete temporary file is then renamed over that claim. A claim that is no longer this
// writer's empty file (another process renamed its own file over it, or wrote into it) is left
// as it is: the name counts as taken. A claim that the rename did not replace is removed. The
// check and the rename are two calls: a file renamed over the claim between them would be
// replaced, which no call can rule out where RENAME_NOREPLACE is missing.
NewFileResult placeOverOwnClaim (const std::string& temporary, const std::string& target)
{
    const int claim = ::open (target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);

    if (claim < 0)
        return errno == EEXIST ? NewFileResult::nameTaken : NewFileResult::failed;

    const auto claimed = identityOf (claim);
    ::close (claim);

    if (! isStill (target, claimed, 0))
        return claimed.known ? NewFileResult::nameTaken : NewFileResult::failed;

    if (renameOver (temporary, target))
        return NewFileResult::written;

    removeIfStill (target, claimed, 0);
    return NewFileResult::failed;
}

// Gives the temporary file the target's name only where nothing is: renameat2(2), else
// link(2) (the temporary name then goes), else a claim of the name (see placeOverOwnClaim).
NewFileResult placeWithoutReplacing (const std::string& temporary, const std::string& target)
{
    if (::renameat2 (AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return NewFileResult::written;

    if (errno == EEXIST)
        return NewFileResult::nameTaken;

    if (! renameWithoutReplacingIsUnavailable (errno))
        return NewFileResult::failed;

    if (::link (temporary.c_str(), target.c_str()) == 0)
    {
        ::unlink (temporary.c_str());
        return NewFileResult::written;
    }

    // Any other refusal of the link (EPERM, EOPNOTSUPP, ENOSYS from file systems without hard
    // links) turns to the claim: where no file can be created at the name, the claim fails too.
    if (errno == EEXIST)
        return NewFileResult::nameTaken;

    return placeOverOwnClaim (temporary, target);
}
} // namespace

bool writeWholeFile (const juce::MemoryBlock& bytes, const juce::File& target)
{
    const auto destination = followLinks (pathOf (target));

    if (! destination)
        return false;

    struct stat replaced {};
    const bool replacing = ::lstat (destination->c_str(), &replaced) == 0;

    if (replacing && ! mayBeReplaced (*destination, replaced))
        return false;

    // In the destination's own folder, so that the rename never crosses file systems and
    // replaces the file in one step.
    const auto folder = folderOf (*destination);
    const auto temporary = createExclusiveTemporaryFile (folder, replacing ? (replaced.st_mode & permissionBits) : newFileMode);

    if (temporary.descriptor < 0)
        return false;

    const bool attributesTaken = ! replacing || takeOverAttributes (temporary.descriptor, replaced);
    const bool stored = storeAndClose (temporary.descriptor, bytes);
    const bool written = attributesTaken && stored && renameOver (temporary.path, *destination);

    if (! written)
        ::unlink (temporary.path.c_str());

    return written && flushFolder (folder);
}

NewFileResult writeNewFile (const juce::MemoryBlock& bytes, const juce::File& target)
{
    const auto destination = pathOf (target);
    struct stat standing {};

    // Only a hint: the placement itself decides.
    if (::lstat (destination.c_str(), &standing) == 0)
        return NewFileResult::nameTaken;

    const auto folder = folderOf (destination);
    const auto temporary = createExclusiveTemporaryFile (folder, newFileMode);

    if (temporary.descriptor < 0)
        return NewFileResult::failed;

    const auto placed = storeAndClose (temporary.descriptor, bytes) ? placeWithoutReplacing (temporary.path, destination)
                                                                    : NewFileResult::failed;

    if (placed != NewFileResult::written)
    {
        ::unlink (temporary.path.c_str());
        return placed;
    }

    if (flushFolder (folder))
        return NewFileResult::written;

    // A new file that a power loss may undo is not reported written, so it does not stay
    // either: a retry then takes the same name again.
    removeIfStill (destination, temporary.identity, (off_t) bytes.getSize());
    return NewFileResult::failed;
}
} // namespace cmn
