#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The editor's images and icons, compiled in as a table of byte arrays addressed by id
// 1..33. The table itself is generated at build time from resources/resources.txt.
namespace EmbededBinaryResources
{
enum class Kind
{
    missing, // an id with no art: no bytes
    png,     // a complete PNG file, used as it is
    zlib     // a zlib stream holding an SVG document
};

struct Entry
{
    const unsigned char* data;
    size_t storedSize;
    size_t unpackedSize; // equal to storedSize for a png entry
    Kind kind;
};

constexpr int numResources = 33;

// Entry N - 1 is id N.
extern const Entry table[numResources];

// The table entry of an id, nullptr outside 1..33.
const Entry* getEntry (int id);

// The raw stored bytes of an id; nullptr outside 1..33 or for an id without art.
const char* getResourceData (int id);

// The unpacked bytes of an id in `out`; false (and `out` untouched) outside 1..33 or for
// an id without art; false as well when a zlib entry does not unpack to its full length.
bool getBinResource (int id, juce::MemoryBlock& out);

// The unpacking rules of getBinResource for any entry: a png entry replaces `out` with
// its bytes; a zlib entry writes its unpacked bytes at the start of `out`, enlarging a
// smaller block to the unpacked length and leaving a larger one at its size.
bool unpackEntry (const Entry& entry, juce::MemoryBlock& out);
} // namespace EmbededBinaryResources
