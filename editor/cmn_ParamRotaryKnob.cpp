/*
 * A rotary parameter control: a slider bound to a processor parameter, drawn from a film strip
 * when the strip has an image, else by the slider itself. With a strip, the slider's own
 * look-and-feel lays out a text box below or to the right of the knob. Without one, a mouse-down
 * shows a value bubble. One static pointer holds the only bubble for all knobs: a press deletes
 * it, value changes rewrite its text and reposition it over its owner, and a timer started on
 * mouse-up or after editing deletes it. Clicking the bubble's label opens it for typing a value.
 */
#include "cmn_ParamRotaryKnob.h"

#include <cmath>

namespace cmn
{
namespace
{
constexpr int sideTextBoxMinSliderSpace = 30;  // width kept for the knob beside a side text box
constexpr int belowTextBoxMinSliderSpace = 15; // height kept for the knob above a text box below
constexpr float textBoxWidthFactor = 0.75f;    // drawn text-box width from the nominal one (twice for a side box)
constexpr float hoverOpacity = 0.9f;
// Distance from the knob and arrow length passed to the bubble's setPosition.
constexpr int bubbleDistance = 15, bubbleArrowLength = 10;
constexpr float bubbleCornerSize = 5.0f;
constexpr float bubbleMaxArrowBase = 15.0f;
constexpr juce::uint32 bubbleOutlineColour = 0xFFE28234;
constexpr int bubbleLabelInset = 4;
constexpr int bubbleContentExtraWidth = 40;
} // namespace

// Shared by every knob; resetting it deletes the bubble, which also takes it out of its parent or
// off the desktop.
std::unique_ptr<ParamRotaryKnob::PopupDisplayComponent> ParamRotaryKnob::popupDisplay;

//==============================================================================
ParamRotaryKnob::KnobSlider::KnobSliderLookAndFeel::KnobSliderLookAndFeel (ParamRotaryKnob& o)
    : owner (o)
{
}

juce::Label* ParamRotaryKnob::KnobSlider::KnobSliderLookAndFeel::createSliderTextBox (juce::Slider& s)
{
    // Starts from the V2 text box, then strips its border and outline so only the value shows; an
    // outline appears only while editing.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (s);
    label->setFont (normalFont);
    label->setBorderSize ({ 0, 0, 0, 0 });
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineWhenEditingColourId, outlineColour);

    // Transparent white is the knob's "no colour chosen".
    if (owner.valueTextColour != juce::Colours::transparentWhite)
        label->setColour (juce::Label::textColourId, owner.valueTextColour);

    label->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return label;
}

juce::Slider::SliderLayout ParamRotaryKnob::KnobSlider::KnobSliderLookAndFeel::getSliderLayout (juce::Slider& s)
{
    const auto position = s.getTextBoxPosition();

    if (position == juce::Slider::NoTextBox)
        return juce::LookAndFeel_V2::getSliderLayout (s);

    const auto width = s.getWidth();
    const auto height = s.getHeight();
    const bool atSide = position == juce::Slider::TextBoxLeft || position == juce::Slider::TextBoxRight;

    // A side box leaves at least 30 pixels of width for the knob, and a box above or below leaves
    // at least 15 pixels of height; neither size goes below 0.
    const auto boxWidth = juce::jmax (0, juce::jmin (s.getTextBoxWidth(), width - (atSide ? sideTextBoxMinSliderSpace : 0)));
    const auto boxHeight = juce::jmax (0, juce::jmin (s.getTextBoxHeight(), height - (atSide ? 0 : belowTextBoxMinSliderSpace)));

    auto drawnWidth = juce::roundToInt ((float) boxWidth * textBoxWidthFactor);

    if (atSide)
        drawnWidth = juce::roundToInt ((float) drawnWidth * textBoxWidthFactor);

    juce::Slider::SliderLayout layout;

    if (atSide)
    {
        // The knob keeps the whole area; the text sits centred in the space beside a square knob.
        const auto besideSquare = (width - height - drawnWidth) / 2;
        // For example, 100×60 with a 64-wide right box: drawn width 48 then 36, besideSquare (100
        // - 60 - 36) / 2 = 2, so the box sits at x = 62, y = 20.
        const auto x = position == juce::Slider::TextBoxRight ? width - drawnWidth - besideSquare : besideSquare;
        layout.sliderBounds = { 0, 0, width, height };
        layout.textBoxBounds = { x, (height - boxHeight) / 2, drawnWidth, boxHeight };
    }
    else
    {
        // For example, 60×80 with a 40×20 box below: drawn width 30, knob 60×60 at the top, text
        // at (15, 60) sized 30×20.
        const auto sliderHeight = juce::jmax (height - boxHeight, 0);
        const auto x = (width - drawnWidth) / 2;

        if (position == juce::Slider::TextBoxBelow)
        {
            layout.sliderBounds = { 0, 0, width, sliderHeight };
            layout.textBoxBounds = { x, height - boxHeight, drawnWidth, boxHeight };
        }
        else
        {
            // Only TextBoxAbove reaches here: the text takes the top rows and the knob is pushed
            // down below it.
            layout.sliderBounds = { 0, boxHeight, width, sliderHeight };
            layout.textBoxBounds = { x, 0, drawnWidth, boxHeight };
        }
    }

    return layout;
}

//==============================================================================
ParamRotaryKnob::KnobSlider::KnobSlider (ParamRotaryKnob& o, juce::Slider::TextEntryBoxPosition textBoxPosition)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, textBoxPosition),
      owner (o),
      lookAndFeel (std::make_unique<KnobSliderLookAndFeel> (o))
{
    // The look-and-feel is a member, so the destructor detaches it before the unique_ptr deletes
    // it.
    setLookAndFeel (lookAndFeel.get());
}

ParamRotaryKnob::KnobSlider::~KnobSlider()
{
    setLookAndFeel (nullptr);
}

void ParamRotaryKnob::KnobSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
}

void ParamRotaryKnob::KnobSlider::mouseDown (const juce::MouseEvent& e)
{
    // Any bubble, this knob's or another's, goes first; after the base press, only a knob with no
    // text box opens a new one.
    popupDisplay.reset();

    juce::Slider::mouseDown (e);

    if (popupDisplay == nullptr && getTextBoxPosition() == juce::Slider::NoTextBox)
        owner.showPopupDisplay();

    // Stopping the timer keeps the bubble up while the button is held.
    if (popupDisplay != nullptr)
        popupDisplay->stopTimer();
}

void ParamRotaryKnob::KnobSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);

    // Counts down the owner's popupTimeout, in milliseconds as startTimer takes, before the bubble
    // deletes itself.
    if (popupDisplay != nullptr)
        popupDisplay->startTimer (owner.popupTimeout);
}

int ParamRotaryKnob::KnobSlider::getCurrentFrameIndex() const
{
    // No strip gives 0 frames and so index -1.
    const auto numFrames = owner.strip != nullptr ? owner.strip->getNumFrames() : 0;
    return getFrameIndexFor (getValue(), getMinimum(), getMaximum(), numFrames);
}

float ParamRotaryKnob::KnobSlider::getStripOpacity() const
{
    // isEnabled() is false also when any parent is disabled.
    return isMouseOverOrDragging() && isEnabled() ? hoverOpacity : 1.0f;
}

void ParamRotaryKnob::KnobSlider::paint (juce::Graphics& g)
{
    auto* strip = owner.strip.get();

    // Without a usable strip the slider paints itself.
    if (strip == nullptr || ! strip->hasImage())
    {
        juce::Slider::paint (g);
        return;
    }

    // Only the alpha matters: the strip is drawn in its own colours at the current opacity.
    g.setColour (juce::Colours::silver.withAlpha (getStripOpacity()));
    strip->drawImageFrame (g, getCurrentFrameIndex(), getLocalBounds().toFloat());
}

//==============================================================================
ParamRotaryKnob::PopupDisplayComponent::PopupDisplayComponent (ParamRotaryKnob& o)
    : owner (o),
      font (getAppLookAndFeel().boldFont)
{
    label.setBorderSize ({ 0, 0, 0, 0 });
    label.setFont (font);
    // Opens on a single click; losing focus keeps the typed text instead of discarding it.
    label.setEditable (true, false, false);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);

    // The bubble lets clicks through to its children, so the label receives them.
    setInterceptsMouseClicks (false, true);
    setAllowedPlacement (owner.popupAbove ? juce::BubbleComponent::above : juce::BubbleComponent::below);
    setAlwaysOnTop (true);
    setLookAndFeel (&lookAndFeel);

    label.onEditorShow = [this]
    {
        // The timer stops while typing, so the bubble is not deleted under the open editor; hiding
        // the editor restarts it.
        stopTimer();

        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->applyFontToAllText (font);
            editor->setBorder ({ 0, 0, 0, 0 });
            editor->setIndents (2, 0);
        }
    };

    label.onEditorHide = [this] { startTimer (owner.popupTimeout); };

    label.onTextChange = [this]
    {
        // Typed text goes through the slider's text-to-value conversion, and the change is
        // notified asynchronously.
        if (auto* s = owner.slider.get())
            s->setValue (s->getValueFromText (label.getText()), juce::sendNotificationAsync);
    };
}

ParamRotaryKnob::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

void ParamRotaryKnob::PopupDisplayComponent::mouseUp (const juce::MouseEvent&)
{
    // Cancels the countdown and opens the label for typing.
    stopTimer();
    label.showEditor();
}

void ParamRotaryKnob::PopupDisplayComponent::resized()
{
    int contentWidth = 0, contentHeight = 0;
    getContentSize (contentWidth, contentHeight);

    // The label fills the centred content box, inset 4 on each side. For example, content 100×40
    // in a 120×60 bubble gives a label at (14, 14), 92×32.
    label.setBounds ((getWidth() - contentWidth) / 2 + bubbleLabelInset,
                     (getHeight() - contentHeight) / 2 + bubbleLabelInset,
                     juce::jmax (contentWidth - 2 * bubbleLabelInset, 0),
                     juce::jmax (contentHeight - 2 * bubbleLabelInset, 0));
    // Raised above siblings without taking the keyboard focus.
    label.toFront (false);
}

bool ParamRotaryKnob::PopupDisplayComponent::canModalEventBeSentToComponent (const juce::Component* target)
{
    // If the bubble is the modal component, only labels receive events.
    return dynamic_cast<const juce::Label*> (target) != nullptr;
}

void ParamRotaryKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    const auto suffix = owner.slider != nullptr ? owner.slider->getTextValueSuffix() : juce::String();

    // Wide enough for the longest value the family shows, with its suffix.
    width = (int) std::ceil (font.getStringWidthFloat ("20000" + suffix)) + bubbleContentExtraWidth;

    // With the suffix " Hz", the width is that of "20000 Hz", plus 40, plus the width of " Hz"
    // once more.
    if (suffix.isNotEmpty())
        width += (int) std::ceil (font.getStringWidthFloat (suffix));

    // Two font heights tall.
    height = (int) (2.0f * font.getHeight());
}

// Nothing is drawn here; the label shows the value.
void ParamRotaryKnob::PopupDisplayComponent::paintContent (juce::Graphics&, int, int) {}

void ParamRotaryKnob::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    popupDisplay.reset(); // deletes this bubble
}

// The label's editor gets no outline inside the bubble.
void ParamRotaryKnob::PopupDisplayComponent::PopupLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void ParamRotaryKnob::PopupDisplayComponent::PopupLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&,
                                                                           const juce::Point<float>& tip,
                                                                           const juce::Rectangle<float>& body)
{
    // The arrow base is capped at 15 pixels or a fifth of the body's width or height. A 60×30 body
    // gives min(15, 12, 6) = 6.
    const auto arrowBase = juce::jmin (bubbleMaxArrowBase, body.getWidth() * 0.2f, body.getHeight() * 0.2f);

    juce::Path path;
    // The union with a 1×1 box at the tip makes the arrow's area reach the tip.
    path.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, bubbleCornerSize, arrowBase);

    g.setColour (panelColour);
    g.fillPath (path);
    g.setColour (juce::Colour (bubbleOutlineColour));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

//==============================================================================
ParamRotaryKnob::ParamRotaryKnob (PluginProcessor& p, juce::RangedAudioParameter* parameter, ControlImageStrip* s)
    : ParamControlBase (p, s),
      paramID (parameter->getParameterID()),
      range (parameter->getNormalisableRange())
{
    slider = std::make_unique<KnobSlider> (*this, getTextBoxPositionFor (strip.get()));
    slider->setOpaque (false);
    slider->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    slider->setRange (range.start, range.end, range.interval);

    // Whole-number ranges above ten show no decimals.
    if (juce::roundToInt (range.end) > 10)
        slider->setNumDecimalPlacesToDisplay (0);

    // Stores the parameter default, mapped from 0–1 into the range, with double-click return off
    // here.
    slider->setDoubleClickReturnValue (false, range.convertFrom0to1 (parameter->getDefaultValue()));
    // The parameter's normalised value is mapped into the range without notifying, so nothing is
    // sent back to the parameter.
    slider->setValue (range.convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);

    if (textSuffix.isNotEmpty())
        slider->setTextValueSuffix (textSuffix);

    // The slider's own popup is off; the bubble here replaces it.
    slider->setPopupDisplayEnabled (false, false, nullptr);

    // Gives the slider the parameter's text conversions, double-click reset to the
    // default, host gestures and undo through the tree's undo manager.
    attachment = std::make_unique<ParameterSliderAttachment> (processor.valueTreeState, paramID, *slider);

    addAndMakeVisible (*slider);
    slider->toBack();
    // Listens so that value changes can update the bubble.
    slider->addListener (this);
}

ParamRotaryKnob::~ParamRotaryKnob()
{
    // Deleting any knob deletes the shared bubble, since the bubble holds a reference to its owner
    // knob.
    popupDisplay.reset();
    slider->setLookAndFeel (nullptr);
}

void ParamRotaryKnob::paint (juce::Graphics&) {}

void ParamRotaryKnob::resized()
{
    slider->setBounds (getLocalBounds());
}

void ParamRotaryKnob::sliderValueChanged (juce::Slider* s)
{
    // Only this knob's own slider counts.
    if (s != slider.get())
        return;

    const auto valueText = slider->getTextFromValue (slider->getValue());

    if (popupDisplay != nullptr)
    {
        popupDisplay->label.setText (valueText, juce::dontSendNotification);
        popupDisplay->text = valueText;
        // Re-placed beside its owner knob, whose size may change as the text changes.
        popupDisplay->setPosition (&popupDisplay->owner, bubbleDistance, bubbleArrowLength);
        popupDisplay->repaint();
    }
}

void ParamRotaryKnob::sliderDragStarted (juce::Slider*) {}

void ParamRotaryKnob::sliderDragEnded (juce::Slider*) {}

juce::Slider::TextEntryBoxPosition ParamRotaryKnob::getTextBoxPositionFor (const ControlImageStrip* s)
{
    if (s == nullptr)
        return juce::Slider::NoTextBox;

    // The text box goes below when the frame offset's vertical part is at least as large as its
    // horizontal part, else to the right. An offset of (0, 64) puts it below; (64, 0) puts it to
    // the right.
    return std::abs (s->frameOffset.getX()) <= std::abs (s->frameOffset.getY()) ? juce::Slider::TextBoxBelow
                                                                                  : juce::Slider::TextBoxRight;
}

int ParamRotaryKnob::getFrameIndexFor (double value, double minimum, double maximum, int numFrames)
{
    // No frames gives -1, which paint never reaches because it falls back first.
    if (numFrames <= 0)
        return -1;

    const auto proportion = maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0;
    // Rounds up. For example, 0.5 in a 0 to 1 range with 64 frames gives ceil(0.5 × 63) = 32; an
    // empty range gives frame 0.
    return (int) std::ceil (proportion * (numFrames - 1));
}

void ParamRotaryKnob::showPopupDisplay()
{
    // Replaces and deletes any bubble already shown.
    popupDisplay = std::make_unique<PopupDisplayComponent> (*this);
    auto& bubble = *popupDisplay;

    if (auto* parent = getParentComponent())
    {
        // Inside a parent the bubble shares the knob's coordinate space.
        parent->addChildComponent (bubble);
    }
    else
    {
        // On the desktop it is scaled like the knob and made a temporary window that ignores keys
        // and clicks.
        bubble.setTransform (juce::AffineTransform::scale (juce::Component::getApproximateScaleFactorForComponent (this)));
        bubble.addToDesktop (juce::ComponentPeer::windowIsTemporary
                             | juce::ComponentPeer::windowIgnoresKeyPresses
                             | juce::ComponentPeer::windowIgnoresMouseClicks);
    }

    const auto valueText = slider->getTextFromValue (slider->getValue());
    bubble.label.setText (valueText, juce::dontSendNotification);
    bubble.text = valueText;
    // Placed 15 pixels from this knob with a 10-pixel arrow, above or below as the constructor
    // allowed.
    bubble.setPosition (this, bubbleDistance, bubbleArrowLength);
    bubble.setVisible (true);
}
} // namespace cmn
