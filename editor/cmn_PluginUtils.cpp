/*
 * Turns embedded binary resources into GUI objects: raster images through whichever image format
 * recognises the bytes, and SVG icons into drawables copied once per button state with black
 * replaced by that state's colour. Each call reads the resource again. A missing entry or data of
 * the wrong kind gives a null image or a button without images rather than an error.
 */
#include "cmn_PluginUtils.h"

#include "BinResManager.h"

namespace cmn::PluginUtils
{
namespace
{
std::unique_ptr<juce::Drawable> createIconDrawable (int id)
{
    juce::MemoryBlock block;

    // A missing entry gives a null drawable, which createDrawableButton treats as no icon.
    if (! EmbededBinaryResources::getBinResource (id, block))
        return {};

    juce::XmlDocument document (juce::String::createStringFromData (block.getData(), (int) block.getSize()));

    // reading only the outer element first turns away non-SVG data cheaply
    const auto outer = document.getDocumentElement (true);

    if (outer == nullptr || ! outer->getTagName().equalsIgnoreCase ("svg"))
        return {};

    // The whole document is parsed only once the outer tag is known to be svg; a failed parse
    // still yields null.
    const auto svg = document.getDocumentElement();

    if (svg == nullptr)
        return {};

    return juce::Drawable::createFromSVG (*svg);
}

std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& icon, juce::Colour colour)
{
    auto copy = icon.createCopy();
    // Only exact opaque black is swapped; every other colour, translucent black included, stays as
    // drawn.
    copy->replaceColour (juce::Colours::black, colour);
    return copy;
}
} // namespace

juce::Image loadResourceImage (int id)
{
    juce::MemoryBlock block;

    if (! EmbededBinaryResources::getBinResource (id, block))
        return {};

    // The stream wraps the block without copying it, which holds because both are locals that
    // outlive the decode.
    juce::MemoryInputStream stream (block, false);

    if (auto* format = juce::ImageFileFormat::findImageFormatForStream (stream))
        return format->decodeImage (stream);

    return {};
}

std::unique_ptr<juce::DrawableButton> createDrawableButton (int id,
                                                            const juce::Colour& normal,
                                                            const juce::Colour& over,
                                                            const juce::Colour& down,
                                                            const juce::Colour& disabled,
                                                            const juce::Colour& normalOn)
{
    auto button = std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted);
    const auto icon = createIconDrawable (id);

    if (icon == nullptr)
        return button;

    const auto normalImage = recoloured (*icon, normal);
    const auto overImage = recoloured (*icon, over);
    const auto downImage = recoloured (*icon, down);
    const auto disabledImage = recoloured (*icon, disabled);
    const auto normalOnImage = recoloured (*icon, normalOn);

    // the button keeps copies of its own
    button->setImages (normalImage.get(), overImage.get(), downImage.get(), disabledImage.get(), normalOnImage.get());
    return button;
}

bool isOnTouchDevice()
{
    static const bool onTouchDevice = juce::Desktop::getInstance().getMainMouseSource().isTouch();
    return onTouchDevice;
}
} // namespace cmn::PluginUtils
