/*
 * Tests for the editor's rotary parameter knobs: the film strip that supplies their frames, how a
 * value picks a frame and where it is drawn, the value text box's placement and look, and mouse,
 * host, undo and thread-driven changes. Most tests build an EditorHarness, open the editor and
 * look up a knob by parameter ID. They drive it either through the slider's own mouse handlers or
 * through the parameter as a host would, then call pumpMessages so queued attachment updates reach
 * the slider before anything is checked. Knobs with no strip, or with a strip that does not
 * decode, are added to the control panel by hand and removed through its controls array. The last
 * test feeds non-finite host values to every parameter-bound slider and expects each one to keep
 * showing the parameter's value.
 */
#include "EditorTestSupport.h"

#include "cmn_PluginStatusBar.h"
#include "cmn_ResourceImage.h"
#include "cmn_VUMeter.h"

#include <cmath>
#include <limits>
#include <thread>

using quorvex_test::EditorHarness;
using quorvex_test::makeMouseEvent;
using quorvex_test::pumpMessages;

namespace
{
// Parameter IDs of the seven knobs the editor is expected to show; the text-look and non-finite
// tests loop over all of them, so a knob added to the editor is only covered once its ID is listed
// here.
const char* const knobIDs[] = { "drive", "blend", "bass", "middle", "treble", "presence", "level" };

// Returns the first Label among the slider's direct children, which is the value box of a slider
// that has a text box; it returns nullptr when there is no Label child, as with NoTextBox.
juce::Label* findTextBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

// Sets a knob's parameter as a host would, and lets the attachment catch up.
void setFromHost (EditorHarness& h, const juce::String& paramID, float value)
{
    auto& parameter = h.parameter (paramID);
    // setValueNotifyingHost takes a normalised 0..1 value, so a plain value such as 50 is first
    // mapped through the parameter's own range.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    // The attachment forwards the change to the slider asynchronously on the message thread;
    // without pumping, the slider would still show the old value when the test reads it.
    pumpMessages();
}
} // namespace

//==============================================================================
TEST (KnobFilmStrip, ProductStripIsVerticalWith127Frames)
{
    // The strip must decode to 64 x 64 frames stacked vertically, 127 in all; the frame tests
    // below rely on that count, since values 0..100 map to frames 0..126.
    cmn::ControlImageStrip strip (31, { 0.0, 0.0, 1.0, 1.0 }, { 0, 0, 64, 64 });

    ASSERT_TRUE (strip.hasImage());
    EXPECT_EQ (strip.resourceImage->frameWidth, 64);
    EXPECT_EQ (strip.resourceImage->frameHeight, 64);
    EXPECT_TRUE (strip.isVertical());
    EXPECT_EQ (strip.getNumFrames(), 127);
}

TEST (KnobFilmStrip, UndecodableResourceLeavesNoImageAndDrawsNothing)
{
    // The resource does not decode, so the strip holds no image and reports zero frames.
    cmn::ControlImageStrip strip (0, { 0.0, 0.0, 1.0, 1.0 }, { 0, -14, 64, 64 });
    EXPECT_FALSE (strip.hasImage());
    EXPECT_EQ (strip.resourceImage, nullptr);
    EXPECT_EQ (strip.getNumFrames(), 0);

    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    // Drawing any frame without an image must leave the freshly cleared image untouched, checked
    // here at its centre.
    strip.drawImageFrame (g, 0, { 0.0f, 0.0f, 64.0f, 64.0f });
    EXPECT_EQ (image.getPixelAt (32, 32).getAlpha(), 0);
}

TEST (KnobFilmStrip, FrameIndexOutsideTheStripDrawsNothing)
{
    cmn::ControlImageStrip strip (31, { 0.0, 0.0, 1.0, 1.0 }, { 0, 0, 64, 64 });
    ASSERT_TRUE (strip.hasImage());

    // -1 and 127 lie just below and just above the valid indices 0..126.
    for (const int index : { -1, 127 })
    {
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (image);
            strip.drawImageFrame (g, index, { 0.0f, 0.0f, 64.0f, 64.0f });
        }

        bool anyPixel = false;
        // The scan stops at the first pixel with any alpha, since one is enough to fail.
        for (int y = 0; y < 64 && ! anyPixel; ++y)
            for (int x = 0; x < 64 && ! anyPixel; ++x)
                anyPixel = image.getPixelAt (x, y).getAlpha() != 0;

        EXPECT_FALSE (anyPixel) << "frame " << index;
    }
}

//==============================================================================
TEST (KnobFrames, ValueSelectsTheFrameRoundedUp)
{
    EditorHarness h;
    h.openEditor();
    auto* knob = h.findKnob ("drive");
    ASSERT_NE (knob, nullptr);

    struct Case
    {
        double value;
        int frame;
    };

    // The cases fit frame = ceil (value / 100 x 126): 1 gives 1.26, so 2; 50 gives exactly 63; 99
    // gives 124.74, so 125; 100 gives 126, the last frame.
    const Case cases[] = { { 0, 0 }, { 1, 2 }, { 50, 63 }, { 99, 125 }, { 100, 126 } };

    for (const auto& c : cases)
    {
        // dontSendNotification moves only the slider, leaving the parameter alone, so the frame
        // index comes straight from the slider's value.
        knob->slider->setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob->slider->getCurrentFrameIndex(), c.frame) << "value " << c.value;
    }
}

TEST (KnobFrames, DriveFrameIsFittedCentredAndShiftedUp)
{
    EditorHarness h;
    h.openEditor();
    auto* knob = h.findKnob ("drive");
    ASSERT_NE (knob, nullptr);
    // The expected image below is computed for these exact bounds, so the test stops here if the
    // layout changes rather than reporting pixel noise.
    ASSERT_EQ (knob->getBounds().getWidth(), 74);
    ASSERT_EQ (knob->getBounds().getHeight(), 105);

    // Value 50 selects frame 63, per the table in the previous test.
    setFromHost (h, "drive", 50.0f);

    // 64 x 64 fitted into 74 x 105 is 74 x 74 at y 15.5, then moved up 14 / 64 of 74.
    cmn::ResourceImage strip (31);
    // In a vertical strip frame n starts at y = n x 64, so frame 63 starts at 4032.
    const auto frame = strip.image.getClippedImage ({ 0, 63 * 64, 64, 64 });
    juce::Image expected (juce::Image::ARGB, 74, 105, true);
    {
        juce::Graphics g (expected);
        // Scale 74 / 64 = 1.15625 turns 64 x 64 into 74 x 74, and the net vertical move is 15.5 -
        // 16.1875 = -0.6875, so the frame's top sits slightly above the knob's top edge.
        g.drawImageTransformed (frame, juce::AffineTransform::scale (74.0f / 64.0f).translated (0.0f, 15.5f - 16.1875f));
    }

    juce::Image drawn (juce::Image::ARGB, 74, 105, true);
    {
        juce::Graphics g (drawn);
        // Calling paint directly draws only the slider itself; the value text box is a child
        // component and is not part of this image.
        knob->slider->paint (g);
    }

    int differing = 0;
    for (int y = 0; y < 105; ++y)
        for (int x = 0; x < 74; ++x)
            differing += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

    // An exact match is required: both images go through the same renderer with the same
    // transform.
    EXPECT_EQ (differing, 0);
}

TEST (KnobFrames, HoverDimsTheKnobUnlessDisabled)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    // Putting the editor on the desktop and making it visible lets the simulated pointer moves
    // reach the slider and update its mouse-over state.
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto* knob = h.findKnob ("drive");
    ASSERT_NE (knob, nullptr);
    auto& slider = *knob->slider;

    const auto render = [&slider]
    {
        juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g (image);
        slider.paint (g);
        return image;
    };

    // The slider's centre is converted into editor coordinates, because sendPointer takes points
    // relative to the editor.
    const auto over = editor.getLocalPoint (&slider, slider.getLocalBounds().getCentre()).toFloat();
    // Used as a spot away from the knob, so that sending the pointer there ends any hover.
    const auto away = juce::Point<float> (5.0f, 400.0f);

    quorvex_test::sendPointer (editor, away);
    const auto normal = render();

    // A point of the knob cap drawn fully opaque.
    const juce::Point<int> cap (37, 42);
    // The sample point must be fully opaque when not hovered; otherwise the dimmed value checked
    // next would tell nothing.
    ASSERT_EQ (normal.getPixelAt (cap.x, cap.y).getAlpha(), 255);

    quorvex_test::sendPointer (editor, over);
    EXPECT_TRUE (slider.isMouseOverOrDragging());
    // Drawn at opacity 230 / 255 (the renderer's fixed-point blend may lose one step).
    EXPECT_NEAR (render().getPixelAt (cap.x, cap.y).getAlpha(), 230, 1);

    // Disabling the control panel also disables the knobs inside it, and a disabled knob is drawn
    // undimmed even while the pointer is still over it.
    h.controlPanel().setEnabled (false);
    EXPECT_EQ (render().getPixelAt (cap.x, cap.y).getAlpha(), 255);
    h.controlPanel().setEnabled (true);

    // Moving the pointer away ends the hover, and full opacity returns.
    quorvex_test::sendPointer (editor, away);
    EXPECT_EQ (render().getPixelAt (cap.x, cap.y).getAlpha(), 255);

    // The editor is taken off the desktop before the harness destroys it.
    editor.removeFromDesktop();
}

//==============================================================================
TEST (KnobTextBox, PositionFollowsTheFrameOffset)
{
    struct Case
    {
        juce::Rectangle<int> offset;
        juce::Slider::TextEntryBoxPosition position;
    };

    // The cases fit one rule: the text goes to the right when the offset's horizontal magnitude
    // exceeds its vertical one, and below otherwise, ties included: (5, -5) is below while (6, -5)
    // is right.
    const Case cases[] = {
        { { 0, -14, 64, 64 }, juce::Slider::TextBoxBelow },
        { { -25, 0, 64, 64 }, juce::Slider::TextBoxRight },
        { { 0, 0, 64, 64 }, juce::Slider::TextBoxBelow },
        { { 5, -5, 64, 64 }, juce::Slider::TextBoxBelow },
        { { 6, -5, 64, 64 }, juce::Slider::TextBoxRight },
    };

    for (const auto& c : cases)
    {
        // An empty normalised area is passed; only the offset decides the position.
        cmn::ControlImageStrip strip (31, {}, c.offset);
        EXPECT_EQ (cmn::ParamRotaryKnob::getTextBoxPositionFor (&strip), c.position);
    }

    // Without a strip there is no text box at all.
    EXPECT_EQ (cmn::ParamRotaryKnob::getTextBoxPositionFor (nullptr), juce::Slider::NoTextBox);
}

TEST (KnobTextBox, GeometryOfTheProductKnobs)
{
    EditorHarness h;
    h.openEditor();

    struct Case
    {
        const char* paramID;
        juce::Rectangle<int> knobSize, textBox, sliderBounds;
    };

    // Drive has its box below: 20 high at 105 - 20 = 85, and 56 wide centred in 74 at x 9, with
    // the knob area shrunk to 85. Bass has it on the right: centred vertically at (50 - 20) / 2 =
    // 15, with the knob area keeping the full 91 x 50. Blend: (57 - 43) / 2 = 7 and 88 - 20 = 68.
    const Case cases[] = {
        { "drive", { 0, 0, 74, 105 }, { 9, 85, 56, 20 }, { 0, 0, 74, 85 } },
        { "bass", { 0, 0, 91, 50 }, { 54, 15, 34, 20 }, { 0, 0, 91, 50 } },
        { "blend", { 0, 0, 57, 88 }, { 7, 68, 43, 20 }, { 0, 0, 57, 68 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paramID);
        auto* knob = h.findKnob (c.paramID);
        ASSERT_NE (knob, nullptr);
        auto& slider = *knob->slider;
        ASSERT_EQ (slider.getLocalBounds(), c.knobSize);

        const auto layout = slider.getLookAndFeel().getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.textBox);
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds);

        auto* textBox = findTextBox (slider);
        ASSERT_NE (textBox, nullptr);
        EXPECT_EQ (textBox->getBounds(), c.textBox);
    }
}

TEST (KnobTextBox, LookOfTheValueText)
{
    EditorHarness h;
    h.openEditor();

    for (const auto* id : knobIDs)
    {
        SCOPED_TRACE (id);
        auto* knob = h.findKnob (id);
        ASSERT_NE (knob, nullptr);
        auto* textBox = findTextBox (*knob->slider);
        ASSERT_NE (textBox, nullptr);

        // Black text, no outline except while editing, where the outline takes the application
        // look and feel's colour, no border, a 16 px font and a pointing-hand cursor, for every
        // knob.
        EXPECT_EQ (textBox->findColour (juce::Label::textColourId), juce::Colours::black);
        EXPECT_EQ (textBox->findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (textBox->findColour (juce::Label::outlineWhenEditingColourId), cmn::getAppLookAndFeel().outlineColour);
        EXPECT_EQ (textBox->getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_FLOAT_EQ (textBox->getFont().getHeight(), 16.0f);
        EXPECT_EQ (textBox->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

        // Whole numbers, no decimals, through the parameter's own text.
        EXPECT_EQ (textBox->getText(), h.parameter (id).getCurrentValueAsText());
        // The value text has no decimal point.
        EXPECT_FALSE (textBox->getText().containsChar ('.'));
    }
}

//==============================================================================
TEST (KnobInteraction, DoubleClickReturnsToTheDefault)
{
    EditorHarness h;
    h.openEditor();

    struct Case
    {
        const char* paramID;
        float defaultValue;
    };

    // Each parameter's default value: most are 50, blend is 100 and presence is 0.
    const Case cases[] = { { "drive", 50 }, { "blend", 100 }, { "bass", 50 },     { "middle", 50 },
                           { "treble", 50 }, { "presence", 0 }, { "level", 50 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paramID);
        auto* knob = h.findKnob (c.paramID);
        ASSERT_NE (knob, nullptr);

        // 17 differs from every default, so the return to the default is observable.
        setFromHost (h, c.paramID, 17.0f);
        ASSERT_FLOAT_EQ (h.parameterValue (c.paramID), 17.0f);

        auto& slider = *knob->slider;
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        // A double-click event at the knob's centre.
        slider.mouseDoubleClick (makeMouseEvent (slider, centre, centre, {}, 2));

        EXPECT_FLOAT_EQ (h.parameterValue (c.paramID), c.defaultValue);
        // Both the parameter and the slider must end at the default, not just one of them.
        EXPECT_DOUBLE_EQ (slider.getValue(), c.defaultValue);
    }
}

TEST (KnobInteraction, TypedTextGoesThroughTheParameterConversion)
{
    EditorHarness h;
    h.openEditor();
    auto* knob = h.findKnob ("bass");
    ASSERT_NE (knob, nullptr);
    auto* textBox = findTextBox (*knob->slider);
    ASSERT_NE (textBox, nullptr);

    struct Case
    {
        const char* typed;
        float expected;
    };

    // The conversion reads the leading number; the parameter rounds to whole numbers in 0..100.
    const Case cases[] = { { "35", 35 }, { "35.5 dB", 36 }, { "  72abc", 72 }, { "abc", 0 }, { "250", 100 }, { "-3", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Each case starts from 50, so no case depends on the value the one before it left behind.
        setFromHost (h, "bass", 50.0f);

        textBox->showEditor();
        auto* editor = textBox->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (c.typed, false);
        // Passing false to hideEditor keeps the typed text, so it is committed through the
        // parameter's conversion.
        textBox->hideEditor (false);

        EXPECT_FLOAT_EQ (h.parameterValue ("bass"), c.expected);
        // juce::String (float, 0) formats with no decimal places, so 36 becomes "36", the text the
        // box is expected to show.
        EXPECT_EQ (textBox->getText(), juce::String (c.expected, 0));
    }
}

TEST (KnobInteraction, KnobMoveIsUndoable)
{
    EditorHarness h;
    h.openEditor();
    auto* knob = h.findKnob ("treble");
    ASSERT_NE (knob, nullptr);

    // Pending updates from opening the editor are flushed and the history is cleared, so only this
    // knob move can be undone; the new transaction makes it a separate undo step.
    pumpMessages();
    h.processor->undoManager.clearUndoHistory();
    h.processor->undoManager.beginNewTransaction();

    // sendNotificationSync makes the slider's listener push the value to the parameter at once, so
    // it can be checked on the next line.
    knob->slider->setValue (80.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (h.parameterValue ("treble"), 80.0f);
    // The parameter tree records the change in the history on its own timer.
    ASSERT_TRUE (quorvex_test::pumpUntil ([&h] { return h.processor->undoManager.canUndo(); }));
    // Undo must restore treble's default of 50 in both the parameter and the slider.
    EXPECT_TRUE (h.processor->undoManager.undo());
    pumpMessages();

    EXPECT_FLOAT_EQ (h.parameterValue ("treble"), 50.0f);
    EXPECT_DOUBLE_EQ (knob->slider->getValue(), 50.0);

    EXPECT_TRUE (h.processor->undoManager.redo());
    pumpMessages();
    EXPECT_FLOAT_EQ (h.parameterValue ("treble"), 80.0f);
}

TEST (KnobInteraction, DragSendsOneGestureToTheHost)
{
    EditorHarness h;
    h.openEditor();
    auto* knob = h.findKnob ("middle");
    ASSERT_NE (knob, nullptr);

    // Counts what a host would see: every value change, and each gesture begin or end.
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
        int changes = 0, begins = 0, ends = 0;
    } counter;

    auto& parameter = h.parameter ("middle");
    parameter.addListener (&counter);

    auto& slider = *knob->slider;
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (makeMouseEvent (slider, start, start));
    // Moving 40 and then 80 px upward from the centre raises the value; one press-drag-release
    // must give exactly one gesture begin and one gesture end, however many value changes there
    // are.
    slider.mouseDrag (makeMouseEvent (slider, start.translated (0.0f, -40.0f), start));
    slider.mouseDrag (makeMouseEvent (slider, start.translated (0.0f, -80.0f), start));
    slider.mouseUp (makeMouseEvent (slider, start.translated (0.0f, -80.0f), start));

    // The listener is removed before the counter on the stack goes out of scope.
    parameter.removeListener (&counter);

    EXPECT_GT (h.parameterValue ("middle"), 50.0f);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_GE (counter.changes, 1);
}

TEST (KnobInteraction, HostChangeFromAnotherThreadMovesTheKnob)
{
    EditorHarness h;
    h.openEditor();
    auto* knob = h.findKnob ("presence");
    ASSERT_NE (knob, nullptr);

    auto& parameter = h.parameter ("presence");
    // The value is set from a thread other than the message thread; join waits for it, and
    // pumpMessages then delivers the update to the knob.
    std::thread host ([&parameter] { parameter.setValueNotifyingHost (0.2f); });
    host.join();
    pumpMessages();

    // 0.2 normalised is 20 on the 0..100 range, and the text box shows it as "20".
    EXPECT_DOUBLE_EQ (knob->slider->getValue(), 20.0);
    EXPECT_EQ (knob->slider->getCurrentFrameIndex(), 26); // ceil (0.2 x 126)
    EXPECT_EQ (findTextBox (*knob->slider)->getText(), "20");
}

//==============================================================================
TEST (KnobWithoutStrip, PlainSliderWithValueBubbleWhilePressed)
{
    EditorHarness h;
    h.openEditor();
    auto& panel = h.controlPanel();

    // A knob with no strip; it is handed to panel.controls, and removeObject later destroys it,
    // which the bubble check at the end relies on.
    auto* knob = new cmn::ParamRotaryKnob (*h.processor, &h.parameter ("overdrive"), nullptr);
    panel.controls.add (knob);
    panel.addAndMakeVisible (knob);
    knob->setBounds (10, 120, 60, 60);
    // A short popup timeout lets the bubble hide after mouse-up within pumpUntil's wait.
    knob->popupTimeout = 50;

    // Without a strip the knob is opaque and has no text box; the next test shows an undecodable
    // strip gives a non-opaque knob instead.
    EXPECT_TRUE (knob->isOpaque());
    EXPECT_EQ (knob->slider->getTextBoxPosition(), juce::Slider::NoTextBox);

    auto& slider = *knob->slider;
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (makeMouseEvent (slider, centre, centre));

    // popupDisplay is static, shared by every knob, so one bubble shows at a time and it records
    // which knob owns it.
    auto* bubble = cmn::ParamRotaryKnob::popupDisplay.get();
    ASSERT_NE (bubble, nullptr);
    EXPECT_EQ (&bubble->owner, knob);
    EXPECT_EQ (bubble->getParentComponent(), &panel);
    EXPECT_EQ (bubble->label.getText(), "50");
    EXPECT_TRUE (bubble->isVisible());
    // The bubble is placed above the knob: its centre lies higher than the knob's top edge.
    EXPECT_LT (bubble->getBounds().getCentreY(), knob->getY()); // above the knob

    // A value change while it shows updates its text.
    setFromHost (h, "overdrive", 64.0f);
    EXPECT_EQ (bubble->label.getText(), "64");

    slider.mouseUp (makeMouseEvent (slider, centre, centre));
    // The bubble outlives the mouse-up and goes away only once popupTimeout has passed.
    EXPECT_NE (cmn::ParamRotaryKnob::popupDisplay, nullptr);
    EXPECT_TRUE (quorvex_test::pumpUntil ([] { return cmn::ParamRotaryKnob::popupDisplay == nullptr; }));

    // Destroying any knob removes a bubble that is showing.
    slider.mouseDown (makeMouseEvent (slider, centre, centre));
    ASSERT_NE (cmn::ParamRotaryKnob::popupDisplay, nullptr);
    // removeObject destroys the knob while its bubble is showing, and the shared bubble must be
    // gone as a result.
    panel.controls.removeObject (knob);
    EXPECT_EQ (cmn::ParamRotaryKnob::popupDisplay, nullptr);
}

TEST (KnobWithoutStrip, UndecodableStripPaintsAPlainSliderAndKeepsTheTextBoxRule)
{
    EditorHarness h;
    h.openEditor();
    auto& panel = h.controlPanel();

    // Resource 0 never decodes; the offset still puts the value text to the right.
    auto* strip = new cmn::ControlImageStrip (0, { 0.0, 0.0, 0.1, 0.5 }, { -25, 0, 64, 64 });
    auto* knob = new cmn::ParamRotaryKnob (*h.processor, &h.parameter ("overdrive"), strip);
    panel.controls.add (knob);
    panel.addAndMakeVisible (knob);
    knob->setBounds (10, 100, 91, 50);

    EXPECT_FALSE (strip->hasImage());
    EXPECT_FALSE (knob->isOpaque());
    EXPECT_EQ (knob->slider->getTextBoxPosition(), juce::Slider::TextBoxRight);
    // The same geometry as the bass knob: 91 x 50 with its value text on the right.
    EXPECT_EQ (findTextBox (*knob->slider)->getBounds(), juce::Rectangle<int> (54, 15, 34, 20));

    // The framework's rotary slider draws its track where the film strip would have been.
    juce::Image drawn (juce::Image::ARGB, 91, 50, true);
    {
        juce::Graphics g (drawn);
        knob->slider->paint (g);
    }

    // Only the left 50 x 50 square is counted, where the rotary track is drawn.
    int inked = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            inked += drawn.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;

    // More than 100 pixels with any alpha shows the plain slider was actually painted.
    EXPECT_GT (inked, 100);
    // Removing the knob from the controls array destroys it before the harness is torn down.
    panel.controls.removeObject (knob);
}

//==============================================================================
// A host may hand a parameter NaN: the parameter keeps its value, but the framework's
// attachments pass the host's own number on to the slider. Every slider bound to a parameter
// keeps showing the parameter's value (a slider holding NaN would post itself a change
// message for ever and hang the message thread).
TEST (ParameterSliders, NonFiniteHostValuesLeaveEverySliderAtTheParameterValue)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    std::vector<std::pair<juce::String, juce::Slider*>> sliders;

    for (const auto* id : knobIDs)
        sliders.emplace_back (id, h.findKnob (id)->slider.get());

    // The input and output meters' volume sliders are bound to in_level and out_level and must
    // behave like the knobs.
    sliders.emplace_back ("in_level", editor.statusBar->inputMeter->volumeSlider.get());
    sliders.emplace_back ("out_level", editor.statusBar->outputMeter->volumeSlider.get());

    for (const auto& [id, slider] : sliders)
    {
        SCOPED_TRACE (id);
        ASSERT_NE (slider, nullptr);
        auto& parameter = h.parameter (id);
        // Each parameter starts from a known finite value, 0.3, before the non-finite values are
        // sent.
        parameter.setValueNotifyingHost (0.3f);
        pumpMessages();

        for (auto v : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() })
        {
            parameter.setValueNotifyingHost (v);
            pumpMessages();

            EXPECT_TRUE (std::isfinite (slider->getValue()));
            // The parameter keeps its previous value, so the slider must equal that value exactly
            // and not the host's NaN or infinity.
            EXPECT_EQ (slider->getValue(), (double) h.parameterValue (id));
        }

        // And it follows the next value.
        parameter.setValueNotifyingHost (0.6f);
        pumpMessages();
        EXPECT_EQ (slider->getValue(), (double) h.parameterValue (id));
    }
}
