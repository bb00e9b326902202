#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace cmn
{
// A handle on the decoded image of an embedded PNG resource, shared by every handle of
// the same id: the first one decodes it, the last one to go releases it. Message thread only.
class ResourceImage
{
public:
    explicit ResourceImage (int id);
    ~ResourceImage();

    int id;
    juce::Image image;  // null when the entry is missing or does not decode
    int frameWidth = -1; // the animation frame size from the PNG's text chunks,
    int frameHeight = -1; // else the whole image

    struct CachedResImage
    {
        int id;
        juce::Image image;
        int frameWidth;
        int frameHeight;
    };

    static std::map<int, CachedResImage> cachedResourceImages;
    static std::map<int, int> cachedImagesRefCounters;

    // Walks a PNG's chunks up to its image data and sets the frame width and height from
    // text chunks holding "frame_w" and "frame_h" with a trailing integer ("frame_w=64").
    // Values not found are left as they are.
    static void readFrameSize (const void* png, size_t size, int& frameWidth, int& frameHeight);

private:
    void decodeIntoCache();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResourceImage)
};
} // namespace cmn
