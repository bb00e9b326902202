/*
 * Checks the embedded resource table, the image and button helpers built on it, the shared image
 * cache and the frame-size reader for PNG text chunks. Table entries are checked against the art's
 * own manifest file: each listed file must unpack to exactly its bytes, and each unlisted id must
 * be marked missing. The frame-size cases feed small PNGs built in memory by makePng straight to
 * readFrameSize, so no real image file is needed. The ResourceImage tests read the class's static
 * caches and need no other handle for the knob strip to be alive when they start.
 */
#include <gtest/gtest.h>

#include "BinResManager.h"
#include "cmn_PluginUtils.h"
#include "cmn_ResourceImage.h"

#include <map>
#include <vector>

namespace
{
namespace Res = EmbededBinaryResources;

// Ids of entries with known contents: the menu and information icons are stored compressed SVGs,
// the bypass switch is a PNG stored as is, and the knob strip and panel background are PNGs whose
// sizes are checked below.
constexpr int menuIconId = 21;
constexpr int bypassSwitchId = 7;
constexpr int levelThumbId = 16;
constexpr int knobStripId = 31;
constexpr int panelBackgroundId = 32;
constexpr int informationIconId = 28;
constexpr int unusedId = 4; // no component uses it, so the art leaves it out

juce::File resourcesFolder()
{
    // The resources folder sits next to the directory two levels above the test data folder.
    return juce::File (QUORVEX_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile ("resources");
}

// One manifest entry: a kind other than "png" means the table must hold the file compressed with
// zlib.
struct ManifestLine
{
    juce::String kind;
    juce::File file;
};

// The art's own list of files, read independently of the generator.
std::map<int, ManifestLine> readManifest()
{
    std::map<int, ManifestLine> lines;
    const auto manifest = resourcesFolder().getChildFile ("resources.txt");

    for (const auto& line : juce::StringArray::fromLines (manifest.loadFileAsString()))
    {
        // Only lines of exactly three whitespace-separated fields (id, kind, path) count; a line
        // that starts with # is skipped even with three fields, and a repeated id keeps its last
        // line.
        const auto fields = juce::StringArray::fromTokens (line.trim(), true);

        if (fields.size() == 3 && ! line.trimStart().startsWith ("#"))
            lines[fields[0].getIntValue()] = { fields[1], resourcesFolder().getChildFile (fields[2]) };
    }

    return lines;
}

// Used as a sentinel: a block filled with 0x5A or 0xAB shows whether a call wrote into it or
// resized it.
juce::MemoryBlock filledBlock (size_t size, juce::uint8 value)
{
    juce::MemoryBlock block (size);
    block.fillWith (value);
    return block;
}

// A PNG signature followed by the given chunks (checksums are not looked at by the scan).
struct Chunk
{
    juce::String type;
    juce::MemoryBlock data;
};

// Each chunk is written as a big-endian length, four type bytes, the data and a zero checksum; for
// example, text ("frame_h=12") takes 4 + 4 + 10 + 4 = 22 bytes after the 8-byte signature.
juce::MemoryBlock makePng (const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream out;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    out.write (signature, sizeof (signature));

    for (const auto& chunk : chunks)
    {
        out.writeIntBigEndian ((int) chunk.data.getSize());
        // Exactly four bytes are taken, so every chunk type given must be four characters long.
        out.write (chunk.type.toRawUTF8(), 4);
        out.write (chunk.data.getData(), chunk.data.getSize());
        out.writeIntBigEndian (0);
    }

    return out.getMemoryBlock();
}

Chunk text (const char* content)
{
    return { "tEXt", juce::MemoryBlock (content, std::strlen (content)) };
}

Chunk chunk (const char* type, size_t size)
{
    return { type, filledBlock (size, 0) };
}

// Only exact ARGB matches are counted, so anti-aliased edge pixels are left out; the callers
// therefore check for counts above a threshold rather than exact totals.
int countPixels (const juce::Image& image, juce::Colour colour)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y) == colour ? 1 : 0;

    return count;
}

juce::Image renderDrawable (const juce::Drawable& drawable)
{
    // A cleared, transparent 64 x 64 image, so any pixel that is not transparent was painted by
    // the drawable.
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    drawable.drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
    return image;
}

// The button as it shows now, its icon scaled into it.
juce::Image renderShownImage (juce::DrawableButton& button)
{
    return button.createComponentSnapshot (button.getLocalBounds());
}
} // namespace

TEST (EmbeddedResources, IdsOutsideTheTableGiveNothing)
{
    // Zero, 34, negative ids and both int extremes are all outside the table; each lookup must
    // return nothing and leave the caller's 5-byte sentinel exactly as it was.
    for (const int id : { 0, 34, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (Res::getResourceData (id), nullptr);
        EXPECT_EQ (Res::getEntry (id), nullptr);

        auto block = filledBlock (5, 0x5A);
        EXPECT_FALSE (Res::getBinResource (id, block));
        EXPECT_EQ (block, filledBlock (5, 0x5A));
    }

    // an id without art behaves the same
    auto block = filledBlock (5, 0x5A);
    EXPECT_FALSE (Res::getBinResource (unusedId, block));
    EXPECT_EQ (block, filledBlock (5, 0x5A));
    EXPECT_EQ (Res::getResourceData (unusedId), nullptr);
}

TEST (EmbeddedResources, TableHoldsTheArtFilesUnderTheirIds)
{
    const auto manifest = readManifest();
    ASSERT_GE (manifest.size(), 10u);

    // Every id from 1 to numResources must have an entry, even ids the manifest leaves out, which
    // must be marked missing.
    for (int id = 1; id <= Res::numResources; ++id)
    {
        SCOPED_TRACE (id);
        const auto* entry = Res::getEntry (id);
        ASSERT_NE (entry, nullptr);
        const auto listed = manifest.find (id);

        if (listed == manifest.end())
        {
            EXPECT_EQ (entry->kind, Res::Kind::missing);
            continue;
        }

        juce::MemoryBlock fileBytes;
        ASSERT_TRUE (listed->second.file.loadFileAsData (fileBytes));
        juce::MemoryBlock unpacked;
        ASSERT_TRUE (Res::getBinResource (id, unpacked));
        EXPECT_EQ (unpacked, fileBytes);
        EXPECT_EQ (entry->unpackedSize, fileBytes.getSize());

        if (listed->second.kind == "png")
        {
            EXPECT_EQ (entry->kind, Res::Kind::png);
            // A PNG is stored verbatim, so its stored size equals the file size and the raw table
            // bytes match the file.
            EXPECT_EQ (entry->storedSize, fileBytes.getSize());
            EXPECT_EQ (std::memcmp (Res::getResourceData (id), fileBytes.getData(), fileBytes.getSize()), 0);
        }
        else
        {
            EXPECT_EQ (entry->kind, Res::Kind::zlib);
            // A compressed entry must actually be smaller than the bytes it unpacks to.
            EXPECT_LT (entry->storedSize, entry->unpackedSize);
            EXPECT_EQ ((juce::uint8) Res::getResourceData (id)[0], 0x78); // zlib stream header, deflate
        }
    }
}

TEST (EmbeddedResources, ZlibEntryFillsTheStartOfALargerBlockAndEnlargesASmallerOne)
{
    const auto* entry = Res::getEntry (menuIconId);
    ASSERT_NE (entry, nullptr);
    ASSERT_EQ (entry->kind, Res::Kind::zlib);
    const auto unpackedSize = entry->unpackedSize;

    juce::MemoryBlock exact;
    ASSERT_TRUE (Res::getBinResource (menuIconId, exact));
    ASSERT_EQ (exact.getSize(), unpackedSize);
    EXPECT_TRUE (exact.toString().startsWith ("<svg"));

    // A block larger than the unpacked data keeps its size; only its first unpackedSize bytes are
    // overwritten, and the 100 trailing 0xAB bytes survive.
    auto larger = filledBlock (unpackedSize + 100, 0xAB);
    ASSERT_TRUE (Res::getBinResource (menuIconId, larger));
    EXPECT_EQ (larger.getSize(), unpackedSize + 100);
    EXPECT_EQ (std::memcmp (larger.getData(), exact.getData(), unpackedSize), 0);
    EXPECT_EQ (juce::MemoryBlock (larger.begin() + unpackedSize, 100), filledBlock (100, 0xAB));

    // A block that is too small is resized to exactly the unpacked data.
    auto smaller = filledBlock (10, 0xAB);
    ASSERT_TRUE (Res::getBinResource (menuIconId, smaller));
    EXPECT_EQ (smaller, exact);

    // a png entry always replaces the block with exactly its bytes
    auto png = filledBlock (Res::getEntry (bypassSwitchId)->storedSize + 100, 0xAB);
    ASSERT_TRUE (Res::getBinResource (bypassSwitchId, png));
    EXPECT_EQ (png.getSize(), Res::getEntry (bypassSwitchId)->storedSize);

    // a stream cut short does not unpack to its full length
    auto truncated = *entry;
    truncated.storedSize /= 2;
    juce::MemoryBlock partial;
    EXPECT_FALSE (Res::unpackEntry (truncated, partial));
}

TEST (PluginUtils, LoadResourceImageDecodesPngEntriesOnly)
{
    const auto panel = cmn::PluginUtils::loadResourceImage (panelBackgroundId);
    EXPECT_EQ (panel.getWidth(), 2133);
    EXPECT_EQ (panel.getHeight(), 514);

    const auto strip = cmn::PluginUtils::loadResourceImage (knobStripId);
    EXPECT_EQ (strip.getWidth(), 64);
    EXPECT_EQ (strip.getHeight(), 8128);
    EXPECT_TRUE (strip.hasAlphaChannel());

    // decoded afresh on every call
    EXPECT_NE (cmn::PluginUtils::loadResourceImage (knobStripId).getPixelData(), strip.getPixelData());

    // The menu icon is an SVG and not a decodable image; the unused id and the out-of-range ids
    // have no data, so each gives a null image.
    for (const int id : { menuIconId, unusedId, 0, 34 })
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (cmn::PluginUtils::loadResourceImage (id).isNull());
    }
}

TEST (PluginUtils, DrawableButtonPaintsTheIconInOneColourPerState)
{
    // Five distinct opaque colours, so a pixel count shows which state's colour was painted.
    const juce::Colour normal (0xFFFF0000), over (0xFF00FF00), down (0xFF0000FF), disabled (0xFFFFFF00), normalOn (0xFFFF00FF);
    const auto button = cmn::PluginUtils::createDrawableButton (menuIconId, normal, over, down, disabled, normalOn);
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_TRUE (button->getName().isEmpty());
    button->setSize (64, 64);

    auto expectShown = [&] (juce::Colour expected, const char* state)
    {
        SCOPED_TRACE (state);
        const auto shown = renderShownImage (*button);
        ASSERT_TRUE (shown.isValid());
        EXPECT_GT (countPixels (shown, expected), 100);
        // No black may remain: the icon's black is replaced by the colour of the current state.
        EXPECT_EQ (countPixels (shown, juce::Colours::black), 0);

        for (auto other : { normal, over, down, disabled, normalOn })
        {
            if (other != expected)
            {
                EXPECT_EQ (countPixels (shown, other), 0);
            }
        }
    };

    expectShown (normal, "normal");
    button->setState (juce::Button::buttonOver);
    expectShown (over, "over");
    button->setState (juce::Button::buttonDown);
    expectShown (down, "down");
    button->setState (juce::Button::buttonNormal);
    // The toggle is cleared again before the button is disabled, so the disabled colour is checked
    // on its own.
    button->setToggleState (true, juce::dontSendNotification);
    expectShown (normalOn, "toggled on");
    button->setToggleState (false, juce::dontSendNotification);
    button->setEnabled (false);
    expectShown (disabled, "disabled");
}

TEST (PluginUtils, DrawableButtonKeepsColoursOtherThanBlack)
{
    const auto button = cmn::PluginUtils::createDrawableButton (informationIconId, juce::Colours::red, juce::Colours::red,
                                                                juce::Colours::red, juce::Colours::red, juce::Colours::red);
    ASSERT_NE (button->getNormalImage(), nullptr);
    // The normal image is drawn directly, without the button, so the result depends only on how
    // the icon was recoloured; its white parts must survive.
    const auto shown = renderDrawable (*button->getNormalImage());
    EXPECT_GT (countPixels (shown, juce::Colours::white), 20); // the letter i
    EXPECT_EQ (countPixels (shown, juce::Colours::red), 0);
}

TEST (PluginUtils, DrawableButtonFromAnythingButAnSvgHasNoImages)
{
    // A PNG entry, an id without art and out-of-range ids each still give a button, but one with
    // no images and no children.
    for (const int id : { bypassSwitchId, unusedId, 0, 34 })
    {
        SCOPED_TRACE (id);
        const auto button = cmn::PluginUtils::createDrawableButton (id, juce::Colours::red, juce::Colours::red,
                                                                    juce::Colours::red, juce::Colours::red, juce::Colours::red);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getNormalImage(), nullptr);
        EXPECT_EQ (button->getOverImage(), nullptr);
        EXPECT_EQ (button->getDownImage(), nullptr);
        EXPECT_EQ (button->getNumChildComponents(), 0);
    }
}

TEST (PluginUtils, NotATouchDeviceUnderXvfb)
{
    // It is called twice, so the second answer, given after any first-call setup, must match the
    // first.
    EXPECT_FALSE (cmn::PluginUtils::isOnTouchDevice());
    EXPECT_FALSE (cmn::PluginUtils::isOnTouchDevice());
}

TEST (ResourceImage, SevenStripsShareOneDecodedImage)
{
    using cmn::ResourceImage;
    // The static caches, keyed by resource id, must start empty for the strip; a strip handle left
    // alive by an earlier test would fail here.
    ASSERT_EQ (ResourceImage::cachedImagesRefCounters.count (knobStripId), 0u);
    ASSERT_EQ (ResourceImage::cachedResourceImages.count (knobStripId), 0u);

    std::vector<std::unique_ptr<ResourceImage>> strips;

    for (int i = 1; i <= 7; ++i)
    {
        strips.push_back (std::make_unique<ResourceImage> (knobStripId));
        const auto& strip = *strips.back();
        // The reference count equals the number of live handles, and every handle shares one
        // decoded image. The 64 x 64 frame size from the PNG's text chunks makes the
        // 8128-pixel-high strip 8128 / 64 = 127 frames.
        EXPECT_EQ (ResourceImage::cachedImagesRefCounters.at (knobStripId), i);
        EXPECT_EQ (strip.id, knobStripId);
        EXPECT_EQ (strip.image.getPixelData(), strips.front()->image.getPixelData());
        EXPECT_EQ (strip.image.getWidth(), 64);
        EXPECT_EQ (strip.image.getHeight(), 8128);
        EXPECT_EQ (strip.frameWidth, 64);
        EXPECT_EQ (strip.frameHeight, 64);
    }

    EXPECT_EQ (ResourceImage::cachedResourceImages.at (knobStripId).image.getPixelData(), strips.front()->image.getPixelData());

    // Each destroyed handle lowers the count while the cached image stays; only the last one
    // removes both map entries.
    for (int remaining = 6; remaining >= 1; --remaining)
    {
        strips.pop_back();
        EXPECT_EQ (ResourceImage::cachedImagesRefCounters.at (knobStripId), remaining);
        EXPECT_EQ (ResourceImage::cachedResourceImages.count (knobStripId), 1u);
    }

    strips.pop_back();
    EXPECT_EQ (ResourceImage::cachedImagesRefCounters.count (knobStripId), 0u);
    EXPECT_EQ (ResourceImage::cachedResourceImages.count (knobStripId), 0u);

    // the next handle decodes again
    ResourceImage again (knobStripId);
    EXPECT_EQ (again.frameHeight, 64);
    EXPECT_EQ (ResourceImage::cachedImagesRefCounters.at (knobStripId), 1);
}

TEST (ResourceImage, ImagesWithoutFrameChunksAndEntriesThatDoNotDecode)
{
    using cmn::ResourceImage;
    {
        // Without frame chunks, the frame size is the whole image, 63 x 74.
        ResourceImage thumb (levelThumbId); // a PNG without frame chunks is one frame
        EXPECT_EQ (thumb.frameWidth, 63);
        EXPECT_EQ (thumb.frameHeight, 74);
    }

    // The unused id has no data, the menu icon is an SVG and 0 is out of range, so none of them
    // decodes.
    for (const int id : { unusedId, menuIconId, 0 })
    {
        SCOPED_TRACE (id);
        {
            ResourceImage failed (id);
            EXPECT_TRUE (failed.image.isNull());
            EXPECT_EQ (failed.frameWidth, -1);
            EXPECT_EQ (failed.frameHeight, -1);
            // A failed handle is still counted, but no image is cached for it; destroying the
            // handle removes the counter entry.
            EXPECT_EQ (ResourceImage::cachedImagesRefCounters.at (id), 1);
            EXPECT_EQ (ResourceImage::cachedResourceImages.count (id), 0u);
        }
        EXPECT_EQ (ResourceImage::cachedImagesRefCounters.count (id), 0u);
    }
}

TEST (ResourceImage, FrameSizeFromPngTextChunks)
{
    struct Case
    {
        const char* name;
        std::vector<Chunk> chunks;
        int width, height;
    };

    // Width and height start at -1 before each call, so -1 means the reader never set that value.
    // For example, "frame_w\0=12" ends its text at "frame_w", which has no digits, so the width
    // becomes 0 and the height stays -1.
    const Case cases[] = {
        { "both before the image data", { chunk ("IHDR", 13), text ("frame_w=64"), text ("frame_h=64"), chunk ("IDAT", 20) }, 64, 64 },
        { "keyword-only chunk with its zero byte", { { "tEXt", juce::MemoryBlock ("frame_h=32\0", 11) } }, -1, 32 },
        { "chunks after the image data are not read", { chunk ("IHDR", 13), chunk ("IDAT", 20), text ("frame_w=64"), text ("frame_h=64") }, -1, -1 },
        { "types and words ignore case", { text ("Frame_W=8"), { "TEXT", juce::MemoryBlock ("FRAME_H: 9", 10) } }, 8, 9 },
        { "text stops at the first zero byte", { { "tEXt", juce::MemoryBlock ("frame_w\0=12", 11) } }, 0, -1 },
        { "no trailing digits gives 0", { text ("frame_w=wide") }, 0, -1 },
        { "a negative value keeps the walk going", { text ("frame_w=-8"), text ("frame_h=16"), text ("frame_w=32") }, 32, 16 },
        { "a negative value alone stays", { text ("frame_w=-8") }, -8, -1 },
        { "the walk ends once both are positive", { text ("frame_w=10"), text ("frame_h=20"), text ("frame_w=30") }, 10, 20 },
        { "frame_w wins over frame_h in one chunk", { text ("frame_w frame_h 5") }, 5, -1 },
        { "other text chunks are ignored", { text ("Software=ours 77") }, -1, -1 },
        { "a huge number is clamped", { text ("frame_w=99999999999999999999") }, std::numeric_limits<int>::max(), -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto png = makePng (c.chunks);
        // The same -1 preset as in the case table, so untouched values can be told apart from
        // values the reader set.
        int width = -1, height = -1;
        cmn::ResourceImage::readFrameSize (png.getData(), png.getSize(), width, height);
        EXPECT_EQ (width, c.width);
        EXPECT_EQ (height, c.height);
    }

    // a chunk whose data would run past the end stops the walk; so does a cut header
    auto cut = makePng ({ text ("frame_h=12"), text ("frame_w=16") });
    // The cut PNG is 8 + 22 + 22 = 52 bytes long. Keeping 45 bytes cuts into the second chunk's
    // data, and keeping 35 bytes (8 + 12 + 10 + 5) leaves only 5 bytes of the second chunk's
    // 8-byte header. In both cases only the first chunk's frame_h=12 is read.
    for (const size_t keep : { cut.getSize() - 4 - 3, (size_t) 8 + 12 + 10 + 5 })
    {
        SCOPED_TRACE (keep);
        int width = -1, height = -1;
        cmn::ResourceImage::readFrameSize (cut.getData(), keep, width, height);
        EXPECT_EQ (width, -1);
        EXPECT_EQ (height, 12);
    }

    int width = -1, height = -1;
    // Three bytes are fewer than the 8-byte signature, so nothing is read.
    cmn::ResourceImage::readFrameSize (cut.getData(), 3, width, height);
    EXPECT_EQ (width, -1);
}
