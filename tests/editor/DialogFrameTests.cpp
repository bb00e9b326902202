/*
 * Exercises the modal dialog that FullClientDialog::showDialog places over a parent window: the
 * geometry of its centred content, title row, dismiss button and frame, drag limits, each way of
 * closing, keyboard focus, modal event filtering and painting. The DialogFrame fixture owns a 1000
 * x 600 desktop window as the parent. It hands each dialog a TrackedContent that counts its
 * deletions and watches the dialog through a SafePointer, so a null pointer after pump() means the
 * dialog was deleted. Closing hides at once and deletes through the message loop, so most checks
 * pump before looking. Mouse and key input goes through the parent's peer via the mouse_injection
 * helpers.
 */
#include "MessageLoopSupport.h"
#include "MeterTestSupport.h"
#include "MouseInjection.h"
#include "cmn_FullClientDialog.h"
#include "cmn_PluginLookAndFeel.h"

#include <gtest/gtest.h>

using cmn::FullClientDialog;
using namespace mouse_injection;

namespace
{
// Runs the message loop for ms milliseconds, so posted close commands and deferred deletions have
// run before a test checks for them.
void pump (int ms = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Equal colours, give or take the anti-aliasing of an edge.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    // Compares red, green and blue only, each within tolerance, and ignores alpha, so a snapshot
    // pixel can be checked against an opaque expected colour.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// A content that counts its deletions.
struct TrackedContent : public juce::Component
{
    // deletionCounter is held by reference, so it must outlive the content; the fixture's counter
    // does, and resetting it to zero between shows starts a fresh count.
    TrackedContent (int w, int h, int& deletionCounter) : deletions (deletionCounter) { setSize (w, h); }
    // Each test expects exactly one increment per shown content, however many close requests
    // arrived.
    ~TrackedContent() override { ++deletions; }
    // Solid dark green, which the paint test samples at the content's centre.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgreen); }
    // Counts presses that reach the content, which tells content clicks apart from backdrop
    // clicks.
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    int& deletions;
    int presses = 0;
};

struct DesktopWindow : public juce::Component
{
    // Opens a real temporary desktop window at (x, y), so injected mouse and key events go through
    // a peer as they would in a host.
    explicit DesktopWindow (int w, int h, int x = 40, int y = 40)
    {
        // The opaque black fill gives the paint test a known colour under the backdrop.
        setOpaque (true);
        setBounds (x, y, w, h);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    // Removes the peer, so no window outlives the object.
    ~DesktopWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    // presses stays at zero when the dialog's modal state blocks the click.
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    int presses = 0;
};

// Adds the IDraggableComponent marker, which the dialog's modal filter lets through; otherwise the
// same as DesktopWindow.
struct DraggableWindow : public DesktopWindow, public cmn::IDraggableComponent
{
    using DesktopWindow::DesktopWindow;
};

class DialogFrame : public ::testing::Test
{
public:
    // Cancels any dialog a test left open and pumps so its deferred deletion runs while the parent
    // still exists; only then is the parent destroyed.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump();
        parent.reset();
    }

    // Each call makes a new TrackedContent and passes it to showDialog, which owns it from then
    // on. content and dialog are overwritten, so pointers from an earlier show go stale. Returns
    // null when showDialog shows nothing.
    FullClientDialog* show (int contentWidth, int contentHeight, bool dismissable = true, bool closeOnOutsideClick = true)
    {
        content = new TrackedContent (contentWidth, contentHeight, contentDeletions);
        dialog = FullClientDialog::showDialog (parent.get(), "Save changes", content, dismissable, closeOnOutsideClick);
        return dialog.getComponent();
    }

    // Replaces the default 1000 x 600 parent; tests call it before show so the dialog is placed on
    // the new window.
    void makeParent (int w, int h) { parent = std::make_unique<DesktopWindow> (w, h); }

    // A point 12 right of and 11 below the title row's top-left: inside the 22-pixel row and far
    // from the X button at its right end.
    juce::Point<int> titlePoint() const { return dialog->getTitleBounds().getTopLeft() + juce::Point<int> { 12, 11 }; }

    // Created fresh for every test, so each test starts with a window of known size.
    std::unique_ptr<DesktopWindow> parent = std::make_unique<DesktopWindow> (1000, 600);
    TrackedContent* content = nullptr;
    int contentDeletions = 0;
    // Becomes null once the dialog component is deleted, which is how the tests detect a completed
    // close.
    juce::Component::SafePointer<FullClientDialog> dialog;
};
} // namespace

TEST_F (DialogFrame, SmallContentIsCentredWithTitleRowButtonPathAndFrame)
{
    ASSERT_NE (show (300, 100), nullptr);

    EXPECT_EQ (dialog->getParentComponent(), parent.get());
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (dialog->getName(), "Save changes");
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (dialog->isAlwaysOnTop());
    EXPECT_TRUE (dialog->isCurrentlyModal());

    EXPECT_EQ (dialog->getTitleHeight(), 22);
    // Centred: ((1000 - 300) / 2, (600 - 100) / 2) = (350, 250).
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (350, 250, 300, 100));
    // The title row sits directly above the content and is 22 high: y = 250 - 22 = 228.
    EXPECT_EQ (dialog->getTitleBounds(), juce::Rectangle<int> (350, 228, 300, 22));

    auto* button = dialog->getDismissButton();
    ASSERT_NE (button, nullptr);
    // Right-aligned in the title row: x = 350 + 300 - 40 = 610.
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (610, 228, 40, 22));
    EXPECT_EQ (button->getName(), "dismiss_btn");
    EXPECT_EQ (button->getTooltip(), "Dismiss");
    // The X button takes no keyboard focus, so Tab never lands on it.
    EXPECT_FALSE (button->getWantsKeyboardFocus());

    // The outline is the title plus content grown by 5 on each side and inset by half a pixel:
    // left 350 - 5 + 0.5 = 345.5, right 650 + 5 - 0.5 = 654.5.
    const auto path = dialog->getFramePath().getBounds();
    EXPECT_FLOAT_EQ (path.getX(), 345.5f);
    EXPECT_FLOAT_EQ (path.getY(), 223.5f);
    EXPECT_FLOAT_EQ (path.getRight(), 654.5f);
    EXPECT_FLOAT_EQ (path.getBottom(), 354.5f);

    // The frame bounds, where a press drags instead of closing, are the title plus content grown
    // by 20: x 350 - 20 = 330, y 228 - 20 = 208, width 300 + 40 = 340, height 122 + 40 = 162.
    EXPECT_EQ (dialog->getFrameBounds(), juce::Rectangle<int> (330, 208, 340, 162));
}

TEST_F (DialogFrame, OversizedContentStartsTwentyPixelsFromLeftAndTop)
{
    makeParent (640, 480);
    show (700, 560);

    // Content larger than the 640 x 480 parent keeps the 20-pixel left and top margin instead of
    // being centred, and overflows at the right and bottom.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (20, 20, 700, 560));
    // The title row goes above the window's top edge: 20 - 22 = -2.
    EXPECT_EQ (dialog->getTitleBounds().getY(), -2);
}

TEST_F (DialogFrame, NullContentShowsNothing)
{
    // A null content gives a null SafePointer and adds neither a child nor a modal component.
    EXPECT_EQ (FullClientDialog::showDialog (parent.get(), "x", nullptr).getComponent(), nullptr);
    EXPECT_EQ (parent->getNumChildComponents(), 0);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (DialogFrame, DraggingStopsAtTheDialogEdges)
{
    show (300, 100);

    // Dragging 900 to the left stops with the content 20 pixels from the left edge, and y stays at
    // 250.
    drag (*parent, *dialog, titlePoint(), titlePoint() + juce::Point<int> { -900, 0 });
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 250)) << "left limit";

    // Dragging 1000 down stops with the content's bottom flush with the 600-pixel edge; there is
    // no margin at the bottom.
    drag (*parent, *dialog, titlePoint(), titlePoint() + juce::Point<int> { 0, 1000 });
    EXPECT_EQ (content->getBottom(), 600) << "bottom limit";
    EXPECT_EQ (content->getX(), 20);

    // Dragging right and up leaves the right edge flush at 1000 (x = 700) and holds the top at 20,
    // so the title row at -2 and the frame at -22 overhang the top.
    drag (*parent, *dialog, titlePoint(), titlePoint() + juce::Point<int> { 2000, -2000 });
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (700, 20, 300, 100)) << "right and top limits";

    // The panel follows its content.
    EXPECT_EQ (dialog->getDismissButton()->getBounds(), juce::Rectangle<int> (960, -2, 40, 22));
    // The frame follows as well: 700 - 20 = 680 and -2 - 20 = -22.
    EXPECT_EQ (dialog->getFrameBounds(), juce::Rectangle<int> (680, -22, 340, 162));
    EXPECT_TRUE (dialog->isCurrentlyModal());
}

TEST_F (DialogFrame, PressInMarginOrTitleDragsInsteadOfClosing)
{
    show (300, 100);

    // x 340 lies in the frame's left margin (the frame starts at 330, the content at 350); a drag
    // of (30, 40) moves the content from (350, 250) to (380, 290).
    drag (*parent, *dialog, { 340, 300 }, { 370, 340 }); // left margin
    EXPECT_EQ (content->getPosition(), juce::Point<int> (380, 290));

    // A click on the title, and one 15 pixels below the content in the bottom margin, must not
    // count as outside clicks.
    click (*parent, *dialog, titlePoint());
    click (*parent, *dialog, content->getBounds().getBottomLeft() + juce::Point<int> { 5, 15 }); // bottom margin
    pump();

    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_EQ (contentDeletions, 0);
}

TEST_F (DialogFrame, OversizedContentCannotBeDragged)
{
    makeParent (640, 480);
    show (700, 560);

    // With content larger than the parent, the 20-pixel limits leave no room, so drags in either
    // direction leave it at (20, 20).
    drag (*parent, *dialog, titlePoint(), titlePoint() + juce::Point<int> { 60, 40 });
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 20));
    drag (*parent, *dialog, titlePoint(), titlePoint() + juce::Point<int> { -60, -40 });
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 20));
}

TEST_F (DialogFrame, ResizeRecentresOnlyWhenTheSizeChanges)
{
    show (300, 100);

    // A size change recentres the content: ((800 - 300) / 2, (500 - 100) / 2) = (250, 200).
    dialog->setSize (800, 500);
    EXPECT_EQ (content->getPosition(), juce::Point<int> (250, 200));

    content->setTopLeftPosition (100, 120);
    // Moving the content moves the title row and X button with it: (100 + 300 - 40, 120 - 22) =
    // (360, 98).
    EXPECT_EQ (dialog->getDismissButton()->getPosition(), juce::Point<int> (360, 98));

    // resized() with an unchanged size keeps the moved position instead of recentring.
    dialog->resized();
    EXPECT_EQ (content->getPosition(), juce::Point<int> (100, 120));

    content->setTopLeftPosition (5, 3); // the content itself cannot go nearer the edges than 20
    EXPECT_EQ (content->getPosition(), juce::Point<int> (20, 20));
}

TEST_F (DialogFrame, EachWayOfClosingClosesAndDeletesOnce)
{
    // Each entry is one way to close a dialog that has both options on; the loop shows a fresh
    // dialog for each entry.
    const std::vector<std::pair<const char*, std::function<void (DialogFrame&)>>> ways {
        { "X button", [] (DialogFrame& f) { auto* b = f.dialog->getDismissButton(); click (*f.parent, *b, b->getLocalBounds().getCentre()); } },
        { "Escape", [] (DialogFrame& f) { EXPECT_TRUE (pressKey (*f.parent, juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "Escape with shift", [] (DialogFrame& f) {
              EXPECT_TRUE (pressKey (*f.parent, juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
          } },
        { "backdrop click", [] (DialogFrame& f) { click (*f.parent, *f.dialog, { 10, 10 }); } },
        { "click in another window", [] (DialogFrame& f) {
              // A second desktop window below the parent (y 700). Its press is swallowed by the
              // modal dialog, yet it still closes the dialog as an outside click.
              DesktopWindow other (100, 100, 300, 700);
              click (other, other, { 50, 50 });
              EXPECT_EQ (other.presses, 0) << "blocked while the dialog is modal";
          } },
    };

    // contentDeletions is reset for each entry, so every entry must end with exactly one deletion,
    // no modal component and a parent with no children.
    for (const auto& [name, close] : ways)
    {
        SCOPED_TRACE (name);
        contentDeletions = 0;
        show (300, 100);

        close (*this);
        pump();

        EXPECT_EQ (dialog.getComponent(), nullptr);
        EXPECT_EQ (contentDeletions, 1);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_EQ (parent->getNumChildComponents(), 0);
    }
}

TEST_F (DialogFrame, ClicksOnTheContentReachTheContent)
{
    show (300, 100);
    click (*parent, *content, { 150, 50 });
    pump();

    EXPECT_EQ (content->presses, 1);
    EXPECT_TRUE (dialog->isCurrentlyModal());
}

TEST_F (DialogFrame, WithoutDismissOrOutsideCloseNothingButTheCommandCloses)
{
    // With neither option on, no X button is created and only closeCommandId ends the dialog.
    show (300, 100, false, false);
    EXPECT_EQ (dialog->getDismissButton(), nullptr);

    click (*parent, *dialog, { 10, 10 });
    pressKey (*parent, juce::KeyPress (juce::KeyPress::escapeKey));
    pump();
    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    dialog->postCommandMessage (FullClientDialog::closeCommandId + 1); // other ids are ignored
    pump();
    ASSERT_NE (dialog.getComponent(), nullptr);

    dialog->postCommandMessage (FullClientDialog::closeCommandId);
    pump();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (contentDeletions, 1);
}

TEST_F (DialogFrame, DismissableOnlyClosesOnXOrCommandWhenOutsideClicksAreOff)
{
    // Dismissable but not closing on outside clicks: a backdrop click leaves the dialog open,
    // while the X still closes it.
    show (300, 100, true, false);
    click (*parent, *dialog, { 10, 10 });
    pump();
    ASSERT_NE (dialog.getComponent(), nullptr);

    auto* b = dialog->getDismissButton();
    click (*parent, *b, b->getLocalBounds().getCentre());
    pump();
    EXPECT_EQ (dialog.getComponent(), nullptr);
}

TEST_F (DialogFrame, DoubleCloseDeletesOnce)
{
    show (300, 100);
    auto* b = dialog->getDismissButton();
    // Three closes (an X click, Escape and a posted command) all arrive before one pump, and the
    // content is still deleted only once.
    click (*parent, *b, b->getLocalBounds().getCentre());
    pressKey (*parent, juce::KeyPress (juce::KeyPress::escapeKey));
    dialog->postCommandMessage (FullClientDialog::closeCommandId);
    pump();

    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (contentDeletions, 1);
}

TEST_F (DialogFrame, ClosingHidesAtOnceAndDeletesLater)
{
    show (300, 100);

    // handleCommandMessage runs synchronously: the dialog hides and leaves the modal state at
    // once, while the deletion waits for the message loop.
    dialog->handleCommandMessage (FullClientDialog::closeCommandId);
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (dialog->isCurrentlyModal());
    EXPECT_EQ (contentDeletions, 0);

    dialog->handleCommandMessage (FullClientDialog::closeCommandId); // a second close only hides again
    pump();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (contentDeletions, 1);
}

TEST_F (DialogFrame, ContentOutlivesTheHandlerThatPostsTheClose)
{
    // The OK handler posts the close and then keeps using the content, which must still be alive
    // and showing because the deletion is deferred.
    struct ContentWithButton : public TrackedContent
    {
        using TrackedContent::TrackedContent;
        juce::TextButton ok { "OK" };
        bool aliveAtEndOfHandler = false;
        bool* handlerFinished = nullptr;
    };

    bool handlerFinished = false;
    auto* c = new ContentWithButton (300, 100, contentDeletions);
    c->handlerFinished = &handlerFinished;
    c->ok.setBounds (10, 10, 80, 30);
    c->addAndMakeVisible (c->ok);
    // Captures the raw content pointer; findParentComponentOfClass reaches the dialog that wraps
    // the content.
    c->ok.onClick = [c] {
        if (auto* d = c->findParentComponentOfClass<FullClientDialog>())
            d->postCommandMessage (FullClientDialog::closeCommandId);

        // Work after the post still runs on a live content.
        c->aliveAtEndOfHandler = c->deletions == 0 && c->isShowing();
        *c->handlerFinished = true;
    };

    dialog = FullClientDialog::showDialog (parent.get(), "Question", c);
    // (40, 15) is inside the OK button at (10, 10, 80, 30), and the click runs the handler
    // synchronously.
    click (*parent, c->ok, { 40, 15 });

    EXPECT_TRUE (handlerFinished);
    EXPECT_TRUE (c->aliveAtEndOfHandler);
    pump();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (contentDeletions, 1);
}

TEST_F (DialogFrame, ModalFilteringLetsAlertWindowsAndDraggablesThrough)
{
    show (300, 100);

    // Candidates for the modal filter: an AlertWindow and an IDraggableComponent pass, while a
    // plain component and null do not.
    juce::AlertWindow alert ("a", "b", juce::MessageBoxIconType::NoIcon);
    DraggableWindow draggable (100, 100, 300, 700);
    juce::Component plain;

    EXPECT_TRUE (dialog->canModalEventBeSentToComponent (&alert));
    EXPECT_TRUE (dialog->canModalEventBeSentToComponent (&draggable));
    EXPECT_FALSE (dialog->canModalEventBeSentToComponent (&plain));
    EXPECT_FALSE (dialog->canModalEventBeSentToComponent (nullptr));

    // The draggable window's press arrives and the dialog stays open, unlike a click in a plain
    // window.
    click (draggable, draggable, { 50, 50 });
    pump();
    EXPECT_EQ (draggable.presses, 1);
    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
}

//==============================================================================
// Tab and Shift+Tab, delivered through the window's peer, go round the content's own controls
// and wrap at the ends: never to a control of the parent behind the backdrop, whose focus
// would count as an input attempt outside the dialog and close it.
namespace
{
// A 300 x 100 content with three TextButtons at x 10, 110 and 210, y 60, added in the focus order
// first, second, third.
struct ContentWithButtons : public TrackedContent
{
    explicit ContentWithButtons (int& deletionCounter) : TrackedContent (300, 100, deletionCounter)
    {
        int x = 10;

        for (auto* button : { &first, &second, &third })
        {
            button->setBounds (x, 60, 80, 24);
            addAndMakeVisible (*button);
            x += 100;
        }
    }

    juce::TextButton first { "first" }, second { "second" }, third { "third" };
};

// The focused component's name, or "nothing" when no component has focus.
juce::String nameOfFocused()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr ? focused->getName() : "nothing";
}
} // namespace

TEST_F (DialogFrame, TabAndShiftTabGoRoundTheContentsControlsOnly)
{
    // A focusable button on the parent, behind the backdrop, which Tab must never reach.
    juce::TextButton behind ("behind");
    behind.setBounds (10, 10, 80, 24);
    parent->addAndMakeVisible (behind);

    const juce::KeyPress tab (juce::KeyPress::tabKey), shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    // Six presses starting from "first": Tab walks forward and wraps after "third", and Shift+Tab
    // walks back and wraps after "first".
    const std::pair<juce::KeyPress, const char*> cases[] = { { tab, "second third first second third first" },
                                                             { shiftTab, "third second first third second first" } };

    for (const auto& [key, expectedNames] : cases)
    {
        SCOPED_TRACE (key.getTextDescription());
        auto* buttons = new ContentWithButtons (contentDeletions);
        dialog = FullClientDialog::showDialog (parent.get(), "Three buttons", buttons);
        // The dialog gives its first control the focus when it is shown.
        ASSERT_EQ (nameOfFocused(), "first");

        juce::StringArray seen;

        for (int i = 0; i < 6; ++i)
        {
            pressKey (*parent, key);
            // A close the key posted has run once the calls posted before this one have.
            ASSERT_TRUE (quorvex_test::runPostedCalls());
            seen.add (nameOfFocused());
            // Checked after every press, not only at the end, so a close posted by any single
            // press is caught.
            ASSERT_NE (dialog.getComponent(), nullptr) << "closed after " << (i + 1) << " presses";
            EXPECT_TRUE (dialog->isCurrentlyModal() && dialog->isVisible()) << "closed after " << (i + 1) << " presses";
        }

        EXPECT_EQ (seen.joinIntoString (" "), expectedNames);
        EXPECT_EQ (contentDeletions, 0);

        // Closes through the command and resets the counter, so the next key case starts clean.
        dialog->postCommandMessage (FullClientDialog::closeCommandId);
        pump();
        ASSERT_EQ (dialog.getComponent(), nullptr);
        contentDeletions = 0;
    }
}

// A dialog shown while its window had no focus to give (a click in a host's window that had
// not handed the focus over yet): when the window becomes active with no control to hand the
// focus back to, the dialog's first control takes it, and Return and Tab stay in the dialog.
TEST_F (DialogFrame, AWindowActiveAgainWithNothingToRefocusGivesTheFocusToTheDialog)
{
    // Activating the parent leaves nothing focused; handleFocusLoss then makes it an inactive
    // window.
    ASSERT_TRUE (activateWindow (*parent)) << "this display gave the window no keyboard focus";
    ASSERT_EQ (nameOfFocused(), "nothing");
    parent->getPeer()->handleFocusLoss();

    auto* buttons = new ContentWithButtons (contentDeletions);
    dialog = FullClientDialog::showDialog (parent.get(), "Three buttons", buttons);
    ASSERT_NE (dialog.getComponent(), nullptr);

    // As in the inactive window: the dialog's own grab found no focus to take (this display
    // has no window manager to refuse it).
    juce::Component::unfocusAllComponents();
    ASSERT_TRUE (quorvex_test::runPostedCalls());
    ASSERT_EQ (nameOfFocused(), "nothing");

    // Regaining focus with no earlier control to restore hands the focus to the dialog's first
    // button, possibly through posted calls, hence pumpUntil.
    parent->getPeer()->handleFocusGain();
    EXPECT_TRUE (quorvex_test::pumpUntil ([] { return nameOfFocused() == "first"; })) << "focus on " << nameOfFocused();

    // Tab from the first button moves to "second" and leaves the dialog open.
    pressKey (*parent, juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (quorvex_test::runPostedCalls());
    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal() && dialog->isVisible()) << "Tab closed the dialog";
    EXPECT_EQ (nameOfFocused(), "second");
}

// A content without any control: the focus stays on the dialog, which keeps Escape.
TEST_F (DialogFrame, TabInADialogWithoutControlsLeavesTheFocusOnTheDialog)
{
    juce::TextButton behind ("behind");
    behind.setBounds (10, 10, 80, 24);
    parent->addAndMakeVisible (behind);
    // TrackedContent has no focusable child and the X button takes no focus, so the dialog itself
    // holds the focus.
    show (300, 100);
    ASSERT_TRUE (dialog->hasKeyboardFocus (true)) << nameOfFocused();

    for (const auto& key : { juce::KeyPress (juce::KeyPress::tabKey),
                             juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0) })
    {
        pressKey (*parent, key);
        ASSERT_TRUE (quorvex_test::runPostedCalls());
        EXPECT_TRUE (dialog->hasKeyboardFocus (true)) << key.getTextDescription() << ": focus on " << nameOfFocused();
    }

    ASSERT_NE (dialog.getComponent(), nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal() && dialog->isVisible());

    // Escape still reaches the dialog and closes it.
    pressKey (*parent, juce::KeyPress (juce::KeyPress::escapeKey));
    pump();
    EXPECT_EQ (dialog.getComponent(), nullptr);
}

TEST_F (DialogFrame, PaintsBackdropPanelAndDismissButton)
{
    show (300, 100);
    // Moves the mouse to the parent's bottom-right corner, so the X button paints in its normal
    // state rather than hovered.
    send (*parent, { 990.0f, 590.0f }, {}, nextEventTime()); // no hover on the X
    pump();

    // A snapshot of the whole parent, also written to a screenshots folder for viewing; the checks
    // below read the snapshot itself.
    const auto snapshot = parent->createComponentSnapshot (parent->getLocalBounds());
    const auto dir = juce::File (QUORVEX_BINARY_DIR).getChildFile ("screenshots");
    dir.createDirectory();
    juce::FileOutputStream out (dir.getChildFile ("dialog_frame.png"));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (snapshot, out);

    auto& lf = cmn::getAppLookAndFeel();

    // Grey at a quarter over the black window.
    const auto backdrop = juce::Colours::black.overlaidWith (juce::Colours::grey.withAlpha (0.25f));
    // (5, 5) lies on the backdrop, left of and above the frame.
    EXPECT_TRUE (near (snapshot.getPixelAt (5, 5), backdrop)) << snapshot.getPixelAt (5, 5).toString();
    // (355, 232) lies inside the title row (350..650, 228..250), left of the X button.
    EXPECT_TRUE (near (snapshot.getPixelAt (355, 232), lf.panelColour)) << "title row";
    // (612, 230) is near the X button's top-left corner, on its background.
    EXPECT_TRUE (near (snapshot.getPixelAt (612, 230), lf.titleBarColour)) << "X button background";
    // (630, 239) is the X button's centre: (610 + 20, 228 + 11).
    EXPECT_TRUE (near (snapshot.getPixelAt (630, 239), lf.dimTextColour)) << "X button cross";
    EXPECT_TRUE (near (snapshot.getPixelAt (500, 300), juce::Colours::darkgreen)) << "content";
}

TEST (DismissButtonTest, CrossColoursFollowHoverPressAndEnablement)
{
    auto& lf = cmn::getAppLookAndFeel();
    // Paints a DismissButton on its own, with no parent, and samples (1, 1) for the background and
    // (20, 11), the centre, for the cross.
    cmn::DismissButton button;
    button.setSize (40, 22);

    const auto render = [&] (bool over, bool down) {
        juce::Image image (juce::Image::ARGB, 40, 22, true);
        juce::Graphics g (image);
        button.paintButton (g, over, down);
        return std::make_pair (image.getPixelAt (1, 1), image.getPixelAt (20, 11));
    };

    // Normal state: title bar background and a dim cross.
    auto [background, cross] = render (false, false);
    EXPECT_EQ (background, lf.titleBarColour);
    EXPECT_TRUE (near (cross, lf.dimTextColour)) << cross.toString();

    // Hovered: the highlight background and a cross in the full text colour.
    std::tie (background, cross) = render (true, false);
    EXPECT_EQ (background, lf.titleButtonOverColour);
    EXPECT_TRUE (near (cross, lf.textColour)) << cross.toString();

    // Pressed: the cross at 0.6 alpha over the background.
    std::tie (background, cross) = render (true, true);
    EXPECT_TRUE (near (cross, lf.titleButtonOverColour.overlaidWith (lf.textColour.withAlpha (0.6f)))) << cross.toString();

    // Disabled: the dim cross at 0.6 alpha over the title bar colour.
    button.setEnabled (false);
    std::tie (background, cross) = render (false, false);
    EXPECT_TRUE (near (cross, lf.titleBarColour.overlaidWith (lf.dimTextColour.withAlpha (0.6f)))) << cross.toString();

    // isCloseButton swaps the hover background for the close colour.
    button.isCloseButton = true;
    std::tie (background, cross) = render (true, false);
    EXPECT_EQ (background, lf.closeButtonOverColour);
}

TEST (DialogFrameInEditor, CoversTheEditorAndLetsItThroughOnlyWhenOutsideClicksClose)
{
    QuorvexProcessor processor;
    auto editor = meter_test::createTestEditor (processor);
    editor->setSize (1000, 600);

    // Three of the four option combinations; the modal filter passes events to the editor only in
    // the first one, where both options are true.
    const std::pair<bool, bool> optionSets[] { { true, true }, { true, false }, { false, true } };

    for (const auto& [dismissable, closeOnOutsideClick] : optionSets)
    {
        int deletions = 0;
        auto* content = new TrackedContent (300, 100, deletions);
        auto dialog = FullClientDialog::showDialog (editor.get(), "About", content, dismissable, closeOnOutsideClick);
        ASSERT_NE (dialog.getComponent(), nullptr);

        // The dialog fills the editor and centres the content as it does over a window: (350, 250)
        // in 1000 x 600.
        EXPECT_EQ (dialog->getBounds(), editor->getLocalBounds());
        EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (350, 250, 300, 100));
        EXPECT_EQ (dialog->canModalEventBeSentToComponent (editor.get()), dismissable && closeOnOutsideClick);

        dialog->postCommandMessage (FullClientDialog::closeCommandId);
        pump();
        EXPECT_EQ (dialog.getComponent(), nullptr);
        EXPECT_EQ (deletions, 1);
    }
}

// A host may close the editor while one of its dialogs is open: the dialog must not stay
// behind, modal and parentless, to swallow the next click in another window.
TEST_F (DialogFrame, DeletingTheParentEndsTheDialog)
{
    show (300, 100);
    ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);

    // Destroying the parent while the dialog is open must end the dialog: deleted once, with the
    // modal state cleared.
    parent.reset();
    pump();

    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (contentDeletions, 1);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // A new window then receives its click, which shows that no modal component was left behind to
    // swallow it.
    DesktopWindow other (100, 100, 300, 700);
    click (other, other, { 50, 50 });
    EXPECT_EQ (other.presses, 1);
}
