#include "EditorTestSupport.h"
#include "MouseInjection.h"
#include "cmn_ExternalLauncher.h"
#include "cmn_PluginLookAndFeel.h"
#include "cmn_PluginPromoBar.h"
#include "cmn_PluginStatusBar.h"
#include "cmn_PluginWebSettings.h"

#include <functional>

using cmn::PluginPromoBar;
using quorvex_test::pumpMessages;
using quorvex_test::pumpUntil;

namespace
{
[[maybe_unused]] auto* const userFolders = ::testing::AddGlobalTestEnvironment (new quorvex_test::TemporaryUserFolders);

juce::String page (const char* name)
{
    return cmn::PluginWebSettings::fromBuild().siteUrl + "/products/" + name;
}
} // namespace

TEST (PromoBarBanner, ImageIsFittedWithItsProportionsAndCentred)
{
    struct Case
    {
        int imageWidth, imageHeight, width, height;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { 728, 90, 400, 60, { 0, 5, 400, 49 } },    // the bar as created: width-bound
        { 728, 90, 973, 60, { 244, 0, 485, 60 } },  // the bar at the editor's minimum width: height-bound
        { 728, 90, 728, 90, { 0, 0, 728, 90 } },
        { 0, 90, 400, 60, {} },                     // no usable image: background only
        { 728, 0, 400, 60, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.imageWidth) + "x" + juce::String (c.imageHeight) + " in " + juce::String (c.width) + "x" + juce::String (c.height));
        EXPECT_EQ (PluginPromoBar::PromoComponent::getImageBounds (c.imageWidth, c.imageHeight, c.width, c.height), c.expected);
    }
}

//==============================================================================
class PromoBarInEditor : public ::testing::Test
{
public:
    void SetUp() override
    {
        openedAt = juce::Time::getMillisecondCounter();
        editor = &h.openEditor();
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        bar = editor->promoBar.get();
        ASSERT_NE (bar, nullptr);
    }

    void TearDown() override
    {
        editor->removeFromDesktop();
        h.closeEditor();
    }

    int currentResource() const { return bar->getCurrentBanner() != nullptr ? bar->getCurrentBanner()->getImageResource() : -1; }

    // Starts the next transition as the five-second timer would, and lets it run out.
    void rotate()
    {
        bar->timerCallback();
        ASSERT_TRUE (pumpUntil ([this] { return ! bar->isFading() && bar->getNextBanner() == nullptr; }));
    }

    quorvex_test::EditorHarness h;
    QuorvexEditor* editor = nullptr;
    juce::Component::SafePointer<PluginPromoBar> bar;
    cmn::ExternalLauncher::Recorder launches;
    juce::uint32 openedAt = 0;   // just before the bar was made
};

TEST_F (PromoBarInEditor, ThreeBannersFirstShownTimerRunning)
{
    // Placed by the editor at its bottom edge, at the bar's own height.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, editor->getHeight() - 60, editor->getWidth(), 60));
    EXPECT_TRUE (bar->isOpaque());
    EXPECT_TRUE (bar->isTimerRunning());
    EXPECT_EQ (bar->getTimerInterval(), 5000);

    struct Expected
    {
        int resource;
        juce::String url;
    };

    const Expected banners[] = { { 1, page ("tarnwick") }, { 3, page ("harvane") }, { 2, page ("skellow") } };
    ASSERT_EQ (bar->getNumBanners(), 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        auto* banner = bar->getBanner (i);
        EXPECT_EQ (banner->getImageResource(), banners[i].resource);
        EXPECT_EQ (banner->getUrl().toString (true), banners[i].url);
        EXPECT_EQ (banner->isVisible(), i == 0);
        EXPECT_EQ (banner->getAlpha(), i == 0 ? 1.0f : 0.0f);
        EXPECT_EQ (banner->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    EXPECT_EQ (bar->getCurrentBanner(), bar->getBanner (0));
    EXPECT_EQ (bar->getNextBanner(), nullptr);
    EXPECT_EQ (bar->getBanner (0)->getBounds(), bar->getLocalBounds());
    EXPECT_EQ (bar->getDismissButton().getBounds(), juce::Rectangle<int> (bar->getWidth() - 22, 2, 20, 20));
    EXPECT_EQ (bar->getChildren().getLast(), &bar->getDismissButton());   // above the banners
}

TEST_F (PromoBarInEditor, StandAloneBarIs400x60)
{
    PluginPromoBar standAlone (*editor);
    EXPECT_EQ (standAlone.getWidth(), 400);
    EXPECT_EQ (standAlone.getHeight(), 60);
    EXPECT_EQ (standAlone.getDismissButton().getBounds(), juce::Rectangle<int> (378, 2, 20, 20));
    EXPECT_EQ (standAlone.getBanner (0)->getBounds(), juce::Rectangle<int> (0, 0, 400, 60));
}

TEST_F (PromoBarInEditor, RotationOrderIsOneThreeTwoOneWithCrossFades)
{
    bar->stopTimer();   // the test turns the banners itself; the bar's own turn would end a fade

    for (const int expected : { 3, 2, 1 })
    {
        SCOPED_TRACE (expected);
        auto* before = bar->getCurrentBanner();

        const auto began = juce::Time::getMillisecondCounter();
        bar->timerCallback();
        auto* incoming = bar->getNextBanner();
        ASSERT_NE (incoming, nullptr);
        EXPECT_EQ (incoming->getImageResource(), expected);
        EXPECT_EQ (incoming->getAlpha(), 0.0f);   // fades in from transparent, every time
        EXPECT_TRUE (incoming->isVisible());
        EXPECT_FALSE (before->isVisible());       // the old one is hidden at once; its snapshot fades
        EXPECT_EQ (bar->getChildren().getLast(), &bar->getDismissButton());
        EXPECT_EQ (bar->getIndexOfChildComponent (incoming), bar->getNumChildComponents() - 2);

        // The animator counts the time that has passed, so the fade cannot end before 1.5 s
        // are over, however late the message loop turns: at every moment seen before then the
        // incoming banner is still fading in. Its opacity only ever rises.
        auto endedEarly = false, steppedBack = false;
        auto lastAlpha = 0.0f;
        ASSERT_TRUE (pumpUntil ([&]
        {
            const auto fading = bar->isFading();
            const auto alpha = incoming->getAlpha();
            const auto sinceStart = juce::Time::getMillisecondCounter() - began;

            if (sinceStart < (juce::uint32) PluginPromoBar::fadeMs)
                endedEarly = endedEarly || ! fading || alpha >= 1.0f;

            steppedBack = steppedBack || alpha < lastAlpha;
            lastAlpha = alpha;
            return ! fading && bar->getNextBanner() == nullptr;
        }));
        const auto lasted = juce::Time::getMillisecondCounter() - began;

        EXPECT_FALSE (endedEarly);
        EXPECT_GE (lasted, (juce::uint32) PluginPromoBar::fadeMs);
        EXPECT_FALSE (steppedBack);

        EXPECT_EQ (currentResource(), expected);
        EXPECT_EQ (incoming->getAlpha(), 1.0f);
        EXPECT_FALSE (before->isVisible());
        EXPECT_EQ (before->getAlpha(), 0.0f);     // left transparent for its next turn
        EXPECT_EQ (bar->getNumChildComponents(), 4);   // the snapshot is gone
    }
}

TEST_F (PromoBarInEditor, FirstTransitionStartsAfterFiveSeconds)
{
    // Timers fire late under load, never early.
    const auto sinceOpening = (int) (juce::Time::getMillisecondCounter() - openedAt);
    pumpMessages (juce::jmax (0, 4800 - sinceOpening));
    EXPECT_EQ (currentResource(), 1);
    EXPECT_EQ (bar->getNextBanner(), nullptr);
    EXPECT_FALSE (bar->isFading());

    // The five-second timer may fire late on a loaded machine: wait for the transition itself.
    ASSERT_TRUE (pumpUntil ([this] { return bar->getNextBanner() != nullptr; }));
    EXPECT_EQ (bar->getNextBanner()->getImageResource(), 3);
}

TEST_F (PromoBarInEditor, ResizeDuringAFadeCompletesIt)
{
    auto* before = bar->getCurrentBanner();
    bar->timerCallback();
    auto* incoming = bar->getNextBanner();
    ASSERT_TRUE (bar->isFading());   // until 1.5 s have passed, and no message has been handled since

    editor->setSize (1100, 500);

    EXPECT_FALSE (bar->isFading());
    EXPECT_EQ (incoming->getAlpha(), 1.0f);
    EXPECT_TRUE (incoming->isVisible());
    EXPECT_FALSE (before->isVisible());
    EXPECT_EQ (incoming->getBounds(), juce::Rectangle<int> (0, 0, 1100, 60));

    ASSERT_TRUE (pumpUntil ([this] { return bar->getNextBanner() == nullptr; }));
    EXPECT_EQ (bar->getCurrentBanner(), incoming);
}

TEST_F (PromoBarInEditor, ClickOnABannerOpensItsPage)
{
    mouse_injection::click (*editor, *bar, bar->getLocalBounds().getCentre());
    EXPECT_EQ (launches.openedAddresses, juce::StringArray (page ("tarnwick")));

    // During its fade-in the incoming banner is on top and takes the click.
    bar->timerCallback();
    ASSERT_TRUE (bar->isFading());
    mouse_injection::click (*editor, *bar, bar->getLocalBounds().getCentre());

    EXPECT_EQ (launches.openedAddresses, juce::StringArray (page ("tarnwick"), page ("harvane")));
    EXPECT_NE (bar.getComponent(), nullptr);
}

TEST_F (PromoBarInEditor, DismissRemovesTheBarAndTheStatusBarMovesToTheBottom)
{
    ASSERT_NE (editor->statusBar, nullptr);
    EXPECT_EQ (editor->statusBar->getBottom(), editor->getHeight() - 60);

    auto& dismiss = bar->getDismissButton();
    mouse_injection::click (*editor, dismiss, dismiss.getLocalBounds().getCentre());
    EXPECT_NE (bar.getComponent(), nullptr);   // removed by a posted call, after the click

    ASSERT_TRUE (pumpUntil ([this] { return bar.getComponent() == nullptr; }));
    EXPECT_EQ (editor->promoBar, nullptr);
    EXPECT_EQ (editor->statusBar->getBounds(), juce::Rectangle<int> (0, editor->getHeight() - 30, editor->getWidth(), 30));
    EXPECT_TRUE (launches.openedAddresses.isEmpty());
}

TEST_F (PromoBarInEditor, DismissDuringATransition)
{
    bar->timerCallback();
    ASSERT_TRUE (bar->isFading());

    bar->getDismissButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return bar.getComponent() == nullptr; }));

    // Nothing of the bar is left to fire: its fades and its rotation went with it.
    pumpMessages (2000);
    EXPECT_EQ (editor->promoBar, nullptr);

    for (auto* child : editor->getChildren())
        EXPECT_EQ (dynamic_cast<PluginPromoBar*> (child), nullptr);
}

TEST_F (PromoBarInEditor, Screenshot)
{
    editor->setSize (1024, 600);
    ASSERT_TRUE (quorvex_test::runPostedCalls());
    const auto image = bar->createComponentSnapshot (bar->getLocalBounds());
    const auto background = cmn::getAppLookAndFeel().backgroundColour.getARGB();

    // A 728 x 90 banner in a 1024 x 60 bar: 485 wide, centred, full height.
    EXPECT_EQ (image.getPixelAt (100, 30).getARGB(), background);
    EXPECT_NE (image.getPixelAt (512, 30).getARGB(), background);
    EXPECT_TRUE (quorvex_test::saveScreenshot (image, "promo_bar.png"));
}
