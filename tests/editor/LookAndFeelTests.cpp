/*
 * Pixel-level tests for the plugin look and feel: the lifetime of the shared application instance,
 * and how text buttons, icon buttons, popup menu items, tooltips, slider thumbs and
 * document-window title bars are drawn or sized. Each drawing test renders one look-and-feel call
 * into a fresh ARGB image through render, then checks exact palette colours at chosen pixels, the
 * strongest alpha, or the column where ink begins, using the helpers in the anonymous namespace.
 * The two tests that delete the shared instance set the new one back as the desktop default if the
 * old one was the default, so later tests never see a dangling default.
 */
#include <gtest/gtest.h>

#include "cmn_PluginLookAndFeel.h"

#include <functional>

namespace
{
// Fills the background before painting, so a test can pass a marker colour and then see which
// pixels the call left untouched; the default background is fully transparent.
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                    juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        paint (g);
    }
    return image;
}

// The strongest alpha in the image; the text tests compare it to check opacity regardless of glyph
// shapes.
int maxAlpha (const juce::Image& image)
{
    int result = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());

    return result;
}

// Scans column by column from the left and returns the first column holding a pixel with alpha
// above the threshold, so faint antialiasing is ignored; it returns -1 for an image with no such
// pixel.
int leftmostInkColumn (const juce::Image& image, int alphaThreshold = 0x20)
{
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > alphaThreshold)
                return x;

    return -1;
}

// True when all four channels, alpha included, each differ by at most the tolerance.
bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Counts the pixels within the tolerance of a colour; the title-bar test uses it to tell whether a
// glyph was drawn in a given colour.
int countPixels (const juce::Image& image, juce::Colour colour, int tolerance = 0)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += isNear (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

    return count;
}

bool isFullyTransparent (const juce::Image& image)
{
    return maxAlpha (image) == 0;
}

// Opaque pixels compared exactly: these are palette colours painted over whole areas.
void expectPixel (const juce::Image& image, int x, int y, juce::uint32 argb)
{
    EXPECT_EQ (image.getPixelAt (x, y).getARGB(), argb)
        << "pixel (" << x << ", " << y << ") is " << image.getPixelAt (x, y).toDisplayString (true);
}

// A slider that also implements ThumbImageSlider, so the look and feel can size its thumb from
// whatever image the test stores in thumbImage.
struct ImageThumbTestSlider : juce::Slider, cmn::PluginLookAndFeel::ThumbImageSlider
{
    juce::Image thumbImage;
    juce::Image getThumbImage() const override { return thumbImage; }
};
} // namespace

TEST (PluginLookAndFeel, AppInstanceIsSharedAndRebuiltAfterDeletion)
{
    auto& first = cmn::getAppLookAndFeel();
    EXPECT_EQ (&first, &cmn::getAppLookAndFeel());
    EXPECT_FLOAT_EQ (first.normalFont.getHeight(), 16.0f);
    EXPECT_FALSE (first.normalFont.isBold());
    EXPECT_TRUE (first.boldFont.isBold());
    EXPECT_EQ (first.buttonTextColour.getARGB(), 0xBFFCFCFCu);
    EXPECT_EQ (first.findColour (juce::ListBox::backgroundColourId).getARGB(), 0xFF17212Bu);

    auto& desktopDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    // Whether the shared instance is also the desktop default is recorded first, because deleting
    // it would leave that default pointing at a destroyed object.
    const bool wasDefault = &desktopDefault == &first;

    // Deleting the shared instance must clear the pointer getInstanceWithoutCreating returns, and
    // the next getAppLookAndFeel call must build a new one.
    delete &first;
    EXPECT_EQ (cmn::PluginLookAndFeel::getInstanceWithoutCreating(), nullptr);

    auto& second = cmn::getAppLookAndFeel();
    EXPECT_EQ (cmn::PluginLookAndFeel::getInstanceWithoutCreating(), &second);

    if (wasDefault)
        juce::LookAndFeel::setDefaultLookAndFeel (&second);
}

// Code run by the shared instance's constructor that asks for the application look and
// feel gets the instance being built: no second one, no null reference.
TEST (PluginLookAndFeel, ACallFromInsideTheSharedInstancesConstructionGetsThatInstance)
{
    auto* old = cmn::PluginLookAndFeel::getInstanceWithoutCreating();
    const bool wasDefault = old != nullptr && &juce::LookAndFeel::getDefaultLookAndFeel() == old;
    delete old;

    int constructions = 0;
    const cmn::PluginLookAndFeel* seenInside = nullptr;
    float fontHeightInside = 0.0f;
    // The observer runs during the shared instance's construction and asks for the application
    // look and feel from inside it.
    cmn::PluginLookAndFeel::constructionObserver = [&]
    {
        ++constructions;
        const auto& lf = cmn::getAppLookAndFeel();
        seenInside = &lf;
        fontHeightInside = lf.normalFont.getHeight();
    };

    auto& shared = cmn::getAppLookAndFeel();
    // The observer is cleared straight away, so later constructions never call a lambda whose
    // captured locals are gone.
    cmn::PluginLookAndFeel::constructionObserver = nullptr;

    EXPECT_EQ (constructions, 1);
    EXPECT_EQ (seenInside, &shared);
    // Inside construction the font is already set up, at 16 px.
    EXPECT_FLOAT_EQ (fontHeightInside, 16.0f);
    EXPECT_EQ (cmn::PluginLookAndFeel::getInstanceWithoutCreating(), &shared);
    EXPECT_EQ (&cmn::getAppLookAndFeel(), &shared);

    if (wasDefault)
        juce::LookAndFeel::setDefaultLookAndFeel (&shared);
}

TEST (PluginLookAndFeel, DisabledTextButtonDrawsAtHalfAlpha)
{
    cmn::PluginLookAndFeel lf;
    juce::TextButton button ("MWMWMWMW");
    button.setSize (160, 30);

    // Background and text are rendered into separate images, so each can be measured on its own.
    auto drawBackground = [&] { return render (160, 30, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, juce::Colours::red, false, false); }); };
    auto drawText = [&] { return render (160, 30, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, false); }); };

    const auto enabledBackground = drawBackground();
    const auto enabledText = drawText();
    button.setEnabled (false);
    const auto disabledBackground = drawBackground();
    const auto disabledText = drawText();

    // the colour passed in is ignored: the fill is the palette's button colour, not red
    const auto fill = enabledBackground.getPixelAt (80, 15);
    // The centre of the enabled background is fully opaque and has little red.
    EXPECT_EQ (fill.getAlpha(), 0xFF);
    EXPECT_LT (fill.getRed(), 0x40);

    // Disabled, the same fill is drawn at half alpha, 0x80 give or take one step.
    EXPECT_NEAR (disabledBackground.getPixelAt (80, 15).getAlpha(), 0x80, 1);

    // the strongest text pixel carries the text colour's alpha: 0xBF, and 0xBF x 0.5 disabled
    EXPECT_NEAR (maxAlpha (enabledText), 0xBF, 1);
    EXPECT_NEAR (maxAlpha (disabledText), 0xBF * 0.5, 1);
}

TEST (PluginLookAndFeel, TextButtonConnectedOnLeftHasSquareLeftCornersAndSmallerIndent)
{
    cmn::PluginLookAndFeel lf;
    // Thirty Ws do not fit in 100 px, so the text starts right at its indent and the indent can be
    // measured.
    juce::TextButton button (juce::String::repeatedString ("W", 30));
    button.setSize (100, 30);

    auto drawBackground = [&] { return render (100, 30, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, false, false); }); };
    auto drawText = [&] { return render (100, 30, [&] (juce::Graphics& g) { lf.drawButtonText (g, button, false, false); }); };

    const auto roundBackground = drawBackground();
    const auto roundText = drawText();
    // Connecting the left edge squares off only the left corners; the right ones at x 99 stay
    // rounded.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto connectedBackground = drawBackground();
    const auto connectedText = drawText();

    // corner radius 3: the very corner pixels stay nearly empty on a rounded corner, while a
    // square corner gets the half-alpha outline over a quarter-covered fill
    EXPECT_LT (roundBackground.getPixelAt (0, 0).getAlpha(), 0x60);
    EXPECT_LT (roundBackground.getPixelAt (0, 29).getAlpha(), 0x60);
    EXPECT_GT (connectedBackground.getPixelAt (0, 0).getAlpha(), 0x90);
    EXPECT_GT (connectedBackground.getPixelAt (0, 29).getAlpha(), 0x90);
    EXPECT_LT (connectedBackground.getPixelAt (99, 0).getAlpha(), 0x60);
    EXPECT_LT (connectedBackground.getPixelAt (99, 29).getAlpha(), 0x60);

    // corner = 15: indent min(round(16 x 0.6), 2 + 15 / 2) = 9, connected 2 + 15 / 4 = 5;
    // text too long to fit starts right at the indent
    const int roundStart = leftmostInkColumn (roundText);
    const int connectedStart = leftmostInkColumn (connectedText);
    // One extra column is allowed for each indent because of antialiasing.
    EXPECT_GE (roundStart, 9);
    EXPECT_LE (roundStart, 10);
    EXPECT_GE (connectedStart, 5);
    EXPECT_LE (connectedStart, 6);
}

TEST (PluginLookAndFeel, IconButtonBackgroundFollowsStateAndOpacity)
{
    cmn::PluginLookAndFeel lf;
    juce::DrawableButton button ("icon", juce::DrawableButton::ImageFitted);
    button.setSize (64, 32);

    auto draw = [&] (bool highlighted, bool down)
    { return render (64, 32, [&] (juce::Graphics& g) { lf.drawDrawableButton (g, button, highlighted, down); }); };

    ASSERT_FALSE (button.isOpaque());
    // A non-opaque button that is neither highlighted nor pressed draws nothing at all.
    EXPECT_TRUE (isFullyTransparent (draw (false, false)));

    const auto over = draw (true, false);
    // Highlighted, the fill reaches the left edge at mid-height in the hover colour.
    expectPixel (over, 32, 16, 0xFF233446);
    expectPixel (over, 0, 16, 0xFF233446);
    // corners are ellipses of 64 / 8 by 32 / 8: pixel (2, 0) lies outside an 8 x 4 corner
    EXPECT_EQ (over.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_LT (over.getPixelAt (2, 0).getAlpha(), 0x40);
    EXPECT_GT (over.getPixelAt (8, 0).getAlpha(), 0xC0);

    // Pressed and toggled on both use the same darker fill.
    expectPixel (draw (false, true), 32, 16, 0xFF192532);

    button.setToggleState (true, juce::dontSendNotification);
    expectPixel (draw (false, false), 32, 16, 0xFF192532);

    button.setToggleState (false, juce::dontSendNotification);
    // An opaque button that is idle still gets a fill, in a third colour.
    button.setOpaque (true);
    expectPixel (draw (false, false), 32, 16, 0xFF1D2A39);
}

TEST (PluginLookAndFeel, PopupMenuItems)
{
    cmn::PluginLookAndFeel lf;
    const juce::Rectangle<int> area (0, 0, 200, 24);
    auto drawItem = [&] (bool active, bool highlighted, bool ticked, const juce::Drawable* icon, const juce::String& text)
    {
        return render (200, 24, [&] (juce::Graphics& g)
                       { lf.drawPopupMenuItem (g, area, false, active, highlighted, ticked, false, text, {}, icon, nullptr); });
    };

    // icon square: area inset 1, narrowed by min(5, 200 / 20), round(22 / 1.3) = 17 wide: x 6..23;
    // the dot is the square narrowed by 17 / 3.5 each side, a circle of about 7 px centred at (14.5, 12)
    const auto tickedDot = drawItem (true, false, true, nullptr, {});
    expectPixel (tickedDot, 14, 11, 0xFFFCFCFC);
    // Points at the top of the icon square and near its left side lie outside the dot and stay
    // empty.
    EXPECT_EQ (tickedDot.getPixelAt (14, 4).getAlpha(), 0);
    EXPECT_EQ (tickedDot.getPixelAt (8, 11).getAlpha(), 0);

    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill (juce::Colours::red);
    // A given icon replaces the dot: the red rectangle shows where the dot would be.
    const auto tickedIcon = drawItem (true, false, true, &icon, {});
    expectPixel (tickedIcon, 14, 11, 0xFFFF0000);

    // highlighted but inactive: no fill, text at half alpha
    const auto activeText = drawItem (true, false, false, nullptr, "Preset");
    const auto inactiveHighlighted = drawItem (false, true, false, nullptr, "Preset");
    // A point near the top-right corner of the row stays empty when the item is inactive, so no
    // highlight fill is drawn.
    EXPECT_EQ (inactiveHighlighted.getPixelAt (190, 3).getAlpha(), 0);
    // Text at half alpha, with a tolerance of 1.5 for rounding in the blend.
    EXPECT_NEAR (maxAlpha (inactiveHighlighted), maxAlpha (activeText) * 0.5, 1.5);

    const auto activeHighlighted = drawItem (true, true, false, nullptr, "Preset");
    // Active and highlighted, the same point is fully filled.
    EXPECT_EQ (activeHighlighted.getPixelAt (190, 3).getAlpha(), 0xFF);
    EXPECT_EQ (activeHighlighted.getPixelAt (0, 0).getAlpha(), 0); // the fill is inset by 1

    int width = 0, height = 0;
    // A separator is 50 x 10 when no standard height is given, and 3 high when the standard height
    // is 30.
    lf.getIdealPopupMenuItemSize ("x", true, 0, width, height);
    EXPECT_EQ (width, 50);
    EXPECT_EQ (height, 10);
    lf.getIdealPopupMenuItemSize ("x", true, 30, width, height);
    EXPECT_EQ (height, 3);
    lf.getIdealPopupMenuItemSize ("Preset", false, 0, width, height);
    EXPECT_EQ (height, 26); // round(17 x 1.5), the popup font's height
    // A text item takes the standard height when one is given, here 30.
    lf.getIdealPopupMenuItemSize ("Preset", false, 30, width, height);
    EXPECT_EQ (height, 30);
}

TEST (PluginLookAndFeel, TooltipOpensAwayFromTheParentCentre)
{
    cmn::PluginLookAndFeel lf;
    const juce::Rectangle<int> parent (0, 0, 1280, 800);
    const juce::String tip ("Drive amount");

    // A point in the lower right of the parent puts the tip up and to the left: it ends 12 px left
    // of and 6 px above the point.
    const auto belowRight = lf.getTooltipBounds (tip, { 1000, 700 }, parent);
    EXPECT_EQ (belowRight.getRight(), 1000 - 12);
    EXPECT_EQ (belowRight.getBottom(), 700 - 6);
    EXPECT_TRUE (parent.contains (belowRight));

    // A point in the upper left puts the tip down and to the right: it starts 24 px right of and 6
    // px below the point, with the same size either way.
    const auto aboveLeft = lf.getTooltipBounds (tip, { 100, 100 }, parent);
    EXPECT_EQ (aboveLeft.getPosition(), juce::Point<int> (124, 106));
    EXPECT_EQ (aboveLeft.withZeroOrigin(), belowRight.withZeroOrigin());

    // a tip pushed off the parent's edge is moved back inside it
    const juce::Rectangle<int> small (50, 50, 300, 200);
    // Near the bottom of a small parent the tip would spill over its edge, so it is moved back
    // inside.
    EXPECT_TRUE (small.contains (lf.getTooltipBounds (tip, { 60, 240 }, small)));

    // a long tip wraps within 400 px
    const auto layout = cmn::layoutTooltipText (lf, juce::String::repeatedString ("level ", 60), juce::Colours::white);
    EXPECT_LE (layout.getWidth(), 400.0f);
    EXPECT_GT (layout.getNumLines(), 1);
}

TEST (PluginLookAndFeel, SliderThumbRadius)
{
    cmn::PluginLookAndFeel lf;

    ImageThumbTestSlider level;
    level.setSliderStyle (juce::Slider::LinearHorizontal);
    level.thumbImage = juce::Image (juce::Image::ARGB, 63, 74, true);
    level.setSize (200, 20);
    // The height for the ImageThumbTestSlider is 20 px.
    EXPECT_EQ (lf.getSliderThumbRadius (level), 9); // round(20 x 63 / 74 x 0.5) = round(8.51)
    level.setSize (200, 30);
    EXPECT_EQ (lf.getSliderThumbRadius (level), 13); // round(12.77), above the plain sliders' cap of 12
    level.thumbImage = {};
    // An empty thumb image gives radius 0.
    EXPECT_EQ (lf.getSliderThumbRadius (level), 0);

    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    horizontal.setSize (200, 30);
    // A plain horizontal slider 30 high gets 12, the cap; at 15 high it gets 7.
    EXPECT_EQ (lf.getSliderThumbRadius (horizontal), 12);
    horizontal.setSize (200, 15);
    EXPECT_EQ (lf.getSliderThumbRadius (horizontal), 7);

    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    vertical.setSize (11, 200);
    // A vertical slider is sized by its width: 11 gives 5.
    EXPECT_EQ (lf.getSliderThumbRadius (vertical), 5);
}

TEST (PluginLookAndFeel, DocumentWindowTitleBarAndButtons)
{
    cmn::PluginLookAndFeel lf;
    juce::DocumentWindow window ("Quorvex", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel (&lf);
    window.setTitleBarHeight (60); // glyph strokes several pixels wide, so some pixels are fully covered
    window.setSize (400, 300);
    ASSERT_FALSE (window.isActiveWindow());

    const auto marker = juce::Colours::magenta;
    // Zero width or zero height draws nothing, so the magenta marker survives at the centre.
    const auto zeroWidth = render (100, 30, [&] (juce::Graphics& g) { lf.drawDocumentWindowTitleBar (window, g, 0, 30, 0, 100, nullptr, false); }, marker);
    const auto zeroHeight = render (100, 30, [&] (juce::Graphics& g) { lf.drawDocumentWindowTitleBar (window, g, 100, 0, 0, 100, nullptr, false); }, marker);
    expectPixel (zeroWidth, 50, 15, marker.getARGB());
    expectPixel (zeroHeight, 50, 15, marker.getARGB());

    const auto inactive = render (300, 30, [&] (juce::Graphics& g) { lf.drawDocumentWindowTitleBar (window, g, 300, 30, 0, 200, nullptr, false); });
    // An inactive title bar is one flat colour from corner to corner.
    expectPixel (inactive, 2, 2, 0xFF131B23);
    EXPECT_EQ (inactive.getPixelAt (2, 2), inactive.getPixelAt (297, 27));

    // A snapshot draws the button as it sits in the window, through the look and feel the window
    // was given.
    auto snapshot = [] (juce::Button& b) { return b.createComponentSnapshot (b.getLocalBounds()); };

    auto* close = window.getCloseButton();
    auto* minimise = window.getMinimiseButton();
    auto* maximise = window.getMaximiseButton();
    ASSERT_NE (close, nullptr);
    ASSERT_NE (minimise, nullptr);
    ASSERT_NE (maximise, nullptr);
    ASSERT_GT (close->getHeight(), 10);

    // an inactive window disables its buttons: the glyph is drawn at alpha 0x99 then
    ASSERT_FALSE (close->isEnabled());
    const auto closeDisabled = snapshot (*close);
    // The corner keeps the background colour; no glyph pixel has the full grey, but more than 10
    // are that grey at alpha 0x99 over the background, within one step.
    expectPixel (closeDisabled, 0, 0, 0xFF17212B);
    EXPECT_EQ (countPixels (closeDisabled, juce::Colour (0xFF708499)), 0);
    EXPECT_GT (countPixels (closeDisabled, juce::Colour (0xFF17212B).overlaidWith (juce::Colour (0x99708499)), 1), 10);

    // The buttons are enabled by hand so their normal and hover looks can be checked.
    for (auto* b : { close, minimise, maximise })
        b->setEnabled (true);

    const auto closeNormal = snapshot (*close);
    expectPixel (closeNormal, 0, 0, 0xFF17212B);
    EXPECT_GT (countPixels (closeNormal, juce::Colour (0xFF708499)), 10);

    // Hovered, the close button turns red behind a white glyph, and no grey glyph pixel remains.
    close->setState (juce::Button::buttonOver);
    const auto closeOver = snapshot (*close);
    expectPixel (closeOver, 0, 0, 0xFFE92539);
    EXPECT_GT (countPixels (closeOver, juce::Colour (0xFFFCFCFC)), 10);
    EXPECT_EQ (countPixels (closeOver, juce::Colour (0xFF708499)), 0);

    minimise->setState (juce::Button::buttonOver);
    maximise->setState (juce::Button::buttonOver);
    // Minimise and maximise share one hover background.
    expectPixel (snapshot (*minimise), 0, 0, 0xFF2C3847);
    expectPixel (snapshot (*maximise), 0, 0, 0xFF2C3847);

    EXPECT_EQ (close->getName(), "close");
    EXPECT_EQ (minimise->getName(), "minimise");
    EXPECT_EQ (maximise->getName(), "maximise");
    // For these two type numbers createDocumentWindowButton returns nullptr; the unique_ptr would
    // delete any button that was returned.
    EXPECT_EQ (std::unique_ptr<juce::Button> (lf.createDocumentWindowButton (3)), nullptr);
    EXPECT_EQ (std::unique_ptr<juce::Button> (lf.createDocumentWindowButton (8)), nullptr);

    // The window's pointer to the local look and feel is cleared before the test's locals are
    // destroyed.
    window.setLookAndFeel (nullptr);
}
