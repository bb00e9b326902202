#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

    // A slider whose thumb is an image drawn at the slider's height (the VU meters' level
    // slider). The look and feel finds it by dynamic_cast and sizes the thumb radius from
    // the image's proportions, so the image keeps its aspect ratio.
    class ThumbImageSlider
    {
    public:
        virtual ~ThumbImageSlider() = default;
        virtual juce::Image getThumbImage() const = 0;
    };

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

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex,
                          const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                          bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;

    int getSliderThumbRadius (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    // getInstance() creates the shared instance on first use; a call made while that
    // instance is being constructed returns nullptr instead of building a second one.
    JUCE_DECLARE_SINGLETON (PluginLookAndFeel, false)

    // When set, runs at the end of every construction, before the shared instance is
    // published: code that calls back into getAppLookAndFeel() from there (tests do) sees
    // the instance being built. Message thread only.
    static std::function<void()> constructionObserver;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginLookAndFeel)
};

// The process-wide look and feel, created on first use; deleted at GUI shut-down and
// made anew by a later call. A call made from inside the shared instance's own
// construction builds no second instance: it gets the one being built (palette and fonts
// are in place by then, the constructor's own settings may not be).
PluginLookAndFeel& getAppLookAndFeel();

// The tooltip text laid out centred in normalFont, lines balanced within 400 px.
juce::TextLayout layoutTooltipText (PluginLookAndFeel&, const juce::String& text, juce::Colour colour);
} // namespace cmn
