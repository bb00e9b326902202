/*
 * Builds the about box and lays it out. The constructor loads the logo, makes the site link from
 * the web settings and sets the fixed box size. getLayout turns a width and height into rectangles
 * and font heights; paint draws the logo and texts into them, and resized places the link child in
 * the same layout, so text and link stay aligned at any size. Link overrides the hyperlink's click
 * to open its address through the external launcher, and draws a focus frame when it holds the
 * keyboard focus.
 */
#include "cmn_PluginAboutBox.h"

#include "cmn_ExternalLauncher.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginEditor.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginUtils.h"
#include "cmn_PluginVersion.h"
#include "cmn_PluginWebSettings.h"

namespace cmn
{
namespace
{
constexpr int margin = 20;
constexpr int rowHeight = 80;
constexpr float nameFontScale = 0.35f;
constexpr int logoTextGap = 15;
constexpr float versionFontScale = 0.75f;
constexpr float versionRowScale = 1.25f;
constexpr int copyrightGap = 30;
constexpr int copyrightRowHeight = 24;
constexpr float copyrightFontScale = 0.75f;
constexpr int linkTop = 154;         // below the name, version and copyright rows
constexpr int linkGap = 40;
constexpr int linkHeight = 30;
constexpr float linkFontIncrease = 1.25f;
constexpr float linkColourDarkening = 0.4f;
const char* const linkPage = "products";
constexpr float focusMarkThickness = 1.5f;
constexpr float focusMarkCorner = 4.0f;
constexpr float focusMarkPadding = 6.0f;
} // namespace

PluginAboutBox::PluginAboutBox (PluginEditor& ownerEditor)
    : editor (ownerEditor)
{
    auto& lookAndFeel = getAppLookAndFeel();
    // If the resource fails to load, the image is invalid and hasLogo() is false, so getLayout
    // gives the name the whole first row.
    logo = PluginUtils::loadResourceImage (logoResourceId);

    link = std::make_unique<Link> (linkText, juce::URL (PluginWebSettings::fromBuild().getPageUrl (linkPage)));
    // The unscaled font is kept in textFont so paintButton can measure the text width for the
    // focus frame.
    link->textFont = lookAndFeel.boldFont.withHeight (lookAndFeel.boldFont.getHeight() + linkFontIncrease);
    link->setFont (link->textFont, false, juce::Justification::centred);
    // An empty tooltip keeps the link's address from showing as its tooltip.
    link->setTooltip ({});
    link->setColour (juce::HyperlinkButton::textColourId, lookAndFeel.accentColour.darker (linkColourDarkening));
    addAndMakeVisible (*link);

    // The box, not the link, is where the focus starts: Return alone launches nothing.
    setWantsKeyboardFocus (true);
    setOpaque (true);
    setSize (boxWidth, boxHeight);
}

PluginAboutBox::~PluginAboutBox() = default;

void PluginAboutBox::showDialog (PluginEditor& editor)
{
    FullClientDialog::showDialog (&editor, "About", new PluginAboutBox (editor));
}

void PluginAboutBox::Link::clicked()
{
    ExternalLauncher::launchInDefaultBrowser (getURL());
}

// The framework's hyperlink shows no focus: a focused link (Return opens the site) is framed
// in its own colour around its text.
void PluginAboutBox::Link::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::HyperlinkButton::paintButton (g, highlighted, down);

    if (! hasKeyboardFocus (false))
        return;

    const auto bounds = getLocalBounds().toFloat();
    // Padding on both sides; the frame is capped at the button width and pulled in by the line
    // thickness so its stroke stays inside the bounds.
    const auto textWidth = textFont.getStringWidthFloat (getButtonText()) + 2.0f * focusMarkPadding;
    const auto mark = bounds.withSizeKeepingCentre (juce::jmin (textWidth, bounds.getWidth()), bounds.getHeight())
                          .reduced (focusMarkThickness);
    g.setColour (findColour (textColourId));
    g.drawRoundedRectangle (mark, focusMarkCorner, focusMarkThickness);
}

PluginAboutBox::Layout PluginAboutBox::getLayout (int width, int height, bool withLogo)
{
    Layout layout;
    // Each row below is clamped to the height still left, so the rectangles never reach past the
    // margins and never get negative sizes; at 0 x 0 they are all empty.
    const auto w = juce::jmax (width - 2 * margin, 0);
    const auto h = juce::jmax (height - 2 * margin, 0);

    // Logo and name share the first row.
    const auto r = juce::jmin (h, rowHeight);
    const auto logoWidth = withLogo ? juce::jmin (w, r) : 0;
    const auto textWidth = w - logoWidth;
    const auto gap = juce::jmin (textWidth, logoTextGap);
    layout.logo = withLogo ? juce::Rectangle<int> (margin, margin, logoWidth, r) : juce::Rectangle<int>();
    layout.name = { margin + logoWidth + gap, margin, textWidth - gap, r };
    layout.nameFontHeight = (float) r * nameFontScale;

    layout.versionFontHeight = layout.nameFontHeight * versionFontScale;
    // Same example: version font 21, row height round(35) = 35, row at y 100.
    const auto v = juce::jmin (h - r, juce::roundToInt (layout.nameFontHeight * versionRowScale));
    layout.version = { margin, r + margin, w, v };

    const auto rest = h - r - v;
    const auto c = juce::jmin (rest, copyrightGap);
    const auto k = juce::jmin (rest - c, copyrightRowHeight);
    layout.copyrightFontHeight = (float) k * copyrightFontScale;
    layout.copyright = { margin, r + margin + v + c, w, k };

    const auto a = juce::jmin (h, linkTop);
    const auto b = juce::jmin (h - a, linkGap);
    layout.link = { margin, a + b + margin, w, juce::jmin (h - a - b, linkHeight) };
    return layout;
}

void PluginAboutBox::paint (juce::Graphics& g)
{
    auto& lookAndFeel = getAppLookAndFeel();
    const auto layout = getLayout (getWidth(), getHeight(), hasLogo());
    const auto identity = PluginVersion::CURRENT();

    g.fillAll (lookAndFeel.backgroundColour);

    if (hasLogo())
        g.drawImage (logo, layout.logo.toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (lookAndFeel.textColour);
    const auto nameFont = lookAndFeel.boldFont.withHeight (layout.nameFontHeight);
    g.setFont (nameFont);
    g.drawFittedText (identity.productName, layout.name, juce::Justification::centredLeft, 1);

    g.setFont (nameFont.withHeight (layout.versionFontHeight));
    g.drawFittedText ("ver. " + identity.versionString, layout.version, juce::Justification::centred, 1);

    g.setFont (lookAndFeel.normalFont.withHeight (layout.copyrightFontHeight));
    g.drawFittedText (identity.copyright, layout.copyright, juce::Justification::centred, 1);
}

void PluginAboutBox::resized()
{
    link->setBounds (getLayout (getWidth(), getHeight(), hasLogo()).link);
}
} // namespace cmn
