#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ResourceImage;

// A film strip (all positions of a control stacked as equal frames in one image) with
// the control's place on its panel and the offset at which a frame is drawn.
class ControlImageStrip
{
public:
    ControlImageStrip (int resourceId, const juce::Rectangle<double>& relativeBounds, const juce::Rectangle<int>& frameOffset);
    virtual ~ControlImageStrip();

    // Draws frame `frameIndex` fitted into `area`, shifted and scaled by the frame offset,
    // at the current colour's opacity. An index outside the strip draws nothing.
    void drawImageFrame (juce::Graphics& g, int frameIndex, const juce::Rectangle<float>& area);

    bool hasImage() const noexcept;
    // Frames in the strip; 0 when there is no image or the frame size is unusable.
    int getNumFrames() const noexcept;
    // A strip whose image is exactly one frame wide runs top to bottom.
    bool isVertical() const noexcept;

    std::unique_ptr<ResourceImage> resourceImage;
    juce::Rectangle<double> relativeBounds;
    juce::Rectangle<int> frameOffset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlImageStrip)
};
} // namespace cmn
