#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginSidePanel.h"

#include <functional>
#include <memory>
#include <vector>

using namespace menu_test;

namespace
{
constexpr int panelWidth = 250;
constexpr int windowWidth = 1000, windowHeight = 600;

// A 250-pixel side panel on the left of a 1000 x 600 window, as the editor builds it:
// no shadow, overlay on, added and made visible while still hidden outside the window.
class SidePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&cmn::getAppLookAndFeel());
        window = std::make_unique<TestWindow> (windowWidth, windowHeight);
        target = std::make_unique<PressCounter>();
        window->addAndMakeVisible (*target);
        target->setBounds (500, 100, 400, 400);
        makePanel();
    }

    // A new panel, hidden, on a window of the standard size.
    void makePanel()
    {
        panel.reset();
        showHideCalls.clear();
        window->setSize (windowWidth, windowHeight);
        panel = std::make_unique<cmn::PluginSidePanel> ("Panel", panelWidth, true, nullptr, true);
        panel->shadowWidth = 0;
        panel->enableDismissComponent (true);
        panel->onPanelShowHide = [this] (bool shown) { showHideCalls.push_back (shown); };
        window->addAndMakeVisible (*panel);
        window->setSize (windowWidth, windowHeight + 1);
        window->setSize (windowWidth, windowHeight);
    }

    void TearDown() override
    {
        panel.reset();
        target.reset();
        window.reset();
        pump (20);
    }

    void showAndWait()
    {
        panel->showOrHide (true);
        ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel) && ! showHideCalls.empty(); }));
        showHideCalls.clear();
    }

    bool waitUntilHidden()
    {
        return pumpUntil ([this] { return slideHasEnded (*panel) && ! panel->isVisible(); });
    }

    // The animator has finished with the panel and the panel has handled the end.
    bool waitUntilSettled()
    {
        return pumpUntil ([this] { return slideHasEnded (*panel) && ! panel->isSlideUnderWay(); });
    }

    juce::Rectangle<int> overlayBounds() const { return panel->getDismissComponent()->getBounds(); }

    std::unique_ptr<TestWindow> window;
    std::unique_ptr<PressCounter> target;
    std::unique_ptr<cmn::PluginSidePanel> panel;
    std::vector<bool> showHideCalls;
};
} // namespace

//==============================================================================
TEST (SidePanelGeometry, TargetBoundsForEachSideAndState)
{
    struct Case
    {
        bool onLeft, showing;
        int parentWidth;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { true, true, 1000, { 0, 0, 250, 600 } },
        { true, false, 1000, { -250, 0, 250, 600 } },
        { false, true, 1000, { 750, 0, 250, 600 } },
        { false, false, 1000, { 1000, 0, 250, 600 } },
        // A parent narrower than the panel: shown, the panel takes the parent's width.
        { true, true, 200, { 0, 0, 200, 600 } },
        { false, true, 200, { 0, 0, 200, 600 } },
        { true, false, 200, { -250, 0, 250, 600 } },
        { false, false, 200, { 200, 0, 250, 600 } },
    };

    for (const auto& c : cases)
    {
        cmn::PluginSidePanel panel ("Panel", panelWidth, c.onLeft, nullptr, true);
        EXPECT_EQ (panel.getTargetBounds ({ 0, 0, c.parentWidth, 600 }, c.showing), c.expected)
            << "left " << c.onLeft << ", showing " << c.showing << ", parent width " << c.parentWidth;
    }
}

TEST (SidePanelGeometry, TitleCloseButtonContentAndShadowLayout)
{
    struct Case
    {
        const char* name;
        bool onLeft;
        int shadowWidth, titleBarHeight;
        bool withTitleBar;
        juce::Rectangle<int> closeButton, title, content, shadow;
    };

    // A 250 x 400 panel.
    const Case cases[] = {
        // The main menu: no shadow, a 60-pixel header as title bar with the close button kept.
        { "main menu", true, 0, 60, true, { 218, 6, 26, 26 }, { 0, 0, 250, 60 }, { 0, 60, 250, 340 }, { 250, 0, 0, 400 } },
        // Defaults: 15-pixel shadow, 30-pixel title (no margin below 32), label title.
        { "defaults", true, 15, 30, false, { 207, 2, 26, 26 }, { 0, 0, 205, 30 }, { 0, 30, 235, 370 }, { 235, 0, 15, 400 } },
        // Right side, 40-pixel title: margin min((40 - 30) / 2, 4) = 4; shadow on the left.
        { "right", false, 15, 40, false, { 218, 6, 26, 26 }, { 15, 0, 201, 40 }, { 15, 40, 235, 360 }, { 0, 0, 15, 400 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* content = new juce::Component();
        auto* titleBar = c.withTitleBar ? new juce::Component() : nullptr;

        cmn::PluginSidePanel panel ("Panel", panelWidth, c.onLeft, content, true);
        panel.shadowWidth = c.shadowWidth;
        panel.titleBarHeight = c.titleBarHeight;

        if (titleBar != nullptr)
            panel.setTitleBarComponent (titleBar, true, true);

        panel.setSize (250, 400);

        EXPECT_EQ (panel.getCloseButton()->getBounds(), c.closeButton);
        EXPECT_EQ (panel.getCloseButton()->getEdgeIndent(), 7);
        EXPECT_EQ (titleBar != nullptr ? titleBar->getBounds() : panel.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ (content->getBounds(), c.content);
        EXPECT_EQ (panel.getShadowArea(), c.shadow);
    }
}

TEST (SidePanelGeometry, PaintsTheShadowStripFadingOutwardsAndThePanelColour)
{
    const auto& lf = cmn::getAppLookAndFeel();
    cmn::PluginSidePanel panel ("Panel", panelWidth, true, nullptr, true);
    panel.setSize (250, 100);

    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto innerShadow = image.getPixelAt (235, 50);
    const auto outerShadow = image.getPixelAt (249, 50);

    EXPECT_EQ (image.getPixelAt (100, 80), lf.panelColour);
    EXPECT_NEAR (innerShadow.getAlpha(), 0xB2, 16);
    EXPECT_LT (outerShadow.getAlpha(), 0x20);
}

TEST (SidePanelGeometry, ContentAndTitleBarOwnershipFollowsTheFlags)
{
    auto* owned = new juce::Component();
    juce::Component notOwned;
    juce::Component::SafePointer<juce::Component> ownedWatch (owned);

    cmn::PluginSidePanel panel ("Panel", panelWidth, true, owned, true);
    panel.setContent (&notOwned, false);
    EXPECT_EQ (ownedWatch, nullptr) << "an owned content is deleted when replaced";
    EXPECT_EQ (notOwned.getParentComponent(), &panel);

    auto* ownedTitle = new juce::Component();
    juce::Component::SafePointer<juce::Component> titleWatch (ownedTitle);
    panel.setTitleBarComponent (ownedTitle, true, true);
    panel.setTitleBarComponent (nullptr, true, true);
    EXPECT_EQ (titleWatch, nullptr);

    panel.setContent (nullptr, true);
    EXPECT_EQ (notOwned.getParentComponent(), &panel) << "a content not owned is left alone";
    panel.removeChildComponent (&notOwned);
}

TEST (SidePanelGeometry, HasTheGroupAccessibilityRoleAndNoActions)
{
    cmn::PluginSidePanel panel ("Panel", panelWidth, true, nullptr, true);
    // JUCE hands out handlers only for components on screen; the panel's own one is checked.
    const auto handler = panel.createAccessibilityHandler();

    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::group);
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::press));
    EXPECT_FALSE (handler->getActions().contains (juce::AccessibilityActionType::showMenu));
}

TEST (SidePanelGeometry, ShowOrHideWithoutAParentDoesNothing)
{
    cmn::PluginSidePanel panel ("Panel", panelWidth, true, nullptr, true);
    panel.showOrHide (true);

    EXPECT_FALSE (panel.isPanelShowing());
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&panel));
}

//==============================================================================
TEST_F (SidePanelTest, WaitsHiddenJustOutsideTheParentWithTheOverlayShrunk)
{
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-250, 0, 250, 600));
    EXPECT_EQ (panel->getDismissComponent()->getParentComponent(), window.get());
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int>());
    EXPECT_TRUE (panel->isAlwaysOnTop());
}

TEST_F (SidePanelTest, ShowDimsTheParentAtOnceAndSlidesIn)
{
    panel->showOrHide (true);

    // The overlay covers the parent from the first moment; the slide is under way.
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_TRUE (panel->isVisible());
    EXPECT_FALSE (slideHasEnded (*panel));
    EXPECT_TRUE (showHideCalls.empty());

    ASSERT_TRUE (pumpUntil ([this] { return ! showHideCalls.empty(); }));
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 250, 600));
    EXPECT_EQ (showHideCalls.front(), true);
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
}

TEST_F (SidePanelTest, HideKeepsTheOverlayDuringTheSlideAndShrinksItAtTheEnd)
{
    showAndWait();

    const auto childrenBefore = window->getChildren();
    panel->showOrHide (false);
    pump (100);
    ASSERT_FALSE (slideHasEnded (*panel)) << "the 250 ms slide should still run";
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 1000, 600));

    // The animator slides an image of the panel; it is on its way out.
    juce::Component::SafePointer<juce::Component> slidingImage;

    for (auto* child : window->getChildren())
        if (! childrenBefore.contains (child))
            slidingImage = child;

    ASSERT_NE (slidingImage, nullptr);
    const auto imageX = slidingImage->getX();
    EXPECT_LT (imageX, 0);

    // A click on the overlay during the slide-out is swallowed and only repeats the hide,
    // without restarting the slide.
    click (*window, { 700, 300 });
    EXPECT_EQ (target->presses, 0);
    EXPECT_FALSE (panel->isPanelShowing());
    ASSERT_NE (slidingImage, nullptr);
    EXPECT_LE (slidingImage->getX(), imageX);

    ASSERT_TRUE (waitUntilHidden());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-250, 0, 250, 600));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 0, 0));
    ASSERT_FALSE (showHideCalls.empty());
    EXPECT_EQ (showHideCalls.back(), false);

    // Once hidden, clicks reach the parent again.
    click (*window, { 700, 300 });
    EXPECT_EQ (target->presses, 1);
}

TEST_F (SidePanelTest, AClickOnTheOverlayHidesThePanel)
{
    showAndWait();

    click (*window, { 700, 300 });

    EXPECT_EQ (target->presses, 0);
    EXPECT_FALSE (panel->isPanelShowing());
    EXPECT_TRUE (waitUntilHidden());
}

TEST_F (SidePanelTest, TheCloseButtonHidesThePanel)
{
    showAndWait();
    const auto centre = panel->getCloseButton()->getBounds().getCentre();

    click (*window, window->getLocalPoint (panel.get(), centre));

    EXPECT_FALSE (panel->isPanelShowing());
    EXPECT_TRUE (waitUntilHidden());
}

TEST_F (SidePanelTest, WithoutAnimationThePanelJumps)
{
    panel->animate = false;

    panel->showOrHide (true);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 250, 600));
    EXPECT_TRUE (slideHasEnded (*panel));

    panel->showOrHide (false);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-250, 0, 250, 600));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int>());
}

// The animator slides a snapshot and leaves the panel itself at its start until the end, so
// a request during a slide finds the panel where the slide began: a hide right after a show
// finds it already at its hidden place and moves nothing. Whatever the requests and whoever
// ends the slide, the panel, its overlay and the focus end as the last request asked, at the
// parent's size of that moment.
TEST_F (SidePanelTest, EverySequenceOfRequestsEndsInTheStateOfTheLastOne)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    const auto resizeParent = [this] { window->setSize (800, 450); };

    struct Case
    {
        const char* name;
        bool startShown;
        std::function<void()> run;
        bool endsShown;
        juce::Point<int> parentSize;
    };

    const Case cases[] = {
        { "show, hide at once", false, [this] { panel->showOrHide (true); panel->showOrHide (false); }, false, { 1000, 600 } },
        { "hide, show at once", true, [this] { panel->showOrHide (false); panel->showOrHide (true); }, true, { 1000, 600 } },
        { "show, hide, show at once", false,
          [this] { panel->showOrHide (true); panel->showOrHide (false); panel->showOrHide (true); }, true, { 1000, 600 } },
        { "show, parent resized", false, [&] { panel->showOrHide (true); resizeParent(); }, true, { 800, 450 } },
        { "hide, parent resized", true, [&] { panel->showOrHide (false); resizeParent(); }, false, { 800, 450 } },
        { "show cancelled where it stands", false,
          [&] { panel->showOrHide (true); animator.cancelAnimation (panel.get(), false); }, true, { 1000, 600 } },
        { "hide cancelled to its end", true,
          [&] { panel->showOrHide (false); animator.cancelAnimation (panel.get(), true); }, false, { 1000, 600 } },
        { "show, every animation cancelled", false,
          [&] { panel->showOrHide (true); animator.cancelAllAnimations (false); }, true, { 1000, 600 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makePanel();

        if (c.startShown)
            showAndWait();

        c.run();
        ASSERT_TRUE (waitUntilSettled());

        const juce::Rectangle<int> parent (c.parentSize.x, c.parentSize.y);
        EXPECT_EQ (panel->isPanelShowing(), c.endsShown);
        EXPECT_EQ (panel->getBounds(), panel->getTargetBounds (parent, c.endsShown)) << panel->getBounds().toString();
        EXPECT_EQ (panel->isVisible(), c.endsShown);
        EXPECT_EQ (overlayBounds(), c.endsShown ? parent : juce::Rectangle<int>()) << overlayBounds().toString();
        EXPECT_EQ (panel->hasKeyboardFocus (true), c.endsShown);

        if (! showHideCalls.empty())
        {
            EXPECT_EQ (showHideCalls.back(), c.endsShown) << "the end reports the state it ends in";
        }

        // Clicks beside the panel reach the parent only while the panel is hidden.
        const auto pressesBefore = target->presses;
        click (*window, { 700, 300 });
        EXPECT_EQ (target->presses, pressesBefore + (c.endsShown ? 0 : 1));
        ASSERT_TRUE (waitUntilSettled());
    }
}

//==============================================================================
TEST_F (SidePanelTest, EscapeWithAModifierDoesNothing)
{
    showAndWait();

    const juce::ModifierKeys modifiers[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                             juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier };

    for (auto modifier : modifiers)
    {
        EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0)));
        pump (50);
        EXPECT_TRUE (panel->isPanelShowing()) << "modifier flags " << modifier.getRawFlags();
    }

    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    pump (50);
    EXPECT_TRUE (panel->isPanelShowing());
}

TEST_F (SidePanelTest, PlainEscapeHidesLaterAndIsPassedOn)
{
    showAndWait();

    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "the key goes on to the parents";
    EXPECT_TRUE (panel->isPanelShowing()) << "the hide is posted, not immediate";

    EXPECT_TRUE (pumpUntil ([this] { return ! panel->isPanelShowing(); }));
    EXPECT_TRUE (waitUntilHidden());
}

TEST_F (SidePanelTest, EscapeThroughTheWindowReachesTheFocusedPanel)
{
    showAndWait();

    if (! panel->hasKeyboardFocus (true))
        GTEST_SKIP() << "this display did not give the test window the keyboard focus";

    pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([this] { return ! panel->isPanelShowing(); }));
}

//==============================================================================
// Drag to close: a drag that starts beside the panel and enters it pulls the panel towards
// its edge. The overlay is off here so that the press lands on the window beside the panel.
TEST_F (SidePanelTest, DragToCloseFollowsThePointerOnlyInTheClosingDirection)
{
    panel->enableDismissComponent (false);
    showAndWait();

    auto t = nextEventTime();
    sendMouse (*window, { 400, 300 }, {}, t);
    sendMouse (*window, { 400, 300 }, juce::ModifierKeys::leftButtonModifier, ++t);
    sendMouse (*window, { 200, 300 }, juce::ModifierKeys::leftButtonModifier, t += 20);
    EXPECT_TRUE (panel->isDragToCloseUnderWay());

    sendMouse (*window, { 150, 300 }, juce::ModifierKeys::leftButtonModifier, t += 20);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-100, 0, 250, 600));

    // Back past the starting edge the panel stays flush; it never moves inwards.
    sendMouse (*window, { 300, 300 }, juce::ModifierKeys::leftButtonModifier, t += 20);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 250, 600));

    sendMouse (*window, { 300, 300 }, {}, ++t);
    EXPECT_FALSE (panel->isDragToCloseUnderWay());
    EXPECT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel); }));
    EXPECT_TRUE (panel->isPanelShowing());
}

TEST_F (SidePanelTest, DragToCloseReleasedBeforeHalfTheWidthSlidesBackAndFromHalfSlidesOut)
{
    struct Case
    {
        int releaseX;
        bool staysShown;
    };

    // The panel's right edge starts at 250: releasing at x = 126 has moved it 124 pixels,
    // at x = 125 it has moved 125 = 250 / 2.
    const Case cases[] = { { 126, true }, { 125, false } };

    panel->enableDismissComponent (false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.releaseX);
        showAndWait();

        drag (*window, { 400, 300 }, { { 200, 300 }, { c.releaseX, 300 } });

        EXPECT_EQ (panel->isPanelShowing(), c.staysShown);
        ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel); }));
        pump (30);

        if (c.staysShown)
        {
            EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 250, 600));
            EXPECT_TRUE (panel->isVisible());
        }
        else
        {
            EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-250, 0, 250, 600));
            EXPECT_TRUE (waitUntilHidden());
        }
    }
}

TEST_F (SidePanelTest, ADragThatStartsInsideThePanelDoesNotClose)
{
    panel->enableDismissComponent (false);
    showAndWait();

    drag (*window, { 200, 300 }, { { 100, 300 }, { 10, 300 } });

    EXPECT_FALSE (panel->isDragToCloseUnderWay());
    EXPECT_TRUE (panel->isPanelShowing());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 250, 600));
}

//==============================================================================
TEST_F (SidePanelTest, HiddenPanelFollowsTheParentsHeightWithoutAnimating)
{
    window->setSize (800, 450);

    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-250, 0, 250, 450));
    EXPECT_TRUE (slideHasEnded (*panel));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int>());
}

TEST_F (SidePanelTest, ShownPanelFollowsTheParentsHeightAndTheOverlayItsSize)
{
    showAndWait();

    window->setSize (800, 450);

    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 250, 450));
    EXPECT_TRUE (slideHasEnded (*panel));
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, 800, 450));
}

// The animator slides an image of the panel and puts the panel itself at the slide's end.
// A parent resize during the slide must leave the real panel where the slide began: moved
// at once, a panel sliding in would stand in full view over its own sliding image. The end
// of the slide then places it for the parent's new size.
TEST_F (SidePanelTest, AResizeDuringASlideLeavesThePanelToTheSlidesEnd)
{
    struct Case
    {
        const char* name;
        bool show;
        juce::Point<int> newSize;
    };

    const Case cases[] = {
        { "slide in, parent shrunk", true, { 800, 450 } },
        { "slide out, parent grown", false, { 1200, 700 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makePanel();

        if (! c.show)
            showAndWait();

        const auto start = panel->getBounds();
        panel->showOrHide (c.show);
        ASSERT_FALSE (slideHasEnded (*panel));

        window->setSize (c.newSize.x, c.newSize.y);
        EXPECT_EQ (panel->getBounds(), start) << "moved at once to " << panel->getBounds().toString();

        // At every moment seen until the end, the panel itself is still where it was.
        auto movedDuringSlide = false;
        ASSERT_TRUE (pumpUntil ([&]
        {
            if (slideHasEnded (*panel))
                return true;

            movedDuringSlide = movedDuringSlide || panel->getBounds() != start;
            return false;
        }));
        EXPECT_FALSE (movedDuringSlide);

        ASSERT_TRUE (waitUntilSettled());
        const juce::Rectangle<int> parent (c.newSize.x, c.newSize.y);
        EXPECT_EQ (panel->getBounds(), panel->getTargetBounds (parent, c.show)) << panel->getBounds().toString();
        EXPECT_EQ (panel->isVisible(), c.show);
        EXPECT_EQ (overlayBounds(), c.show ? parent : juce::Rectangle<int>()) << overlayBounds().toString();
    }
}

TEST_F (SidePanelTest, MovingToAnotherParentTakesTheOverlayAlongAndStopsFollowingTheOldOne)
{
    juce::Component other;
    other.setSize (700, 300);

    other.addAndMakeVisible (*panel);

    EXPECT_EQ (panel->getDismissComponent()->getParentComponent(), &other);
    EXPECT_EQ (window->getIndexOfChildComponent (panel->getDismissComponent()), -1);

    window->setSize (900, 500);
    other.setSize (600, 350);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (-250, 0, 250, 350));

    // Back on the window, the panel lets go of the other parent before it is destroyed.
    window->addAndMakeVisible (*panel);
    EXPECT_EQ (panel->getDismissComponent()->getParentComponent(), window.get());
}

TEST_F (SidePanelTest, MoveCallbackRunsOnEveryMove)
{
    int moves = 0;
    panel->onPanelMove = [&moves] { ++moves; };

    panel->showOrHide (true);
    ASSERT_TRUE (pumpUntil ([this] { return slideHasEnded (*panel); }));

    EXPECT_GE (moves, 1) << "the panel itself lands at its target at the end of the slide";
}

TEST_F (SidePanelTest, DisablingTheOverlayRemovesItAndEnablingPutsANewOneOnTheParent)
{
    panel->enableDismissComponent (false);
    EXPECT_EQ (panel->getDismissComponent(), nullptr);

    panel->enableDismissComponent (true);
    ASSERT_NE (panel->getDismissComponent(), nullptr);
    EXPECT_EQ (panel->getDismissComponent()->getParentComponent(), window.get());
    EXPECT_TRUE (panel->getDismissComponent()->isAlwaysOnTop());

    // The panel stays above its overlay.
    EXPECT_GT (window->getIndexOfChildComponent (panel.get()),
               window->getIndexOfChildComponent (panel->getDismissComponent()));
}

// A parent the panel has left may be deleted before the panel: the panel must neither keep
// it as the parent it slides over nor stay its listener (use after free under ASan).
TEST_F (SidePanelTest, APanelLetsGoOfAParentItHasLeftOrThatIsDeleted)
{
    for (const bool removeFirst : { true, false })
    {
        SCOPED_TRACE (removeFirst ? "taken out, then the parent deleted" : "the parent deleted around it");
        auto parent = std::make_unique<juce::Component>();
        parent->setSize (700, 300);
        parent->addAndMakeVisible (*panel);
        ASSERT_EQ (panel->getPanelParent(), parent.get());

        if (removeFirst)
            parent->removeChildComponent (panel.get());

        parent.reset();

        EXPECT_EQ (panel->getPanelParent(), nullptr);
        EXPECT_EQ (panel->getDismissComponent()->getParentComponent(), nullptr);

        panel->showOrHide (true);
        EXPECT_FALSE (panel->isPanelShowing()) << "without a parent a show does nothing";
    }

    // Back on a parent the panel works as before; then it goes first.
    window->addAndMakeVisible (*panel);
    EXPECT_EQ (panel->getPanelParent(), window.get());
    showAndWait();
    EXPECT_EQ (overlayBounds(), juce::Rectangle<int> (0, 0, windowWidth, windowHeight));
    panel.reset();
}
