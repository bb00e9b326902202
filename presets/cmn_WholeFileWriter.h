#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
// Replaces a file's contents as a whole: the bytes go to a temporary file beside the target,
// created exclusively under a random name that no other writer, in this process or another,
// can be using, flushed to the disk and read back, and then renamed over the target in one
// step. True when the target holds exactly the bytes. On every failure the temporary file is
// removed and the target stays as it was.
//
// The temporary file is hidden and ends in ".tmp" (".qvrx_", 32 hexadecimal digits, ".tmp"):
// no preset scan lists one that a crash or a power loss left behind.
bool writeWholeFile (const juce::MemoryBlock& bytes, const juce::File& target);
} // namespace cmn
