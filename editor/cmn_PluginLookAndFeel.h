#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
// The one application look and feel: a fixed dark palette, two fonts and the drawing
// overrides every widget of the editor paints with. Members are set once, read directly.
class PluginLookAndFeel : public juce::LookAndFeel_V4,
                          public juce::DeletedAtShutdown
{
public:
    PluginLookAndFeel();
    ~PluginLookAndFeel() override;

    const juce::Colour titleBarColour { 0xFF17212B };
    const juce::Colour titleButtonOverColour { 0xFF2C3847 };
    const juce::Colour closeButtonOverColour { 0xFFE92539 };
    const juce::Colour backgroundColour { 0xFF0E1621 };
    const juce::Colour panelColour { 0xFF17212B };
    const juce::Colour menuHeaderColour { 0xFF276899 };
    const juce::Colour outlineColour { 0xFF484848 };
    const juce::Colour textColour { 0xFFFCFCFC };
    const juce::Colour dimTextColour { 0xFF708499 };
    const juce::Colour accentColour { 0xFF6AB2F2 };
    const juce::Colour buttonColour { 0xFF1D2A39 };
    const juce::Colour buttonOverColour { 0xFF233446 };
    const juce::Colour buttonDownColour { 0xFF192532 };
    const juce::Colour buttonTextColour { textColour.withAlpha ((juce::uint8) 0xBF) };
    const juce::Colour menuColour { 0xFF17212B };
    const juce::Colour menuHighlightColour { 0xFF202B36 };
    const juce::Colour darkAccentColour { 0xFF2B5278 };
    const juce::Colour toolbarColour { 0xFF17212B };

    const juce::Font normalFont { 16.0f, juce::Font::plain };
    const juce::Font boldFont { normalFont.boldened() };

    // The drawing overrides are declared below this line as they land.

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLookAndFeel)
};

// The process-wide look and feel, created on first use; deleted at GUI shut-down and
// made anew by a later call.
PluginLookAndFeel& getAppLookAndFeel();
} // namespace cmn
