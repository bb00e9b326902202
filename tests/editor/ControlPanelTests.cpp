/*
 * Tests the editor's draggable front plate: its size, picture and seven knob positions, and the
 * rounding of relative control bounds. It also covers drags that move the plate and store its
 * centre in the processor as a fraction of the editor's panel area, plus clamping, popup clicks
 * and painting. Most tests open an editor through EditorHarness and call the panel's mouse
 * handlers directly with synthetic events, without putting a window on the desktop. A stored
 * position outlives the editor and places the plate in the next one. CountingPanel replaces the
 * product's plate where a test must count popup requests or see a plate with no picture.
 */
#include "EditorTestSupport.h"

#include "QuorvexCtrlPanel.h"
#include "cmn_ResourceImage.h"

using quorvex_test::EditorHarness;
using quorvex_test::makeMouseEvent;
using quorvex_test::pumpMessages;

namespace
{
// A press on the plate's background (no knob there) and drags from it, in panel pixels.
const juce::Point<float> platePoint { 20.0f, 20.0f };

// Sends one press, one drag and one release, each built with platePoint as its second position, so
// the plate sees a single drag of exactly offset. The left button is the default, the one that
// moves the plate.
void pressAndDrag (juce::Component& panel, juce::Point<float> offset,
                   juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    panel.mouseDown (makeMouseEvent (panel, platePoint, platePoint, mods));
    panel.mouseDrag (makeMouseEvent (panel, platePoint + offset, platePoint, mods));
    panel.mouseUp (makeMouseEvent (panel, platePoint + offset, platePoint, mods));
}

// A plate that counts its popup-menu requests.
struct CountingPanel : public cmn::PluginControlPanel
{
    using cmn::PluginControlPanel::PluginControlPanel;
    // initialize does nothing here, so this plate gets none of the product's setup; the khaki
    // paint test relies on that.
    void initialize() override {}
    // Counts instead of showing a menu, so a test can see each request without a modal popup.
    void showPopupMenu() override { ++popupRequests; }
    int popupRequests = 0;
};
} // namespace

//==============================================================================
TEST (ControlPanelLayout, FrontPlateSizeAndTheSevenKnobs)
{
    EditorHarness h;
    h.openEditor();
    auto& panel = h.controlPanel();

    // 853 x 206 is the 2133 x 514 picture scaled by about 0.4 on both axes: 853 / 2133 ≈ 0.3999
    // and 206 / 514 ≈ 0.4008.
    EXPECT_EQ (panel.getWidth(), 853);
    EXPECT_EQ (panel.getHeight(), 206);
    // Not opaque, so the editor paints behind the plate.
    EXPECT_FALSE (panel.isOpaque());
    EXPECT_EQ (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_EQ (panel.backgroundImage.getWidth(), 2133);
    EXPECT_EQ (panel.backgroundImage.getHeight(), 514);

    struct Case
    {
        const char* paramID;
        juce::Rectangle<int> bounds;
    };

    // In the processor's parameter order; "overdrive" has no knob.
    const Case cases[] = {
        { "drive", { 54, 70, 74, 105 } },   { "blend", { 168, 89, 57, 88 } },
        { "bass", { 279, 124, 91, 50 } },   { "middle", { 380, 124, 91, 50 } },
        { "treble", { 480, 124, 91, 50 } }, { "presence", { 580, 124, 91, 50 } },
        { "level", { 726, 70, 74, 105 } },
    };

    // Exactly seven, so the loop below can index cases and controls side by side.
    ASSERT_EQ (panel.controls.size(), 7);

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (cases[i].paramID);
        // controls must hold the knobs in the processor's parameter order, skipping overdrive, or
        // the IDs and bounds will not line up with cases.
        auto* knob = dynamic_cast<cmn::ParamRotaryKnob*> (panel.controls[i]);
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->paramID, cases[i].paramID);
        EXPECT_EQ (knob->getBounds(), cases[i].bounds);
        EXPECT_EQ (knob->getParentComponent(), &panel);
        EXPECT_TRUE (knob->isVisible());
        EXPECT_FALSE (knob->isOpaque());
    }
}

TEST (ControlPanelLayout, SevenStripsShareOneDecodedImage)
{
    EditorHarness h;
    h.openEditor();
    auto& panel = h.controlPanel();
    ASSERT_EQ (panel.controls.size(), 7);

    auto* first = panel.controls[0]->strip.get();
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (first->hasImage());

    for (auto* control : panel.controls)
    {
        ASSERT_NE (control->strip, nullptr);
        // Equal pixel-data pointers mean every strip draws from one decoded image rather than
        // seven copies.
        EXPECT_EQ (control->strip->resourceImage->image.getPixelData(), first->resourceImage->image.getPixelData());
    }
}

TEST (ControlPanelLayout, ControlBoundsAreTheSmallestEnclosingRectangle)
{
    struct Case
    {
        juce::Rectangle<double> relative;
        int width, height;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { { 0.0, 0.0, 1.0, 1.0 }, 853, 206, { 0, 0, 853, 206 } },
        { { 0.1, 0.1, 0.1, 0.1 }, 15, 15, { 1, 1, 2, 2 } },      // 1.5 .. 3.0
        { { 0.5, 0.5, 0.25, 0.25 }, 0, 0, { 0, 0, 0, 0 } },
        { { -0.1, -0.1, 0.2, 0.2 }, 15, 15, { -2, -2, 4, 4 } },  // -1.5 .. 1.5
    };

    // Each edge is scaled by the panel size; left and top take the floor and right and bottom the
    // ceiling. For example, 0.1 x 15 = 1.5 gives 1 and 0.2 x 15 = 3.0 gives 3, so the width is 2.
    // A zero-sized panel collapses everything to 0.
    for (const auto& c : cases)
        EXPECT_EQ (cmn::PluginControlPanel::getControlBounds (c.relative, c.width, c.height), c.expected);
}

//==============================================================================
TEST (ControlPanelDrag, FollowsThePointerAndStoresThePosition)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    auto& panel = h.controlPanel();
    const auto area = editor.getControlPanelArea();
    const auto start = area.getPosition().translated (60, 0);
    ASSERT_EQ (panel.getPosition(), start);

    pressAndDrag (panel, { 40.0f, 50.0f });

    EXPECT_EQ (panel.getPosition(), start.translated (40, 50));
    // The new centre, (526, 153) inside the area.
    EXPECT_FLOAT_EQ (h.processor->controlPanelPosition().x, 526.0f / (float) area.getWidth());
    EXPECT_FLOAT_EQ (h.processor->controlPanelPosition().y, 153.0f / (float) area.getHeight());

    // The stored position places the panel again in a new editor.
    h.closeEditor();
    // The new editor turns the stored fractions back into pixels and must land on the same
    // position.
    h.openEditor();
    EXPECT_EQ (h.controlPanel().getPosition(), start.translated (40, 50));
}

TEST (ControlPanelDrag, ClampsToTheAreaOnBothAxes)
{
    struct Case
    {
        juce::Point<float> offset;
        juce::Point<float> storedPosition;
    };

    const Case cases[] = {
        { { 5000.0f, 5000.0f }, { 1.0f, 1.0f } },
        { { -5000.0f, -5000.0f }, { 0.0f, 0.0f } },
        { { -5000.0f, 5000.0f }, { 0.0f, 1.0f } },
        { { 5000.0f, -5000.0f }, { 1.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        EditorHarness h;
        auto& editor = h.openEditor();
        auto& panel = h.controlPanel();
        const auto area = editor.getControlPanelArea();

        pressAndDrag (panel, c.offset);

        EXPECT_EQ (h.processor->controlPanelPosition(), c.storedPosition);
        // A drag far past the area leaves the plate flush with one edge and stores exactly 0 or 1
        // on that axis. 853 and 206 are the plate's size.
        EXPECT_EQ (panel.getX(), c.storedPosition.x > 0 ? area.getRight() - 853 : area.getX());
        EXPECT_EQ (panel.getY(), c.storedPosition.y > 0 ? area.getBottom() - 206 : area.getY());
    }
}

// A stored position far outside 0..1 (host state with ctrl.x="-2147483600") places the panel
// where the nearest end of the range does, inside the area; not a number counts as 0.
TEST (ControlPanelPlacement, ExtremeStoredPositionsPlaceThePanelAsTheNearestValidOne)
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        juce::Point<float> stored;
        juce::Point<float> placedAs;
    };

    const Case cases[] = {
        { { -2147483600.0f, 0.0f }, { 0.0f, 0.0f } },
        { { 2147483600.0f, -2147483600.0f }, { 1.0f, 0.0f } },
        { { 0.5f, 1e30f }, { 0.5f, 1.0f } },
        { { std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() }, { 1.0f, 0.0f } },
        { { -1e-30f, 1.0000001f }, { 0.0f, 1.0f } },
        { { notANumber, infinity }, { 0.0f, 1.0f } },
        { { -infinity, notANumber }, { 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored.x) + ", " + juce::String (c.stored.y));
        EditorHarness h;

        // The expected pixels come from a separate editor opened with the clamped equivalent
        // first, so the test compares positions without pixel arithmetic of its own.
        h.processor->setControlPanelPosition (c.placedAs);
        h.openEditor();
        const auto expected = h.controlPanel().getPosition();
        h.closeEditor();

        h.processor->setControlPanelPosition (c.stored);
        h.openEditor();
        auto& panel = h.controlPanel();
        const auto area = h.editor->getControlPanelArea();

        EXPECT_EQ (panel.getPosition(), expected);
        EXPECT_TRUE (area.contains (panel.getBounds())) << panel.getBounds().toString() << " in " << area.toString();

        // Every size of the editor, the panel larger than the area included.
        for (auto size : { juce::Point<int> (300, 200), juce::Point<int> (2000, 1500), juce::Point<int> (10000, 10000) })
        {
            h.editor->setSize (size.x, size.y);
            const auto resizedArea = h.editor->getControlPanelArea();
            const auto bounds = panel.getBounds();
            // When the editor is too small for the plate on an axis, the plate keeps its right or
            // bottom edge on the area's edge. Otherwise it must fit wholly inside the area.
            EXPECT_TRUE (bounds.getWidth() > resizedArea.getWidth() ? bounds.getRight() == resizedArea.getRight()
                                                                    : resizedArea.getX() <= bounds.getX() && bounds.getRight() <= resizedArea.getRight())
                << bounds.toString() << " in " << resizedArea.toString();
            EXPECT_TRUE (bounds.getHeight() > resizedArea.getHeight() ? bounds.getBottom() == resizedArea.getBottom()
                                                                      : resizedArea.getY() <= bounds.getY() && bounds.getBottom() <= resizedArea.getBottom())
                << bounds.toString() << " in " << resizedArea.toString();
        }
    }
}

TEST (ControlPanelDrag, SubPixelOffsetsRoundToWholePixels)
{
    struct Case
    {
        float offset;
        int expectedShift;
    };

    // Drags round to the nearest pixel: 0.4 moves nothing and 0.6 moves one pixel, the same in
    // both directions.
    const Case cases[] = { { 0.4f, 0 }, { 0.6f, 1 }, { -0.4f, 0 }, { -0.6f, -1 } };

    for (const auto& c : cases)
    {
        EditorHarness h;
        auto& editor = h.openEditor();
        auto& panel = h.controlPanel();
        const auto start = panel.getPosition();

        pressAndDrag (panel, { c.offset, 0.0f });
        EXPECT_EQ (panel.getPosition(), start.translated (c.expectedShift, 0)) << "offset " << c.offset;
        juce::ignoreUnused (editor);
    }
}

TEST (ControlPanelDrag, PressWithoutDragChangesNothingAndBringsThePanelToFront)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    auto& panel = h.controlPanel();
    const auto start = panel.getPosition();

    juce::Component sibling;
    editor.addAndMakeVisible (sibling);
    // The sibling is added after the plate, so it starts above it in z-order, and the press must
    // raise the plate over it.
    ASSERT_GT (editor.getIndexOfChildComponent (&sibling), editor.getIndexOfChildComponent (&panel));

    panel.mouseDown (makeMouseEvent (panel, platePoint, platePoint));
    panel.mouseUp (makeMouseEvent (panel, platePoint, platePoint));

    EXPECT_EQ (panel.getPosition(), start);
    // A press with no drag leaves the stored default (0.5, 0) untouched.
    EXPECT_EQ (h.processor->controlPanelPosition(), juce::Point<float> (0.5f, 0.0f));
    EXPECT_GT (editor.getIndexOfChildComponent (&panel), editor.getIndexOfChildComponent (&sibling));
    editor.removeChildComponent (&sibling);
}

TEST (ControlPanelDrag, PopupClicksAskForTheMenuAndDoNotMove)
{
    EditorHarness h;
    auto& editor = h.openEditor();

    CountingPanel panel (editor);
    panel.setSize (200, 100);

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    panel.mouseDown (makeMouseEvent (panel, platePoint, platePoint, left));
    EXPECT_EQ (panel.popupRequests, 0);
    // The right button's press asks for the menu once; its release, checked next, does not ask
    // again.
    panel.mouseDown (makeMouseEvent (panel, platePoint, platePoint, right));
    EXPECT_EQ (panel.popupRequests, 1);
    panel.mouseUp (makeMouseEvent (panel, platePoint, platePoint, right));
    EXPECT_EQ (panel.popupRequests, 1);

    // The product panel ignores a right-button drag.
    auto& productPanel = h.controlPanel();
    const auto start = productPanel.getPosition();
    // A right-button drag on the real plate must neither move it nor change the stored position.
    pressAndDrag (productPanel, { 100.0f, 50.0f }, right);
    EXPECT_EQ (productPanel.getPosition(), start);
    EXPECT_EQ (h.processor->controlPanelPosition(), juce::Point<float> (0.5f, 0.0f));
}

//==============================================================================
TEST (ControlPanelPaint, FrontPlateIsStretchedOverThePanel)
{
    EditorHarness h;
    h.openEditor();
    auto& panel = h.controlPanel();

    juce::Image drawn (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (drawn);
        panel.paint (g);
    }

    juce::Image expected (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (expected);
        // The reference is the picture drawn with the same scale factors, so its pixels must equal
        // those of the stretched plate.
        g.drawImageTransformed (panel.backgroundImage,
                                juce::AffineTransform::scale (853.0f / 2133.0f, 206.0f / 514.0f));
    }

    for (const auto& p : { juce::Point<int> (5, 5), juce::Point<int> (426, 103), juce::Point<int> (848, 200) })
        EXPECT_EQ (drawn.getPixelAt (p.x, p.y), expected.getPixelAt (p.x, p.y));

    // The centre must not be transparent, so the matches above are not two empty images agreeing.
    EXPECT_NE (drawn.getPixelAt (426, 103).getAlpha(), 0);
}

TEST (ControlPanelPaint, PanelWithoutPictureFillsKhaki)
{
    EditorHarness h;
    auto& editor = h.openEditor();
    CountingPanel panel (editor);
    panel.setSize (20, 20);

    juce::Image drawn (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (drawn);
        panel.paint (g);
    }
    // With nothing from initialize, paint falls back to a flat khaki fill.
    EXPECT_EQ (drawn.getPixelAt (10, 10), juce::Colours::khaki);
}
