/*
 * Draws and lays out the update-check box's content from its current size: paint puts a
 * question-mark disc left of the message, resized puts the Ok button in the bottom row, and
 * showDialog hands a 500 by 200 instance to a FullClientDialog frame, which the button asks to
 * close by a posted command.
 */
#include "cmn_VersionIsAppOfDateDialog.h"

#include "cmn_FullClientDialog.h"
#include "cmn_PluginLookAndFeel.h"

namespace cmn
{
namespace
{
const juce::Colour questionIconColour { 0x6600b0b9 };
constexpr float questionGlyphScale = 0.9f;
constexpr int buttonStripHeight = 40;   // below the text, for the button row
constexpr int maximumTextLines = 8;
} // namespace

VersionIsAppOfDateDialog::VersionIsAppOfDateDialog (juce::Component*, const juce::String& messageText)
    : message (messageText)
{
    okButton = std::make_unique<juce::TextButton> ("Ok");
    // The close is posted, not run inline, so the frame is not asked to close while this button is
    // still handling its click.
    okButton->onClick = [this] { closeFrame(); };
    addAndMakeVisible (*okButton);
}

VersionIsAppOfDateDialog::~VersionIsAppOfDateDialog() = default;

void VersionIsAppOfDateDialog::showDialog (juce::Component* parent, const juce::String& message)
{
    if (parent == nullptr)
        return;

    auto content = std::make_unique<VersionIsAppOfDateDialog> (parent, message);
    content->setSize (contentWidth, contentHeight);
    FullClientDialog::showDialog (parent, title, content.release());
}

// The frame is closed after the click has been handled, and only if this content still exists.
void VersionIsAppOfDateDialog::closeFrame()
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VersionIsAppOfDateDialog> (this)]
    {
        if (safeThis != nullptr)
            if (auto* frame = safeThis->findParentComponentOfClass<FullClientDialog>())
                frame->postCommandMessage (FullClientDialog::closeCommandId);
    });
}

juce::Rectangle<int> VersionIsAppOfDateDialog::getIconArea() const
{
    const auto innerWidth = juce::jmax (getWidth() - 2 * margin, 0);
    const auto textHeight = juce::jmax (getHeight() - 2 * margin - buttonStripHeight, 0);
    const auto side = juce::jmin (innerWidth, textHeight);
    // The icon is the square of side min(inner width, text height), inset by a sixth of the text
    // height: at 500 by 200 the text height is 140 and the unit 23, giving 94 by 94 at (33, 33).
    const auto unit = textHeight / 6;
    return { margin + unit, margin + unit, juce::jmax (side - 2 * unit, 0), juce::jmax (textHeight - 2 * unit, 0) };
}

juce::Rectangle<int> VersionIsAppOfDateDialog::getTextArea() const
{
    const auto innerWidth = juce::jmax (getWidth() - 2 * margin, 0);
    const auto textHeight = juce::jmax (getHeight() - 2 * margin - buttonStripHeight, 0);
    const auto side = juce::jmin (innerWidth, textHeight);
    // The text sits right of the icon square, from y 30, and is 40 pixels shorter than the text
    // strip: at 500 by 200 that is x 150, width 340, height 100.
    return { side + margin, 30, juce::jmax (innerWidth - side, 0), textHeight > 40 ? textHeight - 40 : 0 };
}

void VersionIsAppOfDateDialog::paint (juce::Graphics& g)
{
    auto& lookAndFeel = getAppLookAndFeel();
    g.fillAll (lookAndFeel.backgroundColour);

    // A disc with the question mark cut out of it.
    const auto iconArea = getIconArea().toFloat();
    juce::Path icon;
    icon.addEllipse (iconArea);

    juce::GlyphArrangement glyph;
    glyph.addLineOfText (juce::Font (iconArea.getHeight() * questionGlyphScale, juce::Font::bold), "?", 0.0f, 0.0f);
    juce::Path questionMark;
    glyph.createPath (questionMark);
    const auto glyphCentre = questionMark.getBounds().getCentre();
    // The glyph was laid out at the origin, so the centre of its own bounding box is moved onto
    // the disc's centre.
    questionMark.applyTransform (juce::AffineTransform::translation (iconArea.getCentreX() - glyphCentre.x,
                                                                     iconArea.getCentreY() - glyphCentre.y));
    icon.addPath (questionMark);
    // Even-odd filling turns the glyph inside the disc into a hole.
    icon.setUsingNonZeroWinding (false);

    g.setColour (questionIconColour);
    g.fillPath (icon);

    g.setColour (lookAndFeel.textColour);
    g.setFont (lookAndFeel.normalFont);
    g.drawFittedText (message, getTextArea(), juce::Justification::centredLeft, maximumTextLines, 1.0f);
}

void VersionIsAppOfDateDialog::resized()
{
    const auto innerWidth = juce::jmax (getWidth() - 2 * margin, 0);
    const auto innerHeight = juce::jmax (getHeight() - 2 * margin, 0);
    const auto rowHeight = juce::jmin (buttonRowHeight, innerHeight);
    const auto unit = innerWidth / 11;
    const auto left = juce::jmin (4 * unit, innerWidth);

    // The middle three of eleven equal parts of the button row.
    okButton->setBounds (margin + left, margin + innerHeight - rowHeight, juce::jmin (innerWidth - left, 3 * unit), rowHeight);
}
} // namespace cmn
