#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn::PluginUtils
{
// The image of embedded resource `id`, decoded on every call; a null image when the entry
// is missing or is not an image.
juce::Image loadResourceImage (int id);

// An icon button showing the SVG icon `id` with its opaque black shapes painted in one
// colour per state; shapes of any other colour keep theirs. A button without images
// when `id` is not an SVG icon.
std::unique_ptr<juce::DrawableButton> createDrawableButton (int id,
                                                            const juce::Colour& normal,
                                                            const juce::Colour& over,
                                                            const juce::Colour& down,
                                                            const juce::Colour& disabled,
                                                            const juce::Colour& normalOn);

// Whether the main pointer is a touch source; decided once per process.
bool isOnTouchDevice();
} // namespace cmn::PluginUtils
