#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
// Whole-file writes. The bytes go to a temporary file of their own beside the file they are
// for, created exclusively under a random name that no other writer, in this process or
// another, can be using, and flushed to the disk; then it is renamed into place in one step and
// the folder, which holds the rename, is flushed as well. So a crash or a power loss leaves
// either the old file or the new one, and a write reported done stays done. On every failure
// the temporary file is removed.
//
// The temporary file is hidden and ends in ".tmp" (".qvrx_", 32 hexadecimal digits, ".tmp"):
// no preset scan lists one that a crash or a power loss left behind.

// Replaces a file's contents as a whole (or writes it where nothing is). Only the bytes change:
// a replaced file keeps its permission bits (and, where this process may set them, its owner
// and group); a symbolic link (or a chain of them) is written through, the file it leads to is
// replaced and the link stays. A file without any write permission bit is one its user made
// read-only: it is not replaced, for root neither. True when the bytes are in place and the
// folder flushed.
bool writeWholeFile (const juce::MemoryBlock& bytes, const juce::File& target);

enum class NewFileResult
{
    written,   // the file is in place with the bytes
    nameTaken, // something stands at the name (another writer may have placed it a moment ago): nothing written
    failed     // nothing written
};

// Places a new file where nothing is, never replacing anything that stands at the name, also
// when another writer places a file there at the same moment: only one of them gets the name.
// Where the file system has no renameat2 (RENAME_NOREPLACE) and no hard links, the name is
// claimed by an exclusive creation first and the complete file renamed over that claim. A new
// file whose folder cannot be flushed is removed again (reported failed), so that nothing stays
// that a retry would have to avoid. The file gets the permissions of a newly created file (0644
// less the user's umask).
NewFileResult writeNewFile (const juce::MemoryBlock& bytes, const juce::File& target);
} // namespace cmn
