/*
 * Looks up an id in the generated table and hands out its bytes: getResourceData gives the stored
 * bytes as they are, while getBinResource passes the entry to unpackEntry, which copies a png
 * entry whole or inflates a zlib entry into the caller's block.
 */
#include "BinResManager.h"

namespace EmbededBinaryResources
{
const Entry* getEntry (int id)
{
    if (id < 1 || id > numResources)
        return nullptr;

    return &table[id - 1];
}

const char* getResourceData (int id)
{
    const auto* entry = getEntry (id);
    return entry != nullptr ? reinterpret_cast<const char*> (entry->data) : nullptr;
}

bool getBinResource (int id, juce::MemoryBlock& out)
{
    const auto* entry = getEntry (id);
    return entry != nullptr && unpackEntry (*entry, out);
}

bool unpackEntry (const Entry& entry, juce::MemoryBlock& out)
{
    switch (entry.kind)
    {
        case Kind::png:
            out.replaceAll (entry.data, entry.storedSize);
            return true;

        case Kind::zlib:
        {
            // A larger block keeps its size, so any bytes past unpackedSize keep their old
            // contents.
            if (out.getSize() < entry.unpackedSize)
                out.setSize (entry.unpackedSize);

            juce::MemoryInputStream stored (entry.data, entry.storedSize, false);
            juce::GZIPDecompressorInputStream unpacker (&stored, false, juce::GZIPDecompressorInputStream::zlibFormat,
                                                        (juce::int64) entry.unpackedSize);
            const auto read = unpacker.read (out.getData(), (int) entry.unpackedSize);
            // The sign is checked before the cast, so a negative count cannot wrap to a huge size.
            return read >= 0 && (size_t) read == entry.unpackedSize;
        }

        case Kind::missing:
            break;
    }

    return false;
}
} // namespace EmbededBinaryResources
