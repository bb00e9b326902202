/*
 * Implements a shared JUCE look and feel that paints buttons, alert boxes, popup menus, tooltips
 * and document-window title bars from its own colour and font members. Menu bar, combo box and
 * slider-layout drawing are passed to JUCE's V4 and V2 defaults. A singleton holds the shared
 * instance, and getAppLookAndFeel returns it. During that instance's construction, a thread_local
 * pointer supplies the object still being built instead. Helpers in the unnamed namespace pick the
 * text-button colour, build the per-corner button outline and make alert icons, which the drawing
 * overrides then use.
 */
#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
namespace
{
constexpr float buttonCornerSize = 3.0f;
constexpr float focusOutlineThickness = 2.0f;
constexpr float alertCornerSize = 6.0f;
constexpr float tooltipCornerSize = 3.0f;
constexpr int maxTooltipWidth = 400;
constexpr juce::uint8 outlineAlpha = 0x80;
constexpr juce::uint8 separatorAlpha = 0x4C;
constexpr juce::uint8 windowGlyphDimAlpha = 0x99;

// Down wins over highlighted, which wins over the plain colour. Saturation is scaled by 1.3 with
// keyboard focus and by 0.9 without, and alpha is halved when disabled. Example: a disabled,
// unfocused, idle button gets buttonColour at 0.9 saturation and half alpha, with no contrast
// shift.
juce::Colour textButtonBaseColour (const PluginLookAndFeel& lf, juce::Button& button,
                                   bool highlighted, bool down)
{
    auto colour = down ? lf.buttonDownColour
                       : (highlighted ? lf.buttonOverColour : lf.buttonColour);

    colour = colour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                   .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (down)
        return colour.contrasting (0.2f);

    if (highlighted)
        return colour.contrasting (0.05f);

    return colour;
}

// A text button's outline: rounded, but a corner stays square when either edge that meets
// there is connected to a neighbour.
juce::Path buttonShape (juce::Rectangle<float> r, const juce::Button& button)
{
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    juce::Path path;
    // The four flags are top-left, top-right, bottom-left and bottom-right rounding. For example,
    // a button connected only on its left keeps both left corners square and rounds both right
    // ones.
    path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), buttonCornerSize, buttonCornerSize,
                              ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    return path;
}

// Returns the icon path and writes its fill colour through `colour`. A warning gets a rounded
// triangle with '!', an info icon gets a circle with 'i', and any other type gets a circle with
// '?'.
juce::Path createAlertIcon (juce::MessageBoxIconType type, juce::Rectangle<int> iconRect, juce::Colour& colour)
{
    juce::Path icon;
    char glyph;

    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        glyph = '!';
        icon.addTriangle ((float) iconRect.getX() + (float) iconRect.getWidth() * 0.5f, (float) iconRect.getY(),
                          (float) iconRect.getRight(), (float) iconRect.getBottom(),
                          (float) iconRect.getX(), (float) iconRect.getBottom());
        icon = icon.createPathWithRoundedCorners (5.0f);
        colour = juce::Colour (0x66FF2A00);
    }
    else
    {
        glyph = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (iconRect.toFloat());
        colour = juce::Colour (0x6600B0B9);
    }

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText ({ (float) iconRect.getHeight() * 0.9f, juce::Font::bold },
                          juce::String::charToString ((juce::juce_wchar) (juce::uint8) glyph),
                          (float) iconRect.getX(), (float) iconRect.getY(),
                          (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                          juce::Justification::centred, false);
    // Appends the glyph outline to the same path as the shape, centred and fitted at 0.9 of the
    // icon height.
    glyphs.createPath (icon);

    // even-odd filling leaves the glyph as a hole in the shape
    icon.setUsingNonZeroWinding (false);
    return icon;
}
} // namespace

// Defines the static instance storage used by getInstance and clearSingletonInstance.
JUCE_IMPLEMENT_SINGLETON (PluginLookAndFeel)

namespace
{
// The look and feel whose constructor is running on this thread, if any: what a call of
// getAppLookAndFeel() made from inside the shared instance's construction gets.
thread_local PluginLookAndFeel* instanceBeingBuilt = nullptr;
} // namespace

// When set, this is called at the end of every construction. The setter below is still in force
// then, so getAppLookAndFeel called from the observer reaches this instance.
std::function<void()> PluginLookAndFeel::constructionObserver;

PluginLookAndFeel::PluginLookAndFeel()
{
    // Restores the previous pointer when the constructor is left, so nested or later constructions
    // on this thread see their own value.
    const juce::ScopedValueSetter<PluginLookAndFeel*> building (instanceBeingBuilt, this);

    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFF17212B));
    setColour (juce::ComboBox::backgroundColourId, backgroundColour);
    setColour (juce::ComboBox::textColourId, textColour);

    if (constructionObserver != nullptr)
        constructionObserver();
}

PluginLookAndFeel::~PluginLookAndFeel()
{
    // Clears the singleton pointer, so getInstance does not hand out a destroyed object and a
    // later call builds a new one.
    clearSingletonInstance();
}

PluginLookAndFeel& getAppLookAndFeel()
{
    if (auto* instance = PluginLookAndFeel::getInstance())
        return *instance;

    // Only a call from inside the shared instance's construction gets here: the singleton
    // refuses to build a second one and has not published the first yet.
    jassert (instanceBeingBuilt != nullptr);
    return *instanceBeingBuilt;
}

// Used both to measure a tooltip (getTooltipBounds, where the colour does not affect size) and to
// draw it. Lines are balanced and wrapped at 400 pixels.
juce::TextLayout layoutTooltipText (PluginLookAndFeel& lf, const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, lf.normalFont, colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, (float) maxTooltipWidth);
    return layout;
}

//==============================================================================
void PluginLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto colour = textButtonBaseColour (*this, button, highlighted, down);

    const auto rect = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f); // never below zero size
    const auto outline = outlineColour.withAlpha (outlineAlpha);

    // A connected button needs the per-corner path. Any other button takes the simpler
    // rounded-rectangle calls, with the same 3-pixel corners.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop()
        || button.isConnectedOnBottom())
    {
        const auto path = buttonShape (rect, button);
        g.setColour (colour);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (colour);
        g.fillRoundedRectangle (rect, buttonCornerSize);
        g.setColour (outline);
        g.drawRoundedRectangle (rect, buttonCornerSize, 1.0f);
    }

    // The button that Return would press: a ring in the accent colour over the
    // outline, so that the user sees where the keyboard focus is.
    if (button.hasKeyboardFocus (true))
    {
        // centred one pixel inside the bounds, so that the ring covers the two outermost pixels
        g.setColour (accentColour);
        // Uses the same corner rules as the outline, so connected edges stay square in the focus
        // ring too.
        g.strokePath (buttonShape (rect.reduced (0.5f, 0.5f), button), juce::PathStrokeType (focusOutlineThickness));
    }
}

juce::Font PluginLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return normalFont;
}

void PluginLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (buttonTextColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Worked example for a 70×28 button with a 15-pixel font: yIndent = min(4, 8) = 4, cornerSize
    // = 14 and fontShare = 9. Each side indent is min(9, 2 + 7) = 9 (a connected side would use
    // 14/4). That leaves a 52×20 text box; a box of width zero or less draws nothing.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontShare = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontShare, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontShare, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth,
                          button.getHeight() - yIndent * 2, juce::Justification::centred, 2);
}

int PluginLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    const auto font = getTextButtonFont (button, buttonHeight);
    // Adds the button height to the rounded-up text width, which is half the height of padding on
    // each side.
    return (int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + buttonHeight;
}

void PluginLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool highlighted, bool down)
{
    // The tick box is 1.1 times the font height, 4 pixels from the left and vertically centred.
    // The text starts 10 pixels past the box, and its width is clamped at zero. Opacity goes back
    // to 1 afterwards, so later drawing in this context is not dimmed.
    const float tickSize = normalFont.getHeight() * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickSize) * 0.5f, tickSize, tickSize,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setColour (buttonTextColour);
    g.setFont (normalFont);

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    const int textX = juce::roundToInt (tickSize) + 10;
    g.drawFittedText (button.getButtonText(), textX, 0,
                      juce::jmax (0, button.getWidth() - juce::roundToInt (tickSize) - 12), button.getHeight(),
                      juce::Justification::centredLeft, 10);
    g.setOpacity (1.0f);
}

void PluginLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                                            bool highlighted, bool down)
{
    const bool toggled = button.getToggleState();
    juce::Colour fill;

    // Hover wins over pressed or toggled. A non-opaque button that is neither keeps the default
    // transparent Colour and gets no fill.
    if (highlighted)
        fill = buttonOverColour;
    else if (down || toggled)
        fill = buttonDownColour;
    else if (button.isOpaque())
        fill = buttonColour;

    if (! fill.isTransparent())
    {
        const auto bounds = button.getLocalBounds().toFloat();
        juce::Path shape;
        // The corner radii are an eighth of the button's width and height.
        shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                   bounds.getWidth() / 8.0f, bounds.getHeight() / 8.0f, true, true, true, true);
        g.setColour (fill);
        g.fillPath (shape);
    }

    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    // Text is drawn only for the image-above-label style, in the bottom strip. Its height is a
    // quarter of the button height, capped at 16; for example, a 40-pixel button gets 10-pixel
    // text, and a button under 2 pixels high gets none.
    const int textHeight = juce::jmin (16, juce::roundToInt ((float) button.getHeight() * 0.25f));

    if (textHeight <= 0)
        return;

    g.setFont ((float) textHeight);
    g.setColour (button.findColour (toggled ? juce::DrawableButton::textColourOnId
                                            : juce::DrawableButton::textColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.drawFittedText (button.getButtonText(), 2, button.getHeight() - textHeight - 1,
                      button.getWidth() - 4, textHeight, juce::Justification::centred, 1);
}

//==============================================================================
void PluginLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    // Draws the 2-pixel outline over the full bounds, then clips to a body inset by 1 so the fill
    // cannot cover it.
    g.setColour (outlineColour);
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), alertCornerSize, 2.0f);

    const auto body = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (body);
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (body.toFloat(), alertCornerSize);

    // The icon is at most 110 pixels. When extra components or more than two buttons share the
    // window, it also stays within 50 pixels more than the text area's height.
    int iconSize = juce::jmin (body.getHeight() + 20, 110);

    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

    int textX = 1;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Colour iconColour;
        const auto icon = createAlertIcon (alert.getAlertType(), { 20, 20, iconSize, iconSize }, iconColour);
        g.setColour (iconColour);
        g.fillPath (icon);
        // Text starts at x = 91 whenever there is an icon, whatever the icon's size, and at x = 1
        // otherwise.
        textX = 91;
    }

    g.setColour (textColour);
    textLayout.draw (g, juce::Rectangle<int> (textX, 30, body.getWidth(),
                                              body.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

juce::Font PluginLookAndFeel::getAlertWindowMessageFont() { return normalFont; }
juce::Font PluginLookAndFeel::getAlertWindowFont() { return boldFont; }

//==============================================================================
void PluginLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (menuColour);
}

void PluginLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* itemTextColour)
{
    // A separator is a 1-pixel line at about mid-height, inset 5 pixels at each end and faded to
    // separatorAlpha.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (textColour.withAlpha (separatorAlpha));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (menuHighlightColour.brighter (0.05f));
        g.fillRect (r);
        g.setColour (textColour);
    }
    else
    {
        const auto colour = itemTextColour != nullptr ? *itemTextColour : textColour;
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset is at most 5 pixels, and a twentieth of the width for items narrower than 100
    // pixels.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Keeps the row at least 1.3 times the font height; for example, a 28-pixel item leaves r at
    // 26, so the font is capped near 20 pixels.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // A column as wide as the capped font height is always reserved, so item text lines up whether
    // or not it has an icon or tick. An icon adds a further half-column gap.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        juce::Path dot;
        dot.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
        // A tick is a filled dot: a unit ellipse scaled, with its proportions kept, into the icon
        // column narrowed by width/3.5 on each side.
        g.fillPath (dot, dot.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 3.5f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The submenu arrow is a 2-pixel chevron 0.6 ascents tall at the right edge. Its width is
        // taken out of r so the text does not run under it.
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    // Item text and shortcut share the same rectangle, the text justified left and the shortcut
    // right, at 0.75 height and 0.95 width scale.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void PluginLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    // The bold header is indented 12 pixels and bottom-aligned within the top 80% of the area, so
    // it sits a little above the row's bottom.
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (textColour);
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void PluginLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // A separator row is a tenth of the standard item height, or 10 pixels when no standard height
    // is given; for example, 25 gives 2.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // With a standard height of 24, the font is capped at 16, the height stays 24 and the width is
    // the text width plus 48. Without a standard height, the row is 1.5 times the font height.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.5f)
        font.setHeight ((float) standardMenuItemHeight / 1.5f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.5f);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void PluginLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool isMouseOverBar,
                                               juce::MenuBarComponent& menuBar)
{
    // This and the menu-bar, combo-box and text-positioning overrides below forward unchanged to
    // LookAndFeel_V4.
    juce::LookAndFeel_V4::drawMenuBarBackground (g, width, height, isMouseOverBar, menuBar);
}

void PluginLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                         const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                         bool isMouseOverBar, juce::MenuBarComponent& menuBar)
{
    juce::LookAndFeel_V4::drawMenuBarItem (g, width, height, itemIndex, itemText, isMouseOverItem,
                                           isMenuOpen, isMouseOverBar, menuBar);
}

void PluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                      int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font PluginLookAndFeel::getComboBoxFont (juce::ComboBox&) { return normalFont; }

void PluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    juce::LookAndFeel_V4::positionComboBoxText (box, label);
}

juce::Font PluginLookAndFeel::getLabelFont (juce::Label&) { return normalFont; }

//==============================================================================
int PluginLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // For an image thumb, the image is drawn at the slider's height with its proportions kept, and
    // the radius is half the resulting width. For example, a 40-pixel slider with a 30×60 image
    // gives 40·30/60·0.5 = 10. An empty image gives 0 rather than dividing by zero.
    if (auto* imageThumb = dynamic_cast<ThumbImageSlider*> (&slider))
    {
        // the thumb image is drawn at the slider's height with its proportions kept
        const auto image = imageThumb->getThumbImage();

        if (image.getWidth() <= 0 || image.getHeight() <= 0)
            return 0;

        return juce::roundToInt ((double) slider.getHeight() * image.getWidth() / image.getHeight() * 0.5);
    }

    // Any other slider gets half its thickness, at most 12.
    return juce::jmin (12, (int) (0.5f * (float) (slider.isHorizontal() ? slider.getHeight() : slider.getWidth())));
}

juce::Font PluginLookAndFeel::getSliderPopupFont (juce::Slider&) { return normalFont; }

juce::Slider::SliderLayout PluginLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Slider layout comes from LookAndFeel_V2, not V4.
    return juce::LookAndFeel_V2::getSliderLayout (slider);
}

//==============================================================================
juce::Rectangle<int> PluginLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    // The box is the text layout plus 14 pixels of width and 6 of height.
    const auto layout = layoutTooltipText (*this, tipText, juce::Colours::black);
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);
    const auto centre = parentArea.getPosition() + juce::Point<int> (parentArea.getWidth() / 2, parentArea.getHeight() / 2);

    // open away from the parent's centre so the tip stays on screen
    const int x = screenPos.x > centre.x ? screenPos.x - w - 12 : screenPos.x + 24;
    const int y = screenPos.y > centre.y ? screenPos.y - h - 6 : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void PluginLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds ((float) width, (float) height);

    // The tip is filled with buttonDownColour, outlined half a pixel in so the 1-pixel stroke
    // stays inside, and given centred text over the whole bounds.
    g.setColour (buttonDownColour);
    g.fillRoundedRectangle (bounds, tooltipCornerSize);

    g.setColour (outlineColour);
    g.drawRoundedRectangle (bounds.reduced (0.5f, 0.5f), tooltipCornerSize, 1.0f);

    layoutTooltipText (*this, text, textColour).draw (g, bounds);
}

//==============================================================================
void PluginLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g,
                                                    int w, int h, int titleSpaceX, int titleSpaceW,
                                                    const juce::Image* icon, bool drawTitleTextOnLeft)
{
    // A zero-width or zero-height bar draws nothing.
    if (w * h == 0)
        return;

    const bool isActive = window.isActiveWindow();
    // An inactive window's bar is darkened by 0.2, and its icon is drawn at 0.6 opacity.
    g.setColour (isActive ? titleBarColour : titleBarColour.darker (0.2f));
    g.fillAll();

    const juce::Font font ((float) h * 0.65f, juce::Font::plain);
    g.setFont (font);

    const int textWidth = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    int iconWidth = 0;
    int iconHeight = 0;

    // The icon is scaled to the font height with its aspect kept, plus a 4-pixel gap. For example,
    // a 32×32 icon on a 30-pixel bar gives a 19-pixel height and 23 pixels of width.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconHeight = (int) font.getHeight();
        iconWidth = icon->getWidth() * iconHeight / icon->getHeight() + 4;
    }

    int titleWidth = juce::jmin (titleSpaceW, textWidth + iconWidth);
    // Centred titles start no further left than the title space. Any title is then moved left if
    // it would pass the space's right edge.
    int x = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - titleWidth) / 2);

    if (x + titleWidth > titleSpaceX + titleSpaceW)
        x = titleSpaceX + titleSpaceW - titleWidth;

    if (iconWidth > 0)
    {
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, x, (h - iconHeight) / 2, iconWidth, iconHeight,
                           juce::RectanglePlacement::centred, false);
        x += iconWidth;
        titleWidth -= iconWidth;
    }

    // Uses DocumentWindow::textColourId when either the window or this look and feel has set it,
    // and textColour otherwise.
    const bool specified = window.isColourSpecified (juce::DocumentWindow::textColourId)
                           || isColourSpecified (juce::DocumentWindow::textColourId);
    g.setColour (specified ? window.findColour (juce::DocumentWindow::textColourId) : textColour);
    g.drawText (window.getName(), x, 0, titleWidth, h, juce::Justification::centredLeft, true);
    g.setOpacity (1.0f);
}

juce::Button* PluginLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Each paint takes its colours from the parent window's look and feel when that is a
    // PluginLookAndFeel, overwriting the stored glyph colour. Otherwise the background is grey and
    // the glyph keeps the colour last stored.
    class PluginLookAndFeel_DocWindowButton : public juce::Button
    {
    public:
        PluginLookAndFeel_DocWindowButton (const juce::String& name, int type, juce::Colour glyphColour,
                                           const juce::Path& normal, const juce::Path& toggled)
            : juce::Button (name), buttonType (type), colour (glyphColour),
              normalShape (normal), toggledShape (toggled)
        {
        }

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override
        {
            auto background = juce::Colours::grey;

            if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
            {
                if (auto* lf = dynamic_cast<PluginLookAndFeel*> (&window->getLookAndFeel()))
                {
                    if (highlighted)
                    {
                        background = buttonType == juce::DocumentWindow::closeButton ? lf->closeButtonOverColour
                                                                                     : lf->titleButtonOverColour;
                        colour = lf->textColour;
                    }
                    else
                    {
                        background = lf->titleBarColour;
                        colour = lf->dimTextColour;
                    }
                }
            }

            g.fillAll (background);
            // Disabled or pressed buttons draw the glyph at windowGlyphDimAlpha.
            g.setColour ((! isEnabled() || down) ? colour.withAlpha (windowGlyphDimAlpha) : colour);

            const auto& shape = getToggleState() ? toggledShape : normalShape;
            // The glyph fits, with proportions kept, in a square of the button's height centred in
            // the button and inset 30% on each side; a 24-pixel button leaves a 9.6-pixel area.
            const auto area = juce::Justification (juce::Justification::centred)
                                  .appliedToRectangle (juce::Rectangle<int> (getHeight(), getHeight()), getLocalBounds())
                                  .toFloat()
                                  .reduced ((float) getHeight() * 0.3f);
            g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
        }

    private:
        int buttonType;
        juce::Colour colour;
        juce::Path normalShape, toggledShape;
    };

    // Line thickness is in the shape's unit space and scales with it, since painting fits the
    // shape into its area.
    constexpr float lineThickness = 0.15f;
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, lineThickness);
        return new PluginLookAndFeel_DocWindowButton ("minimise", buttonType, juce::Colour (0xFFAA8811), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        // The maximise shape is a square framed by a 30-unit stroke in a 100-unit space. The
        // toggled shape is an open corner overlapped by a second square, scaled to fit like any
        // other.
        const juce::PathStrokeType frameStroke (30.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

        juce::Path square;
        square.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
        frameStroke.createStrokedPath (shape, square);

        juce::Path restore;
        restore.startNewSubPath (45.0f, 100.0f);
        restore.lineTo (0.0f, 100.0f);
        restore.lineTo (0.0f, 0.0f);
        restore.lineTo (100.0f, 0.0f);
        restore.lineTo (100.0f, 45.0f);
        restore.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        juce::Path toggled;
        frameStroke.createStrokedPath (toggled, restore);

        return new PluginLookAndFeel_DocWindowButton ("maximise", buttonType, juce::Colour (0xFF0A830A), shape, toggled);
    }

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, lineThickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, lineThickness);
        return new PluginLookAndFeel_DocWindowButton ("close", buttonType, juce::Colour (0xFF9A131D), shape, shape);
    }

    // Any other button type gets no button.
    return nullptr;
}
} // namespace cmn
