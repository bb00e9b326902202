// The main menu driven through the real editor's window with show and hide requests at
// several moments of its slide, resizes during a slide and slides cancelled by someone else.
// Every sequence must end with the menu, its dim layer and the focus as the last request
// asked, and with the editor taking clicks again.
#include "EditorTestSupport.h"
#include "MenuTestSupport.h"
#include "MessageLoopSupport.h"

#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginPromoBar.h"
#include "cmn_PluginSidePanel.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_PluginToolbar.h"

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

using quorvex_test::EditorHarness;
using quorvex_test::pumpUntil;

namespace
{
constexpr int menuWidth = 250, menuHeaderHeight = 60, menuRowHeight = 44, menuRows = 4;
constexpr int firstWidth = 973, firstHeight = 480;     // a first editor's size
constexpr int resizedWidth = 1000, resizedHeight = 700; // the size a host resizes it to
constexpr juce::uint8 overlayAlpha = 0x80;
constexpr int colourTolerance = 2;

// When a step's request is made, relative to the slide the previous request started. A
// fraction of the slide is measured on the image the animator slides, so that no step
// depends on how fast this machine runs; on a stalled machine the slide may end before the
// fraction is seen, and the request then lands after the end (counted, never failed).
enum class Moment
{
    atOnce,          // in the same turn of the message loop as the previous request
    quarterIn,       // once the sliding image has covered a quarter of its way
    threeQuartersIn, // once it has covered three quarters
    afterEnd         // once the slide has ended and the panel has settled
};

enum class Action
{
    menuButton,    // a click on the toolbar's menu button
    clickOverlay,  // a click on the dimmed editor beside the menu
    show,          // showOrHide (true), as the end of a drag-to-close that slides back does
    hide,          // showOrHide (false), as Escape, the close button or a menu choice do
    resize,        // the host resizes the editor
    cancelInPlace, // someone cancels the slide, leaving the panel where it stands
    cancelToEnd,   // someone cancels the slide, moving the panel to the slide's destination
    cancelAll      // someone cancels every animation of the desktop's animator
};

struct Step
{
    Moment when;
    Action action;
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
    bool endsShown;
    bool resized;
};

juce::String describe (juce::Rectangle<int> r)
{
    return "(" + r.toString() + ")";
}

::testing::AssertionResult sameColour (juce::Colour actual, juce::Colour expected)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= colourTolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toDisplayString (false) << " instead of "
                                         << expected.toDisplayString (false);
}

// The product's editor in a window of its own, so that clicks arrive through a peer as
// they do in a host, with the menu's slide observed through the image the animator slides.
class MenuSequenceRun
{
public:
    MenuSequenceRun()
    {
        editor = &harness.openEditor();
        window = std::make_unique<menu_test::TestWindow> (editor->getWidth(), editor->getHeight());
        window->addAndMakeVisible (*editor);
        panel = editor->sidePanel.get();
        pumpUntil ([this] { return settled(); });

        // Every child the editor has now stays; any other child is the animator's image.
        baselineChildren = editor->getChildren();
    }

    ~MenuSequenceRun()
    {
        window->removeChildComponent (editor);
        harness.closeEditor();
        window.reset();
        menu_test::pump (20);
    }

    void resize (int width, int height)
    {
        window->setSize (width, height);
        editor->setSize (width, height);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::ComponentAnimator& animator() { return juce::Desktop::getInstance().getAnimator(); }

    juce::String describeFocus() const
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused == nullptr)
            return "nothing";

        if (focused == panel || panel->isParentOf (focused))
            return "the menu";

        return focused == editor || editor->isParentOf (focused) ? "the editor" : "another component";
    }

    bool settled() { return ! animator().isAnimating (panel) && ! panel->isSlideUnderWay(); }

    juce::Component* slidingImage() const
    {
        for (auto* child : editor->getChildren())
            if (! baselineChildren.contains (child))
                return child;

        return nullptr;
    }

    // How much of its way the sliding image has covered, 0 while it has not started to move
    // or has nowhere to go.
    double slideFraction() const
    {
        const auto* image = slidingImage();
        const auto distance = slideDestinationX - slideStartX;

        if (image == nullptr || distance == 0)
            return 0.0;

        return (double) (image->getX() - slideStartX) / (double) distance;
    }

    void noteSlideStart()
    {
        if (! animator().isAnimating (panel))
            return;

        const auto* image = slidingImage();
        slideStartX = image != nullptr ? image->getX() : panel->getX();
        slideDestinationX = animator().getComponentDestination (panel).getX();
    }

    void waitFor (Moment moment)
    {
        const auto fraction = moment == Moment::quarterIn ? 0.25 : 0.75;

        switch (moment)
        {
            case Moment::atOnce:
                return;

            case Moment::afterEnd:
                ASSERT_TRUE (pumpUntil ([this] { return settled(); }));
                return;

            case Moment::quarterIn:
            case Moment::threeQuartersIn:
                ASSERT_TRUE (pumpUntil ([this, fraction]
                                        { return ! animator().isAnimating (panel) || slideFraction() >= fraction; }));
                ++(animator().isAnimating (panel) ? momentsReached : momentsMissed);
                return;
        }
    }

    void clickAt (juce::Component& target, juce::Point<int> local) { mouse_injection::click (*window, target, local); }

    void clickMenuButton()
    {
        auto& button = *editor->toolbar->menuButton;
        clickAt (button, button.getLocalBounds().getCentre());
    }

    // A point of the editor right of the menu and below the control panel.
    juce::Point<int> besideTheMenu() const { return { 600, 300 }; }

    void clickBesideTheMenu() { clickAt (*editor, besideTheMenu()); }

    void clickBypassSwitch()
    {
        auto& bypassSwitch = *editor->statusBar->bypassSwitch;
        clickAt (bypassSwitch, bypassSwitch.getLocalBounds().getCentre());
    }

    void perform (Action action)
    {
        switch (action)
        {
            case Action::menuButton:    clickMenuButton(); break;
            case Action::clickOverlay:  clickBesideTheMenu(); break;
            case Action::show:          panel->showOrHide (true); break;
            case Action::hide:          panel->showOrHide (false); break;
            case Action::resize:        resize (resizedWidth, resizedHeight); return;
            case Action::cancelInPlace: animator().cancelAnimation (panel, false); return;
            case Action::cancelToEnd:   animator().cancelAnimation (panel, true); return;
            case Action::cancelAll:     animator().cancelAllAnimations (false); return;
        }

        noteSlideStart();
    }

    // Points right of the menu that no timer paints: in the toolbar, the spectrum view (no
    // audio runs) and the empty right end of the status bar, near the bottom, which an
    // overlay of a stale size leaves out. The promo bar changes its banner every few seconds.
    std::vector<juce::Point<int>> pointsBesideTheMenu() const
    {
        const auto statusBar = editor->statusBar->getBounds();
        return { { editor->getWidth() - 13, 10 }, besideTheMenu(), { statusBar.getRight() - statusBar.getHeight() / 2, statusBar.getCentreY() } };
    }

    // The promo bar's next banner, as its timer shows it every few seconds.
    void showNextBanner() { editor->promoBar->timerCallback(); }

    // The panel settled as shown or hidden; `reference` is the editor at its size, menu hidden.
    void expectState (bool shown, const juce::Image& reference, const juce::String& screenshotName)
    {
        const auto height = editor->getHeight();
        const auto overlay = panel->getDismissComponent()->getBounds();
        const juce::Rectangle<int> shownBounds (0, 0, menuWidth, height), hiddenBounds (-menuWidth, 0, menuWidth, height);

        EXPECT_EQ (panel->isPanelShowing(), shown);
        EXPECT_EQ (panel->getBounds(), shown ? shownBounds : hiddenBounds) << describe (panel->getBounds());
        EXPECT_EQ (panel->getContent()->getHeight(), height - menuHeaderHeight);
        EXPECT_EQ (panel->isVisible(), shown);
        EXPECT_EQ (overlay, shown ? editor->getLocalBounds() : juce::Rectangle<int>()) << describe (overlay);
        EXPECT_EQ (panel->hasKeyboardFocus (true), shown) << "focus on " << describeFocus();
        EXPECT_EQ (slidingImage(), nullptr) << "no sliding image is left behind";

        const auto image = snapshot();

        if (screenshotName.isNotEmpty())
        {
            EXPECT_TRUE (quorvex_test::saveScreenshot (image, screenshotName));
        }

        // Beside the menu the editor is dimmed to half by the overlay exactly while the menu is out.
        for (const auto point : pointsBesideTheMenu())
        {
            const auto original = reference.getPixelAt (point.x, point.y);
            const auto expected = shown ? original.overlaidWith (juce::Colours::black.withAlpha (overlayAlpha)) : original;
            EXPECT_TRUE (sameColour (image.getPixelAt (point.x, point.y), expected)) << "at " << point.toString();
        }

        if (shown)
        {
            const juce::Point<int> belowTheRows (5, menuHeaderHeight + menuRows * menuRowHeight + 20);
            EXPECT_TRUE (sameColour (image.getPixelAt (belowTheRows.x, belowTheRows.y), cmn::getAppLookAndFeel().menuColour))
                << "the menu itself is drawn, undimmed";
        }
    }

    float bypassValue() { return harness.parameter ("bypass").getValue(); }

    // The editor takes clicks again: while the menu is out a click beside it only hides it;
    // once hidden, the status bar's switch takes a click and the menu button opens the menu.
    void expectEditorTakesClicks (bool shown, const juce::Image& reference)
    {
        const auto bypassBefore = bypassValue();

        if (shown)
        {
            clickBypassSwitch();
            EXPECT_EQ (bypassValue(), bypassBefore) << "the overlay takes the click";
            EXPECT_FALSE (panel->isPanelShowing());
            ASSERT_TRUE (pumpUntil ([this] { return settled(); }));
            expectState (false, reference, {});
        }

        clickBypassSwitch();
        EXPECT_NE (bypassValue(), bypassBefore) << "the bypass switch takes the click";

        clickMenuButton();
        EXPECT_TRUE (panel->isPanelShowing()) << "the menu button takes the click";
        ASSERT_TRUE (pumpUntil ([this] { return settled(); }));
        expectState (true, reference, {});

        clickBesideTheMenu();
        ASSERT_TRUE (pumpUntil ([this] { return settled(); }));
        expectState (false, reference, {});
    }

    EditorHarness harness;
    QuorvexEditor* editor = nullptr;
    std::unique_ptr<menu_test::TestWindow> window;
    cmn::PluginSidePanel* panel = nullptr;
    juce::Array<juce::Component*> baselineChildren;
    int slideStartX = 0, slideDestinationX = 0;
    int momentsReached = 0, momentsMissed = 0;
};

juce::String screenshotNameFor (int index)
{
    return "main_menu_sequence_" + juce::String (index).paddedLeft ('0', 2) + ".png";
}
} // namespace

TEST (MainMenuSequences, EveryRequestSequenceEndsAsTheLastRequestAskedAndTheEditorTakesClicks)
{
    using M = Moment;
    using A = Action;

    const Case cases[] = {
        { "menu button, overlay clicked at once", { { M::atOnce, A::menuButton }, { M::atOnce, A::clickOverlay } }, false, false },
        { "menu button, overlay clicked a quarter in", { { M::atOnce, A::menuButton }, { M::quarterIn, A::clickOverlay } }, false, false },
        { "menu button, overlay clicked three quarters in",
          { { M::atOnce, A::menuButton }, { M::threeQuartersIn, A::clickOverlay } }, false, false },
        { "menu button, overlay clicked after the end", { { M::atOnce, A::menuButton }, { M::afterEnd, A::clickOverlay } }, false, false },
        { "show, hide, show at once", { { M::atOnce, A::show }, { M::atOnce, A::hide }, { M::atOnce, A::show } }, true, false },
        { "show, hide a quarter in, show at once",
          { { M::atOnce, A::show }, { M::quarterIn, A::hide }, { M::atOnce, A::show } }, true, false },
        { "shown, overlay clicked, shown again at once",
          { { M::atOnce, A::show }, { M::afterEnd, A::clickOverlay }, { M::atOnce, A::show } }, true, false },
        { "shown, overlay clicked, shown again three quarters in",
          { { M::atOnce, A::show }, { M::afterEnd, A::clickOverlay }, { M::threeQuartersIn, A::show } }, true, false },
        { "shown, overlay clicked twice",
          { { M::atOnce, A::show }, { M::afterEnd, A::clickOverlay }, { M::quarterIn, A::clickOverlay } }, false, false },
        { "menu button, shown again a quarter in", { { M::atOnce, A::menuButton }, { M::quarterIn, A::show } }, true, false },
        { "show, resized at once", { { M::atOnce, A::show }, { M::atOnce, A::resize } }, true, true },
        { "show, resized a quarter in", { { M::atOnce, A::menuButton }, { M::quarterIn, A::resize } }, true, true },
        { "shown, hide, resized a quarter in",
          { { M::atOnce, A::show }, { M::afterEnd, A::hide }, { M::quarterIn, A::resize } }, false, true },
        { "show, resized a quarter in, overlay clicked at once",
          { { M::atOnce, A::menuButton }, { M::quarterIn, A::resize }, { M::atOnce, A::clickOverlay } }, false, true },
        { "show cancelled a quarter in where it stands", { { M::atOnce, A::show }, { M::quarterIn, A::cancelInPlace } }, true, false },
        { "show cancelled a quarter in to its end", { { M::atOnce, A::show }, { M::quarterIn, A::cancelToEnd } }, true, false },
        { "shown, hide cancelled a quarter in where it stands",
          { { M::atOnce, A::show }, { M::afterEnd, A::hide }, { M::quarterIn, A::cancelInPlace } }, false, false },
        { "show, hide at once, every animation cancelled",
          { { M::atOnce, A::show }, { M::atOnce, A::hide }, { M::atOnce, A::cancelAll } }, false, false },
        { "show, resized, cancelled to its stale end",
          { { M::atOnce, A::show }, { M::quarterIn, A::resize }, { M::atOnce, A::cancelToEnd } }, true, true },
    };

    int momentsReached = 0, momentsMissed = 0;

    for (int index = 0; index < (int) std::size (cases); ++index)
    {
        const auto& c = cases[index];
        const auto screenshot = screenshotNameFor (index);
        SCOPED_TRACE (juce::String (c.name) + " (" + screenshot + ")");

        MenuSequenceRun run;
        ASSERT_EQ (run.editor->getBounds(), juce::Rectangle<int> (firstWidth, firstHeight));

        // The editor with the menu hidden, at the size the sequence ends in.
        if (c.resized)
            run.resize (resizedWidth, resizedHeight);

        const auto reference = run.snapshot();
        run.resize (firstWidth, firstHeight);
        // On a slow run the banner changes before the checks below: they must not depend on it.
        run.showNextBanner();

        for (const auto& step : c.steps)
        {
            run.waitFor (step.when);
            run.perform (step.action);
        }

        ASSERT_TRUE (pumpUntil ([&run] { return run.settled(); }));
        ASSERT_EQ (run.editor->getWidth(), c.resized ? resizedWidth : firstWidth);
        run.expectState (c.endsShown, reference, screenshot);
        run.expectEditorTakesClicks (c.endsShown, reference);

        momentsReached += run.momentsReached;
        momentsMissed += run.momentsMissed;
    }

    // How many mid-slide requests landed mid-slide on this run; a stalled machine lands some
    // after the end, which the checks above must survive as well.
    std::cout << "mid-slide moments reached " << momentsReached << ", missed " << momentsMissed << std::endl;
    ::testing::Test::RecordProperty ("midSlideMomentsReached", momentsReached);
    ::testing::Test::RecordProperty ("midSlideMomentsMissed", momentsMissed);
}
