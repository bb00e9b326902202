/*
 * Loads a film-strip image by resource id, drops it if it did not load, and draws single frames of
 * it. The frame size comes from the resource image, and the frame count comes from dividing the
 * strip's long side by it. drawImageFrame cuts out one frame, fits it centred into the target
 * area, then applies the frame offset's scale and shift.
 */
#include "cmn_ControlImageStrip.h"

#include "cmn_ResourceImage.h"

namespace cmn
{
ControlImageStrip::ControlImageStrip (int resourceId,
                                      const juce::Rectangle<double>& relative,
                                      const juce::Rectangle<int>& offset)
    : resourceImage (std::make_unique<ResourceImage> (resourceId)),
      relativeBounds (relative),
      frameOffset (offset)
{
    if (! resourceImage->image.isValid())
        resourceImage.reset();
}

ControlImageStrip::~ControlImageStrip() = default;

bool ControlImageStrip::hasImage() const noexcept
{
    return resourceImage != nullptr && resourceImage->image.isValid();
}

bool ControlImageStrip::isVertical() const noexcept
{
    return hasImage() && resourceImage->image.getWidth() == resourceImage->frameWidth;
}

int ControlImageStrip::getNumFrames() const noexcept
{
    if (! hasImage() || resourceImage->frameWidth <= 0 || resourceImage->frameHeight <= 0)
        return 0;

    const auto& image = resourceImage->image;
    // Integer division drops a partial frame at the end: a strip 64 pixels wide and 640 tall, with
    // 64-high frames, has 10 frames, and one 650 tall still has 10.
    return isVertical() ? image.getHeight() / resourceImage->frameHeight
                        : image.getWidth() / resourceImage->frameWidth;
}

void ControlImageStrip::drawImageFrame (juce::Graphics& g, int frameIndex, const juce::Rectangle<float>& area)
{
    const auto numFrames = getNumFrames();

    if (frameIndex < 0 || frameIndex >= numFrames)
        return;

    const auto fw = resourceImage->frameWidth;
    const auto fh = resourceImage->frameHeight;
    const auto frameArea = isVertical() ? juce::Rectangle<int> (0, frameIndex * fh, fw, fh)
                                        : juce::Rectangle<int> (frameIndex * fw, 0, fw, fh);
    const auto frame = resourceImage->image.getClippedImage (frameArea);

    const juce::Rectangle<float> frameRect (0.0f, 0.0f, (float) fw, (float) fh);
    // A centred fit keeps the frame's aspect ratio inside area.
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (frameRect, area);
    // fitted only converts the offset into drawn pixels: with offset (0, -14, 64, 64), fw 64 and a
    // fitted height of 32, the shift is -14 * 32 / 64 = -7 pixels.
    const auto fitted = frameRect.transformedBy (fit);

    // Scale to the drawn frame size, then shift by the offset measured in fitted frame pixels.
    const auto transform = fit.followedBy (juce::AffineTransform::scale ((float) frameOffset.getWidth() / (float) fw,
                                                                         (float) frameOffset.getHeight() / (float) fh))
                              .translated ((float) frameOffset.getX() * fitted.getWidth() / (float) fw,
                                           (float) frameOffset.getY() * fitted.getHeight() / (float) fh);

    if (! g.isClipEmpty())
        g.drawImageTransformed (frame, transform, false);
}
} // namespace cmn
