/*
 * Decodes embedded PNG resources once per id and shares them through two static maps keyed by id,
 * one holding the decoded image and frame size, the other the count of live handles. A handle
 * copies a cached entry or decodes and caches one, then counts itself; the last handle to go
 * removes both entries. Frame sizes come from text chunks ahead of the image data.
 */
#include "cmn_ResourceImage.h"

#include "BinResManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace cmn
{
std::map<int, ResourceImage::CachedResImage> ResourceImage::cachedResourceImages;
std::map<int, int> ResourceImage::cachedImagesRefCounters;

namespace
{
constexpr size_t pngSignatureSize = 8;
constexpr size_t chunkHeaderSize = 8; // length and type
constexpr size_t chunkOverhead = 12;  // length, type and checksum

juce::uint32 readBigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

bool chunkTypeIs (const juce::uint8* type, const char* name)
{
    for (int i = 0; i < 4; ++i)
        if (std::tolower (type[i]) != std::tolower ((unsigned char) name[i]))
            return false;

    return true;
}

bool containsIgnoringCase (const char* text, size_t length, const char* word)
{
    const auto* end = text + length;
    const auto wordLength = std::strlen (word);
    auto sameLetter = [] (char a, char b) { return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b); };
    return std::search (text, end, word, word + wordLength, sameLetter) != end;
}

// The decimal digits at the end of the text, negative with a '-' just before them, 0 when
// there are none; clamped to the int range.
int trailingInteger (const char* text, size_t length)
{
    juce::int64 value = 0;
    juce::int64 scale = 1;
    size_t i = length;

    // Digits are read right to left, each worth ten times the one after it: "frame_w=64" adds 4,
    // then 60, and the '=' ends the scan with 64.
    while (i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9')
    {
        --i;

        // Past the int range further leading digits are skipped, so the 64-bit sum cannot overflow
        // before the clamp.
        if (scale <= std::numeric_limits<int>::max())
        {
            value += (text[i] - '0') * scale;
            scale *= 10;
        }
    }

    value = juce::jmin (value, (juce::int64) std::numeric_limits<int>::max());
    return (int) (i > 0 && text[i - 1] == '-' ? -value : value);
}
} // namespace

ResourceImage::ResourceImage (int resourceId)
    : id (resourceId)
{
    const auto cached = cachedResourceImages.find (id);

    if (cached != cachedResourceImages.end())
    {
        image = cached->second.image;
        frameWidth = cached->second.frameWidth;
        frameHeight = cached->second.frameHeight;
    }
    else
    {
        decodeIntoCache();
    }

    // The count grows even when decoding failed and nothing was cached, so a later handle of the
    // same id finds no entry and tries to decode again.
    ++cachedImagesRefCounters[id];
}

ResourceImage::~ResourceImage()
{
    const auto counter = cachedImagesRefCounters.find (id);

    if (counter != cachedImagesRefCounters.end())
    {
        if (counter->second < 2)
        {
            cachedImagesRefCounters.erase (counter);
            cachedResourceImages.erase (id);
        }
        else
        {
            --counter->second;
        }
    }

    image = {};
}

void ResourceImage::decodeIntoCache()
{
    const auto* entry = EmbededBinaryResources::getEntry (id);

    if (entry == nullptr || entry->data == nullptr)
        return;

    juce::MemoryInputStream stream (entry->data, entry->storedSize, false);

    if (auto* format = juce::ImageFileFormat::findImageFormatForStream (stream))
        image = format->decodeImage (stream);

    if (image.isNull())
        return;

    // Both sizes start at -1, and only those still negative after the scan take the whole image's
    // size.
    readFrameSize (entry->data, entry->storedSize, frameWidth, frameHeight);

    if (frameWidth < 0)
        frameWidth = image.getWidth();

    if (frameHeight < 0)
        frameHeight = image.getHeight();

    cachedResourceImages[id] = { id, image, frameWidth, frameHeight };
}

void ResourceImage::readFrameSize (const void* png, size_t size, int& width, int& height)
{
    const auto* bytes = static_cast<const juce::uint8*> (png);

    // The walk starts past the 8-byte signature without checking it and stops once both sizes are
    // positive, at the image data, or at a chunk that does not fit: a first chunk of length 13 at
    // offset 8 puts the next at 8 + 13 + 12 = 33.
    for (size_t offset = pngSignatureSize; offset < size && (width <= 0 || height <= 0);)
    {
        if (size - offset < chunkHeaderSize)
            break;

        const size_t length = readBigEndian32 (bytes + offset);
        const auto* type = bytes + offset + 4;

        if (length > size - offset - chunkHeaderSize || chunkTypeIs (type, "IDAT"))
            break;

        if (chunkTypeIs (type, "tEXt"))
        {
            const auto* text = reinterpret_cast<const char*> (bytes + offset + chunkHeaderSize);
            // The searched text ends at the chunk's first NUL byte, which in a tEXt chunk closes
            // the keyword, or at the chunk's end when there is none.
            const auto textLength = (size_t) (std::find (text, text + length, '\0') - text);

            if (containsIgnoringCase (text, textLength, "frame_w"))
                width = trailingInteger (text, textLength);
            else if (containsIgnoringCase (text, textLength, "frame_h"))
                height = trailingInteger (text, textLength);
        }

        offset += length + chunkOverhead;
    }
}
} // namespace cmn
