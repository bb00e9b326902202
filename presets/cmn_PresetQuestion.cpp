/*
 * Draws and lays out the three preset questions. paintQuestion fills the background, draws a disc
 * with a question mark cut out of it, and fits the text to the right of the disc.
 * areaAboveButtonRow and layoutButtonRow split the same inset area, with the bottom row holding
 * the buttons. show hands the question to FullClientDialog, which owns it, and closeQuestion asks
 * that dialog to close.
 */
#include "cmn_PresetQuestion.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginLookAndFeel.h"

namespace cmn::PresetQuestion
{
namespace
{
constexpr int margin = 10;
constexpr int buttonRowAndGap = 40;
constexpr int textInset = 20;
constexpr int maxButtonRowHeight = 24;
const juce::Colour questionIconColour { 0x6600B0B9 };
constexpr float questionMarkHeight = 0.9f;

juce::Path makeQuestionIcon (juce::Rectangle<float> box)
{
    juce::Path icon;
    icon.addEllipse (box);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (box.getHeight() * questionMarkHeight, juce::Font::bold), "?", 0.0f, 0.0f);
    juce::Path mark;
    glyphs.createPath (mark);

    // With no glyph path, the icon stays a plain disc.
    if (! mark.isEmpty())
    {
        const auto bounds = mark.getBounds();
        // The glyph was laid out from the origin, so its bounds' centre is moved onto the disc's
        // centre.
        mark.applyTransform (juce::AffineTransform::translation (box.getCentreX() - bounds.getCentreX(),
                                                                 box.getCentreY() - bounds.getCentreY()));
        icon.addPath (mark);
    }

    // Even-odd filling leaves the question mark as a hole in the disc.
    icon.setUsingNonZeroWinding (false);
    return icon;
}
} // namespace

void paintQuestion (juce::Graphics& g, const juce::Component& question, const juce::String& text, int maximumLines,
                    float minimumHorizontalScale)
{
    const auto& lf = getAppLookAndFeel();
    const int w = question.getWidth(), h = question.getHeight();

    g.fillAll (lf.backgroundColour);

    // Worked example: with w 400 and h 200, rw is 380, rh 140, s 140 and d 23. The icon box is
    // then (33, 33, 94, 94) and the text box is (150, 30, 240, 100).
    const int rw = juce::jmax (0, w - 2 * margin);
    const int rh = juce::jmax (0, h - 2 * margin - buttonRowAndGap);
    const int s = juce::jmin (rw, rh);
    const int d = rh / 6;
    const juce::Rectangle<int> iconBox (margin + d, margin + d, juce::jmax (0, s - 2 * d), juce::jmax (0, rh - 2 * d));

    g.setColour (questionIconColour);
    g.fillPath (makeQuestionIcon (iconBox.toFloat()));

    g.setColour (lf.textColour);
    g.setFont (lf.normalFont);
    g.drawFittedText (text, juce::Rectangle<int> (margin + s, margin + textInset, rw - s, juce::jmax (0, rh - 2 * textInset)),
                      juce::Justification::centredLeft, maximumLines, minimumHorizontalScale);
}

static juce::Rectangle<int> buttonRow (const juce::Component& question)
{
    auto area = question.getLocalBounds().reduced (margin);
    // Clamps the inset size so that it is never negative for a tiny component.
    area.setSize (juce::jmax (0, question.getWidth() - 2 * margin), juce::jmax (0, question.getHeight() - 2 * margin));
    // The row is at most 24 high, or less when the inset area is shorter than that.
    return area.removeFromBottom (juce::jmin (maxButtonRowHeight, area.getHeight()));
}

juce::Rectangle<int> areaAboveButtonRow (const juce::Component& question)
{
    auto area = question.getLocalBounds().reduced (margin);
    area.setSize (juce::jmax (0, question.getWidth() - 2 * margin), juce::jmax (0, question.getHeight() - 2 * margin));
    area.removeFromBottom (juce::jmin (maxButtonRowHeight, area.getHeight()));
    return area;
}

void layoutButtonRow (const juce::Component& question, int units, std::initializer_list<juce::Component*> buttons)
{
    auto row = buttonRow (question);
    // units must not be zero. Example: a width of 380 with 10 units gives u 38, a lead gap of 76
    // and buttons 114 wide. The remainder is left on the right.
    const int u = row.getWidth() / units;

    row.removeFromLeft (2 * u);

    for (auto* button : buttons)
    {
        button->setBounds (row.removeFromLeft (3 * u));
        row.removeFromLeft (u);
    }
}

void show (juce::Component& editor, const juce::String& title, juce::Component* question)
{
    FullClientDialog::showDialog (&editor, title, question);
}

void closeQuestion (juce::Component& question)
{
    // The close is posted, so it happens later on the message thread. A question outside any
    // dialog does nothing.
    if (auto* dialog = question.findParentComponentOfClass<FullClientDialog>())
        dialog->postCommandMessage (FullClientDialog::closeCommandId);
}
} // namespace cmn::PresetQuestion
